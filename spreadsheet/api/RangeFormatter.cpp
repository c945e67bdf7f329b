/*
 * Formats a range by first costing, row by row, the cells each plan would add, then applying the
 * cheaper plan. One plan fills the range with cells, or carries it on a row format with cells
 * keeping the rest of the row. The other carries it on column formats, with cells keeping the rows
 * outside the range. The constructor only reads the sheet: it records column formats and the
 * columns needing exceptions, costs both plans, and throws when even the cheaper exceeds
 * MaxNewCells. Apply then writes rows first and column formats last. The cost helpers and ApplyRow
 * decide each row through the same Carries test.
 */
#include "spreadsheet/api/RangeFormatter.h"

#include <algorithm>
#include <unordered_map>

#include "spreadsheet/core/CellAddress.h"
#include "spreadsheet/core/VadConsts.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/model/CellList.h"
#include "spreadsheet/model/ColumnInfo.h"
#include "spreadsheet/workbook/Sheet.h"

namespace moravex {

namespace {

// The columns of a row to fill, 1-based, as the cell store's 0-based spans.
TCellList::TColumnSpan Span(int32_t first, int32_t last) { return {first - 1, last - 1}; }

}  // namespace

// Each side is tested on its own, so a one-position range gives AllEdges. For top 2, left 2, row
// 2, col 2 the result is LeftEdge|TopEdge = 5. Callers pass col 0 or row 0 to get only the
// top/bottom or left/right sides.
int32_t TRangeFormatter::EdgesOf(int32_t row, int32_t col, int32_t top, int32_t left, int32_t bottom,
                                 int32_t right) {
  return (col == left ? LeftEdge : 0) | (col == right ? RightEdge : 0) | (row == top ? TopEdge : 0) |
         (row == bottom ? BottomEdge : 0);
}

TRangeFormatter::TRangeFormatter(TSheet& sheet, int32_t top, int32_t left, int32_t bottom, int32_t right,
                                 TShape shape)
    : FSheet(sheet),
      FTop(top),
      FLeft(left),
      FBottom(bottom),
      FRight(right),
      FWidth(right - left + 1),
      FShape(shape),
      FMaxRow(TVadConsts::Get_Max_Rows() + 1),
      FMaxCol(TVadConsts::Get_Max_Columns() + 1),
      FRowCount(sheet.Cells().Get_Count()) {
  FColumnBase.reserve(static_cast<size_t>(FWidth));
  // Counts how many of the range's columns share each column format.
  std::unordered_map<int32_t, int32_t> uses;
  for (int32_t c = left; c <= right; ++c) {
    FColumnBase.push_back(ColumnBase(c));
    ++uses[FColumnBase.back()];
  }
  int32_t most = 0;
  // Ties go to the smaller format, so the result does not depend on the map's iteration order:
  // formats 3, 3, 5, 5 give 3.
  for (const auto& [xf, count] : uses)
    if (count > most || (count == most && xf < FCommonBase)) {
      most = count;
      FCommonBase = xf;
    }
  // A row format gives every position of the range one format: the sides' own borders, and
  // with the format shown counting, the columns whose format differs, need cells.
  for (int32_t c = left; c <= right; ++c) {
    const bool side = ((shape.Edges & LeftEdge) != 0 && c == left) || ((shape.Edges & RightEdge) != 0 && c == right);
    if (side) FFormattedExceptions.push_back(c);
    if (side || (shape.FromShown && FColumnBase[static_cast<size_t>(c - left)] != FCommonBase))
      FUnformattedExceptions.push_back(c);
  }
  // CostByColumns gets byRows as its limit and stops once it reaches it. A stopped count is then
  // at least byRows, so min gives byRows, and a tie keeps the row plan.
  const int64_t byRows = CostByRows();
  const int64_t byColumns = CostByColumns(byRows);
  FByColumns = byColumns < byRows;
  FNewCells = std::min(byRows, byColumns);
  if (FNewCells > MaxNewCells)
    TVadMessages::ThrowException(TVadErr::InvalidRange,
                                 TCellAddress::Create(top, left).CellRef() + u":" +
                                     TCellAddress::Create(bottom, right).CellRef());
}

// A column without info, or with a negative format, counts as format 0.
int32_t TRangeFormatter::ColumnBase(int32_t col) const {
  const TColInfoList& columns = FSheet.Columns();
  return columns.HasCol(col - 1) ? std::max(columns.GetXF(col - 1), 0) : 0;
}

TRangeFormatter::TRowFacts TRangeFormatter::Facts(int32_t row) const {
  TRowFacts facts;
  // Rows past the cell store have no record and no cells, so they get the default facts.
  if (row > FSheet.Cells().Get_Count()) return facts;
  const TCellAndRowRecordList& entry = FSheet.Cells().Cells(row - 1);
  if (const TRowRecord* record = FSheet.Cells().RowRecordOf(row - 1); record != nullptr && record->IsFormatted()) {
    facts.Formatted = true;
    facts.XF = record->XF();
  }
  int32_t first = 0, end = 0;
  // The positions Find gives for the 0-based columns left-1 and right bound the row's cells in the
  // range's columns; their difference is In.
  entry.Find(FLeft - 1, first);
  entry.Find(FRight, end);
  facts.In = end - first;
  facts.Out = entry.Count() - facts.In;
  return facts;
}

bool TRangeFormatter::NeedsOwnWork(int32_t row, const TRowFacts& facts) const {
  return facts.Formatted || (row == FTop && (FShape.Edges & TopEdge) != 0) ||
         (row == FBottom && (FShape.Edges & BottomEdge) != 0);
}

int64_t TRangeFormatter::CostByRows() const {
  int64_t cost = 0;
  const int32_t lastKept = std::min(FBottom, FRowCount);
  for (int32_t r = FTop; r <= lastKept; ++r) cost += RowCost(Facts(r));
  // Rows of the range past the store's end all have empty facts, so one RowCost times their count
  // covers them.
  const int64_t missing = FBottom - std::max(FTop, FRowCount + 1) + 1;
  if (missing > 0) cost += missing * RowCost(TRowFacts{});
  return cost;
}

int64_t TRangeFormatter::CostByColumns(int64_t limit) const {
  // Every row outside the range without a row format of its own would show the new column
  // formats: its positions of the range's columns keep theirs in cells.
  const int64_t missingInside = std::max<int64_t>(0, FBottom - std::max(FTop, FRowCount + 1) + 1);
  // Rows outside both the store and the range would show the new column formats, so each needs
  // FWidth cells. FMaxRow is one past the sheet's last row.
  int64_t cost = (FMaxRow - FRowCount - missingInside) * FWidth;
  for (int32_t r = FTop; r <= FBottom && cost < limit; ++r) {
    if (r > FRowCount && r != FTop && r != FBottom) {
      r = FBottom - 1;  // the rows between have nothing and the columns carry them
      continue;
    }
    const TRowFacts facts = Facts(r);
    if (NeedsOwnWork(r, facts)) cost += RowCost(facts);
  }
  for (int32_t r = 1; r <= FRowCount && cost < limit; ++r) {
    // Jumping to FBottom skips the range's rows, counted in the loop above; the increment then
    // moves past FBottom.
    if (r == FTop) {
      r = FBottom;
      continue;
    }
    const TRowFacts facts = Facts(r);
    if (!facts.Formatted) cost += FWidth - facts.In;
  }
  return cost;
}

void TRangeFormatter::Apply(const TNeed& need) {
  TCellList& cells = FSheet.Cells();
  for (int32_t r = FTop; r <= FBottom; ++r) {
    const TRowFacts facts = Facts(r);
    if (!FByColumns || NeedsOwnWork(r, facts)) {
      ApplyRow(r, facts, need);
      continue;
    }
    // A row past the store has no cells to update; the new column formats reach it.
    if (r > FRowCount) continue;
    // The column formats give the positions without a cell; the cells take the format.
    cells.SetRowFormats(r - 1, FLeft - 1, FRight - 1, {}, [&](int32_t, int32_t col, int32_t xf) {
      return need(xf, EdgesOf(r, col + 1, FTop, FLeft, FBottom, FRight));
    });
  }
  if (FByColumns) ApplyColumns(need);
}

void TRangeFormatter::ApplyRow(int32_t row, const TRowFacts& facts, const TNeed& need) {
  const auto shown = [&](int32_t col) {
    if (facts.Formatted) return facts.XF;
    return FLeft <= col && col <= FRight ? FColumnBase[static_cast<size_t>(col - FLeft)] : ColumnBase(col);
  };
  const auto newXF = [&](int32_t, int32_t col0, int32_t xf) {
    const int32_t col = col0 + 1;
    const bool inside = FLeft <= col && col <= FRight;
    if (!inside) return shown(col);  // a position outside keeps what it showed
    // A negative xf marks a position without a cell, which starts from the format it showed.
    return need(xf >= 0 ? xf : shown(col), EdgesOf(row, col, FTop, FLeft, FBottom, FRight));
  };
  TCellList& cells = FSheet.Cells();
  // Filling: the range's columns are the only span given cells.
  if (!Carries(facts)) {
    const TCellList::TColumnSpan range = Span(FLeft, FRight);
    cells.SetRowFormats(row - 1, FLeft - 1, FRight - 1, {&range, 1}, newXF);
    return;
  }
  std::vector<TCellList::TColumnSpan> gaps;
  const std::vector<int32_t>& exceptions = Exceptions(facts);
  gaps.reserve(exceptions.size() + 2);
  if (FLeft > 1) gaps.push_back(Span(1, FLeft - 1));
  for (const int32_t col : exceptions) gaps.push_back(Span(col, col));
  if (FRight < FMaxCol) gaps.push_back(Span(FRight + 1, FMaxCol));
  // Column 0 lies on no left or right side, so the row format takes only the top and bottom sides.
  // Left and right borders come from the exceptions' cells.
  const int32_t rowEdges = EdgesOf(row, 0, FTop, FLeft, FBottom, FRight);
  const int32_t rowXF = need(facts.Formatted ? facts.XF : FCommonBase, rowEdges);
  cells.SetRowFormats(row - 1, FLeft - 1, FRight - 1, gaps, newXF);
  cells.EnsureRowRecord(row - 1, FSheet.Get_DefRowHeight()).Set_XF(rowXF);
}

void TRangeFormatter::ApplyColumns(const TNeed& need) {
  // The rows outside the range that show column formats keep the old ones in cells first.
  TCellList& cells = FSheet.Cells();
  const TCellList::TColumnSpan range = Span(FLeft, FRight);
  const auto oldBase = [&](int32_t, int32_t col0, int32_t) { return FColumnBase[static_cast<size_t>(col0 + 1 - FLeft)]; };
  // Each row outside the range without a row format gets cells in the range's columns, holding the
  // column format it showed before. These are written before the column formats change, with the
  // range as the only span and oldBase giving each position's old format.
  for (int32_t r = 1; r <= FMaxRow; ++r) {
    if (r == FTop) {
      r = FBottom;
      continue;
    }
    if (!Facts(r).Formatted) cells.SetRowFormats(r - 1, 0, -1, {&range, 1}, oldBase);
  }
  TColInfoList& columns = FSheet.Columns();
  int32_t runStart = FLeft, runXF = -1;
  // Runs of equal needed formats become one SetColFormat call each, and the pass at FRight+1 with
  // -1 flushes the last run. Columns B..D needing 7, 7, 9 give SetColFormat(1, 2, 7) and
  // SetColFormat(3, 3, 9).
  for (int32_t c = FLeft; c <= FRight + 1; ++c) {
    // Row 0 against top and bottom 1 makes EdgesOf report only the left and right sides.
    const int32_t xf = c <= FRight ? need(FColumnBase[static_cast<size_t>(c - FLeft)],
                                          EdgesOf(0, c, 1, FLeft, 1, FRight))
                                   : -1;
    if (c > FLeft && xf != runXF) {
      columns.SetColFormat(runStart - 1, c - 2, runXF);
      runStart = c;
    }
    runXF = xf;
  }
}

}  // namespace moravex
