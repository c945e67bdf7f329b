// A BIFF record stream built byte by byte in a test, and a record loader that reads it the
// way the binary loaders do (header read ahead, a made-up EOF at the end of the stream) and
// stores the few records the workbook frame depends on: EOF, BOUNDSHEET and WINDOW1 in the
// globals; EOF, NUMBER, ROW, COLINFO, WSBOOL, DEFAULTROWHEIGHT and WINDOW2 in a sheet. Anything else is
// kept as read; XF, XFCRC and XFEXT records go where the globals check them. It seeks to a sheet's stored
// position inside its buffer.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/model/CellValueRecords.h"
#include "spreadsheet/model/ColumnInfo.h"
#include "spreadsheet/model/RowRecord.h"
#include "spreadsheet/model/SectionRecords.h"
#include "spreadsheet/model/SheetDirectory.h"
#include "spreadsheet/workbook/RecordLoader.h"
#include "spreadsheet/workbook/Sheet.h"
#include "spreadsheet/workbook/Workbook.h"
#include "spreadsheet/workbook/WorkbookGlobals.h"

namespace moravex::testing {

constexpr uint16_t kBofId = 0x0809;
constexpr uint16_t kEofId = 0x000A;
constexpr uint16_t kNumberId = 0x0203;
constexpr uint16_t kJunkId = 0x0099;  // any record that opens no substream

inline void PutWord(TBytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

class TBiffStream {
 public:
  // Appends a record; the position of its header.
  int64_t Record(uint16_t id, const TBytes& body) {
    const int64_t at = Position();
    PutWord(FBytes, id);
    PutWord(FBytes, static_cast<uint16_t>(body.size()));
    FBytes.insert(FBytes.end(), body.begin(), body.end());
    return at;
  }
  int64_t Bof(uint16_t type) {
    TBytes body(16, 0);
    body[0] = 0x00;
    body[1] = 0x06;
    body[2] = static_cast<uint8_t>(type);
    body[3] = static_cast<uint8_t>(type >> 8);
    return Record(kBofId, body);
  }
  int64_t Eof() { return Record(kEofId, {}); }
  // A BOUNDSHEET entry whose position is set later with SetSheetOffset.
  void BoundSheet(u16v name) {
    TBoundSheetRecord record(0, name, 0u);
    FBoundSheetBodies.push_back(Position() + 4);
    Record(TBoundSheetRecord::RecordId, record.Data());
  }
  void SetSheetOffset(size_t entry, int64_t position) {
    const int64_t at = FBoundSheetBodies.at(entry);
    for (int k = 0; k < 4; ++k)
      FBytes[static_cast<size_t>(at + k)] = static_cast<uint8_t>(position >> (8 * k));
  }
  void Window1(uint16_t activeSheet) {
    TWindow1Record window;
    window.Set_ActiveSheet(activeSheet);
    Record(0x003D, window.Data());
  }
  void Number(uint16_t row, uint16_t col, double value) {
    TBytes body;
    PutWord(body, row);
    PutWord(body, col);
    PutWord(body, 0);
    uint8_t raw[8];
    std::memcpy(raw, &value, 8);
    body.insert(body.end(), raw, raw + 8);
    Record(kNumberId, body);
  }
  // A ROW record: height in twips, option byte (0x20 hidden, 0x40 custom height).
  void Row(uint16_t row, uint16_t height, uint8_t options) {
    TBytes body;
    for (uint16_t w : {row, uint16_t{0}, uint16_t{0}, height, uint16_t{0}, uint16_t{0}}) PutWord(body, w);
    body.push_back(options);
    body.push_back(0x01);
    PutWord(body, 0x000F);
    Record(TRowRecord::Id, body);
  }
  // A COLINFO record for columns first..last.
  void ColInfo(uint16_t first, uint16_t last, uint16_t options) {
    TBytes body;
    for (uint16_t w : {first, last, uint16_t{2560}, uint16_t{15}, options, uint16_t{0}}) PutWord(body, w);
    Record(TColInfoRecord::RecordId, body);
  }
  // A globals substream declaring the named sheets; the sheets' positions are set later.
  void Globals(const std::vector<u16>& sheetNames) {
    Bof(BofType::Globals);
    for (const u16& name : sheetNames) BoundSheet(name);
    Eof();
  }
  // A worksheet with one number at A1; its BOF's position.
  int64_t Worksheet(double value) {
    const int64_t at = Bof(BofType::Worksheet);
    Number(0, 0, value);
    Eof();
    return at;
  }

  int64_t Position() const { return static_cast<int64_t>(FBytes.size()); }
  const TBytes& Bytes() const { return FBytes; }

 private:
  TBytes FBytes;
  std::vector<int64_t> FBoundSheetBodies;
};

class TScriptedLoader : public TRecordLoader {
 public:
  explicit TScriptedLoader(TBytes bytes) : FBytes(std::move(bytes)) {}

  std::unique_ptr<TxBaseRecord> LoadxBaseRecord() override {
    if (Get_Eof()) return nullptr;
    auto record = std::make_unique<TxBaseRecord>(Get_HeaderId(), Body());
    ReadHeader();
    return record;
  }

  std::unique_ptr<TBOFRecord> LoadBOFRecord() override {
    const uint16_t id = Get_HeaderId();
    TBytes body = Body();
    ReadHeader();
    if (id != kBofId) return nullptr;
    return std::make_unique<TBOFRecord>(id, std::move(body));
  }

  void LoadRecord(TWorkbookGlobals& globals) override {
    const uint16_t id = Get_HeaderId();
    TBytes body = Body();
    ReadHeader();
    ++GlobalsRecords;
    if (id == kEofId) {
      globals.SetEOF();
    } else if (id == TBoundSheetRecord::RecordId) {
      globals.BoundSheets().AddFromFile(std::make_unique<TBoundSheetRecord>(id, std::move(body)));
    } else if (id == 0x00E0 && globals.Biff8XFMap() != nullptr) {
      TXFCRCRecord::UpdateCRC(body, FXFChecksum);
      ++FXFCount;
      globals.Biff8XFMap()->Add(
          TXFRecord::CreateFromBiff8(body, globals.Borders(), globals.Patterns(), globals.Biff8XFMap()));
    } else if (id == TXFCRCRecord::XFCRCId && State != nullptr) {
      State->XFCRC = std::make_unique<TXFCRCRecord>(body);
    } else if (id == TXFExtRecord::XFExtId && State != nullptr) {
      State->XFExts.push_back(std::make_unique<TXFExtRecord>(id, std::move(body)));
    } else if (id == 0x003D) {
      globals.AddNewWindow1();
      globals.SetLastWindow1(std::make_unique<TWindow1Record>(id, std::move(body)));
    } else {
      globals.MiscRecords().Add(std::make_unique<TxBaseRecord>(id, std::move(body)));
    }
  }

  void LoadRecord(TSheet& sheet, TRCX& rcx) override {
    const uint16_t id = Get_HeaderId();
    TBytes body = Body();
    ReadHeader();
    TxBaseRecord record(id, std::move(body));
    if (id == kEofId) {
      sheet.SetEOF();
    } else if (id == kNumberId) {
      rcx.Row = record.GetWord(0);
      rcx.Col = record.GetWord(2);
      rcx.XF = record.GetWord(4);
      sheet.Cells().AddRecord(rcx.Row, rcx.Col, rcx.XF, std::make_unique<TNumberRecord>(record));
    } else if (id == TRowRecord::Id) {
      sheet.Cells().EmplaceRowRecord(record.GetWord(0), record, nullptr);
    } else if (id == TColInfoRecord::RecordId) {
      sheet.Columns().AddBiff8Record(TColInfoRecord(id, record.Data(), nullptr));
    } else if (id == TWsBool::RecordId) {
      sheet.SheetGlobals().WsBool = TWsBool::FromBody(record.Data());
    } else if (id == TDefaultRowHeightRecord::RecordId) {
      sheet.SheetGlobals().DefRowHeight = std::make_unique<TDefaultRowHeightRecord>(id, record.Data());
    } else if (id == TWindow2Record::RecordId) {
      sheet.Window().Window2 = std::make_unique<TWindow2Record>(id, record.Data());
    } else {
      sheet.MiscRecords().Add(std::make_unique<TxBaseRecord>(id, record.Data()));
    }
  }

  void LoadUnsupportedRecord(TMiscRecordList& records, int32_t& level) override {
    const uint16_t id = Get_HeaderId();
    records.Add(std::make_unique<TxBaseRecord>(id, Body()));
    ReadHeader();
    if (id == kBofId) ++level;
    if (id == kEofId) --level;
  }

  void SetSheetIndex(int32_t index) override {
    TRecordLoader::SetSheetIndex(index);
    SheetIndexes.push_back(index);
  }
  int32_t XFRecordsRead() const override { return FXFCount; }
  uint32_t XFChecksum() const override { return FXFChecksum; }
  int32_t XFExtLoadingOption() const override { return XFExtOption; }
  void SetWorkbookLoader(TWorkbookLoader* state) override { State = state; }
  void PushCurrentSheet(TSheet& sheet) override { Current = &sheet; }
  void PopCurrentSheet() override { Current = nullptr; }

  // Where the next record would be read: the header in hand's position.
  int64_t ReadPosition() const { return Get_HeaderPosition(); }

  std::vector<int32_t> SheetIndexes;
  std::vector<int64_t> Seeks;
  int32_t GlobalsRecords = 0;
  TSheet* Current = nullptr;
  TWorkbookLoader* State = nullptr;
  int32_t XFExtOption = 0;

 protected:
  bool ReadRawHeader(TRawHeader& header) override {
    header.Position = FPos;
    if (FPos + 4 > Size()) {
      FBodySize = 0;
      return false;
    }
    const uint8_t* p = FBytes.data() + FPos;
    header.Id = static_cast<uint16_t>(p[0] | (p[1] << 8));
    header.Size = static_cast<uint16_t>(p[2] | (p[3] << 8));
    FPos += 4;
    FBodySize = header.Size;
    return true;
  }
  int64_t Get_StreamSize() const override { return Size(); }
  void SeekToRecord(int64_t position) override {
    Seeks.push_back(position);
    FPos = position;
  }

 private:
  int64_t Size() const { return static_cast<int64_t>(FBytes.size()); }
  // The body of the record in hand (none for the made-up EOF); a body running past the
  // stream is a damaged record.
  TBytes Body() {
    if (Get_Eof()) return {};
    if (FPos + FBodySize > Size()) XlsMessages::ThrowException(TXlsErr::ErrorReadingRecord);
    TBytes body(FBytes.begin() + FPos, FBytes.begin() + FPos + FBodySize);
    FPos += FBodySize;
    return body;
  }

  TBytes FBytes;
  int64_t FPos = 0;
  int64_t FBodySize = 0;
  int32_t FXFCount = 0;
  uint32_t FXFChecksum = 0;
};

// The reader error a load through loader (a BIFF or an XLSX one) raises; a load that does
// not fail is a test failure.
template <class TLoader>
TXlsErr LoadError(TLoader& loader) {
  TWorkbook workbook(nullptr);
  try {
    workbook.LoadFromStream(loader);
  } catch (const EVevoZedXlsAdapterException& e) {
    return e.ErrorCode();
  }
  ADD_FAILURE() << "the load did not fail";
  return TXlsErr::InternalError;
}

}  // namespace moravex::testing
