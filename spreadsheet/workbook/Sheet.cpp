/*
 * Creates sheet ids and the sheet kinds and loads each sheet's substream, and keeps the workbook's
 * sheet list. A worksheet or macro sheet calls the loader once per record, with itself pushed as
 * the loader's current sheet, until one of those records has given it an EOF. It then closes the
 * conditional formats, makes up a missing BOF or EOF and takes the BOF it was opened with. An
 * unsupported or chart sheet instead counts BOF/EOF nesting and keeps every record. Column
 * settings and the rarer parts are made on first write and read as defaults until then.
 */
#include "spreadsheet/workbook/Sheet.h"

#include <random>

#include "platform/Errors.h"
#include "platform/Pulse.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/workbook/RecordLoader.h"
#include "spreadsheet/workbook/WorkbookGlobals.h"

namespace moravex {

TGuid NewSheetGuid() {
  // Seeded once, on the first call; every later call draws on from the same sequence.
  static std::mt19937_64 generator{std::random_device{}()};
  const uint64_t a = generator();
  const uint64_t b = generator();
  TGuid g;
  // D1 takes the low 32 bits of a and D2 the next 16; D3 keeps 12 of the top 16 bits and gets 4 as
  // its high nibble.
  g.D1 = static_cast<uint32_t>(a);
  g.D2 = static_cast<uint16_t>(a >> 32);
  g.D3 = static_cast<uint16_t>(((a >> 48) & 0x0FFF) | 0x4000);  // a random (version 4) id
  // Byte k takes bits 8k to 8k+7 of b, lowest byte first.
  for (size_t k = 0; k < g.D4.size(); ++k) g.D4[k] = static_cast<uint8_t>(b >> (8 * k));
  // Keeps the low six bits and sets the top two to binary 10, the variant marker of standard
  // random ids.
  g.D4[0] = static_cast<uint8_t>((g.D4[0] & 0x3F) | 0x80);
  return g;
}

// ---- TSheet ----

namespace {

// The loader's current sheet is cleared however the substream's loading ends.
class TCurrentSheet {
 public:
  // The destructor pops even when LoadRecord throws, so the loader never keeps a failed sheet as
  // current.
  TCurrentSheet(TRecordLoader& loader, TSheet& sheet) : FLoader(loader) { FLoader.PushCurrentSheet(sheet); }
  ~TCurrentSheet() { FLoader.PopCurrentSheet(); }
  TCurrentSheet(const TCurrentSheet&) = delete;
  TCurrentSheet& operator=(const TCurrentSheet&) = delete;

