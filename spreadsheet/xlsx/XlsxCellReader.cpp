// The rows and cells of sheetData; formulas are read in XlsxCellFormulas.cpp.
#include "spreadsheet/xlsx/XlsxCellReader.h"

#include <iterator>

#include "platform/Pulse.h"
#include "spreadsheet/core/CellAddress.h"
#include "spreadsheet/core/CellValueConvert.h"
#include "spreadsheet/core/FormulaMessages.h"
#include "spreadsheet/core/NumberConvert.h"
#include "spreadsheet/core/VadConsts.h"
#include "spreadsheet/core/VadDateTime.h"
#include "spreadsheet/core/VadMath.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/formula/FormulaRecord.h"
#include "spreadsheet/formula/ParsedTokenList.h"
#include "spreadsheet/model/CellValueRecords.h"
#include "spreadsheet/model/RowRecord.h"
#include "spreadsheet/model/SST.h"
#include "spreadsheet/workbook/Sheet.h"
#include "spreadsheet/workbook/WorkbookGlobals.h"
#include "spreadsheet/xlsx/OpenXmlReader.h"
#include "spreadsheet/xlsx/XlsxCellScanner.h"
#include "spreadsheet/xlsx/XlsxPlainValues.h"
#include "spreadsheet/xlsx/XlsxSSTReader.h"
#include "spreadsheet/xlsx/xml/XmlText.h"

