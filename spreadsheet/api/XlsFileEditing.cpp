// Writing cells and their formats: values, typed text, cell formats, fonts and the named
// styles the formats hang on.
#include <algorithm>

#include "spreadsheet/api/RangeFormatter.h"
#include "spreadsheet/api/TypedTextFormats.h"
#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/api/numfmt/VadNumberFormat.h"
#include "spreadsheet/core/FormulaMessages.h"
#include "spreadsheet/core/NumberFormat.h"
#include "spreadsheet/core/ValueConversions.h"
#include "spreadsheet/core/VadConsts.h"
#include "spreadsheet/core/VadDateTime.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/core/VevoZedFormatSettings.h"
#include "spreadsheet/formula/ArrayRecords.h"  // completes the records a formula owns
#include "spreadsheet/formula/FormulaRecord.h"
#include "spreadsheet/formula/FormulaTextConverter.h"
#include "spreadsheet/formula/ParsedTokenList.h"
#include "spreadsheet/model/BuiltInStyles.h"
#include "spreadsheet/workbook/Sheet.h"

namespace moravex {

namespace {

// Indexes into the workbook's number format list that ConvertString uses when typed text turns out
// to be a number: one for numbers typed with an exponent, and two for percents, chosen by whether
// a decimal separator was typed.
constexpr int32_t ExponentFormat = 11;
constexpr int32_t PercentFormat = 9;
constexpr int32_t PercentDecimalsFormat = 10;

// "A1+1" becomes "=A1+1" and "=A1" stays as it is; empty text becomes "=" alone.
u16 WithEquals(const u16& text) { return !text.empty() && text[0] == u'=' ? text : u"=" + text; }

// The automatic colour of a place, when the format's is automatic of another kind.
void FixAutomatic(TExcelColor& color, int32_t kind) {
  // A fixed colour, or an automatic one already of the wanted kind, is left as it is; only an
  // automatic colour of another kind is replaced.
  if (color.IsAutomatic() && color.Get_AutomaticFillType() != kind) color = TExcelColor::FromAutomatic(kind);
}

// A copy of the format whose automatic colours are the automatic colours of their places.
TVadFormat WithFixedColors(const TVadFormat& format) {
  // The format is cloned, so the caller's copy is never changed. The font colour is set to
  // automatic kind 1, each of the five borders to kind 2, and the two fill colours to the kinds
  // TXFRecord gives for the fill's pattern.
  TVadFormat fixed = format.Clone();
  FixAutomatic(fixed.Font.Color, 1);
  for (TVadOneBorder* border :
       {&fixed.Borders.Left, &fixed.Borders.Right, &fixed.Borders.Top, &fixed.Borders.Bottom, &fixed.Borders.Diagonal})
    FixAutomatic(border->Color, 2);
  TVadFillPattern& fill = fixed.FillPattern;
  FixAutomatic(fill.BgColor, TXFRecord::GetDefaultBgAutoColor(fill.Pattern));
  FixAutomatic(fill.FgColor, TXFRecord::GetDefaultFgAutoColor(fill.Pattern));
  return fixed;
}

}  // namespace

// ---- values ----

void TXlsFile::SetCellValue(int32_t sheet, int32_t row, int32_t col, const TCellValue& value, int32_t xf) {
  // Rows and columns are 1-based here and become 0-based below. An xf below zero keeps the cell's
  // current format, or 0 when the cell has none, and ClampedXF then bounds the result.
  CheckOpen();
  CheckRow(row);
  CheckCol(col);
  TSheet& target = EditSheet(sheet);
  if (xf < 0) xf = GetCellFormat(sheet, row, col);
  if (xf < 0) xf = 0;
  xf = ClampedXF(xf);
  // Every write marks the workbook as needing a recalculation, even when it only writes a blank.
  Set_NeedsRecalc(true);
  TCellList& cells = target.Cells();
  const int32_t r = row - 1;
  const int32_t c = col - 1;
  switch (value.Kind()) {
    case TCellValueKind::Number:
    case TCellValueKind::DateTime:
      // A date is stored as a plain number, its OA serial, counted from the epoch chosen by the
      // workbook's 1904 option.
      cells.AddNumber(r, c, xf,
                      value.Kind() == TCellValueKind::Number
                          ? value.AsNumber()
                          : TVadDateTime::ToOADate(Get_OptionsDates1904(), value.AsDateTime()));
      return;
    case TCellValueKind::Boolean:
      // Booleans and errors share one record kind, and the last argument tells them apart: 0 for a
      // boolean, 1 for an error.
      cells.AddBoolErr(r, c, xf, value.AsBoolean() ? 1 : 0, 0);
      return;
    case TCellValueKind::Error:
      cells.AddBoolErr(r, c, xf, static_cast<uint8_t>(value.AsError()), 1);
      return;
    case TCellValueKind::StringValue:
      // An empty string is stored only when FAllowEnteringEmptyStrings is set. Otherwise it falls
      // through to a blank record, as an empty or unknown value kind does.
      if (value.AsString().Get_Length() > 0 || FAllowEnteringEmptyStrings) {
        const uint32_t entry = FWorkbook->Globals().SST().AddString(value.AsString(), this);
        cells.AddRecord(TCell::CreateSST(c, xf, entry), r);
        return;
      }
      break;
    case TCellValueKind::Formula:
      StoreFormula(target, sheet, r, c, value.AsFormula(), xf);
      return;
    default:
      break;
  }
  // A blank record still carries the format, so writing an empty value keeps the cell with its xf.
  cells.AddRecord(TCell::CreateBlank(c, xf), r);
}

// Parses against the active sheet. A parse error or any library exception gives false, never a
// throw, so ConvertString can fall back to reading the text as other kinds of value.
bool TXlsFile::FormulaParses(const u16& text) const {
  try {
    TFormulaConvertTextToInternal parser(&FWorkbook->Globals().FormulaServices(), FActiveSheet, text, true);
    parser.Parse();
    return !parser.ErrorSeen() && parser.GetTokens() != nullptr;
  } catch (const EVevoZedException&) {
    return false;
  }
}

void TXlsFile::StoreFormula(TSheet& sheet, int32_t sheetIndex, int32_t row, int32_t col, const TFormula& formula,
                            int32_t xf) {
  IFormulaWorkbook& services = FWorkbook->Globals().FormulaServices();
  // Relative references are read from the 0-based row and column of the cell being written.
  TFormulaConvertTextToInternal parser(&services, sheetIndex, WithEquals(formula.Text), true);
  parser.SetStartForRelativeRefs(row, col);
  // The flag is set only while CopyOneCell stores a moved formula. A reference pushed off the grid
  // then becomes an error token, where it would otherwise fail the parse.
  if (FStoringMovedFormula) parser.SetOffGridRefsAsErrors();
  parser.Parse();
  // The cached result is stored as given; no recalculation happens here.
  auto record = std::make_unique<TFormulaRecord>(services, row, col, TXlsCellRange::Null(), parser.GetTokens(),
                                                 nullptr, formula.Result, 0, 0, false);
  sheet.Cells().AddRecord(row, col, xf, std::move(record));
}

// ---- typed text ----

int32_t TXlsFile::ChangeCellFormat(int32_t xf, u16v numberFormat) {
  // When the number format already matches, the xf is returned unclamped and unchanged. Otherwise
  // AddFormat finds or appends the changed copy, so repeated calls do not grow the list.
  TVadFormat format = GetFormat(ClampedXF(xf));
  if (format.Format == numberFormat) return xf;
  format.Format = u16(numberFormat);
  return AddFormat(format);
}

TCellValue TXlsFile::ConvertString(const TRichString& text, int32_t& xf, const TDateFormats& dateFormats) {
  CheckOpen();
  const u16 plain = text.ToString();
  // Empty text gives an empty value and leaves xf untouched.
  if (plain.empty()) return TCellValue();
  // The order is formula, number, boolean, date, then text. At least two characters are needed, so
  // "=" alone is kept as text.
  if (plain.size() >= 2 && (plain[0] == u'=' || plain[0] == u'{') && FormulaParses(plain))
    return TCellValue(TFormula::Create(plain));

  const TFormatSettings& settings = TVevoZedFormatSettings::Current().ActiveRecord();
  const TFormatRecordList& formats = FWorkbook->Globals().Formats();
  double number = 0;
  TNumberFormat found;
  if (ConvertToNumber(plain, true, number, found)) {
    // Decimals are detected by the separator appearing anywhere in the text: with "." as the
    // separator, "12.5%" takes the decimal percent format and "12%" the plain one. A plain number
    // keeps its xf.
    const bool hasDecimals = plain.find(settings.DecimalSeparator) != u16::npos;
    if (found.HasExp)
      xf = ChangeCellFormat(xf, formats.Format(ExponentFormat));
    else if (found.HasPercent)
      xf = ChangeCellFormat(xf, formats.Format(hasDecimals ? PercentDecimalsFormat : PercentFormat));
    else if (found.HasCurrency)
      xf = ChangeCellFormat(xf, CurrencyFormatFor(settings, hasDecimals));
    return TCellValue(number);
  }

  // Compared case-insensitively with the formula language's own TRUE and FALSE tokens.
  if (SameText(plain, TFormulaMessages::TokenString(TFormulaToken::True))) return TCellValue(true);
  if (SameText(plain, TFormulaMessages::TokenString(TFormulaToken::False))) return TCellValue(false);

  TDateTime date;
  // With no formats given, the default date parsing is used; otherwise only the listed formats are
  // tried.
  const bool isDate = dateFormats.empty() ? ConvertDateToNumber(plain, date)
                                          : ConvertDateToNumber(plain, std::span<const u16>(dateFormats), date);
  double serial = 0;
  // A parsed date that has no serial in this workbook's date system falls through to text.
  if (isDate && TVadDateTime::TryToOADate(Get_OptionsDates1904(), date, serial)) {
    const u16 current = GetFormat(ClampedXF(xf)).Format;
    // The cell's own format stands when it shows the date exactly as typed.
    if (TVadNumberFormat::FormatValue(TCellValue(serial), current, this) != plain)
      xf = ChangeCellFormat(xf, formats.Format(CalcInternalFormatId(plain, settings)));
    return TCellValue(serial);
  }

  // Text holding a line break turns wrapping on; a new format is added only when the current one
  // does not already wrap.
  if (plain.find(u'\n') != u16::npos) {
    TVadFormat format = GetFormat(ClampedXF(xf));
    if (!format.WrapText) {
      format.WrapText = true;
      xf = AddFormat(format);
    }
  }
  // The original rich text is returned, so its formatting runs survive.
  return TCellValue(text);
}

void TXlsFile::SetCellFromString(int32_t sheet, int32_t row, int32_t col, const TRichString& text, int32_t xf,
                                 const TDateFormats& dateFormats) {
  CheckOpen();
  CheckRow(row);
  CheckCol(col);
  if (xf < 0) xf = GetCellFormat(sheet, row, col);
  // Falls back to format 0 when the cell has none; ConvertString may replace this xf with a
  // derived one.
  int32_t shown = xf < 0 ? 0 : xf;
  const TCellValue value = ConvertString(text, shown, dateFormats);
  SetCellValue(sheet, row, col, value, shown);
}

// ---- formats ----

int32_t TXlsFile::AddFormat(const TVadFormat& format) {
  CheckLoadedWorkbook();
  // Style formats go through SetStyle, never into the cell format list.
  if (format.IsStyle) TVadMessages::ThrowException(TVadErr::StyleFormatInAddFormat);
  TWorkbookGlobals& globals = FWorkbook->Globals();
  TXFTables tables = globals.XFTables();
  std::unique_ptr<TXFRecord> record = TXFRecord::CreateFromFormat(WithFixedColors(format), tables, false, true);
  // An identical record already in the list returns its index, so adding the same format twice
  // yields one index.
  const int32_t existing = globals.CellXF().Find(*record);
  if (existing >= 0) return existing;
  globals.CellXF().Add(std::move(record));
  // A new record is appended, so its index is the last one.
  return globals.CellXF().Count() - 1;
}

void TXlsFile::SetFormat(int32_t xf, const TVadFormat& format) {
  CheckLoadedWorkbook();
  TWorkbookGlobals& globals = FWorkbook->Globals();
  // The list is chosen by the format's IsStyle. The xf must be inside that list, and the record it
  // replaces must be of the same kind.
  TXFRecordList& list = format.IsStyle ? globals.StyleXF() : globals.CellXF();
  CheckRange(xf, 0, static_cast<int64_t>(list.Count()) - 1, TVadParam::FormatIndex);
  if (list[xf]->IsStyle != format.IsStyle) TVadMessages::ThrowException(TVadErr::StyleFormatReplace);
  if (format.IsStyle) {
    globals.ReplaceStyleFormat(xf, WithFixedColors(format));
    return;
  }
  TXFTables tables = globals.XFTables();
  list.SetThis(xf, TXFRecord::CreateFromFormat(WithFixedColors(format), tables, false, true));
}

void TXlsFile::SetFont(int32_t fontIndex, const TVadFont& font) {
  CheckLoadedWorkbook();
  TFontRecordList& fonts = FWorkbook->Globals().Fonts();
  // Fonts are numbered as GetFont reads them, without a font 4: the index names a font
  // in 0..3 or 5..the last one.
  const int64_t last = TFontRecordList::IndexOfPosition(fonts.Count() - 1);
  // Index 4 is always rejected: below 4 the range starts at 0, and from 4 upward it starts at 5,
  // so 4 falls outside it.
  CheckRange(fontIndex, fontIndex < 4 ? 0 : 5, last, TVadParam::Index);
  fonts.SetThis(TFontRecordList::PositionOfIndex(fontIndex), std::make_unique<TFontRecord>(font));
  // Cleared after the replacement, so later lookups see the new font.
  fonts.InvalidateCache();
}

// Counts stored records, which is not the index range that SetFont accepts.
int32_t TXlsFile::Get_FontCount() const { return FWorkbook->Globals().Fonts().Count(); }

void TXlsFile::SetCellFormat(int32_t sheet, int32_t row, int32_t col, int32_t xf) {
  CheckOpen();
  CheckRow(row);
  CheckCol(col);
  TSheet& target = EditSheet(sheet);
  // The xf is checked against the cell format list only; no copy or deduplication is made.
  CheckRange(xf, 0, static_cast<int64_t>(Get_FormatCount()) - 1, TVadParam::FormatIndex);
  target.Cells().SetFormat(row - 1, col - 1, xf);
}

void TXlsFile::SetCellFormat(int32_t row1, int32_t col1, int32_t row2, int32_t col2, int32_t xf) {
  // Corners may be given in any order; the min and max below normalise them.
  const TXlsCellRange range = TXlsCellRange::Create(row1, col1, row2, col2);
  CheckRanges({&range, 1});
  CheckRange(xf, 0, static_cast<int64_t>(Get_FormatCount()) - 1, TVadParam::FormatIndex);
  const int32_t top = std::min(row1, row2), bottom = std::max(row1, row2);
  const int32_t left = std::min(col1, col2), right = std::max(col1, col2);
  // A span from 1 to the maximum plus one marks whole columns or whole rows. Columns are tested
  // first, so a range that is both gets column formats.
  const bool wholeColumns = top == 1 && bottom == TVadConsts::Get_Max_Rows() + 1;
  const bool wholeRows = left == 1 && right == TVadConsts::Get_Max_Columns() + 1;
  if (!wholeColumns && !wholeRows) {
    // A partial range formats each of its cells on the active sheet.
    TRangeFormatter(EditActive(), top, left, bottom, right, {}).Apply([xf](int32_t, int32_t) { return xf; });
    return;
  }
  // Whole columns or rows take the format as column or row formats, and only the cells that
  // exist get it besides: giving every cell of the grid a record of its own would make
  // billions of them.
  if (wholeColumns)
    for (int32_t c = left; c <= right; ++c) SetColFormat(c, xf);
  else
    for (int32_t r = top; r <= bottom; ++r) SetRowFormat(r, xf);
  EditActive().Cells().SetFormats(top - 1, bottom - 1, left - 1, right - 1, false,
                                  [xf](int32_t, int32_t, int32_t) { return xf; });
}

// ---- styles ----

int32_t TXlsFile::Get_StyleCount() const { return FWorkbook->Globals().Styles().Count(); }

u16 TXlsFile::GetStyleName(int32_t index) const {
  // A 1-based index, passed on as 0-based.
  CheckRange(index, 1, Get_StyleCount(), TVadParam::Index);
  return FWorkbook->Globals().Styles().GetStyleName(index - 1);
}

TVadFormat TXlsFile::GetStyle(u16v name) const {
  TWorkbookGlobals& globals = FWorkbook->Globals();
  const int32_t xf = globals.Styles().GetStyle(name);
  // An unknown name, or one whose XF lies outside the style list, throws StyleNotFound with the
  // name.
  if (xf < 0 || xf >= globals.StyleXF().Count()) TVadMessages::ThrowException(TVadErr::StyleNotFound, u16(name));
  return globals.StyleXF()[xf]->VadFormat(globals.XFTables());
}

void TXlsFile::SetStyle(u16v name, const TVadFormat& format) {
  CheckLoadedWorkbook();
  u16 valid;
  // The validated name written into valid, not the given one, is used to add and register the
  // style.
  TStyleRecord::ValidateName(name, true, valid);  // before any format changes
  TWorkbookGlobals& globals = FWorkbook->Globals();
  const int32_t xf = globals.AddStyleFormat(WithFixedColors(format), valid);
  globals.Styles().SetStyle(valid, xf);
}

void TXlsFile::RenameStyle(u16v oldName, u16v newName) {
  CheckLoadedWorkbook();
  FWorkbook->Globals().Styles().RenameStyle(oldName, newName);
}

void TXlsFile::DeleteStyle(u16v name) {
  CheckLoadedWorkbook();
  TWorkbookGlobals& globals = FWorkbook->Globals();
  const int32_t xf = globals.Styles().DeleteStyle(name);
  TXFRecordList& styleXFs = globals.StyleXF();
  // A style XF that another style still names keeps its cells; Normal is built in and stays.
  if (xf <= 0 || xf >= styleXFs.Count() || styleXFs.Count() == 0 || styleXFs[0] == nullptr) return;
  if (!globals.Styles().GetStyleNameFromXF(xf).empty()) return;
  // Cell formats hanging on the orphaned style XF are moved over to style XF 0, using its record.
  globals.CellXF().UpdateChangedStyleInCellXF(xf, 0, *styleXFs[0]);
}

u16 TExcelFile::GetBuiltInStyleName(int32_t builtInId, int32_t level) { return TBuiltInStyles::GetName(builtInId, level); }

bool TExcelFile::TryGetBuiltInStyleType(u16v name, int32_t& builtInId, int32_t& level) {
  // The level comes back through the out parameter; the result is true only for an id that
  // TBuiltInStyles treats as a global built-in.
  builtInId = TBuiltInStyles::GetIdAndLevel(name, level);
  return TBuiltInStyles::IsBuiltInGlobal(builtInId);
}

void TXlsFile::SetComment(int32_t row, int32_t col, const TRichString& text,
                          [[maybe_unused]] const TCommentProperties& properties) {
  // Always writes to the active sheet. The properties are accepted but never read, and the 1-based
  // row and column are passed on as 0-based.
  TSheet& sheet = EditSheet(OpenActiveSheet());
  CheckRow(row);
  CheckCol(col);
  sheet.Comments().SetComment(row - 1, col - 1, text);
}

}  // namespace moravex
