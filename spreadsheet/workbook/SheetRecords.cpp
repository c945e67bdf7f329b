/*
 * Builds the bodies of new WINDOW2, DEFAULTROWHEIGHT and GUTS records and writes their fields in
 * place. Each setter first grows a short body to cover the field it writes, so getters and setters
 * agree on offsets. WSBOOL is decoded from its first two bytes into flags. The sheet holders make
 * GUTS, DEFAULTROWHEIGHT and WINDOW2 only when asked.
 */
#include "spreadsheet/workbook/SheetRecords.h"

namespace moravex {

namespace {

// Where a BIFF8 window keeps the colour index of its grid lines.
constexpr int32_t GridColorAt = 6;

TBytes Window2Body(uint16_t options) {
  // The body is 18 zero bytes with the options stored low byte first; DefaultOptions 0x00B6 gives
  // body[0] 0xB6 and body[1] 0.
  TBytes body(TWindow2Record::StandardDataSize, 0);
  body[0] = static_cast<uint8_t>(options);
  body[1] = static_cast<uint8_t>(options >> 8);
  body[GridColorAt] = TWindow2Record::AutomaticGridColorIndex;
  body[10] = 100;  // page-break preview and normal zoom, in percent
  body[12] = 100;
  return body;
}

// A short body from an older writer grows to the standard size, so a field can be set.
void Complete(TBytes& body, size_t size) {
  // Only grows: a longer body keeps its extra bytes.
  if (body.size() < size) body.resize(size, 0);
}

}  // namespace

TWindow2Record::TWindow2Record() : TxBaseRecord(RecordId, Window2Body(DefaultOptions)) {}

void TWindow2Record::Set_Options(uint16_t value) {
  Complete(FData, 2);
  SetWord(0, value);
}

void TWindow2Record::Set_Selected(bool value) {
  const uint16_t options = Get_Options();
  constexpr uint16_t Selected = TWindow2Options::Selected;
  Set_Options(value ? static_cast<uint16_t>(options | Selected) : static_cast<uint16_t>(options & ~Selected));
}

uint16_t TWindow2Record::Get_GridColorIndex() const {
  // The word at offset 6 needs a body of at least 8 bytes.
  return Get_DataSize() >= GridColorAt + 2 ? GetWordOrZero(GridColorAt) : AutomaticGridColorIndex;
}

void TWindow2Record::Set_GridColorIndex(uint16_t index) {
  Complete(FData, static_cast<size_t>(GridColorAt) + 2);
  SetWord(GridColorAt, index);
}

TDefaultRowHeightRecord::TDefaultRowHeightRecord()
    : TxBaseRecord(RecordId, TBytes{0, 0, static_cast<uint8_t>(DefaultHeight), 0}) {}

void TDefaultRowHeightRecord::Set_Height(uint16_t height) {
  Complete(FData, 4);
  SetWord(2, height);
}

void TDefaultRowHeightRecord::Set_Flags(uint16_t flags) {
  Complete(FData, 4);
  SetWord(0, flags);
}

TGutsRecord::TGutsRecord() : TxBaseRecord(RecordId, TBytes(8, 0)) {}

TWsBool TWsBool::FromBody(const TBytes& body) {
  // A missing byte gives false for all its flags, unlike a default TWsBool, whose ShowAutoBreaks
  // is true.
  const uint8_t b0 = body.size() > 0 ? body[0] : 0;
  const uint8_t b1 = body.size() > 1 ? body[1] : 0;
  TWsBool w;
  w.ShowAutoBreaks = (b0 & 0x01) != 0;
  w.Dialog = (b0 & 0x10) != 0;
  w.ApplyStyles = (b0 & 0x20) != 0;
  w.RowSumsBelow = (b0 & 0x40) != 0;
  w.ColSumsRight = (b0 & 0x80) != 0;
  w.FitToPage = (b1 & 0x01) != 0;
  // Either bit of 0x0C is enough to set the flag.
  w.DisplayGuts = (b1 & 0x0C) != 0;
  w.SyncHoriz = (b1 & 0x10) != 0;
  w.SyncVert = (b1 & 0x20) != 0;
  w.AltExprEval = (b1 & 0x40) != 0;
  w.AltFormulaEntry = (b1 & 0x80) != 0;
  return w;
}

void TSheetGlobals::EnsureRequiredRecords() {
  if (Guts == nullptr) Guts = std::make_unique<TGutsRecord>();
  if (DefRowHeight == nullptr) DefRowHeight = std::make_unique<TDefaultRowHeightRecord>();
}

void TSheetWindow::EnsureRequiredRecords() {
  if (Window2 == nullptr) Window2 = std::make_unique<TWindow2Record>();
}

void TSheetWindow::Set_Selected(bool value) {
  // Makes a default WINDOW2 first, so the pointer below is never null.
  EnsureRequiredRecords();
  Window2->Set_Selected(value);
}

}  // namespace moravex
