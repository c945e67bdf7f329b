/*
 * Turns a reference text into a TParsedAddress. TryParseAddress first takes off an optional sheet
 * part that ends at the external-reference token. It resolves that part through
 * TryParseUnquotedSheet and SplitFileName to a workbook, possibly a supporting file, and one or
 * two sheet indexes. The rest is split at the range separator into at most two corners. In A1 mode
 * two corners are first tried as whole columns or rows through TryA1FullReferences, GetFullCol and
 * GetFullRow; otherwise TCellAddress reads each corner, and corners lacking a column or row part
 * widen to the full sheet. ParseAddress wraps the try form and raises on failure.
 */
#include "spreadsheet/core/CellAddressHelper.h"

#include <algorithm>
#include <vector>

#include "spreadsheet/core/ByteArray.h"
#include "spreadsheet/core/CellAddress.h"
#include "spreadsheet/core/ExcelFileQueries.h"
#include "spreadsheet/core/FormulaMessages.h"
#include "spreadsheet/core/StringHelpers.h"
#include "spreadsheet/core/VadConsts.h"
#include "spreadsheet/core/VadMessages.h"

namespace moravex {

namespace {

char16_t Tok(TFormulaToken t) { return TFormulaMessages::TokenChar(t); }

// The text cut at every separator; at most maxParts + 1 parts are kept, enough to tell that
// there are too many.
std::vector<u16> SplitAt(u16v text, char16_t sep, size_t maxParts) {
  std::vector<u16> parts;
  size_t start = 0;
  // The loop stops once maxParts + 1 parts exist; with sep ':' and maxParts 2, "A:B:C:D" gives
  // "A", "B", "C" and "D" is never read, which is enough for callers to reject the text.
  while (parts.size() <= maxParts) {
    const size_t p = text.find(sep, start);
    // No separator is left, so the rest is the last part, possibly empty: an empty text yields one
    // empty part, and a trailing separator yields a trailing empty part.
    if (p == u16v::npos) {
      parts.emplace_back(text.substr(start));
      break;
    }
    parts.emplace_back(text.substr(start, p - start));
    start = p + 1;
  }
  return parts;
}

}  // namespace

TParsedAddress TCellAddressHelper::ParseAddress(TExcelFileQueries* workbook, u16v text, int32_t defaultSheet) {
  TParsedAddress out;
  // The exception carries a copy of the whole input text.
  if (!TryParseAddress(workbook, text, defaultSheet, out)) TVadMessages::ThrowException(TVadErr::InvalidCell, u16(text));
  return out;
}

bool TCellAddressHelper::TryParseAddress(TExcelFileQueries* workbook, u16v text, int32_t defaultSheet,
                                         TParsedAddress& out) {
  return TryParseAddress(workbook, text, defaultSheet, 0, 0, 0, out);
}

bool TCellAddressHelper::TryParseAddress(TExcelFileQueries* workbook, u16v text, int32_t defaultSheet, int32_t mode,
                                         int32_t baseRow, int32_t baseCol, TParsedAddress& out) {
  // Out is reset first so nothing from an earlier parse survives; a failure further on may still
  // leave some fields filled.
  out = TParsedAddress();
  out.Workbook2 = workbook;
  u16v ref = text;
  const char16_t bang = Tok(TFormulaToken::ExternalRef);
  // An external-reference token anywhere in the text sends it down the sheet path.
  if (text.find(bang) != u16v::npos) {
    // Sheet names are looked up in a workbook; without one no sheet can be named.
    if (workbook == nullptr) return false;
    u16 sheetText;
    int32_t endPos = 0;
    // TryUnquote yields the sheet text and the position checked below, which must hold the token
    // with at least one character after it.
    if (!TCellAddress::TryUnquote(text, sheetText, endPos)) return false;
    // This may replace out.Workbook2 with a supporting workbook named in brackets.
    if (!TryParseUnquotedSheet(workbook, sheetText, out.Workbook2, out.Sheet1, out.Sheet2)) return false;
    const size_t end = static_cast<size_t>(endPos);
    if (endPos < 1 || end + 1 >= text.size() || text[end] != bang) return false;
    ref = text.substr(end + 1);
  } else {
    out.Sheet1 = defaultSheet;
    out.Sheet2 = defaultSheet;
  }

  // Three parts mean two or more separators, which no reference allows.
  const std::vector<u16> parts = SplitAt(ref, Tok(TFormulaToken::RangeSep), 2);
  if (parts.size() > 2) return false;
  // Whole-column and whole-row ranges are tried only in A1 mode with two parts; if they fail, the
  // parts are read as cells.
  if (mode == 0 && parts.size() == 2 && TryA1FullReferences(parts, out.Row1, out.Row2, out.Col1, out.Col2))
    return true;

  TCellAddress cell;
  // The second-corner flags start true, so a one-part text widens to whole rows or columns on the
  // first part's flags alone.
  bool noCol1 = false, noRow1 = false, noCol2 = true, noRow2 = true, fullyRead = false;
  if (!cell.TrySetCellRef(parts[0], mode, baseRow, baseCol, false, noCol1, noRow1, fullyRead)) return false;
  out.Row1 = cell.Row();
  out.Col1 = cell.Col();
  if (parts.size() == 2) {
    if (!cell.TrySetCellRef(parts[1], mode, baseRow, baseCol, false, noCol2, noRow2, fullyRead)) return false;
  }
  // With one part, the same cell object still holds the first corner, so the second corner repeats
  // it.
  out.Row2 = cell.Row();
  out.Col2 = cell.Col();
  // R1C1 texts without a column part ("R2", 'R2:R5') mean whole rows, and the reverse.
  if (noCol1 && noCol2) {
    out.Col1 = 1;
    out.Col2 = TVadConsts::Get_MaxColCount();
  }
  if (noRow1 && noRow2) {
    out.Row1 = 1;
    out.Row2 = TVadConsts::Get_MaxRowCount();
  }
  return true;
}

void TCellAddressHelper::SplitFileName(u16v text, u16& fileName, u16& sheetPart) {
  fileName.clear();
  sheetPart = VadUtils::UnQuote(text, Tok(TFormulaToken::SheetQuote));
  const size_t close = sheetPart.rfind(Tok(TFormulaToken::WorkbookClose));
  // Without a closing bracket, or with one at the very start, there is no file name and the whole
  // unquoted text is the sheet part.
  if (close == u16::npos || close == 0) return;
  const size_t open = sheetPart.find(Tok(TFormulaToken::WorkbookOpen));
  // A path before the "[" is dropped; a "[" after the "]" does not start the name.
  const size_t start = open == u16::npos || open > close ? 0 : open + 1;
  fileName = sheetPart.substr(start, close - start);
  // Tracing "[B.xlsx]S1": close is 7, open 0, start 1, so fileName takes 6 characters, "B.xlsx",
  // and erasing through index 7 leaves "S1".
  sheetPart.erase(0, close + 1);
}

bool TCellAddressHelper::TryParseUnquotedSheet(TExcelFileQueries* workbook, u16v text,
                                               TExcelFileQueries*& workbook2, int32_t& sheet1, int32_t& sheet2) {
  // Outputs are set before any check, so each failure path still leaves defined values.
  workbook2 = workbook;
  sheet1 = 0;
  sheet2 = 0;
  if (workbook == nullptr) return false;
  u16 fileName;
  u16 sheetPart;
  SplitFileName(text, fileName, sheetPart);
  const std::vector<u16> names = SplitAt(sheetPart, Tok(TFormulaToken::RangeSep), 2);
  if (names.size() > 2) return false;
  if (!fileName.empty()) {
    // A named file must resolve through the given workbook; the sheets are then looked up in that
    // other workbook.
    workbook2 = workbook->GetSupportingFile(fileName);
    if (workbook2 == nullptr) return false;
  }
  sheet1 = workbook2->GetSheetIndex(names[0], false);
  // An index below 1 counts as not found.
  if (sheet1 < 1) return false;
  sheet2 = sheet1;
  // The two sheet indexes are kept in the order written, not sorted.
  if (names.size() == 2) {
    sheet2 = workbook2->GetSheetIndex(names[1], false);
    if (sheet2 < 1) return false;
  }
  return true;
}

bool TCellAddressHelper::TryA1FullReferences(std::span<const u16> parts, int32_t& row1, int32_t& row2,
                                             int32_t& col1, int32_t& col2) {
  if (parts.size() != 2) return false;
  int32_t a = 0;
  int32_t b = 0;
  // Both parts must be whole columns; the corners are sorted, so "C:A" and "A:C" give the same
  // range.
  if (GetFullCol(parts[0], a) && GetFullCol(parts[1], b)) {
    col1 = std::min(a, b);
    col2 = std::max(a, b);
    row1 = 1;
    row2 = TVadConsts::Get_MaxRowCount();
    return true;
  }
  // Otherwise both parts must be whole rows, again sorted, and spanning every column.
  if (GetFullRow(parts[0], a) && GetFullRow(parts[1], b)) {
    row1 = std::min(a, b);
    row2 = std::max(a, b);
    col1 = 1;
    col2 = TVadConsts::Get_MaxColCount();
    return true;
  }
  return false;
}

bool TCellAddressHelper::GetFullCol(u16v text, int32_t& col) {
  col = 0;
  // One leading absolute-reference marker is skipped before reading.
  const int32_t start = !text.empty() && text[0] == Tok(TFormulaToken::AbsoluteRef) ? 1 : 0;
  // Succeeds only when the position ReadSimpleCol returns equals the text length.
  return TCellAddress::ReadSimpleCol(text, start, false, col) == static_cast<int32_t>(text.size());
}

bool TCellAddressHelper::GetFullRow(u16v text, int32_t& row) {
  row = 0;
  const int32_t start = !text.empty() && text[0] == Tok(TFormulaToken::AbsoluteRef) ? 1 : 0;
  return TCellAddress::ReadSimpleRow(text, start, row) >= 0;
}

}  // namespace moravex
