// Partial formats: a format together with the parts of it that apply, merged into the format
// each cell, row or column already has, so that making a range bold keeps the number
// formats and fills its cells had.
#include <algorithm>
#include <vector>

#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/core/VadConsts.h"
#include "spreadsheet/workbook/Sheet.h"

namespace moravex {

namespace {

// The sides of a range a cell lies on, for borders that go only around the range.
namespace Edge {
constexpr int32_t Left = 1, Right = 2, Top = 4, Bottom = 8, All = 15;
}

int32_t EdgesOf(int32_t row, int32_t col, int32_t top, int32_t left, int32_t bottom, int32_t right) {
  return (col == left ? Edge::Left : 0) | (col == right ? Edge::Right : 0) | (row == top ? Edge::Top : 0) |
         (row == bottom ? Edge::Bottom : 0);
}

}  // namespace

TXlsFile::TFormatMerge::TFormatMerge(const TVadFormat& format, const TVadApplyFormat& apply, bool exteriorBorders)
    : Format(format), Apply(apply), ExteriorBorders(exteriorBorders) {}

int32_t TXlsFile::MergedFormat(int32_t xf, int32_t edges, TFormatMerge& merge) {
  if (!merge.ExteriorBorders) edges = Edge::All;
  const auto key = std::make_pair(xf, edges);
  if (const auto found = merge.Done.find(key); found != merge.Done.end()) return found->second;
  TVadApplyFormat apply = merge.Apply;
  apply.Borders.Left = apply.Borders.Left && (edges & Edge::Left) != 0;
  apply.Borders.Right = apply.Borders.Right && (edges & Edge::Right) != 0;
  apply.Borders.Top = apply.Borders.Top && (edges & Edge::Top) != 0;
  apply.Borders.Bottom = apply.Borders.Bottom && (edges & Edge::Bottom) != 0;
  TVadFormat format = GetFormat(ClampedXF(xf));
  format.IsStyle = false;
  apply.Apply(merge.Format, format);
  // The parts the merge changed no longer follow the cell's style; the format works out
  // again which parts still do.
  format.LinkedStyle.AutoFollow = true;
  const int32_t result = AddFormat(format);
  merge.Done.emplace(key, result);
  return result;
}

void TXlsFile::FormatCells(int32_t top, int32_t left, int32_t bottom, int32_t right, bool fillGaps,
                           TFormatMerge& merge) {
  // A position without a cell starts from its row's format, else its column's: each read
  // once, not once per cell.
  std::vector<int32_t> columnXF(static_cast<size_t>(right - left + 1), -1);
  if (fillGaps)
    for (int32_t c = left; c <= right; ++c) columnXF[static_cast<size_t>(c - left)] = GetColFormat(FActiveSheet, c);
  int32_t row = -1, rowXF = -1;
  const auto merged = [&](int32_t r, int32_t c, int32_t xf) {
    if (xf < 0) {
      if (r != row) {
        row = r;
        rowXF = GetRowFormat(FActiveSheet, r + 1);
      }
      xf = rowXF >= 0 ? rowXF : columnXF[static_cast<size_t>(c + 1 - left)];
    }
    return MergedFormat(std::max(xf, 0), EdgesOf(r + 1, c + 1, top, left, bottom, right), merge);
  };
  EditActive().Cells().SetFormats(top - 1, bottom - 1, left - 1, right - 1, fillGaps, merged);
}

void TXlsFile::SetCellFormat(int32_t row1, int32_t col1, int32_t row2, int32_t col2, const TVadFormat& format,
                             const TVadApplyFormat& apply, bool exteriorBorders) {
  const TXlsCellRange range = TXlsCellRange::Create(row1, col1, row2, col2);
  CheckRanges({&range, 1});
  const int32_t top = std::min(row1, row2), bottom = std::max(row1, row2);
  const int32_t left = std::min(col1, col2), right = std::max(col1, col2);
  TFormatMerge merge(format, apply, exteriorBorders);
  TSheet& sheet = EditActive();
  const bool wholeColumns = top == 1 && bottom == TVadConsts::Get_Max_Rows() + 1;
  const bool wholeRows = left == 1 && right == TVadConsts::Get_Max_Columns() + 1;
  if (!wholeColumns && !wholeRows) {
    FormatCells(top, left, bottom, right, true, merge);
    return;
  }
  // Whole columns or rows take the merge in their column or row formats and in the cells
  // that exist: a record for every cell of the grid would make billions of them.
  if (wholeColumns)
    for (int32_t c = left; c <= right; ++c) {
      const int32_t xf = std::max(GetColFormat(FActiveSheet, c), 0);
      sheet.Columns().SetColFormat(c - 1, c - 1, MergedFormat(xf, EdgesOf(0, c, 1, left, 1, right) & ~(Edge::Top | Edge::Bottom), merge));
    }
  else
    for (int32_t r = top; r <= bottom; ++r) {
      const int32_t xf = std::max(GetRowFormat(FActiveSheet, r), 0);
      sheet.Cells()
          .EnsureRowRecord(r - 1, sheet.Get_DefRowHeight())
          .Set_XF(MergedFormat(xf, EdgesOf(r, 0, top, 1, bottom, 1) & ~(Edge::Left | Edge::Right), merge));
    }
  FormatCells(top, left, bottom, right, false, merge);
}

void TXlsFile::SetRowFormat(int32_t row, const TVadFormat& format, const TVadApplyFormat& apply) {
  TSheet& sheet = EditActive();
  CheckRow(row);
  TFormatMerge merge(format, apply, false);
  const int32_t xf = MergedFormat(std::max(GetRowFormat(FActiveSheet, row), 0), Edge::All, merge);
  sheet.Cells().EnsureRowRecord(row - 1, sheet.Get_DefRowHeight()).Set_XF(xf);
  FormatCells(row, 1, row, TVadConsts::Get_Max_Columns() + 1, false, merge);
}

void TXlsFile::SetColFormat(int32_t firstCol, int32_t lastCol, const TVadFormat& format,
                            const TVadApplyFormat& apply) {
  TSheet& sheet = EditActive();
  CheckCol(firstCol);
  CheckCol(lastCol);
  if (firstCol > lastCol) std::swap(firstCol, lastCol);
  TFormatMerge merge(format, apply, false);
  for (int32_t c = firstCol; c <= lastCol; ++c) {
    const int32_t xf = MergedFormat(std::max(GetColFormat(FActiveSheet, c), 0), Edge::All, merge);
    sheet.Columns().SetColFormat(c - 1, c - 1, xf);
  }
  FormatCells(1, firstCol, TVadConsts::Get_Max_Rows() + 1, lastCol, false, merge);
}

}  // namespace moravex
