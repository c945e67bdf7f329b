// Partial formats: a format together with the parts of it that apply, merged into the format
// each cell, row or column already has, so that making a range bold keeps the number
// formats and fills its cells had.
#include <algorithm>

#include "spreadsheet/api/RangeFormatter.h"
#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/core/VadConsts.h"
#include "spreadsheet/workbook/Sheet.h"

namespace moravex {

namespace {

using Edges = TRangeFormatter;

// The sides whose borders go only around the range.
int32_t BorderSides(const TVadApplyFormat& apply, bool exteriorBorders) {
  if (!exteriorBorders) return 0;
  return (apply.Borders.Left ? Edges::LeftEdge : 0) | (apply.Borders.Right ? Edges::RightEdge : 0) |
         (apply.Borders.Top ? Edges::TopEdge : 0) | (apply.Borders.Bottom ? Edges::BottomEdge : 0);
}

}  // namespace

TXlsFile::TFormatMerge::TFormatMerge(const TVadFormat& format, const TVadApplyFormat& apply, bool exteriorBorders)
    : Format(format), Apply(apply), ExteriorBorders(exteriorBorders) {}

int32_t TXlsFile::MergedFormat(int32_t xf, int32_t edges, TFormatMerge& merge) {
  if (!merge.ExteriorBorders) edges = Edges::AllEdges;
  const auto key = std::make_pair(xf, edges);
  if (const auto found = merge.Done.find(key); found != merge.Done.end()) return found->second;
  TVadApplyFormat apply = merge.Apply;
  apply.Borders.Left = apply.Borders.Left && (edges & Edges::LeftEdge) != 0;
  apply.Borders.Right = apply.Borders.Right && (edges & Edges::RightEdge) != 0;
  apply.Borders.Top = apply.Borders.Top && (edges & Edges::TopEdge) != 0;
  apply.Borders.Bottom = apply.Borders.Bottom && (edges & Edges::BottomEdge) != 0;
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

void TXlsFile::FormatCells(int32_t top, int32_t left, int32_t bottom, int32_t right, TFormatMerge& merge) {
  const auto merged = [&](int32_t r, int32_t c, int32_t xf) {
    return MergedFormat(xf, Edges::EdgesOf(r + 1, c + 1, top, left, bottom, right), merge);
  };
  EditActive().Cells().SetFormats(top - 1, bottom - 1, left - 1, right - 1, false, merged);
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
    TRangeFormatter formatter(sheet, top, left, bottom, right, {BorderSides(apply, exteriorBorders), true});
    formatter.Apply([&](int32_t shown, int32_t edges) { return MergedFormat(shown, edges, merge); });
    return;
  }
  // Whole columns or rows take the merge in their column or row formats and in the cells
  // that exist: a record for every cell of the grid would make billions of them.
  if (wholeColumns)
    for (int32_t c = left; c <= right; ++c) {
      const int32_t xf = std::max(GetColFormat(FActiveSheet, c), 0);
      sheet.Columns().SetColFormat(c - 1, c - 1, MergedFormat(xf, Edges::EdgesOf(0, c, 1, left, 1, right), merge));
    }
  else
    for (int32_t r = top; r <= bottom; ++r) {
      const int32_t xf = std::max(GetRowFormat(FActiveSheet, r), 0);
      sheet.Cells()
          .EnsureRowRecord(r - 1, sheet.Get_DefRowHeight())
          .Set_XF(MergedFormat(xf, Edges::EdgesOf(r, 0, top, 1, bottom, 1), merge));
    }
  FormatCells(top, left, bottom, right, merge);
}

void TXlsFile::SetRowFormat(int32_t row, const TVadFormat& format, const TVadApplyFormat& apply) {
  TSheet& sheet = EditActive();
  CheckRow(row);
  TFormatMerge merge(format, apply, false);
  const int32_t xf = MergedFormat(std::max(GetRowFormat(FActiveSheet, row), 0), Edges::AllEdges, merge);
  sheet.Cells().EnsureRowRecord(row - 1, sheet.Get_DefRowHeight()).Set_XF(xf);
  FormatCells(row, 1, row, TVadConsts::Get_Max_Columns() + 1, merge);
}

void TXlsFile::SetColFormat(int32_t firstCol, int32_t lastCol, const TVadFormat& format,
                            const TVadApplyFormat& apply) {
  TSheet& sheet = EditActive();
  CheckCol(firstCol);
  CheckCol(lastCol);
  if (firstCol > lastCol) std::swap(firstCol, lastCol);
  TFormatMerge merge(format, apply, false);
  for (int32_t c = firstCol; c <= lastCol; ++c) {
    const int32_t xf = MergedFormat(std::max(GetColFormat(FActiveSheet, c), 0), Edges::AllEdges, merge);
    sheet.Columns().SetColFormat(c - 1, c - 1, xf);
  }
  FormatCells(1, firstCol, TVadConsts::Get_Max_Rows() + 1, lastCol, merge);
}

}  // namespace moravex
