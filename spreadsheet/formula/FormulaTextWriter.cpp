/*
 * Writes a parsed token list back as formula text. Write walks the tokens in order, and Evaluate
 * dispatches each one on its base id. Operands push their text onto a TFormulaStack, and operators
 * and functions combine the topmost items. The top item left at the end is the result, with the
 * start text in front unless SpreadsheetML, NoLeadingEqual, or an array-formula or data-table
 * token rules it out. Relative tokens resolve against the formula's own row and column, 3-D
 * references and names go through the workbook's references, and array formulas are written by a
 * nested writer from the cell source's master tokens.
 */
#include "spreadsheet/formula/FormulaTextWriter.h"

#include <new>
#include <typeinfo>

#include "platform/TextUtils.h"
#include "spreadsheet/core/CellAddress.h"
#include "spreadsheet/core/FormulaMessages.h"
#include "spreadsheet/core/VadConsts.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/formula/ArrayRecords.h"
#include "spreadsheet/formula/FormulaTextStack.h"
#include "spreadsheet/formula/FormulaTokens.h"
#include "spreadsheet/formula/FormulaWorkbook.h"
#include "spreadsheet/formula/FunctionCache.h"
#include "spreadsheet/formula/FunctionTable.h"
#include "spreadsheet/formula/ParsedTokenList.h"
#include "spreadsheet/formula/RefTokens.h"
#include "spreadsheet/formula/StructRef.h"
#include "spreadsheet/model/References.h"

namespace moravex {

namespace {

using Tok = TFormulaToken;

u16v TokenText(Tok token) { return TFormulaMessages::TokenString(token); }

// An extern sheet of this value writes a 3-D reference as the error text alone, with no sheet and
// no target.
constexpr int32_t InvalidExternSheet = 0xFFFF;
// The index in the built-in function table whose name a sum attribute is written with.
constexpr int32_t SumFunctionId = 4;

// Placeholders for what cannot be resolved without the sheet that holds the formula.
constexpr char16_t RefPlaceholder[] = u" <Ref> ";
constexpr char16_t TablePlaceholder[] = u" <Table> ";

// Every token the writer cannot turn into text fails here. That includes a list that leaves too
// few operands for an operator.
[[noreturn]] void RaiseUnsupported(int32_t tokenId) { XlsMessages::ThrowException(TXlsErr::TokenNotSupported, tokenId); }

// "#REF!" for a 1-based row or column outside the sheet.
bool RowInSheet(int64_t row) { return row >= 1 && row <= int64_t{TVadConsts::Get_Max_Rows()} + 1; }
// The upper bounds sit one above Get_Max_Rows() and Get_Max_Columns() and are compared in 64 bits,
// so the addition cannot overflow. Zero and negative values fail as well.
bool ColInSheet(int64_t col) { return col >= 1 && col <= int64_t{TVadConsts::Get_Max_Columns()} + 1; }

// One conversion: the stack, the options and the cell the formula belongs to. Array formulas
// convert their master's tokens with a second writer.
class TTextWriter {
 public:
  // SpreadsheetML text is always A1, whatever R1C1 says.
  TTextWriter(int32_t row, int32_t col, const IFormulaCellSource* cells, IFormulaWorkbook& workbook,
              const TFormulaTextOptions& options, bool insideArrayFormula)
      : FRow(row), FCol(col), FCells(cells), FWorkbook(workbook), FOptions(options),
        FR1C1(options.R1C1 && !options.SpreadsheetML), FInsideArrayFormula(insideArrayFormula) {}

  u16 Write(const TParsedTokenList& tokens);
  int32_t CurrentTokenId() const { return FCurrentTokenId; }

 private:
  void Evaluate(const TBaseParsedToken& token, int32_t baseId);
  // A negative count, or fewer items than needed, fails as the current token.
  void Need(int32_t operands) const {
    if (operands < 0 || FStack.Count() < operands) RaiseUnsupported(FCurrentTokenId);
  }
  // A token whose base id claims a kind its class does not have fails as unsupported instead of
  // being misread.
  template <typename T>
  const T& As(const TBaseParsedToken& token) const {
    const T* typed = dynamic_cast<const T*>(&token);
    if (typed == nullptr) RaiseUnsupported(FCurrentTokenId);
    return *typed;
  }

