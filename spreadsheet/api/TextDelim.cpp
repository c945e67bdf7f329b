#include "spreadsheet/api/TextDelim.h"

#include "spreadsheet/api/numfmt/VadNumberFormat.h"

namespace moravex {

namespace {

// One row of the export; the walk goes over the row's cell records only, and the
// delimiters of the columns between them are written without looking those columns up.
class TRowWriter {
 public:
  TRowWriter(TXmlStreamWriter& writer, const TExcelFile& workbook, char16_t delimiter,
             int32_t left, int32_t right, bool exportHidden)
      : FWriter(writer), FBook(workbook), FDelimiter(delimiter), FLeft(left), FRight(right),
        FExportHidden(exportHidden) {}

  void Write(int32_t row) {
    int32_t next = FLeft;
    const int32_t first = FBook.ColToIndex(row, FLeft);
    const int32_t last = FBook.ColCountInRow(row) + 1;  // stands for the column right
    for (int32_t index = first; index <= last; ++index) {
      const bool sentinel = index == last;
      const int32_t column = sentinel ? FRight : FBook.ColFromIndex(row, index);
      if (column < FLeft) continue;
      for (int32_t c = next; c < column && c <= FRight; ++c) EndColumn(c);
      if (column > FRight) return;  // the gap has ended the line
      next = column + 1;
      if (sentinel) {
        FWriter.Write(u'\n');
        return;
      }
      if (!Hidden(column)) FWriter.Write(u16v(CellText(row, index)));
      EndColumn(column);
      if (column == FRight) return;
    }
  }

 private:
  bool Hidden(int32_t column) const { return !FExportHidden && FBook.GetColHidden(column); }

  // What follows a column: the delimiter, or the line end after the last one. A hidden
  // column that is not exported drops its delimiter, never the line end.
  void EndColumn(int32_t column) {
    if (column >= FRight)
      FWriter.Write(u'\n');
    else if (!Hidden(column))
      FWriter.Write(FDelimiter);
  }

  u16 CellText(int32_t row, int32_t index) const {
    int32_t xf = -1;
    TCellValue value = FBook.GetCellValueIndexed(row, index, xf);
    // A damaged file may name a cell format that does not exist; the cell then shows as
    // the default format does rather than failing the whole export.
    if (xf < 0 || xf >= FBook.Get_FormatCount()) xf = 0;
    // A formula prints its cached result; one that has none prints nothing.
    if (value.IsFormula()) value = TCellValue(value.ToSingleFormulaValue());
    TUIColor color;
    u16 text = TVadNumberFormat::FormatValue(value, FBook.GetFormatString(xf), color, &FBook).ToString();
    return TextDelim::ContainsDelims(FDelimiter, text) ? TextDelim::QuotedStr(text, u'"') : text;
  }

  TXmlStreamWriter& FWriter;
  const TExcelFile& FBook;
  char16_t FDelimiter;
  int32_t FLeft, FRight;
  bool FExportHidden;
};

}  // namespace

void TextDelim::Write(TXmlStreamWriter& writer, const TExcelFile& workbook, char16_t delimiter,
                      bool exportHiddenRowsAndColumns) {
  Write(writer, workbook, delimiter, TXlsCellRange::Null(), exportHiddenRowsAndColumns);
}

void TextDelim::Write(TXmlStreamWriter& writer, const TExcelFile& workbook, char16_t delimiter,
                      const TXlsCellRange& range, bool exportHiddenRowsAndColumns) {
  TXlsCellRange area = range;
  if (area.IsNull()) {
    area.Top = 1;
    area.Left = 1;
    area.Bottom = workbook.RowCount();
    area.Right = workbook.ColCountOnlyData();
  }
  TRowWriter rows(writer, workbook, delimiter, area.Left, area.Right, exportHiddenRowsAndColumns);
  for (int32_t row = area.Top; row <= area.Bottom; ++row) {
    if (!exportHiddenRowsAndColumns && workbook.GetRowHidden(row)) continue;
    rows.Write(row);
  }
}

bool TextDelim::ContainsDelims(char16_t delimiter, u16v text) {
  for (const char16_t c : text)
    if (c == delimiter || c == u'"' || c == u'\r' || c == u'\n') return true;
  return false;
}

u16 TextDelim::QuotedStr(u16v text, char16_t quote) {
  u16 result;
  result.reserve(text.size() + 2);
  result += quote;
  for (const char16_t c : text) {
    if (c == quote) result += quote;
    result += c;
  }
  result += quote;
  return result;
}

}  // namespace moravex