namespace moravex {

namespace {

[[noreturn]] void FileInvalid() { XlsMessages::ThrowException(TXlsErr::ExcelInvalid); }

// Names met on every row and cell, as constant views: their lengths are counted when the
// program is compiled, where a literal would be measured again at every compare.
constexpr u16v kRow = u"row";
constexpr u16v kRef = u"r";
constexpr u16v kStyle = u"s";
constexpr u16v kCustomFormat = u"customFormat";
constexpr u16v kHt = u"ht";
constexpr u16v kCustomHeight = u"customHeight";
constexpr u16v kCollapsed = u"collapsed";
constexpr u16v kHidden = u"hidden";
constexpr u16v kOutlineLevel = u"outlineLevel";
constexpr u16v kPh = u"ph";
constexpr u16v kThickTop = u"thickTop";
constexpr u16v kThickBot = u"thickBot";
constexpr u16v kType = u"t";
constexpr u16v kIs = u"is";

// The attributes of a cell and of a row, each gathered in one pass over the tag.
constexpr u16v kCellNames[] = {kRef, kStyle, kType};
constexpr TXmlAttributeSet kCellAttributes(kCellNames);
enum { CellRef, CellStyle, CellType };
constexpr u16v kRowNames[] = {kRef,    kStyle,        kCustomFormat, kHt,      kCustomHeight, kCollapsed,
                              kHidden, kOutlineLevel, kPh,           kThickTop, kThickBot};
constexpr TXmlAttributeSet kRowAttributes(kRowNames);
enum {
  RowRef, RowStyle, RowCustomFormat, RowHt, RowCustomHeight, RowCollapsed,
  RowHidden, RowOutlineLevel, RowPh, RowThickTop, RowThickBot
};

// The row flags read as Booleans, absent meaning false.
constexpr int kRowFlags[] = {RowCustomFormat, RowCustomHeight, RowCollapsed, RowHidden,
                             RowPh,           RowThickTop,     RowThickBot};

// Whether t, as UTF-16 or as bytes, is exactly the ASCII text name.
template <class View>
bool SameAscii(View t, std::string_view name) {
  if (t.size() != name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (t[i] != static_cast<typename View::value_type>(name[i])) return false;
  return true;
}

// Twips of a row height in points, halves to even, within what a ROW record holds (a
// damaged "ht" must not overflow the conversion).
int32_t HeightInTwips(double points) {
  const double twips = points * 20;
  if (!(twips > 0)) return 0;  // NaN too
  if (twips > 8192) return 8192;
  return static_cast<int32_t>(VadMath::Round(twips));
}

// A format index is nearly always a few plain digits, read here at once; any other text
// (signs, blanks, hexadecimal, more digits) takes the full conversion, which also raises
// for what is no number.
int64_t PlainDigitsOrConvert(u16v s) {
  int64_t value = 0;
  return XlsxPlainValues::TryDigits(s, value) ? value : Convert::ToInt64(s);
}

// Element names are kept to wait for their end tags; a cell's is the same for every cell,
// so it is copied only when it changes.
void KeepName(u16& kept, u16v name) {
  if (kept != name) kept.assign(name);
}

}  // namespace

TXlsxCellReader::TXlsxCellReader(TOpenXmlReader& reader, TWorkbookGlobals& globals, TSheet& sheet,
                                 int32_t sheetIndex, TPendingStructRefList* pendingStructRefs)
    : FReader(reader),
      FGlobals(globals),
      FSheet(sheet),
      FSheetIndex(sheetIndex),
      FPendingStructRefs(pendingStructRefs),
      FDates1904(globals.Dates1904),
      FCellXFCount(globals.CellXF().Count()),
      FMacroSheet(sheet.Get_SheetType() == SheetType::Macro),
      FArrayRange(TXlsCellRange::Null()),
      FTableRange(TXlsCellRange::Null()) {}

TXlsxCellReader::~TXlsxCellReader() = default;

template <class View>
TXlsxCellReader::TValueType TXlsxCellReader::ValueTypeOf(View t) {
  // Compared exactly and untrimmed: "S" or " s" are no type this reader knows. As bytes, a
  // character past ASCII is no type either, as it is none in UTF-16.
  if (t.size() == 1) {
    switch (t[0]) {
      case 'b':
        return TValueType::Boolean;
      case 'd':
        return TValueType::Date;
      case 'e':
        return TValueType::Error;
      case 's':
        return TValueType::SharedString;
      default:
        return TValueType::Number;
    }
  }
  if (SameAscii(t, "str")) return TValueType::Str;
  if (SameAscii(t, "inlineStr")) return TValueType::InlineString;
  return TValueType::Number;
}

void TXlsxCellReader::ReadSheetData() {
  if (FReader.Get_IsSimpleTag()) {
    FReader.NextTag();
    return;
  }
  KeepName(FSheetDataName, FReader.RecordRawName());
  FRow = -1;
  FArrayExpanded = false;
  FExpandedCells = 0;
  FShared.clear();
  FReader.NextTag();
  while (!FReader.AtEndElement(FSheetDataName)) {
    Pulse();
    if (FReader.RecordName() == kRow)
      ReadRow();
    else
      FReader.Skip();
  }
  FShared.clear();
}

// ---- rows ----

void TXlsxCellReader::ReadRow() {
  ReadRowRecord();
  FCol = -1;
  if (FReader.Get_IsSimpleTag()) {
    FReader.NextTag();
    return;
  }
  KeepName(FRowName, FReader.RecordRawName());
  ScanPlainCells();
  FReader.NextTag();
  StorePendingCell();
  while (!FReader.AtEndElement(FRowName)) {
    // Cells are told by their one-letter local name, the cheapest test on the commonest tag.
    if (FReader.RecordNameChar() == u'c') {
      GetCell();
      ScanPlainCells();
      FReader.NextTag();
      StorePendingCell();
    } else {
      FReader.Skip();  // kept by writers only for saving
    }
  }
}

void TXlsxCellReader::ScanPlainCells() {
  using TContent = TXlsxScannedCell::TContent;
  TXlsxScannedCell cell;
  while (XlsxCellScanner::Scan(FReader.ScanWindow(), cell)) {
    int32_t col = 0, xf = 0;
    TValueType type = TValueType::Number;
    if (!PlainCellAttributes(cell.Ref, cell.Style, cell.Type, col, xf, type)) return;
    // An unprefixed "is" is the cell's inline string only in the main namespace.
    if (cell.Content == TContent::InlineString && !FReader.MainNamespaceIsDefaultAtWindow()) return;
    if (!cell.Formula.empty() && !TakeScannedFormula(cell.Formula)) return;
    // This cell's start tag reads, so the cell before it is stored now, as it would be.
    StorePendingCell();
    if (!cell.Formula.empty()) {
      // The cell before may have been a plain formula too, stored from FFormulaText above.
      FFormulaText.swap(FScannedFormula);
      FPlainFormula = true;
      FPlainRecalc = false;
      FPlainBx = false;
    }
    FCol = col;
    if (!FArrayRange.IsNull()) FArrayRange = TXlsCellRange::Null();
    if (!FTableRange.IsNull()) FTableRange = TXlsCellRange::Null();
    FPending.Col = col;
    FPending.Xf = xf;
    FPending.Type = cell.Content == TContent::EmptyTag ? TValueType::Number : type;
    FPending.HasValue = cell.Content == TContent::Value;
    FValueInBytes = FPending.HasValue;
    if (FPending.HasValue) FValueBytes.assign(cell.Text);
    if (cell.Content == TContent::InlineString)
      FInline.AssignPlain(cell.Text);
    else
      FInline.Clear();
    FPending.Waiting = true;
    FReader.PassScanned(cell.Length, cell.Depth);
  }
}

void TXlsxCellReader::StorePendingCell() {
  if (!FPending.Waiting) return;
  FPending.Waiting = false;
  const int32_t col = FPending.Col, xf = FPending.Xf;
  std::unique_ptr<TFormulaRecord> formula = std::move(FPending.Formula);
  if (FPlainFormula) {
    StorePlainFormula(col, xf, FPending.Type, FPending.HasValue);
  } else if (formula == nullptr) {
    StoreSimpleCell(col, xf, FPending.Type, FPending.HasValue);
  } else {
    SetFormulaValue(*formula, FPending.Type, FPending.HasValue);
    FSheet.Cells().AddRecord(FRow, col, xf, std::move(formula), FArrayExpanded);
  }
  if (!FArrayRange.IsNull())
    PopulateArrayFormula(FArrayRange);
  else if (!FTableRange.IsNull())
    PopulateArrayFormula(FTableRange);
}

void TXlsxCellReader::ReadRowRecord() {
  TRowAttributes row;
  if (!TryPlainRowAttributes(row)) ReadRowAttributes(row);
  // The record makes the row count even without cells: it prints as a line of delimiters.
  FSheet.Cells().EmplaceRowRecord(FRow, row.Xf, row.Flags[0], row.Height, row.Flags[1], row.Flags[2], row.Flags[3],
                                  row.OutlineLevel, row.Flags[4], row.Flags[5], row.Flags[6]);
}

void TXlsxCellReader::SetRowNumber(int64_t rowNumber) {
  // Checked before anything is made: a row past the grid would grow the store without bound.
  if (rowNumber < 1 || rowNumber > int64_t(TVadConsts::Get_Max_Rows()) + 1)
    XlsMessages::ThrowException(TXlsErr::InvalidRow, Convert::ToString(rowNumber));
  FRow = static_cast<int32_t>(rowNumber - 1);
}

bool TXlsxCellReader::TryPlainRowAttributes(TRowAttributes& row) {
  using namespace XlsxPlainValues;
  std::string_view b[std::size(kRowNames)];
  if (!FReader.GetAttributeBytes(kRowAttributes, b)) return false;
  // Without "r" a row follows the one before; the first such row is row 1.
  int64_t rowNumber = int64_t(FRow) + 2, xf = 0, outlineLevel = 0;
  double height = GetDefaultRowHeight();
  if (!b[RowRef].empty() && !TryDigits(b[RowRef], rowNumber)) return false;
  if (!b[RowStyle].empty() && !TryDigits(b[RowStyle], xf)) return false;
  if (!b[RowHt].empty() && !TryDecimal(b[RowHt], height)) return false;
  if (!b[RowOutlineLevel].empty() && !(TryDigits(b[RowOutlineLevel], outlineLevel) && outlineLevel <= INT32_MAX))
    return false;
  for (size_t k = 0; k < std::size(kRowFlags); ++k) {
    const std::string_view flag = b[kRowFlags[k]];
    row.Flags[k] = false;
    if (!flag.empty() && !TryBoolean(flag, row.Flags[k])) return false;
  }
  // Every text was plain, so none of them can fail the row now but its number.
  SetRowNumber(rowNumber);
  row.Xf = XFInRange(xf);
  row.Height = HeightInTwips(height);
  row.OutlineLevel = static_cast<int32_t>(outlineLevel);
  return true;
}

void TXlsxCellReader::ReadRowAttributes(TRowAttributes& row) {
  using R = TOpenXmlReader;
  u16v a[std::size(kRowNames)];
  FReader.GetAttributes(kRowAttributes, a);
  // Without "r" a row follows the one before; the first such row is row 1.
  const u16v number = a[RowRef];
  SetRowNumber(number.empty() ? int64_t(FRow) + 2 : Convert::ToInt64(number));
  row.Xf = ReadCellXF(a[RowStyle]);
  row.Flags[0] = R::ValueAsBool(a[RowCustomFormat], false);
  row.Height = HeightInTwips(R::ValueAsDouble(a[RowHt], GetDefaultRowHeight()));
  row.Flags[1] = R::ValueAsBool(a[RowCustomHeight], false);
  row.Flags[2] = R::ValueAsBool(a[RowCollapsed], false);
  row.Flags[3] = R::ValueAsBool(a[RowHidden], false);
  row.OutlineLevel = R::ValueAsInt(a[RowOutlineLevel], 0);
  for (size_t k = 4; k < std::size(kRowFlags); ++k) row.Flags[k] = R::ValueAsBool(a[kRowFlags[k]], false);
}

double TXlsxCellReader::GetDefaultRowHeight() const { return FSheet.Get_DefRowHeight() / 20.0; }

// ---- cells ----

int32_t TXlsxCellReader::ReadCellXF(u16v s) const { return s.empty() ? 0 : XFInRange(PlainDigitsOrConvert(s)); }

int32_t TXlsxCellReader::XFInRange(int64_t xf) const {
  // A format past the table (or one that does not even fit 32 bits) is the default format:
  // cutting it to the 16 bits a cell keeps would pick some unrelated format instead.
  return xf < 0 || xf >= FCellXFCount ? 0 : static_cast<int32_t>(xf);
}

int32_t TXlsxCellReader::ReadCellColumn(u16v reference) {
  const u16v letters = TrimView(reference);
  if (letters.empty()) {
    if (FCol >= TVadConsts::Get_Max_Columns())
      XlsMessages::ThrowException(TXlsErr::InvalidColumn, Convert::ToString(int64_t(FCol) + 2));
    return FCol + 1;
  }
  // Only the letters count: the row is the row element's, whatever digits follow.
  int32_t column = 0;
  if (TCellAddress::ReadSimpleCol(letters, 0, true, column) < 0)
    TVadMessages::ThrowException(TVadErr::InvalidCell, u16(reference));
  return column - 1;
}

bool TXlsxCellReader::TryPlainCellAttributes(int32_t& col, int32_t& xf, TValueType& type) const {
  std::string_view b[std::size(kCellNames)];
  return FReader.GetAttributeBytes(kCellAttributes, b) &&
         PlainCellAttributes(b[CellRef], b[CellStyle], b[CellType], col, xf, type);
}

bool TXlsxCellReader::PlainCellAttributes(std::string_view ref, std::string_view style, std::string_view type,
                                          int32_t& col, int32_t& xf, TValueType& valueType) const {
  using namespace XlsxPlainValues;
  int32_t column = 0;
  int64_t styleIndex = 0;
  if (!TryColumnLetters(ref, TVadConsts::Get_MaxColCount(), column) ||
      (!style.empty() && !TryDigits(style, styleIndex)))
    return false;
  col = column - 1;
  xf = XFInRange(styleIndex);
  valueType = ValueTypeOf(type);
  return true;
}

void TXlsxCellReader::GetCell() {
  int32_t col = 0, xf = 0;
  TValueType type = TValueType::Number;
  if (!TryPlainCellAttributes(col, xf, type)) {
    u16v a[std::size(kCellNames)];
    FReader.GetAttributes(kCellAttributes, a);
    col = ReadCellColumn(a[CellRef]);
    xf = ReadCellXF(a[CellStyle]);
    type = ValueTypeOf(a[CellType]);
  }
  FCol = col;
  // Reset only when a formula set them: building a null range for every cell showed as a
  // large part of a cell's cost.
  if (!FArrayRange.IsNull()) FArrayRange = TXlsCellRange::Null();
  if (!FTableRange.IsNull()) FTableRange = TXlsCellRange::Null();

  FPending.Col = col;
  FPending.Xf = xf;
  FPending.Waiting = true;
  if (FReader.Get_IsSimpleTag()) {
    FPending.Type = TValueType::Number;
    FPending.HasValue = false;
    return;
  }
  KeepName(FCellName, FReader.RecordRawName());
  std::unique_ptr<TFormulaRecord> formula;
  bool hasValue = false;
  FValueInBytes = false;
  FInline.Clear();
  // Most cells hold a value alone, "<v>text</v>", or an inline string alone, taken with the
  // cell's end tag in one step; the loop then only meets that end tag.
  if (FReader.TryReadPlainLeafToEnd("v", FValueBytes)) {
    FValueInBytes = true;
    hasValue = true;
  } else if (!(type == TValueType::InlineString && TryReadPlainInlineString()) && !FReader.NextTag()) {
    FileInvalid();
  }
  while (!FReader.IsEndElementOf(FCellName)) {
    switch (FReader.RecordNameChar()) {
      case u'f':
        formula = GetFormula(col);
        break;
      case u'v':
        // Plain text, nearly every value, is kept as bytes: a number or a string's index
        // is read from them without UTF-16.
        FValueInBytes = FReader.TryReadValueAsBytes(FValueBytes);
        if (!FValueInBytes) FReader.ReadValueAsString(FValue);
        hasValue = true;
        break;
      default:
        if (FReader.RecordName() == kIs)
          FInline.Read(FReader, type == TValueType::InlineString);
        else
          FReader.Skip();
        break;
    }
  }
  FPending.Type = type;
  FPending.HasValue = hasValue;
  FPending.Formula = std::move(formula);
}

// The loop reads an "is" of the main namespace only: an unprefixed cell of that namespace
// holds such an "is" unprefixed, as the one-step read takes it.
bool TXlsxCellReader::TryReadPlainInlineString() {
  static constexpr std::string_view path[] = {"is", "t"};
  return FCellName == u"c" && FReader.RecordName() == u"c" && FInline.TryReadPlain(FReader, path);
}

const u16& TXlsxCellReader::ValueText() {
  if (FValueInBytes) {
    AssignUtf8(FValueBytes, FValue);
    FValueInBytes = false;
  }
  return FValue;
}

double TXlsxCellReader::NumberOfValue(TValueType type) {
  double value = 0;
  if (type == TValueType::Number && FValueInBytes && XlsxPlainValues::TryDecimal(FValueBytes, value)) return value;
  return NumberOf(ValueText(), type);
}

double TXlsxCellReader::NumberOf(u16v text, TValueType type) const {
  if (type == TValueType::Date) return TVadDateTime::FromISO8601Local(text, FDates1904);
  // The invariant reading: "." is the decimal point, no thousands separators ("1,5" fails).
  return Convert::ToDouble(text, false);
}

void TXlsxCellReader::StoreSimpleCell(int32_t col, int32_t xf, TValueType type, bool hasValue) {
  TCellList& cells = FSheet.Cells();
  if ((!hasValue || ValueEmpty()) && type != TValueType::InlineString) {
    // A blank cell still carries its format and counts for the sheet's columns.
    cells.AddRecord(TCell::CreateBlank(col, xf), FRow, FArrayExpanded);
    return;
  }
  switch (type) {
    case TValueType::Number:
    case TValueType::Date:
      StoreNumber(col, xf, NumberOfValue(type));
      return;
    case TValueType::Boolean:
      StoreBoolErr(col, xf, VadConvert::ToXlsxBoolean(ValueText()) ? 1 : 0, 0);
      return;
    case TValueType::Error:
      StoreBoolErr(col, xf, TFormulaMessages::StringToErrCode(ValueText(), true), 1);
      return;
    case TValueType::SharedString: {
      int64_t index = 0;
      if (!FValueInBytes || !XlsxPlainValues::TryDigits(FValueBytes, index)) index = Convert::ToInt64(ValueText());
      if (index < 0) FileInvalid();  // no item of the shared-strings part has such a place
      cells.AddRecord(TCell::CreateSST(col, xf, FGlobals.SST().AttachToSST(index)), FRow, FArrayExpanded);
      return;
    }
    case TValueType::InlineString: {
      // The text of "is" with its runs, read like a shared string; a "v" beside it is
      // ignored. Runs keep their fonts only where the workbook object can file them.
      TSST& sst = FGlobals.SST();
      const uint32_t entry = FInline.IsAscii()
                                 ? sst.AddNarrowString(FInline.Ascii())
                                 : sst.AddString(FGlobals.Owner(), FInline.Text(), FInline.Runs());
      cells.AddRecord(TCell::CreateSST(col, xf, entry), FRow, FArrayExpanded);
      return;
    }
    case TValueType::Str:
      cells.AddRecord(FRow, col, xf, std::make_unique<TxLabelRecord>(ValueText()), FArrayExpanded);
      return;
  }
}

void TXlsxCellReader::StoreNumber(int32_t col, int32_t xf, double value) {
  TCellList& cells = FSheet.Cells();
  if (const auto rk = TRKRecord::EncodeRK(value)) {
    cells.AddRecord(TCell::CreateRK(col, xf, *rk), FRow, FArrayExpanded);
  } else if (!FArrayExpanded) {
    cells.AddNumber(FRow, col, xf, value);  // a slot of the store's own pool
  } else {
    // Only this form can become the cached result of a spread formula standing here.
    cells.AddRecord(FRow, col, xf, std::make_unique<TNumberRecord>(value), true);
  }
}

void TXlsxCellReader::StoreBoolErr(int32_t col, int32_t xf, uint8_t value, uint8_t errorFlag) {
  TCellList& cells = FSheet.Cells();
  if (!FArrayExpanded)
    cells.AddBoolErr(FRow, col, xf, value, errorFlag);
  else
    cells.AddRecord(FRow, col, xf, std::make_unique<TBoolErrRecord>(value, errorFlag), true);
}

void TXlsxCellReader::SetFormulaValue(TFormulaRecord& formula, TValueType type, bool hasValue) {
  if (!hasValue) return;  // the record starts without a cached result
  if (type == TValueType::SharedString || type == TValueType::InlineString) FileInvalid();
  // An empty "v" says the writer did not compute the formula: no cached result, so the
  // cell prints empty rather than a 0 the file never held.
  if (ValueText().empty()) return;
  switch (type) {
    case TValueType::Boolean:
      formula.SetFormulaResult(TSingleFormulaValue(VadConvert::ToXlsxBoolean(FValue)));
      return;
    case TValueType::Error:
      formula.SetFormulaResult(TSingleFormulaValue(
          static_cast<TVadFormulaErrorValue>(TFormulaMessages::StringToErrCode(FValue, true))));
      return;
    case TValueType::Str:
      formula.SetFormulaResult(TSingleFormulaValue(FValue));
      return;
    default:
      formula.SetFormulaResult(TSingleFormulaValue(NumberOf(FValue, type)));
      return;
  }
}

}  // namespace moravex