  void Binary(Tok op);
  void Attribute(const TBaseParsedToken& token);
  void Function(const TBaseFunctionToken& token);
  void StringConstant(u16v text);
  void AppendQuoted(u16& out, u16v text) const;
  void ArrayConstant(const TArrayDataToken& token);
  void AppendArrayItem(u16& out, const TSingleFormulaValue& item) const;

  // A cell or an area, with the sheet prefix when externSheet is given.
  template <typename T>
  void Reference(const T& token, bool deleted, const int32_t* externSheet);
  void AppendTarget(u16& out, const TRefToken& token) const;
  void AppendTarget(u16& out, const TAreaToken& token) const;
  bool AppendSheetPrefix(u16& out, int32_t externSheet, bool deleted);
  void Append1Ref(u16& out, int64_t row, int64_t col, bool rowAbs, bool colAbs) const;
  void AppendArea(u16& out, const TAreaToken& token) const;
  void AppendLineRange(u16& out, int64_t first, int64_t last, bool firstAbs, bool lastAbs, bool rows) const;
  void AppendLinePart(u16& out, int64_t value, bool absolute, bool rows) const;

  void Name(const TNameToken& token);
  void NameX(const TNameXToken& token);
  void StructRef(const TStructRefToken& token);
  u16 BookPrefix(int32_t externSheet, u16v sheetText);

  void ArrayFormula(const TExp_Token& token);
  void DataTable(const TTableToken& token);

  const TReferenceGlobals& Globals();
  TReferences& References() { return FWorkbook.References(); }

  const int32_t FRow;
  const int32_t FCol;
  const IFormulaCellSource* const FCells;
  IFormulaWorkbook& FWorkbook;
  const TFormulaTextOptions& FOptions;
  const bool FR1C1;
  const bool FInsideArrayFormula;