 private:
  TRecordLoader& FLoader;
};

// At the end of the stream the loader hands out made-up EOF records; a record step that
// still did not end the substream with one would never end it.
void CheckProgressAtEnd(bool wasAtEnd, bool ended) {
  // For example, with wasAtEnd true and ended false the file is rejected as invalid, not read
  // forever.
  if (wasAtEnd && !ended) XlsMessages::ThrowException(TXlsErr::ExcelInvalid);
}

}  // namespace

TSheet::TSheet(TWorkbookGlobals& globals, const TGuid& sheetId, [[maybe_unused]] bool macro)
    : FGlobals(globals),
      FSheetId(sheetId),
      FCells(&globals.SST(), globals.Owner()) {}

TSheet::~TSheet() = default;

TColInfoList& TSheet::Columns() {
  // Takes the flag as it stands now; MayUseStandardWidth passes a later change on to a list
  // already made.
  if (FColumns == nullptr) FColumns = std::make_unique<TColInfoList>(FMayUseStandardWidth);
  return *FColumns;
}

const TColInfoList& TSheet::Columns() const {
  if (FColumns != nullptr) return *FColumns;
  // Never written: a sheet reads one of these until its own list is made.
  static const TColInfoList none(false);
  static const TColInfoList noneWithStandardWidth(true);
  return FMayUseStandardWidth ? noneWithStandardWidth : none;
}

void TSheet::LoadFromStream(TRecordLoader& loader, std::unique_ptr<TBOFRecord> bof) {
  {
    TCurrentSheet current(loader, *this);
    TRCX rcx;
    while (Get_EOF() == nullptr) {
      Pulse();
      // Sampled before the record is loaded, so only a step that began at the end of the stream is
      // checked.
      const bool atEnd = loader.Get_Eof();
      loader.LoadRecord(*this, rcx);
      CheckProgressAtEnd(atEnd, Get_EOF() != nullptr);
    }
    // Both steps run while this sheet is still the loader's current one.
    loader.EndReadingConditionalFormats();
    EnsureLoadedRecords();
  }
  // Replaces any BOF that EnsureLoadedRecords made up.
  SetBOF(std::move(bof));
}

void TSheet::EnsureLoadedRecords() {
  // A made-up BOF is built from this sheet's own kind, so the virtual Get_SheetType decides it.
  if (Get_BOF() == nullptr) SetBOF(TBOFRecord::CreateEmptyWorksheet(Get_SheetType()));
  if (Get_EOF() == nullptr) SetEOF();
}

void TSheet::EnsureRequiredRecords() {
  EnsureLoadedRecords();
  FSheetGlobals.EnsureRequiredRecords();
  FWindow.EnsureRequiredRecords();
}

bool TSheet::GetRowHidden(int32_t row) const {
  // RowRecordOf is reached only for a row the store holds.
  return FCells.HasRow(row) && FCells.RowRecordOf(row)->IsHidden();
}

bool TSheet::GetColHidden(int32_t col) const { return (Columns().GetColOptions(col) & 0x0001) != 0; }

int32_t TSheet::Get_DefRowHeight() const {
  const auto& record = FSheetGlobals.DefRowHeight;
  return record != nullptr ? record->Get_Height() : TDefaultRowHeightRecord::DefaultHeight;
}

int32_t TSheet::Get_DefRowFlags() const {
  const auto& record = FSheetGlobals.DefRowHeight;
  return record != nullptr ? record->Get_Flags() : 0;
}

void TSheet::Set_DefRowHeight(int32_t height) {
  FSheetGlobals.EnsureRequiredRecords();
  // EnsureRequiredRecords above makes the record, so the pointer is set; the cast keeps 16 bits,
  // so 70000 is stored as 4464.
  FSheetGlobals.DefRowHeight->Set_Height(static_cast<uint16_t>(height));
}

void TSheet::DeleteEmptyRowRecords() {
  // The notes are passed only when made; with null, no row is kept for a note.
  const TLazyPart<TNoteRows>& notes = FRare.Get().NoteRows;
  FCells.DeleteEmptyRowRecords(Get_DefRowHeight(), Get_DefRowFlags(), notes.Made() ? &notes.Get() : nullptr);
}

void TSheet::ResetSheetSettings() {
  // A new WINDOW2 starts unselected, so selection is set right after.
  FWindow.Window2 = std::make_unique<TWindow2Record>();
  FWindow.Set_Selected(true);
  FSheetGlobals.DefRowHeight = std::make_unique<TDefaultRowHeightRecord>();
  FSheetGlobals.WsBool = TWsBool();
  Columns().Clear();
  // When the rare parts were never made, the settings already read as a new sheet's.
  if (FRare.Made()) FRare.Edit().Settings.Reset();
}

void TSheet::Set_Selected(bool value) {
  FWindow.Set_Selected(value);
  // Any selection change means the workbook can no longer trust its one remembered selected sheet.
  FGlobals.SoleSelectedSheet = -1;
}

void TSheet::SetColFormat(int32_t col, int32_t xf, [[maybe_unused]] bool resetCells) {
  // A run of one column, from col to col.
  Columns().SetColFormat(col, col, xf);
}

// ---- the kinds ----

TWorkSheet::TWorkSheet(TWorkbookGlobals& globals, const TGuid& sheetId) : TSheet(globals, sheetId, false) {
  MayUseStandardWidth();
}

int32_t TWorkSheet::Get_SheetType() const {
  return SheetGlobals().WsBool.Dialog ? SheetType::Dialog : SheetType::Worksheet;
}

TMacroSheet::TMacroSheet(TWorkbookGlobals& globals, const TGuid& sheetId) : TSheet(globals, sheetId, true) {
  MayUseStandardWidth();
}

TVadUnsupportedSheet::TVadUnsupportedSheet(TWorkbookGlobals& globals, const TGuid& sheetId)
    : TSheet(globals, sheetId, false) {}

void TVadUnsupportedSheet::LoadFromStream(TRecordLoader& loader, std::unique_ptr<TBOFRecord> bof) {
  // The nesting depth of the substream: the opening BOF counts as 1, and the loop ends once the
  // loader has brought it back to 0.
  int32_t level = 1;
  do {
    const bool atEnd = loader.Get_Eof();
    const int32_t before = level;
    loader.LoadUnsupportedRecord(MiscRecords(), level);
    // Here a drop in level counts as progress at the end of the stream.
    CheckProgressAtEnd(atEnd, level < before);
  } while (level > 0);
  EnsureRequiredRecords();
  SetBOF(std::move(bof));
}

// ---- TSheetList ----

int32_t TSheetList::Add(std::unique_ptr<TSheet> sheet) {
  FSheets.push_back(std::move(sheet));
  return Get_Count() - 1;
}

void TSheetList::Insert(int32_t position, std::unique_ptr<TSheet> sheet) {
  // position equal to Get_Count appends.
  if (position < 0 || position > Get_Count()) RaiseArgEx();
  FSheets.insert(FSheets.begin() + position, std::move(sheet));
}

void TSheetList::Delete(int32_t position, int32_t count) {
  // Written as count > Get_Count - position, so position + count is never formed unchecked; with 5
  // sheets, position 3 and count 3, 3 > 2 throws.
  if (position < 0 || count < 0 || count > Get_Count() - position) RaiseArgEx();
  FSheets.erase(FSheets.begin() + position, FSheets.begin() + position + count);
}

TSheet& TSheetList::Get_Item(int32_t index) const {
  if (index < 0 || index >= Get_Count()) RaiseArgEx();
  return *FSheets[static_cast<size_t>(index)];
}

int32_t TSheetList::FindSheetID(const TGuid& sheetId) const {
  // A linear scan; the lowest index wins when ids repeat.
  for (int32_t k = 0; k < Get_Count(); ++k)
    if (FSheets[static_cast<size_t>(k)]->SheetId() == sheetId) return k;
  return -1;
}

}  // namespace moravex
