// Rows, columns, merged cells and keep-together levels: the queries of the row and column
// settings and the operations that change them.
#include <algorithm>

#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/workbook/Sheet.h"

namespace moravex {

namespace {

// Upper bound for keep-together levels: the largest int32_t, so every non-negative level passes
// the check.
constexpr int32_t MaxKeepLevel = 2147483647;

// 1-based range of a 0-based area.
TXlsCellRange OneBased(const TXlsCellRange& area) {
  // Adds one to every edge, in Create's Top, Left, Bottom, Right order: 0-based (0,0,2,3) becomes
  // (1,1,3,4).
  return TXlsCellRange::Create(area.Top + 1, area.Left + 1, area.Bottom + 1, area.Right + 1);
}

// Swapping the ends makes the range order-free. With replace, the new run is simply appended.
// Without it, the range is cut into pieces where existing runs begin or end, and each piece is
// stored with the larger of the new level and the level already at its start. New pieces go to a
// separate vector, so they cannot change the cuts or levels of later pieces in the same call.
void SetKeep(std::vector<TKeepTogether>& runs, int32_t first, int32_t last, int32_t level, bool replace) {
  if (first > last) std::swap(first, last);
  if (replace) {
    runs.push_back({first, last, level});
    return;
  }
  // Without replace the higher level stands, cell by cell: the parts of the range a higher
  // run already covers keep it. Walking the range run by run keeps this bounded by the runs.
  std::vector<TKeepTogether> added;
  // Example: with one run (3,5) at level 2, setting 0..9 at level 1 gives the pieces (0,2), (3,5)
  // and (6,9), each at max(1, KeepLevel at its first cell), so 3..5 keeps 2.
  for (int32_t at = first; at <= last;) {
    int32_t end = last;
    for (const TKeepTogether& run : runs) {
      // A run starting inside the piece ends the piece just before it; a run covering at that ends
      // earlier ends the piece at its last cell. After both tests no run starts or ends strictly
      // inside [at, end], so each run covers all of the piece or none of it.
      if (run.First > at && run.First <= end) end = run.First - 1;
      if (run.First <= at && run.Last >= at && run.Last < end) end = run.Last;
    }
    // Because of that, the level read at at is the old level for the whole piece.
    const int32_t old = TSheetSettings::KeepLevel(runs, at);
    added.push_back({at, end, std::max(old, level)});
    if (end == last) break;
    at = end + 1;
  }
  runs.insert(runs.end(), added.begin(), added.end());
}

// Whether some row or column has a level above 0. A run counts when its level still stands
// at one of its ends (a later run may have covered it in part).
bool AnyKeep(const std::vector<TKeepTogether>& runs) {
  // Testing both ends finds a run still in force at one end even when a later run has covered the
  // other.
  return std::any_of(runs.begin(), runs.end(), [&](const TKeepTogether& r) {
    return TSheetSettings::KeepLevel(runs, r.First) > 0 || TSheetSettings::KeepLevel(runs, r.Last) > 0;
  });
}

}  // namespace

// ---- queries ----

int32_t TXlsFile::GetRowOptions(int32_t sheet, int32_t row) const {
  // Rows without a record report options 0.
  CheckRow(row);
  const TCellList& cells = SheetAt(sheet).Cells();
  return cells.HasRow(row - 1) ? cells.RowRecordOf(row - 1)->Options() : 0;
}

int32_t TXlsFile::GetColOptions(int32_t sheet, int32_t col) const {
  CheckCol(col);
  return SheetAt(sheet).Columns().GetColOptions(col - 1);
}

// Rows without a record report the sheet's default height, not 0.
int32_t TXlsFile::GetRowHeight(int32_t sheet, int32_t row) const {
  CheckRow(row);
  const TSheet& s = SheetAt(sheet);
  const TCellList& cells = s.Cells();
  return cells.HasRow(row - 1) ? cells.RowRecordOf(row - 1)->Height() : s.Get_DefRowHeight();
}

// ColumnAtCol gives null when no column record covers col, and the list's default width is
// reported then.
int32_t TXlsFile::GetColWidth(int32_t sheet, int32_t col) const {
  CheckCol(col);
  const TColInfoList& columns = SheetAt(sheet).Columns();
  const TColInfo* column = columns.ColumnAtCol(col - 1);
  return column != nullptr ? column->Width : columns.Get_DefColWidth();
}

int32_t TXlsFile::DefaultRowHeightVisual() const {
  CheckOpen();
  return Active().Get_DefRowHeight();
}

// The row is automatic while CustomHeight is clear, which includes rows with no record (options
// 0); SetRowHeight sets the bit.
bool TXlsFile::GetAutoRowHeight(int32_t row) const {
  CheckOpen();
  return (GetRowOptions(FActiveSheet, row) & TRowRecord::CustomHeight) == 0;
}

// True when no column record covers col.
bool TXlsFile::IsNotFormattedCol(int32_t col) const {
  CheckOpen();
  CheckCol(col);
  return !Active().Columns().HasCol(col - 1);
}

// Returns whole column records that overlap firstCol..lastCol, unclipped, 1-based, with rows 0: a
// record for 0-based columns 2..5 with a request for 5..9 gives columns 3..6.
std::vector<TXlsCellRange> TXlsFile::GetColumnBlocks(int32_t sheet, int32_t firstCol, int32_t lastCol) const {
  CheckCol(firstCol);
  CheckCol(lastCol);
  const TColInfoList& columns = SheetAt(sheet).Columns();
  std::vector<TXlsCellRange> blocks;
  for (int32_t k = 0; k < columns.Get_Count(); ++k) {
    const TColInfo* column = columns.ColumnAtPos(k);
    if (column->LastCol + 1 < firstCol || column->FirstCol + 1 > lastCol) continue;
    blocks.push_back(TXlsCellRange::Create(0, column->FirstCol + 1, 0, column->LastCol + 1));
  }
  return blocks;
}

THVadAlignment TXlsFile::GetFormatHorizontalAlign(int32_t sheet, int32_t row, int32_t col) const {
  // Clamping makes a cell without a format (-1) read XF 0's alignment; the same holds for wrapping
  // below.
  return GetFormat(ClampedXF(GetCellFormat(sheet, row, col))).HAlignment;
}

bool TXlsFile::GetFormatWraps(int32_t sheet, int32_t row, int32_t col) const {
  return GetFormat(ClampedXF(GetCellFormat(sheet, row, col))).WrapText;
}

// ---- keep together ----

void TXlsFile::KeepRowsTogether(int32_t row1, int32_t row2, int32_t level, bool replace) {
  TSheet& sheet = EditActive();
  CheckRow(row1);
  CheckRow(row2);
  // Level 0 is allowed; CheckRange enforces 0..MaxKeepLevel.
  CheckRange(level, 0, MaxKeepLevel, TVadParam::Level);
  SetKeep(sheet.Settings().KeepRows, row1 - 1, row2 - 1, level, replace);
}

void TXlsFile::KeepColsTogether(int32_t col1, int32_t col2, int32_t level, bool replace) {
  TSheet& sheet = EditActive();
  CheckCol(col1);
  CheckCol(col2);
  CheckRange(level, 0, MaxKeepLevel, TVadParam::Level);
  SetKeep(sheet.Settings().KeepCols, col1 - 1, col2 - 1, level, replace);
}

int32_t TXlsFile::GetKeepRowsTogether(int32_t row) const {
  const TSheetSettings& settings = Get_SheetSettings();
  CheckRow(row);
  return TSheetSettings::KeepLevel(settings.KeepRows, row - 1);
}

int32_t TXlsFile::GetKeepColsTogether(int32_t col) const {
  const TSheetSettings& settings = Get_SheetSettings();
  CheckCol(col);
  return TSheetSettings::KeepLevel(settings.KeepCols, col - 1);
}

bool TXlsFile::HasKeepRowsTogether() const { return AnyKeep(Get_SheetSettings().KeepRows); }

bool TXlsFile::HasKeepColsTogether() const { return AnyKeep(Get_SheetSettings().KeepCols); }

// ---- merged cells ----

int32_t TXlsFile::Get_CellMergedListCount() const { return Get_SheetSettings().Merged.Count(); }

// A cell outside every merged area gets a one-cell range of itself, already 1-based.
TXlsCellRange TXlsFile::CellMergedBounds(int32_t row, int32_t col) const {
  const TSheetSettings& settings = Get_SheetSettings();
  CheckRow(row);
  CheckCol(col);
  const auto area = settings.Merged.AreaOf(row - 1, col - 1);
  return area.has_value() ? OneBased(*area) : TXlsCellRange::Create(row, col, row, col);
}

TXlsCellRange TXlsFile::CellMergedList(int32_t index) const {
  const TMergedCells& merged = Get_SheetSettings().Merged;
  // index is 1-based; with no merged areas the bounds 1..0 are empty and CheckRange raises
  // ParameterListEmpty.
  CheckRange(index, 1, merged.Count(), TVadParam::CellMergedIndex);
  return OneBased(merged[index - 1]);
}

// Walks the merged areas that contain row and begin at or right of col. index is the 0-based place
// to start, with a negative value read as 0, and on a hit it becomes the next place to start: a
// match at k=1 makes the following call start at k=2. With no match, index becomes Count and a
// null range comes back.
TXlsCellRange TXlsFile::CellMergedNext(int32_t row, int32_t col, int32_t& index) const {
  const TMergedCells& merged = Active().Settings().Merged;
  for (int32_t k = std::max(index, 0); k < merged.Count(); ++k) {
    const TXlsCellRange& area = merged[k];
    if (area.HasRow(row - 1) && area.Left >= col - 1) {
      index = k + 1;
      return OneBased(area);
    }
  }
  index = merged.Count();
  return TXlsCellRange::Null();
}

void TXlsFile::MergeCells(int32_t row1, int32_t col1, int32_t row2, int32_t col2) {
  const TXlsCellRange range = TXlsCellRange::Create(row1, col1, row2, col2);
  // CheckRanges checks all four edges as 1-based values before the range reaches the merged list.
  CheckRanges({&range, 1});
  EditActive().Settings().Merged.Merge(range.Dec());
}

void TXlsFile::UnMergeCells(int32_t row1, int32_t col1, int32_t row2, int32_t col2) {
  const TXlsCellRange range = TXlsCellRange::Create(row1, col1, row2, col2);
  CheckRanges({&range, 1});
  EditActive().Settings().Merged.UnMerge(range.Dec());
}

void TXlsFile::UnMergeAllCellsInRange(const TXlsCellRange& range) {
  CheckRanges({&range, 1});
  EditActive().Settings().Merged.UnMergeAllInRange(range.Dec());
}

// ---- row and column settings ----

void TXlsFile::SetRowFormat(int32_t row, int32_t xf) {
  TSheet& sheet = EditActive();
  CheckRow(row);
  // The 64-bit subtraction keeps count-1 from wrapping; with no formats, the bounds 0..-1 raise
  // ParameterListEmpty.
  CheckRange(xf, 0, static_cast<int64_t>(Get_FormatCount()) - 1, TVadParam::FormatIndex);
  // A row without a record gets one at the sheet's default height before the format is set; the
  // row setters below do the same.
  sheet.Cells().EnsureRowRecord(row - 1, sheet.Get_DefRowHeight()).Set_XF(xf);
}

void TXlsFile::SetColFormat(int32_t col, int32_t xf) {
  TSheet& sheet = EditActive();
  CheckCol(col);
  CheckRange(xf, 0, static_cast<int64_t>(Get_FormatCount()) - 1, TVadParam::FormatIndex);
  sheet.Columns().SetColFormat(col - 1, col - 1, xf);
}

void TXlsFile::SetRowOptions(int32_t row, int32_t options) {
  TSheet& sheet = EditActive();
  CheckRow(row);
  // Only the low 8 bits of options are stored: 0x1FF becomes 0xFF.
  sheet.Cells().EnsureRowRecord(row - 1, sheet.Get_DefRowHeight()).Set_Options(static_cast<uint8_t>(options));
}

void TXlsFile::SetColOptions(int32_t col, int32_t options) {
  TSheet& sheet = EditActive();
  CheckCol(col);
  sheet.Columns().ChangeCols(col - 1, col - 1, [&](TColInfo& c) { c.Options = options; });
}

void TXlsFile::SetRowHeight(int32_t row, int32_t height) {
  TSheet& sheet = EditActive();
  CheckRow(row);
  // Heights 0..8192; setting CustomHeight makes GetAutoRowHeight false for this row from then on.
  CheckRange(height, 0, 8192, TVadParam::Index);
  TRowRecord& record = sheet.Cells().EnsureRowRecord(row - 1, sheet.Get_DefRowHeight());
  record.Set_Height(height);
  record.Set_Options(record.Options() | TRowRecord::CustomHeight);
}

void TXlsFile::SetColWidth(int32_t firstCol, int32_t lastCol, int32_t width) {
  TSheet& sheet = EditActive();
  CheckCol(firstCol);
  CheckCol(lastCol);
  // Widths 0..65280 (255*256); the ends may come in either order, and every column in the range
  // also gets CustomWidth.
  CheckRange(width, 0, 255 * 256, TVadParam::Index);
  sheet.Columns().ChangeCols(std::min(firstCol, lastCol) - 1, std::max(firstCol, lastCol) - 1, [&](TColInfo& c) {
    c.Width = width;
    c.Options |= ColOptions::CustomWidth;
  });
}

void TXlsFile::SetRowHidden(int32_t row, bool hidden) {
  TSheet& sheet = EditActive();
  CheckRow(row);
  TRowRecord& record = sheet.Cells().EnsureRowRecord(row - 1, sheet.Get_DefRowHeight());
  const uint8_t options = record.Options();
  // Only the Hidden bit changes; the other options are kept.
  record.Set_Options(hidden ? options | TRowRecord::Hidden : options & ~TRowRecord::Hidden);
}

void TXlsFile::SetColHidden(int32_t firstCol, int32_t lastCol, bool hidden) {
  TSheet& sheet = EditActive();
  CheckCol(firstCol);
  CheckCol(lastCol);
  sheet.Columns().ChangeCols(std::min(firstCol, lastCol) - 1, std::max(firstCol, lastCol) - 1, [&](TColInfo& c) {
    // As for rows, only the Hidden bit of each column in the range changes.
    c.Options = hidden ? c.Options | ColOptions::Hidden : c.Options & ~ColOptions::Hidden;
  });
}

}  // namespace moravex
