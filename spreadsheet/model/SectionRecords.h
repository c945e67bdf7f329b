// The records that open and close the substreams of a workbook (BOF, EOF) and the small
// globals and sheet records the reading road relies on: CODEPAGE, WINDOW1 (the active
// sheet) and DIMENSIONS. Each keeps its body as read and decodes fields on demand.
//
// Older writers leave short BOF, WINDOW1 and DIMENSIONS bodies behind, so their fields read
// 0 past the end of a body instead of failing the load.
#pragma once

#include <cstdint>
#include <memory>

#include "spreadsheet/core/BaseRecord.h"
#include "spreadsheet/core/FileFormats.h"

namespace moravex {

namespace BiffIds {
constexpr int32_t BOF = 0x0809;
constexpr int32_t EOF_ = 0x000A;
constexpr int32_t CodePage = 0x0042;
constexpr int32_t Date1904 = 0x0022;
constexpr int32_t Window1 = 0x003D;
constexpr int32_t Dimensions = 0x0200;
}  // namespace BiffIds

// BOF substream types.
namespace BofType {
constexpr uint16_t Globals = 0x0005;
constexpr uint16_t Worksheet = 0x0010;
constexpr uint16_t Chart = 0x0020;
constexpr uint16_t MacroSheet = 0x0040;
constexpr uint16_t Excel4Workbook = 0x0100;  // the first BOF of an Excel 4 workbook file
}  // namespace BofType

class TBOFRecord : public TxBaseRecord {
 public:
  // A BOF read from a BIFF8 stream: a version word other than 0x0600 raises reader
  // message 16 ("File is saved on an old and unsupported Excel version.").
  TBOFRecord(int32_t id, TBytes body);
  TBOFRecord(int32_t id, TBytes body, std::unique_ptr<TContinueRecord>& continuation);

  // The model's own BOF body: version 0x0600, globals, build 8106, year 1997.
  static TBytes Template();
  // A BIFF5/7 BOF in BIFF8 form: only its type word is carried over.
  static std::unique_ptr<TBOFRecord> CreateFromBiff5(const TBytes& biff5Body);
  // Any BIFF2-4 BOF becomes a worksheet BOF.
  static std::unique_ptr<TBOFRecord> CreateSheetFromBiff2_4();
  // The globals BOF the model builds itself; version and build as a spreadsheet file
  // states them (-1: no build).
  static std::unique_ptr<TBOFRecord> CreateEmptyWorkbook(int32_t version, int32_t build);
  // Sheet types: 0 worksheet, 1 chart, 2 dialog, 3 macro sheet; others keep the globals type.
  static std::unique_ptr<TBOFRecord> CreateEmptyWorksheet(int32_t sheetType);

  uint16_t Get_BOFType() const { return GetWordOrZero(2); }
  // The version that last saved the file, from the BOF's file history (the low four bits
  // of byte 13): up to 3 the versions from 97 to 2003, 4 and 5 2007, 6 2010, 7 2013, 8 2016,
  // any later one the newest the enumeration names. A body too short to hold the history
  // (one no version from 2007 on writes) is v2003.
  TExcelFileFormat Get_ExcelFileFormat() const;

 protected:
  std::unique_ptr<TxBaseRecord> MakeCopy(int32_t id, TBytes data) const override;

 private:
  struct Unchecked {};
  TBOFRecord(Unchecked, TBytes body);
  void CheckVersion() const;
};

class TEOFRecord : public TxBaseRecord {
 public:
  TEOFRecord() : TxBaseRecord(BiffIds::EOF_, TBytes()) {}
  using TxBaseRecord::TxBaseRecord;

 protected:
  std::unique_ptr<TxBaseRecord> MakeCopy(int32_t id, TBytes data) const override;
};

// Kept by the globals for the writer; never decoded.
class TCodePageRecord : public TxBaseRecord {
 public:
  using TxBaseRecord::TxBaseRecord;

 protected:
  std::unique_ptr<TxBaseRecord> MakeCopy(int32_t id, TBytes data) const override;
};

class TWindow1Record : public TxBaseRecord {
 public:
  static constexpr int32_t StandardDataSize = 18;
  // The default window: 20985 x 12615 twips, active sheet 0, one selected tab, ratio 600.
  TWindow1Record();
  using TxBaseRecord::TxBaseRecord;

  int16_t Get_xWin() const { return static_cast<int16_t>(GetWordOrZero(0)); }
  int16_t Get_yWin() const { return static_cast<int16_t>(GetWordOrZero(2)); }
  // A stored 0 width or height reads as 1.
  int32_t Get_dxWin() const;
  int32_t Get_dyWin() const;
  uint16_t Get_Options() const { return GetWordOrZero(8); }
  uint16_t Get_ActiveSheet() const { return GetWordOrZero(10); }
  uint16_t Get_FirstSheetVisible() const { return GetWordOrZero(12); }
  uint16_t Get_TabRatio() const { return GetWordOrZero(16); }

  // Selects one tab and shows the bar from the first tab. A short body read from a file is
  // first completed with the default values, so nothing is written past its end.
  void Set_ActiveSheet(uint16_t index);
  void Set_FirstSheetVisible(uint16_t value) { SetField(12, value); }
  void Set_xWin(int16_t value) { SetField(0, static_cast<uint16_t>(value)); }
  void Set_yWin(int16_t value) { SetField(2, static_cast<uint16_t>(value)); }
  void Set_dxWin(uint16_t value) { SetField(4, value); }
  void Set_dyWin(uint16_t value) { SetField(6, value); }
  void Set_Options(uint16_t value) { SetField(8, value); }
  void Set_TabRatio(uint16_t value) { SetField(16, value); }

 protected:
  std::unique_ptr<TxBaseRecord> MakeCopy(int32_t id, TBytes data) const override;

 private:
  void SetField(int32_t offset, uint16_t value);
};

class TDimensionsRecord : public TxBaseRecord {
 public:
  using TxBaseRecord::TxBaseRecord;

  uint32_t FirstRow() const { return GetCardinalOrZero(0); }
  // The last used row + 1, as stored.
  uint32_t LastRow() const { return GetCardinalOrZero(4); }
  uint16_t FirstCol() const { return GetWordOrZero(8); }
  // The last used column + 1, as stored.
  uint16_t LastCol() const { return GetWordOrZero(10); }

 protected:
  std::unique_ptr<TxBaseRecord> MakeCopy(int32_t id, TBytes data) const override;
};

}  // namespace moravex
