// A new workbook and the sheet operations of the workbook object: the sheet list, the
// active sheet and the per-sheet marks.
#include <algorithm>
#include <string>
#include <string_view>

#include "spreadsheet/api/EmptyWorkbook.h"
#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/workbook/Sheet.h"

namespace moravex {

namespace {

// Bounds the sheets of a new workbook and the total after an insertion, which may add at most
// MaxSheetCount minus the current count.
constexpr int32_t MaxSheetCount = 65531;

}  // namespace

// Loads the bundled empty workbook through OpenXls and resets its first sheet's settings, then
// inserts sheetCount-1 sheets before sheet 2. A copyFrom of 0 copies nothing, so they stay blank:
// 3 gives the loaded sheet plus 2 inserted. version is not read.
void TXlsFile::NewFile(int32_t sheetCount, [[maybe_unused]] TExcelFileFormat version) {
  CheckRange(sheetCount, 1, MaxSheetCount, TVadParam::SheetCount);
  FActiveFileName.clear();
  const std::span<const uint8_t> bytes = EmptyWorkbookBytes();
  TMemoryStream stream(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  OpenXls(stream, false, NoEncoding, true);
  FWorkbook->Sheets().Get_Item(0).ResetSheetSettings();
  if (sheetCount > 1) InsertAndCopySheets(0, 2, sheetCount - 1);
}

void TXlsFile::Set_ActiveSheet(int32_t sheet) {
  CheckOpen();
  CheckRange(sheet, 1, Get_SheetCount(), TVadParam::ActiveSheet);
  // The workbook's own active sheet is what a saved file and the sheet marks follow.
  FWorkbook->Set_ActiveSheet(sheet - 1);
  FActiveSheet = sheet;
}

u16 TXlsFile::Get_ActiveSheetByName() const {
  CheckOpen();
  return GetSheetName(FActiveSheet);
}

void TXlsFile::Set_ActiveSheetByName(u16v name) { Set_ActiveSheet(GetSheetIndex(name, true)); }

// Counts the sheets whose stored visibility is 2, the stored value for visible.
int32_t TXlsFile::Get_SheetCountVisible() const {
  CheckOpen();
  int32_t visible = 0;
  for (int32_t k = 0; k < Get_SheetCount(); ++k)
    if (FWorkbook->Globals().GetSheetVisible(k) == 2) ++visible;
  return visible;
}

int32_t TXlsFile::PartialSheetCount() const { return FWorkbook->Sheets().Get_Count(); }

// The directory stores 0 hidden, 1 very hidden, 2 visible; callers use 0 visible, 1 hidden,
// 2 very hidden.
int32_t TXlsFile::GetSheetVisible(int32_t sheet) const {
  // Any stored value other than 0 or 1 reads as visible.
  CheckSheet(sheet);
  switch (FWorkbook->Globals().GetSheetVisible(sheet - 1)) {
    case 0: return 1;
    case 1: return 2;
    default: return 0;
  }
}

void TXlsFile::SetSheetVisible(int32_t sheet, int32_t visibility) {
  CheckOpen();
  CheckSheet(sheet);
  CheckRange(visibility, 0, 2, TVadParam::Index);
  // Inverse of the mapping above: caller 0 stores 2, 1 stores 0 and 2 stores 1.
  static constexpr int32_t Stored[] = {2, 0, 1};
  FWorkbook->Globals().SetSheetVisible(sheet - 1, Stored[visibility]);
}

bool TXlsFile::GetSheetSelected(int32_t sheet) const { return SheetAt(sheet).Get_Selected(); }

void TXlsFile::SetSheetSelected(int32_t sheet, bool value) { EditSheet(sheet).Set_Selected(value); }

int32_t TXlsFile::GetSheetType(int32_t sheet) const { return SheetAt(sheet).Get_SheetType(); }

int64_t TXlsFile::GetSheetID(int32_t sheet) const {
  CheckSheet(sheet);
  return FWorkbook->Globals().BoundSheets().GetTabId(sheet - 1);
}

// Linear search over the 1-based sheets; -1 when no sheet has the id.
int32_t TXlsFile::GetSheetIndexFromID(int64_t id) const {
  for (int32_t k = 1; k <= Get_SheetCount(); ++k)
    if (GetSheetID(k) == id) return k;
  return -1;
}

int32_t TXlsFile::Get_FirstSheetVisible() const {
  CheckLoadedWorkbook();
  // Stored 0-based, returned 1-based.
  return FWorkbook->Globals().GetFirstSheetVisible() + 1;
}

void TXlsFile::Set_FirstSheetVisible(int32_t sheet) {
  CheckLoadedWorkbook();
  CheckRange(sheet, 1, Get_SheetCount(), TVadParam::FirstSheetVisible);
  FWorkbook->Globals().SetFirstSheetVisible(sheet - 1);
}

// copyFrom is checked against the source's count, with 0 meaning blank sheets, and count is capped
// so the total stays at most MaxSheetCount. Content is copied to every new sheet. For another
// workbook, only the first copy then tries to take the source's name, and names are copied after
// all content is in. FActiveSheet is reread from the workbook because the insertion may have moved
// the active sheet.
void TXlsFile::InsertAndCopySheets(int32_t copyFrom, int32_t insertBefore, int32_t count,
                                   TExcelFile* sourceWorkbook) {
  CheckOpen();
  TXlsFile& source = SourceBook(sourceWorkbook);
  const int32_t sheets = Get_SheetCount();
  CheckRange(copyFrom, 0, source.Get_SheetCount(), TVadParam::SheetFrom);
  CheckRange(insertBefore, 1, static_cast<int64_t>(sheets) + 1, TVadParam::SheetDest);
  CheckRange(count, 1, MaxSheetCount - sheets, TVadParam::SheetCount);
  const u16 standIn = StandInPrefix(source) + u"self";
  Set_NeedsRecalc(true);
  FWorkbook->InsertSheets(insertBefore - 1, count);
  // A source in this workbook moves right when the new sheets go before it.
  const int32_t from = &source == this && copyFrom >= insertBefore ? copyFrom + count : copyFrom;
  if (copyFrom > 0) {
    TFormatImport import(source);
    for (int32_t k = 0; k < count; ++k) CopySheetContent(import, from, insertBefore + k);
    if (&source != this) TakeFreeName(insertBefore, source.GetSheetName(copyFrom));
    for (int32_t k = 0; k < count; ++k) CopySheetNames(source, from, insertBefore + k, standIn);
  }
  FActiveSheet = FWorkbook->Get_ActiveSheet() + 1;
}

void TXlsFile::InsertAndCopySheets(std::span<const int32_t> sheets, int32_t insertBefore, TExcelFile* sourceWorkbook) {
  // A null source raises before any other check.
  if (sourceWorkbook == nullptr) TVadMessages::ThrowException(TVadErr::WorkbookParameterNull);
  CheckOpen();
  TXlsFile& source = SourceBook(sourceWorkbook);
  // Capping at MaxSheetCount+1 keeps a huge list from overflowing int32_t while still failing the
  // count check: 70000 entries give 65532, above the largest count allowed.
  const int32_t count = static_cast<int32_t>(std::min<size_t>(sheets.size(), MaxSheetCount + 1));
  CheckRange(insertBefore, 1, static_cast<int64_t>(Get_SheetCount()) + 1, TVadParam::SheetDest);
  CheckRange(count, 1, MaxSheetCount - Get_SheetCount(), TVadParam::SheetCount);
  // Every listed sheet must exist in the source.
  for (const int32_t sheet : sheets) CheckRange(sheet, 1, source.Get_SheetCount(), TVadParam::SheetFrom);
  const u16 prefix = StandInPrefix(source);
  Set_NeedsRecalc(true);
  FWorkbook->InsertSheets(insertBefore - 1, count);
  TFormatImport import(source);
  for (int32_t k = 0; k < count; ++k) {
    const int32_t sheet = sheets[static_cast<size_t>(k)];
    // Within this workbook a listed sheet at or after the insertion has moved right.
    const int32_t from = &source == this && sheet >= insertBefore ? sheet + count : sheet;
    CopySheetContent(import, from, insertBefore + k);
  }
  // The names once all copies are in, each first under a name no other sheet has, so that
  // the name made for one copy never keeps another from its own.
  if (&source != this) {
    TBoundSheetList& bound = FWorkbook->Globals().BoundSheets();
    const auto standIn = [&](int32_t k) { return prefix + IntToStr(k); };
    for (int32_t k = 0; k < count; ++k) bound.RenameSheet(insertBefore + k - 1, standIn(k));
    for (int32_t k = 0; k < count; ++k) {
      TakeFreeName(insertBefore + k, source.GetSheetName(sheets[static_cast<size_t>(k)]));
      if (GetSheetName(insertBefore + k) == standIn(k))
        bound.RenameSheet(insertBefore + k - 1, FWorkbook->FreeSheetName());
    }
  }
  // Once every copy has its name: a name may refer to any of them.
  for (int32_t k = 0; k < count; ++k) {
    const int32_t sheet = sheets[static_cast<size_t>(k)];
    // Same shift of a source sheet at or after the insertion as above.
    CopySheetNames(source, &source == this && sheet >= insertBefore ? sheet + count : sheet, insertBefore + k,
                   prefix + u"self");
  }
  FActiveSheet = FWorkbook->Get_ActiveSheet() + 1;
}

// Renames the 1-based sheet only when no sheet already has the name; otherwise its name stays.
void TXlsFile::TakeFreeName(int32_t index, const u16& name) {
  int32_t holder = -1;
  if (!FWorkbook->FindSheet(name, holder)) FWorkbook->Globals().BoundSheets().RenameSheet(index - 1, name);
}

// Values, formats, row and column settings and the sheet settings.
void TXlsFile::CopySheetContent(TFormatImport& import, int32_t from, int32_t to) {
  const TSheet& source = import.Source.SheetAt(from);
  TSheet& target = EditSheet(to);
  target.Settings() = source.Settings();
  target.Settings().CodeName.clear();  // a code name names one sheet of a workbook
  target.Columns().CopyFrom(source.Columns());
  for (int32_t k = 0; k < target.Columns().Get_Count(); ++k) {
    TColInfo* column = target.Columns().ColumnAtPos(k);
    column->XF = ImportFormat(column->XF, import);
  }
  target.Set_DefRowHeight(source.Get_DefRowHeight());
  const TCellList& cells = source.Cells();
  for (int32_t row = 0; row < cells.Get_Count(); ++row) {
    const TCellAndRowRecordList& entry = cells.Cells(row);
    // A row without a record still has its cells copied by the loop below.
    if (const TRowRecord* record = cells.RowRecordOf(row)) {
      const TRowRecord& r = *record;
      TRowRecord& copy = target.Cells().EnsureRowRecord(row);
      copy.CopySettings(r);
      if (r.IsFormatted()) copy.Set_XF(ImportFormat(r.XF(), import));
    }
    for (int32_t index = 0; index < entry.Count(); ++index) {
      const int32_t col = entry.Get_Item(index).Get_Col();
      // Converted back to 1-based, because CopyOneCell takes interface coordinates.
      CopyOneCell(import, from, row + 1, col + 1, to, row + 1, col + 1, TCellCopyMode::All);
    }
  }
}

void TXlsFile::ClearSheet(int32_t sheet) {
  CheckOpen();
  CheckSheet(sheet);
  Set_NeedsRecalc(true);
  FWorkbook->ClearSheet(sheet - 1);
}

void TXlsFile::DeleteSheet(int32_t count) {
  CheckOpen();
  const int32_t sheets = Get_SheetCount();
  // Requiring count below the sheet count keeps at least one sheet.
  if (count >= sheets) XlsMessages::ThrowException(TXlsErr::NoVisibleSheets);
  // Deletion runs from the active sheet on: a count reaching past the last sheet would
  // delete sheets that are not there.
  CheckRange(count, 1, static_cast<int64_t>(sheets) - FActiveSheet + 1, TVadParam::SheetCount);
  Set_NeedsRecalc(true);
  FWorkbook->DeleteSheets(FActiveSheet - 1, count);
  // Reread, because the deletion may change which sheet the workbook keeps active.
  FActiveSheet = FWorkbook->Get_ActiveSheet() + 1;
}

// The bounds are 64-bit, so values like the sheet count plus one cannot overflow. min above max
// means nothing is valid, such as an empty list, and raises ParameterListEmpty; otherwise an
// outside value raises ParameterOutOfRange with both bounds.
void TExcelFile::CheckRange(int64_t value, int64_t min, int64_t max, TVadParam param) {
  if (min > max) TVadMessages::ThrowException(TVadErr::ParameterListEmpty, TVadParamRTTI(param), value);
  if (value < min || value > max)
    TVadMessages::ThrowException(TVadErr::ParameterOutOfRange, TVadParamRTTI(param), value, min, max);
}

// OpenActiveSheet runs before any range is looked at; a null range raises InvalidRange, and each
// edge is checked on its own against the row or column limits.
void TExcelFile::CheckRanges(std::span<const TXlsCellRange> ranges) const {
  OpenActiveSheet();
  for (const TXlsCellRange& range : ranges) {
    if (range.IsNull()) TVadMessages::ThrowException(TVadErr::InvalidRange, u16());
    CheckRow(range.Top);
    CheckCol(range.Left);
    CheckRow(range.Bottom);
    CheckCol(range.Right);
  }
}

}  // namespace moravex