  TFormulaStack FStack;
  // Cleared by array-formula and data-table tokens, whose text carries its own start or a
  // placeholder.
  bool FWriteStart = true;
  int32_t FCurrentTokenId = 0;
  // The workbook's reference globals are fetched at most once per writer, on first need.
  bool FHasGlobals = false;
  TReferenceGlobals FGlobals;
  u16 FScratch;  // one operand's text while it is built
};

u16 TTextWriter::Write(const TParsedTokenList& tokens) {
  const int32_t count = tokens.Count();
  for (int32_t i = 0; i < count; ++i) {
    const TBaseParsedToken* token = tokens.GetToken(i);
    // A null entry has no id, so it fails with token id 0.
    if (token == nullptr) RaiseUnsupported(0);
    FCurrentTokenId = token->GetId();
    Evaluate(*token, token->GetBaseId());
  }
  // An empty list gives empty text. When items are left below the top, only the top item is
  // written.
  if (FStack.Count() == 0) return u16();
  u16 result;
  const u16v top = FStack.Top();
  const bool writeStart = FWriteStart && !FOptions.SpreadsheetML && !FOptions.NoLeadingEqual;
  if (writeStart) {
    const u16v start = TokenText(Tok::FormulaStart);
    result.reserve(start.size() + top.size());
    result += start;
  }
  result += top;
  return result;
}

void TTextWriter::Evaluate(const TBaseParsedToken& token, int32_t baseId) {
  switch (baseId) {
    case ptg::Exp: ArrayFormula(As<TExp_Token>(token)); return;
    case ptg::Tbl: DataTable(As<TTableToken>(token)); return;
    case ptg::Add: Binary(Tok::Plus); return;
    case ptg::Sub: Binary(Tok::Minus); return;
    case ptg::Mul: Binary(Tok::Mul); return;
    case ptg::Div: Binary(Tok::Div); return;
    case ptg::Power: Binary(Tok::Power); return;
    case ptg::Concat: Binary(Tok::Concat); return;
    case ptg::LT: Binary(Tok::LT); return;
    case ptg::LE: Binary(Tok::LE); return;
    case ptg::EQ: Binary(Tok::EQ); return;
    case ptg::GE: Binary(Tok::GE); return;
    case ptg::GT: Binary(Tok::GT); return;
    case ptg::NE: Binary(Tok::NE); return;
    case ptg::Isect: Binary(Tok::Intersect); return;
    case ptg::Union: Binary(Tok::Union); return;
    case ptg::Range: Binary(Tok::RangeSep); return;
    case ptg::Uplus: Need(1); FStack.Prefix(TokenText(Tok::Plus)); return;
    case ptg::Uminus: Need(1); FStack.Prefix(TokenText(Tok::Minus)); return;
    case ptg::Percent: Need(1); FStack.Suffix(TokenText(Tok::Percent)); return;
    case ptg::Paren: Need(1); FStack.Parens(); return;
    // A missing argument pushes an empty item, so F(1,,2) keeps its empty slot between the
    // separators.
    case ptg::MissArg: FStack.PushOperand(u16v()); return;
    case ptg::Str: StringConstant(As<TStrDataToken>(token).Value.AsString()); return;
    case ptg::Attr: Attribute(token); return;
    case ptg::Err:
      FStack.PushOperand(TFormulaMessages::ErrString(static_cast<uint8_t>(As<TErrDataToken>(token).GetData())));
      return;
    case ptg::Bool:
      FStack.PushOperand(TokenText(As<TBoolDataToken>(token).GetData() ? Tok::True : Tok::False));
      return;
    case ptg::Int: FStack.PushOperand(TFormulaMessages::FloatToString(As<TIntDataToken>(token).GetData())); return;
    case ptg::Num: FStack.PushOperand(TFormulaMessages::FloatToString(As<TNumDataToken>(token).GetData())); return;
    case ptg::Array: ArrayConstant(As<TArrayDataToken>(token)); return;
    case ptg::Func:
    case ptg::FuncVar: Function(As<TBaseFunctionToken>(token)); return;
    case ptg::Name: Name(As<TNameToken>(token)); return;
    case ptg::Ref:
    case ptg::RefN: Reference(As<TRefToken>(token), false, nullptr); return;
    case ptg::Area:
    case ptg::AreaN: Reference(As<TAreaToken>(token), false, nullptr); return;
    case ptg::RefErr:
    // Deleted references are written as the same error text as an off-sheet cell.
    case ptg::AreaErr: FStack.PushOperand(TFormulaMessages::ErrString(0x17)); return;
    case ptg::NameX: NameX(As<TNameXToken>(token)); return;
    case ptg::Ref3d:
    case ptg::RefErr3d: {
      const auto& ref = As<TRef3dToken>(token);
      // The error forms keep their sheet prefix and write the error in place of the cell.
      Reference<TRefToken>(ref, baseId == ptg::RefErr3d, &ref.ExternSheet);
      return;
    }
    case ptg::Area3d:
    case ptg::AreaErr3d: {
      const auto& area = As<TArea3dToken>(token);
      Reference<TAreaToken>(area, baseId == ptg::AreaErr3d, &area.ExternSheet);
      return;
    }
    // Structured references carry base id -1.
    case -1: StructRef(As<TStructRefToken>(token)); return;
    case 0x1A:  // sheet markers of older formats
    case 0x1B:
    case ptg::MemArea:
    case ptg::MemErr:
    case ptg::MemNoMem:
    case ptg::MemFunc:
    case ptg::MemAreaN:
    case ptg::MemNoMemN: return;  // the operands they announce follow and are written
    default: RaiseUnsupported(token.GetId());
  }
}

void TTextWriter::Binary(Tok op) {
  Need(2);
  FStack.Binary(TokenText(op));
}

// ---- attributes and functions

void TTextWriter::Attribute(const TBaseParsedToken& token) {
  // Space attributes queue whitespace for the next item. A sum attribute wraps the top item in a
  // one-argument call named from the function table.
  if (const auto* space = dynamic_cast<const TAttrSpaceToken*>(&token)) {
    FStack.AddWhitespace(space->SpaceKind, space->SpaceCount);
  } else if (dynamic_cast<const TAttrSumToken*>(&token) != nullptr) {
    Need(1);
    FStack.Call(TXlsFunction::GetData(SumFunctionId)->Name, 1, TokenText(Tok::FunctionSep));
  }
  // volatile, if, choose and goto have no text
}

void TTextWriter::Function(const TBaseFunctionToken& token) {
  const u16v separator = TokenText(Tok::FunctionSep);
  if (dynamic_cast<const TUserDefinedToken*>(&token) != nullptr) {
    // The first operand names the function; the rest are its arguments.
    if (token.ArgCount < 1) RaiseUnsupported(FCurrentTokenId);
    // ArgCount counts the name too. With ArgCount 3, the name item sits below two arguments,
    // ItemBelow(2) finds it, and a registered display name replaces it.
    const int32_t argCount = token.ArgCount - 1;
    Need(token.ArgCount);
    u16 displayName;
    const bool registered = FWorkbook.GetUserDefinedFunctionDisplayName(FStack.ItemBelow(argCount), displayName);
    FStack.CallNamedByItem(registered ? &displayName : nullptr, argCount, separator);
    return;
  }
  const TCellFunctionData* data = token.GetFunctionData();
  if (data == nullptr) RaiseUnsupported(FCurrentTokenId);
  Need(token.ArgCount);
  // SpreadsheetML writes a future function under its future name.
  if (FOptions.SpreadsheetML && data->FutureInXlsx) {
    FStack.Call(data->FutureName(), token.ArgCount, separator);
  } else {
    FStack.Call(data->Name, token.ArgCount, separator);
  }
}

// ---- constants

void TTextWriter::AppendQuoted(u16& out, u16v text) const {
  // Each quote inside the text is doubled, so a"b becomes "a""b". The limit applies to the length
  // before doubling, and only when MaxStringLength is positive. The error shows the doubled text
  // without its surrounding quotes.
  const char16_t quote = u'"';
  const size_t start = out.size();
  out.push_back(quote);
  for (const char16_t c : text) {
    out.push_back(c);
    if (c == quote) out.push_back(quote);
  }
  if (FOptions.MaxStringLength > 0 && text.size() > static_cast<size_t>(FOptions.MaxStringLength)) {
    const u16 doubled(u16v(out).substr(start + 1));
    TVadMessages::ThrowException(TVadErr::FormulaStringTooLong, doubled, u16());
  }
  out.push_back(quote);
}

void TTextWriter::StringConstant(u16v text) {
  FScratch.clear();
  AppendQuoted(FScratch, text);
  FStack.PushOperand(FScratch);
}

void TTextWriter::AppendArrayItem(u16& out, const TSingleFormulaValue& item) const {
  switch (item.Kind) {
    // An empty item writes nothing between its separators. A boolean is true when its number is
    // not 0.
    case TFormulaValueKind::Empty: return;
    case TFormulaValueKind::Number: out += TFormulaMessages::FloatToString(item.NumberValue); return;
    case TFormulaValueKind::StringValue: AppendQuoted(out, item.TextValue); return;
    case TFormulaValueKind::Boolean: out += TokenText(item.NumberValue != 0 ? Tok::True : Tok::False); return;
    case TFormulaValueKind::Error: out += TFormulaMessages::ErrString(StoredErrorCode(item.NumberValue)); return;
    default: XlsMessages::ThrowException(TXlsErr::TokenNotSupported, FormulaValueKindName(item.Kind));
  }
}

void TTextWriter::ArrayConstant(const TArrayDataToken& token) {
  // An array token without data cannot be written.
  if (token.ArrayData == nullptr) RaiseUnsupported(FCurrentTokenId);
  const TFormulaValueArray2& rows = token.Values();
  // The first row sets the width. A shorter row gets empty items up to that width, and items past
  // it in a longer row are not written.
  const size_t columns = rows.empty() ? 0 : rows[0].size();
  FScratch.clear();
  FScratch += TokenText(Tok::OpenArray);
  for (size_t r = 0; r < rows.size(); ++r) {
    if (r > 0) FScratch += TokenText(Tok::ArrayRowSep);
    for (size_t c = 0; c < columns; ++c) {
      if (c > 0) FScratch += TokenText(Tok::ArrayColSep);
      // A row shorter than the first holds empty items there, as copies of the array do.
      if (c < rows[r].size()) AppendArrayItem(FScratch, rows[r][c]);
    }
  }
  FScratch += TokenText(Tok::CloseArray);
  FStack.PushOperand(FScratch);
}

// ---- references

const TReferenceGlobals& TTextWriter::Globals() {
  if (!FHasGlobals) {
    FGlobals = FWorkbook.ReferenceGlobals();
    FHasGlobals = true;
  }
  return FGlobals;
}

void TTextWriter::Append1Ref(u16& out, int64_t row, int64_t col, bool rowAbs, bool colAbs) const {
  // Row and column are 1-based here. Outside the sheet, the error text replaces the cell. In A1,
  // an absolute part gets the absolute marker in front of its column letters or its row number.
  if (!RowInSheet(row) || !ColInSheet(col)) {
    out += TFormulaMessages::ErrString(0x17);
    return;
  }
  if (FR1C1) {
    // R1C1 writes relative parts as offsets from the formula's own cell.
    out += TCellAddress::GetR1C1Ref(static_cast<int32_t>(row), static_cast<int32_t>(col), FRow, FCol, rowAbs, colAbs);
    return;
  }
  if (colAbs) out += TokenText(Tok::AbsoluteRef);
  out += TCellAddress::EncodeColumn(static_cast<int32_t>(col));
  if (rowAbs) out += TokenText(Tok::AbsoluteRef);
  AppendInt(out, row);
}

void TTextWriter::AppendLinePart(u16& out, int64_t value, bool absolute, bool rows) const {
  if (FR1C1) {
    out += TCellAddress::GetR1SimpleRef(static_cast<int32_t>(value), rows ? FRow : FCol, absolute);
    return;
  }
  if (absolute) out += TokenText(Tok::AbsoluteRef);
  if (rows) {
    AppendInt(out, value);
  } else {
    out += TCellAddress::EncodeColumn(static_cast<int32_t>(value));
  }
}

// Whole rows (1:3, R2:R5) or whole columns (A:C, C[-1]:C[1]). R1C1 writes the second part
// only when it differs from the first.
void TTextWriter::AppendLineRange(u16& out, int64_t first, int64_t last, bool firstAbs, bool lastAbs,
                                  bool rows) const {
  const bool inSheet = rows ? RowInSheet(first) && RowInSheet(last) : ColInSheet(first) && ColInSheet(last);
  if (!inSheet) {
    out += TFormulaMessages::ErrString(0x17);
    return;
  }
  const Tok letter = rows ? Tok::R1C1Row : Tok::R1C1Col;
  if (FR1C1) out += TokenText(letter);
  AppendLinePart(out, first, firstAbs, rows);
  // R1C1 writes a single line once when both ends have the same absoluteness: absolute row 2 to 2
  // gives R2. A1 always writes both parts, as in 2:2.
  if (FR1C1 && first == last && firstAbs == lastAbs) return;
  out += TokenText(Tok::RangeSep);
  if (FR1C1) out += TokenText(letter);
  AppendLinePart(out, last, lastAbs, rows);
}

void TTextWriter::AppendArea(u16& out, const TAreaToken& token) const {
  // GetRow1 and its like take the formula's row or column, and adding one gives 1-based numbers.
  // An area across every column is tested first and written as whole rows, so an area covering the
  // whole sheet is written as rows too.
  const int64_t row1 = int64_t{token.GetRow1(FRow)} + 1;
  const int64_t row2 = int64_t{token.GetRow2(FRow)} + 1;
  const int64_t col1 = int64_t{token.GetCol1(FCol)} + 1;
  const int64_t col2 = int64_t{token.GetCol2(FCol)} + 1;
  if (col1 == 1 && col2 == int64_t{TVadConsts::Get_Max_Columns()} + 1) {
    AppendLineRange(out, row1, row2, token.Row1Abs, token.Row2Abs, true);
  } else if (row1 == 1 && row2 == int64_t{TVadConsts::Get_Max_Rows()} + 1) {
    AppendLineRange(out, col1, col2, token.Col1Abs, token.Col2Abs, false);
  } else {
    Append1Ref(out, row1, col1, token.Row1Abs, token.Col1Abs);
    out += TokenText(Tok::RangeSep);
    Append1Ref(out, row2, col2, token.Row2Abs, token.Col2Abs);
  }
}

// The sheet part of a 3-D reference, "!" included. False when the whole reference is
// "#REF!" (or "#N/A") and nothing else is to be written.
bool TTextWriter::AppendSheetPrefix(u16& out, int32_t externSheet, bool deleted) {
  // There are four outcomes. This extern sheet writes the error alone and returns false. A
  // negative one writes the error text and lets the target follow. In SpreadsheetML, an index past
  // the table writes another error text before the target, and a deleted reference whose first and
  // last sheets are both invalid writes the error alone and returns false. Otherwise the sheet
  // name is written.
  if (externSheet == InvalidExternSheet) {
    out += TFormulaMessages::ErrString(0x17);
    return false;
  }
  if (externSheet < 0) {
    out += TFormulaMessages::ErrString(0x17);
    return true;
  }
  TReferences& references = References();
  const bool inTable = externSheet < references.Get_ExternRefsCount();
  if (FOptions.SpreadsheetML) {
    if (!inTable) {
      out += TFormulaMessages::ErrString(0x2A);
      return true;
    }
    if (deleted) {
      int32_t first = 0;
      int32_t last = 0;
      bool isExternal = false;
      u16 book;
      references.GetSheetsFromExternSheet(externSheet, first, last, isExternal, book);
      const auto invalid = [](int32_t sheet) { return sheet < 0 || sheet == InvalidExternSheet; };
      if (invalid(first) && invalid(last)) {
        out += TFormulaMessages::ErrString(0x17);
        return false;
      }
    }
  }
  // Past the table outside SpreadsheetML mode the query raises its own reader message.
  out += references.GetSheetName(externSheet, Globals(), FOptions.SpreadsheetML, FOptions.KeepFileNames,
                                 FOptions.BookItself);
  return true;
}

void TTextWriter::AppendTarget(u16& out, const TRefToken& token) const {
  Append1Ref(out, int64_t{token.GetRow1(FRow)} + 1, int64_t{token.GetCol1(FCol)} + 1, token.RowAbs, token.ColAbs);
}

void TTextWriter::AppendTarget(u16& out, const TAreaToken& token) const { AppendArea(out, token); }

template <typename T>
void TTextWriter::Reference(const T& token, bool deleted, const int32_t* externSheet) {
  FScratch.clear();
  // The target is written only when there is no sheet or the prefix allows it. A deleted reference
  // writes the error instead, right after the sheet part.
  if (externSheet == nullptr || AppendSheetPrefix(FScratch, *externSheet, deleted)) {
    if (deleted) {
      FScratch += TFormulaMessages::ErrString(0x17);
    } else {
      AppendTarget(FScratch, token);
    }
  }
  FStack.PushOperand(FScratch);
}

// ---- names

void TTextWriter::Name(const TNameToken& token) {
  // Name tokens hold the index plus one. -1 stands where NameX passes the token's extern sheet.
  FStack.PushOperand(References().GetName(-1, token.NameIndex - 1, Globals(), FOptions.SpreadsheetML));
}

// The book part in front of a name or table of another book ("[1]" in SpreadsheetML, the
// file name otherwise).
u16 TTextWriter::BookPrefix(int32_t externSheet, u16v sheetText) {
  TReferences& references = References();
  // An extern sheet outside the table raises an index error giving the valid range, 0 to count -
  // 1.
  if (externSheet < 0 || externSheet >= references.Get_ExternRefsCount()) {
    XlsMessages::ThrowException(TXlsErr::PropertyIndexOutOfRange, externSheet, u"Sheet Reference", 0,
                                references.Get_ExternRefsCount() - 1);
  }
  // KeepFileNames asks for the file name even in SpreadsheetML.
  const bool xlsxForm = FOptions.SpreadsheetML && !FOptions.KeepFileNames;
  return references.GetSheetName(references.GetSupBook(externSheet), sheetText, Globals(), xlsxForm);
}

void TTextWriter::NameX(const TNameXToken& token) {
  TReferences& references = References();
  const int32_t nameIndex = token.NameIndex - 1;
  const u16 sheetText = references.GetSheetFromName(token.ExternSheet, nameIndex, Globals());
  const u16 prefix = BookPrefix(token.ExternSheet, sheetText);
  // The prefix and the name are pushed as one item made of both parts, without joining them first.
  FStack.PushOperand(prefix,
                     references.GetName(token.ExternSheet, nameIndex, Globals(), FOptions.SpreadsheetML));
}

void TTextWriter::StructRef(const TStructRefToken& token) {
  const int32_t externSheet = token.GetExternSheet();
  const u16 text = token.GetText(FOptions.SpreadsheetML, FWorkbook);
  // A negative extern sheet means a table of this book, which is written without a book part.
  if (externSheet < 0) {
    FStack.PushOperand(text);
  } else {
    FStack.PushOperand(BookPrefix(externSheet, u16v()), text);
  }
}

// ---- array formulas and data tables

void TTextWriter::ArrayFormula(const TExp_Token& token) {
  // This writer adds no start of its own: the nested writer's text, or the placeholder, stands for
  // the whole formula.
  FWriteStart = false;
  if (FCells == nullptr) {
    FStack.PushOperand(RefPlaceholder);
    return;
  }
  // An array formula's own tokens never point to a master: a damaged file that makes them
  // do so (even to the same cell) would loop without end.
  if (FInsideArrayFormula) RaiseUnsupported(FCurrentTokenId);
  const TParsedTokenList& master = FCells->ArrayFormula(token.Row, token.Col);
  // Only R1C1, the string limit and SpreadsheetML pass to the nested writer. Every other option
  // has its default there.
  TFormulaTextOptions inner;
  inner.R1C1 = FOptions.R1C1;
  inner.MaxStringLength = FOptions.MaxStringLength;
  inner.SpreadsheetML = FOptions.SpreadsheetML;
  TTextWriter nested(FRow, FCol, FCells, FWorkbook, inner, true);
  const u16 text = nested.Write(master);
  if (FOptions.SpreadsheetML) {
    FStack.PushOperand(text);
    return;
  }
  // Outside SpreadsheetML, the master's text is wrapped in array brackets.
  FScratch.clear();
  FScratch += TokenText(Tok::OpenArray);
  FScratch += text;
  FScratch += TokenText(Tok::CloseArray);
  FStack.PushOperand(FScratch);
}

void TTextWriter::DataTable(const TTableToken& token) {
  FWriteStart = false;
  // A table object token writes the table placeholder, just as a missing cell source does.
  if (FCells == nullptr || dynamic_cast<const TTableObjToken*>(&token) != nullptr) {
    FStack.PushOperand(TablePlaceholder);
    return;
  }
  const TTableRecord& table = FCells->TableFormula(token.Row, token.Col);
  // The input cells are written absolute in R1C1 and without "$" in A1.
  FScratch.clear();
  FScratch += TokenText(Tok::OpenArray);
  FScratch += TokenText(Tok::FormulaStart);
  FScratch += TokenText(Tok::TableText);
  FScratch += TokenText(Tok::OpenParen);
  const bool rowInput = (table.OptionFlags & TTableRecord::OptRowInput) != 0;
  const bool twoInputs = (table.OptionFlags & TTableRecord::OptTwoInputs) != 0;
  // With only a column input, a separator goes before the cell. With a row input, one goes after
  // it. With two inputs, both cells are written with the separator between them.
  if (!rowInput && !twoInputs) FScratch += TokenText(Tok::FunctionSep);
  Append1Ref(FScratch, int64_t{table.RowInput1} + 1, int64_t{table.ColInput1} + 1, FR1C1, FR1C1);
  if (rowInput || twoInputs) {
    FScratch += TokenText(Tok::FunctionSep);
    if (twoInputs) Append1Ref(FScratch, int64_t{table.RowInput2} + 1, int64_t{table.ColInput2} + 1, FR1C1, FR1C1);
  }
  FScratch += TokenText(Tok::CloseParen);
  FScratch += TokenText(Tok::CloseArray);
  FStack.PushOperand(FScratch);
}

u16 Convert(const TParsedTokenList& tokens, int32_t row, int32_t col, const IFormulaCellSource* cells,
            IFormulaWorkbook& workbook, const TFormulaTextOptions& options) {
  TTextWriter writer(row, col, cells, workbook, options, false);
  // The program's own errors and allocation failures pass through unchanged. Any other standard
  // exception becomes an unsupported-token error for the token being written. Exceptions of other
  // types are not caught here.
  try {
    return writer.Write(tokens);
  } catch (const EVevoZedException&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    // Anything else that damaged tokens provoke (an index or a cast that does not fit) is a
    // formula this program cannot write, and fails like one.
    RaiseUnsupported(writer.CurrentTokenId());
  }
}

}  // namespace

u16 TFormulaConvertInternalToText::AsString(const TParsedTokenList& tokens, int32_t row, int32_t col,
                                            const IFormulaCellSource* cells, IFormulaWorkbook& workbook) {
  TFormulaTextOptions options;
  // Uses default options, with R1C1 when the workbook's reference style is 1.
  options.R1C1 = workbook.FormulaReferenceStyle() == 1;
  return Convert(tokens, row, col, cells, workbook, options);
}

u16 TFormulaConvertInternalToText::AsString(const TParsedTokenList& tokens, int32_t row, int32_t col,
                                            const IFormulaCellSource* cells, IFormulaWorkbook& workbook,
                                            const TFormulaTextOptions& options) {
  return Convert(tokens, row, col, cells, workbook, options);
}

}  // namespace moravex
