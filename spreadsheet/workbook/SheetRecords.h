// The sheet-level settings records the reading road keeps: the sheet window (WINDOW2,
// which says whether the sheet is selected and whether zeros show), the default row height
// and flags (DEFAULTROWHEIGHT), the outline gutters (GUTS) and the WSBOOL flags, with the
// two small holders a sheet keeps them in.
//
// Bodies stay as read; fields are decoded on demand and read 0 past the end of a short body
// that an older writer left, so such a sheet still loads.
#pragma once

#include <cstdint>
#include <memory>

#include "spreadsheet/core/BaseRecord.h"

namespace moravex {

// The option bits of a sheet window, as WINDOW2 stores them and the XML sheet view's
// attributes map onto them; every reader and the workbook object use these.
namespace TWindow2Options {
constexpr uint16_t ShowFormulas = 0x0001;
constexpr uint16_t ShowGridLines = 0x0002;
constexpr uint16_t ShowHeaders = 0x0004;
constexpr uint16_t Frozen = 0x0008;
constexpr uint16_t ShowZeros = 0x0010;
// The grid lines take the window's automatic colour, not the colour index of the record.
constexpr uint16_t DefaultGridColor = 0x0020;
constexpr uint16_t RightToLeft = 0x0040;
constexpr uint16_t ShowOutline = 0x0080;
constexpr uint16_t FrozenNoSplit = 0x0100;
constexpr uint16_t Selected = 0x0200;
constexpr uint16_t PageBreakPreview = 0x0800;
}  // namespace TWindow2Options

class TWindow2Record : public TxBaseRecord {
 public:
  static constexpr int32_t RecordId = 0x023E;
  static constexpr int32_t StandardDataSize = 18;
  // A new sheet's window: grid lines, headings, zeros, automatic grid colour, outline
  // symbols; not selected.
  static constexpr uint16_t DefaultOptions = TWindow2Options::ShowGridLines | TWindow2Options::ShowHeaders |
                                             TWindow2Options::ShowZeros | TWindow2Options::DefaultGridColor |
                                             TWindow2Options::ShowOutline;
  // The BIFF8 colour index of the window's automatic colour.
  static constexpr uint16_t AutomaticGridColorIndex = 64;

  TWindow2Record();
  using TxBaseRecord::TxBaseRecord;

  uint16_t Get_Options() const { return GetWordOrZero(0); }
  // A short body read from a file is first completed, so nothing is written past its end.
  void Set_Options(uint16_t value);
  bool Get_Selected() const { return (Get_Options() & TWindow2Options::Selected) != 0; }
  void Set_Selected(bool value);
  // Zeros are hidden when the sheet's "show zero values" option is clear.
  bool Get_HideZeroValues() const { return (Get_Options() & TWindow2Options::ShowZeros) == 0; }
  // The BIFF8 colour index of the grid lines, which counts only where DefaultGridColor is
  // clear. A body too short to hold one (a chart sheet's window) has the automatic colour.
  uint16_t Get_GridColorIndex() const;
  void Set_GridColorIndex(uint16_t index);
};

class TDefaultRowHeightRecord : public TxBaseRecord {
 public:
  static constexpr int32_t RecordId = 0x0225;
  static constexpr int32_t DefaultHeight = 255;

  // Flags 0, height 255 twips.
  TDefaultRowHeightRecord();
  using TxBaseRecord::TxBaseRecord;

  uint16_t Get_Flags() const { return GetWordOrZero(0); }
  uint16_t Get_Height() const { return GetWordOrZero(2); }
  void Set_Height(uint16_t height);
  void Set_Flags(uint16_t flags);
};

class TGutsRecord : public TxBaseRecord {
 public:
  static constexpr int32_t RecordId = 0x0080;
  // No outline gutters.
  TGutsRecord();
  using TxBaseRecord::TxBaseRecord;
};

// The eleven WSBOOL flags, from the record's 2-byte body (id 0x0081).
struct TWsBool {
  static constexpr int32_t RecordId = 0x0081;

  bool ShowAutoBreaks = true;
  bool Dialog = false;
  bool ApplyStyles = false;
  bool RowSumsBelow = true;
  bool ColSumsRight = true;
  bool FitToPage = false;
  bool DisplayGuts = true;
  bool SyncHoriz = false;
  bool SyncVert = false;
  bool AltExprEval = false;
  bool AltFormulaEntry = false;

  // A body shorter than 2 bytes reads as zero bytes.
  static TWsBool FromBody(const TBytes& body);
};

// The sheet-level defaults: GUTS and DEFAULTROWHEIGHT (none until read or required) and
// the WSBOOL flags.
class TSheetGlobals {
 public:
  std::unique_ptr<TGutsRecord> Guts;
  std::unique_ptr<TDefaultRowHeightRecord> DefRowHeight;
  TWsBool WsBool;

  void EnsureRequiredRecords();
};

// The sheet's window settings: its WINDOW2 record, none until read or required.
class TSheetWindow {
 public:
  std::unique_ptr<TWindow2Record> Window2;

  void EnsureRequiredRecords();
  // Without a WINDOW2 record the sheet is not selected and shows zeros.
  bool Get_Selected() const { return Window2 != nullptr && Window2->Get_Selected(); }
  // Makes the WINDOW2 record when there is none, so the flag is kept.
  void Set_Selected(bool value);
  bool Get_HideZeroValues() const { return Window2 != nullptr && Window2->Get_HideZeroValues(); }
};

}  // namespace moravex
