// The cell and format queries: each checks its arguments, turns the 1-based rows, columns
// and sheets of the interface into the model's 0-based ones and asks the model.
#include "platform/Errors.h"
#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/api/numfmt/VadNumberFormat.h"
#include "spreadsheet/core/VadConsts.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/core/XlsMessages.h"

namespace moravex {

namespace {

// A row without cells and without a ROW record. Loading gives every row with cells a ROW
// record, so for a loaded workbook this is "no ROW record"; the cell test keeps a row whose
// record went missing from printing as empty.
bool IsBareRow(const TCellList& cells, int32_t row) {
  // Rows at or past Get_Count lie outside the stored list, so Cells(row) is reached only for rows
  // inside it; with a count of 5, row 7 counts as bare without any lookup.
  return row >= cells.Get_Count() || (!cells.HasRow(row) && cells.Cells(row).Count() == 0);
}

}  // namespace

// FActiveSheet is 0 while no sheet is active, as after a text save that closes the workbook, so
// both a missing active sheet and an unloaded workbook raise NoOpenFile.
void TXlsFile::CheckOpen() const {
  if (FActiveSheet < 1 || !FWorkbook->Get_Loaded()) TVadMessages::ThrowException(TVadErr::NoOpenFile);
}

// Unlike CheckOpen, this needs no active sheet, only a loaded workbook.
void TXlsFile::CheckLoadedWorkbook() const {
  if (!FWorkbook->Get_Loaded()) TVadMessages::ThrowException(TVadErr::NoOpenFile);
}

// Accepts 1 through Get_Max_Rows plus one, both ends inclusive; callers subtract 1 afterwards to
// get the model's 0-based row.
void TExcelFile::CheckRow(int32_t row) {
  if (row < 1 || row > TVadConsts::Get_Max_Rows() + 1) TVadMessages::ThrowException(TVadErr::InvalidRow, row);
}

// Same rule for columns: 1 through Get_Max_Columns plus one.
void TExcelFile::CheckCol(int32_t col) {
  if (col < 1 || col > TVadConsts::Get_Max_Columns() + 1)
    TVadMessages::ThrowException(TVadErr::InvalidColumn, col);
}

// With no sheets, count is 0 and every number fails; the error carries the allowed range 1..count.
void TXlsFile::CheckSheet(int32_t sheet) const {
  const int32_t count = Get_SheetCount();
  if (sheet < 1 || sheet > count) XlsMessages::ThrowException(TXlsErr::InvalidSheetNumber, sheet, 1, count);
}

// Checking first means Get_Item only ever receives a position from 0 to count-1.
const TSheet& TXlsFile::SheetAt(int32_t sheet) const {
  CheckSheet(sheet);
  return FWorkbook->Sheets().Get_Item(sheet - 1);
}

int32_t TXlsFile::Get_FormatCount() const { return FWorkbook->Globals().CellXF().Count(); }

// Negative or too-large XF indexes fall back to 0: with 20 formats, both 25 and the -1 that a cell
// without a format reports become 0.
int32_t TXlsFile::ClampedXF(int32_t xf) const { return xf < 0 || xf >= Get_FormatCount() ? 0 : xf; }

// Needs an open file because it reads the active sheet; GetRowCount below names its sheet and
// relies on SheetAt alone.
int32_t TXlsFile::RowCount() const {
  CheckOpen();
  return Active().Cells().Get_Count();
}

int32_t TXlsFile::GetRowCount(int32_t sheet) const { return SheetAt(sheet).Cells().Get_Count(); }

// With cells reaching 4 columns and column records reaching 10, the result is 4, or 10 when column
// formats count.
int32_t TXlsFile::GetColCount(int32_t sheet, bool includeColumnFormats) const {
  const TSheet& s = SheetAt(sheet);
  const int32_t cells = s.Cells().Get_ColCount();
  if (!includeColumnFormats) return cells;
  const int32_t columns = s.Columns().Get_ColCount();
  return columns > cells ? columns : cells;
}

// CheckRow lets rows past the stored list through, so the bound test returns 0 for them instead of
// reading outside the list.
int32_t TXlsFile::ColCountInRow(int32_t row) const {
  CheckOpen();
  CheckRow(row);
  const TCellList& cells = Active().Cells();
  return row - 1 < cells.Get_Count() ? cells.Cells(row - 1).Count() : 0;
}

// Returns one more than the position Find leaves in index for the 0-based column, whatever Find
// returns; a bare row gives 0.
int32_t TXlsFile::ColToIndex(int32_t row, int32_t col) const {
  CheckOpen();
  CheckRow(row);
  CheckCol(col);
  const TCellList& cells = Active().Cells();
  if (IsBareRow(cells, row - 1)) return 0;
  int32_t index = 0;
  cells.Cells(row - 1).Find(col - 1, index);
  return index + 1;
}

// Inverse of ColToIndex: with cells at 0-based columns 0, 3 and 7, index 2 gives 4; a bare row, an
// index below 1 or an index above the row's cell count gives 0.
int32_t TXlsFile::ColFromIndex(int32_t row, int32_t index) const {
  CheckOpen();
  CheckRow(row);
  const TCellList& cells = Active().Cells();
  if (IsBareRow(cells, row - 1) || index < 1) return 0;
  const TCellAndRowRecordList& entry = cells.Cells(row - 1);
  if (index > entry.Count()) return 0;
  return entry.Get_Item(index - 1).Get_Col() + 1;
}

// Tests only for a ROW record, not for cells.
bool TXlsFile::IsEmptyRow(int32_t row) const {
  CheckOpen();
  CheckRow(row);
  return !Active().Cells().HasRow(row - 1);
}

TCellValue TXlsFile::GetCellValueIndexed(int32_t sheet, int32_t row, int32_t index, int32_t& xf) const {
  CheckOpen();
  CheckRow(row);
  const TSheet& s = SheetAt(sheet);
  // The store reads a negative position as "by column"; a position before the first cell
  // is as far outside the row as one after the last.
  if (index < 1) XlsMessages::ThrowException(TXlsErr::InvalidColumn, -1);
  TCellValue value;
  // xf starts at -1, so a caller sees -1 unless GetValue writes a format.
  xf = -1;
  s.Cells().GetValue(row - 1, -1, index - 1, value, xf);
  return value;
}

TCellValue TXlsFile::GetCellValue(int32_t sheet, int32_t row, int32_t col, int32_t& xf) const {
  CheckOpen();
  CheckRow(row);
  CheckCol(col);
  const TSheet& s = SheetAt(sheet);
  TCellValue value;
  xf = -1;
  s.Cells().GetValue(row - 1, col - 1, -1, value, xf);
  return value;
}

// Reads from the active sheet; a cell without a comment yields an empty rich string.
TRichString TXlsFile::GetComment(int32_t row, int32_t col) const {
  CheckOpen();
  CheckRow(row);
  CheckCol(col);
  const TRichString* comment = SheetAt(FActiveSheet).Comments().Find(row - 1, col - 1);
  return comment != nullptr ? *comment : TRichString();
}

// The XF index is checked against the XF count through CheckIndex, then that XF's FormatIndex
// selects the number format text.
u16 TXlsFile::GetFormatString(int32_t xf) const {
  const TWorkbookGlobals& globals = FWorkbook->Globals();
  CheckIndex(xf, globals.CellXF().Count());
  return globals.Formats().Format(globals.CellXF()[xf]->FormatIndex);
}

TVadFormat TXlsFile::GetFormat(int32_t xf) const {
  TWorkbookGlobals& globals = FWorkbook->Globals();
  CheckIndex(xf, globals.CellXF().Count());
  return globals.CellXF()[xf]->VadFormat(globals.XFTables());
}

// xf goes back to the caller as read, possibly -1, while the formatting uses the clamped index, so
// a cell without a format prints with XF 0; a formula is formatted through its single result
// value.
TRichString TXlsFile::GetStringFromCell(int32_t sheet, int32_t row, int32_t col, int32_t& xf,
                                        TUIColor& color) const {
  TCellValue value = GetCellValue(sheet, row, col, xf);
  const int32_t shown = ClampedXF(xf);
  if (value.IsFormula()) value = TCellValue(value.ToSingleFormulaValue());
  return TVadNumberFormat::FormatValue(value, GetFormatString(shown), color, this);
}

// The value is read only for its format index, which stays -1 when GetValue gives none.
int32_t TXlsFile::GetCellFormat(int32_t sheet, int32_t row, int32_t col) const {
  int32_t xf = -1;
  GetCellValue(sheet, row, col, xf);
  return xf;
}

// No CheckOpen here; SheetAt validates the sheet. A row without a record, or whose record is not
// formatted, reports -1.
int32_t TXlsFile::GetRowFormat(int32_t sheet, int32_t row) const {
  CheckRow(row);
  const TCellList& cells = SheetAt(sheet).Cells();
  if (!cells.HasRow(row - 1)) return -1;
  const TRowRecord* record = cells.RowRecordOf(row - 1);
  return record->IsFormatted() ? record->XF() : -1;
}

// -1 when no column record covers the column.
int32_t TXlsFile::GetColFormat(int32_t sheet, int32_t col) const {
  CheckCol(col);
  const TColInfoList& columns = SheetAt(sheet).Columns();
  return columns.HasCol(col - 1) ? columns.GetXF(col - 1) : -1;
}

bool TXlsFile::GetRowHidden(int32_t sheet, int32_t row) const {
  CheckRow(row);
  return SheetAt(sheet).GetRowHidden(row - 1);
}

bool TXlsFile::GetColHidden(int32_t sheet, int32_t col) const {
  CheckCol(col);
  return SheetAt(sheet).GetColHidden(col - 1);
}

}  // namespace moravex
