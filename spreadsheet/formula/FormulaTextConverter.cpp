/*
 * Turns formula text into a parsed token list. TBaseFormulaParser reads the text and reports
 * constants, references, names, operators and functions in reverse Polish order, and each
 * AddParsed override appends one token to a builder. Push first lets the parser report any pending
 * whitespace, so space tokens come before the token they belong to. FLastOperand indexes the
 * latest operand, which the parser reclasses as value, reference or array through
 * ConvertLastRefValueType once it knows how the operand is used. Set the flags and the base cell,
 * then call Parse once and take the result with GetTokens.
 */
#include "spreadsheet/formula/FormulaTextConverter.h"

#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/formula/FormulaWorkbook.h"
#include "spreadsheet/formula/FunctionCache.h"
#include "spreadsheet/formula/FunctionTable.h"
#include "spreadsheet/formula/NameRecordList.h"
#include "spreadsheet/formula/RefTokens.h"
#include "spreadsheet/formula/StructRef.h"

namespace moravex {

namespace {

// Offset tokens made from text always use the grid of the current limits.
constexpr int32_t RelativeGrid = 2;

}  // namespace

TFormulaConvertTextToInternal::TFormulaConvertTextToInternal(IFormulaWorkbook* workbook, int32_t sheet, u16v text,
                                                             bool raiseOnError, bool relative)
    : TBaseFormulaParser(workbook, text, 0, false, sheet),
      FText(text),
      FRaiseOnError(raiseOnError),
      FRelative(relative),
      FFunctionCache(workbook != nullptr ? &workbook->FunctionCache() : nullptr) {}

// Delegates first, so the text, flags and cache are set as for a cell formula. The sheet text is
// copied into an owned string, so the view passed in need not outlive the converter.
TFormulaConvertTextToInternal::TFormulaConvertTextToInternal(IFormulaWorkbook* workbook, int32_t sheet, u16v text,
                                                             bool raiseOnError, bool relative, bool namesMode,
                                                             u16v namesModeSheet, int32_t finalValueKind,
                                                             bool defaultAbsolute)
    : TFormulaConvertTextToInternal(workbook, sheet, text, raiseOnError, relative) {
  FNamesMode = namesMode;
  FNamesModeSheet = u16(namesModeSheet);
  FFinalValueKind = finalValueKind;
  FDefaultAbsolute = defaultAbsolute;
}

TFormulaConvertTextToInternal::~TFormulaConvertTextToInternal() = default;

// Call this before Parse. R1C1 is switched off because SpreadsheetML text is always A1, and a
// non-null list makes AddParsedStructRef record each table reference.
void TFormulaConvertTextToInternal::SetReadingXlsx(TPendingStructRefList* pendingStructRefs) {
  FReadingXlsx = true;
  FR1C1 = false;
  FPendingStructRefs = pendingStructRefs;
}

// Each run starts with no operand, no error and an empty builder. If the parser throws, the
// builder and its tokens are released before the exception goes on, and FResult is left untouched.
// On success the finished list moves into FResult.
void TFormulaConvertTextToInternal::Parse() {
  FLastOperand = -1;
  FErrorSeen = false;
  FBuilder = std::make_unique<TParsedTokenListBuilder>();
  try {
    Go();
  } catch (...) {
    FBuilder.reset();  // releases what was added so far
    throw;
  }
  FResult = FBuilder->ToParsedTokenList();
  FBuilder.reset();
}

// ---- classes

int32_t TFormulaConvertTextToInternal::GetRealPtg(int32_t baseCode, int32_t mode) {
  // For a baseCode whose class bits are 0x20, mode 1 keeps it, mode 2 adds 0x40 and any other mode
  // adds 0x20. So 0x20 becomes 0x20, 0x60 or 0x40, which GetPtgMode reads back as modes 1, 2 and
  // 0.
  if (mode == 1) return baseCode;
  if (mode == 2) return baseCode + 0x40;
  return baseCode + 0x20;
}

int32_t TFormulaConvertTextToInternal::GetPtgMode(int32_t code) {
  // -1 and the three reference operators count as references. Otherwise 0x20 is reference, 0x60 is
  // array, and 0x40 or no class bits at all (operators, constants) is value.
  if (code == -1 || code == ptg::Isect || code == ptg::Union || code == ptg::Range) return 1;
  switch (code & 0x60) {
    case 0x20: return 1;
    case 0x60: return 2;
    default: return 0;
  }
}

int32_t TFormulaConvertTextToInternal::GetLastRefOp() const { return FBuilder->Item(FLastOperand)->GetIdEx(); }

void TFormulaConvertTextToInternal::SetLastRefOp(int32_t code, int32_t mode) {
  if (code == -1) return;
  int32_t newCode = code;
  // Only ids with class bits change: & 0x9F clears bits 0x60 and the mode sets them again. So 0x24
  // becomes 0x44, 0x24 or 0x64 for modes 0, 1 and 2.
  if ((code & 0x60) != 0) {
    if (mode == 0) newCode = (code & 0x9F) | 0x40;
    else if (mode == 1) newCode = (code & 0x9F) | 0x20;
    else newCode = code | 0x60;
  }
  TBaseParsedToken* token = FBuilder->Item(FLastOperand);
  // Shared tokens come back as other instances; the old one stays with its cache.
  FBuilder->SetItem(FLastOperand, token->SetId(newCode, FFunctionCache));
}

// Kind 0 (value): in a forced-array context below the top level the operand becomes an array;
// otherwise it becomes a value, unless keepArray holds and it is already an array. Kind 1
// (reference): only a value operand in that context becomes an array. Kind 2 always makes an
// array, and other kinds change nothing.
void TFormulaConvertTextToInternal::ConvertLastRefValueType(int32_t valueKind, const TParseState& state,
                                                            bool keepArray) {
  if (FLastOperand < 0) {
    // The error names the character before the parse position. A space stands in when the position
    // is 0 or past the text, so the index stays inside the string.
    const char16_t before = FParsePos > 0 && FParsePos <= FFormulaLength ? FFormulaText[FParsePos - 1] : u' ';
    TVadMessages::ThrowException(TVadErr::UnexpectedCharacter, before, FParsePos, FText);
  }
  const int32_t code = GetLastRefOp();
  const int32_t mode = GetPtgMode(code);
  switch (valueKind) {
    case 0:
      if (state.ForceArray && state.Level > 0) SetLastRefOp(code, 2);
      else if (!(keepArray && mode == 2)) SetLastRefOp(code, 0);
      break;
    case 1:
      if (state.ForceArray && state.Level > 0 && mode == 0) SetLastRefOp(code, 2);
      break;
    case 2:
      SetLastRefOp(code, 2);
      break;
    default:
      break;
  }
}

bool TFormulaConvertTextToInternal::LastIsReference() {
  return FLastOperand >= 0 && GetPtgMode(GetLastRefOp()) == 1;
}

// ---- adding tokens

void TFormulaConvertTextToInternal::AddParsedNoPop(TBaseParsedToken* token) {
  // Parentheses and attributes never become the last operand, so after (A1) a class change still
  // reaches the A1 token.
  const int32_t code = token->GetId();
  const bool operand = code != ptg::Paren && code != ptg::Attr;
  FBuilder->Add(token);
  if (operand) FLastOperand = FBuilder->Count() - 1;
}

// If reporting the whitespace throws, the token is not yet in the builder, so it is freed here.
// Once added, the builder owns it and Parse releases it on failure.
void TFormulaConvertTextToInternal::Push(TBaseParsedToken* token) {
  try {
    PopWhiteSpace();
  } catch (...) {
    TBaseParsedToken::FreeToken(token);
    throw;
  }
  AddParsedNoPop(token);
}

// Raises when errors raise. Otherwise an unsupported token carrying argCount takes the operator's
// place, and ErrorSeen reports the error.
void TFormulaConvertTextToInternal::DoError(TVadErr code, int32_t argCount) {
  FErrorSeen = true;
  if (FRaiseOnError) TVadMessages::ThrowException(code, FText);
  Push(new TUnsupportedToken(argCount, 0));
}

// ---- constants

void TFormulaConvertTextToInternal::AddParsedUInt16(uint16_t value) { Push(new TIntDataToken(value)); }

void TFormulaConvertTextToInternal::AddParsed(double value) {
  // Whole numbers from 0 to 65535 get the integer token: 3.0 becomes integer 3, while 3.5, 70000
  // and -1 stay numbers. The range test runs first, so the int32 cast only sees values in its
  // range.
  if (value >= 0 && value <= 65535 && value == static_cast<double>(static_cast<int32_t>(value)))
    AddParsedUInt16(static_cast<uint16_t>(value));
  else
    Push(new TNumDataToken(value));
}

bool TFormulaConvertTextToInternal::CheckStringLength() const {
  // True only when there is a workbook whose error actions ask to raise on long formula strings.
  return FWorkbook != nullptr &&
         RaiseOnProblem(FWorkbook->ErrorActions(), FWorkbook->Tolerate(), TExcelFileErrorAction::RaiseOnLongFormulaString);
}

void TFormulaConvertTextToInternal::AddParsed(const u16& value) {
  Push(new TStrDataToken(value, FText, CheckStringLength()));
}

void TFormulaConvertTextToInternal::AddParsed(bool value) { Push(new TBoolDataToken(value)); }

void TFormulaConvertTextToInternal::AddParsed(TVadFormulaErrorValue value) { Push(new TErrDataToken(value)); }

void TFormulaConvertTextToInternal::AddParsedArray(TFormulaValueArray2 values) {
  // Array constants are always array class. Each one is registered with the workbook's cache, or
  // with the program-wide cache when there is no workbook.
  auto* token = new TArrayDataToken(GetRealPtg(ptg::Array, 2), std::move(values));
  (FFunctionCache != nullptr ? *FFunctionCache : TFunctionCache::ProgramWide()).AddArrayToken(token);
  Push(token);
}

void TFormulaConvertTextToInternal::AddParsedMissingArg() { Push(TMissingArgDataToken::Instance()); }

// ---- names

void TFormulaConvertTextToInternal::AddParsedName(int32_t nameIndex) {
  // While entering macros, a local name is written as an external name through the sheet reference
  // made for 0xFFFF. Name tokens store the index plus one, so index 0 becomes 1.
  if (FEnteringMacros && FWorkbook != nullptr) {
    AddParsedExternName(FWorkbook->AddSheetRef(0xFFFF), nameIndex);
    return;
  }
  Push(new TNameToken(ptg::Name, nameIndex + 1));
}

void TFormulaConvertTextToInternal::AddParsedExternName(int32_t externSheet, int32_t nameIndex) {
  Push(new TNameXToken(ptg::NameX, externSheet, nameIndex + 1));
}

void TFormulaConvertTextToInternal::AddParsedExternName(const u16& sheetText, const u16& nameText) {
  // Any failure raises with the sheet!name text. A name of this book is looked up on its sheet
  // and, when reading SpreadsheetML, added as an empty name if it is missing. A name of another
  // book is made sure of in that book's list.
  const auto invalid = [&]() {
    TVadMessages::ThrowException(TVadErr::InvalidCellOrExternalName, sheetText + u"!" + nameText);
  };
  if (FWorkbook == nullptr) invalid();
  const TExternSheetResult result =
      FWorkbook->GetExternSheet(sheetText, false, FReadingXlsx, FReadingCFsOrDVs, FInMacroSheet, true);
  if (result.ExternSheet < 0) invalid();
  int32_t nameIndex = -1;
  if (result.IsLocal) {
    // FirstSheet 2 searches sheet 3. A negative FirstSheet, or one of 0xFFFE and up, searches
    // sheet 0.
    const int32_t sheet = result.FirstSheet >= 0 && result.FirstSheet < 0xFFFE ? result.FirstSheet + 1 : 0;
    nameIndex = FNames != nullptr ? FNames->GetNamedRangeIndex(nameText, sheet, true) : -1;
    if (nameIndex < 0 && FReadingXlsx) nameIndex = FWorkbook->AddEmptyName(nameText, sheet, 12);
  } else {
    nameIndex = FWorkbook->EnsureExternName(result.ExternSheet, nameText);
  }
  if (nameIndex < 0) invalid();
  AddParsedExternName(result.ExternSheet, nameIndex);
}

// ---- references

int32_t TFormulaConvertTextToInternal::ExternSheetOf(const u16& sheetText) {
  if (FWorkbook == nullptr)
    TVadMessages::ThrowException(TVadErr::InvalidCellOrExternalName, sheetText);
  return FWorkbook->GetExternSheet(sheetText, FReadingXlsx, FReadingCFsOrDVs, FInMacroSheet);
}

void TFormulaConvertTextToInternal::AddParsedRef(int32_t row, int32_t col, bool rowAbs, bool colAbs) {
  if (FNamesMode) return AddParsed3dRef(FNamesModeSheet, row, col, rowAbs, colAbs);
  // A reference stays absolute only when both of its parts are absolute; otherwise offsets from
  // the base cell are stored. With base row 5, relative row 7 becomes 2, while an absolute row
  // keeps 7.
  if (FRelative && !(rowAbs && colAbs))
    return Push(new TRefNToken(ptg::RefN, RelRow(row, rowAbs), RelCol(col, colAbs), rowAbs, colAbs, RelativeGrid));
  Push(new TRefToken(ptg::Ref, row, col, rowAbs, colAbs));
}

void TFormulaConvertTextToInternal::AddParsedArea(int32_t row1, int32_t row2, int32_t col1, int32_t col2,
                                                  bool rowAbs1, bool rowAbs2, bool colAbs1, bool colAbs2) {
  if (FNamesMode)
    return AddParsed3dArea(FNamesModeSheet, row1, row2, col1, col2, rowAbs1, rowAbs2, colAbs1, colAbs2);
  if (FRelative && !(rowAbs1 && rowAbs2 && colAbs1 && colAbs2))
    return Push(new TAreaNToken(ptg::AreaN, RelRow(row1, rowAbs1), RelCol(col1, colAbs1), rowAbs1, colAbs1,
                                RelRow(row2, rowAbs2), RelCol(col2, colAbs2), rowAbs2, colAbs2, RelativeGrid));
  Push(new TAreaToken(ptg::Area, row1, col1, rowAbs1, colAbs1, row2, col2, rowAbs2, colAbs2));
}

void TFormulaConvertTextToInternal::AddParsed3dRef(const u16& sheetText, int32_t row, int32_t col, bool rowAbs,
                                                   bool colAbs) {
  const int32_t externSheet = ExternSheetOf(sheetText);
  // Unlike the 2-D references, relative mode always stores the offset form here. Absolute parts
  // keep their values.
  if (FRelative)
    return Push(new TRef3dNToken(ptg::Ref3d, externSheet, RelRow(row, rowAbs), RelCol(col, colAbs), rowAbs, colAbs,
                                 RelativeGrid));
  Push(new TRef3dToken(ptg::Ref3d, externSheet, row, col, rowAbs, colAbs));
}

void TFormulaConvertTextToInternal::AddParsed3dArea(const u16& sheetText, int32_t row1, int32_t row2, int32_t col1,
                                                    int32_t col2, bool rowAbs1, bool rowAbs2, bool colAbs1,
                                                    bool colAbs2) {
  const int32_t externSheet = ExternSheetOf(sheetText);
  if (FRelative)
    return Push(new TArea3dNToken(ptg::Area3d, externSheet, RelRow(row1, rowAbs1), RelCol(col1, colAbs1), rowAbs1,
                                  colAbs1, RelRow(row2, rowAbs2), RelCol(col2, colAbs2), rowAbs2, colAbs2,
                                  RelativeGrid));
  Push(new TArea3dToken(ptg::Area3d, externSheet, row1, col1, rowAbs1, colAbs1, row2, col2, rowAbs2, colAbs2));
}

void TFormulaConvertTextToInternal::AddParsedRefErr() {
  if (FNamesMode) return AddParsed3dRefErr(u16());
  Push(new TRefToken(ptg::RefErr, 0, 0, false, false));
}

void TFormulaConvertTextToInternal::AddParsed3dRefErr(const u16& sheetText) {
  Push(new TRef3dToken(ptg::RefErr3d, ExternSheetOf(sheetText), 0, 0, false, false));
}

void TFormulaConvertTextToInternal::AddParsedStructRef(int32_t externBook, const u16& tableName,
                                                       const u16& argsText) {
  auto* token = new TStructRefToken(FWorkbook, externBook, tableName, argsText, FText, FParsePos, FReadingXlsx);
  Push(token);
  // Pushed first, so the builder owns it. The pending entry keeps the sheet and base cell needed
  // to complete it once all tables are known.
  if (FPendingStructRefs != nullptr)
    FPendingStructRefs->Add(std::make_unique<TPendingStructRef>(token, FSheet, FBaseRow, FBaseCol, argsText));
}

// ---- whitespace, operators, functions

void TFormulaConvertTextToInternal::AddParsedSpace(uint8_t count, int32_t kind) {
  TFunctionCache& cache = FFunctionCache != nullptr ? *FFunctionCache : TFunctionCache::ProgramWide();
  // Shared space tokens come from the cache. They are added without Push, which would report
  // pending whitespace first.
  AddParsedNoPop(cache.GetAttrSpaceToken(kind, count, false));
}

void TFormulaConvertTextToInternal::AddParsedParen() { Push(TParenToken::Instance()); }

void TFormulaConvertTextToInternal::AddParsedSep(uint8_t op) {
  switch (op) {
    case ptg::Isect: return Push(TISectToken::Instance());
    case ptg::Union: return Push(TUnionToken::Instance());
    case ptg::Range: return Push(TRangeToken::Instance());
    // Any other code is an operator this converter cannot represent, with two operands.
    default: return DoError(TVadErr::FormulaCantBeEvaluated, 2);
  }
}

void TFormulaConvertTextToInternal::AddParsedOp(uint8_t op) {
  TBaseParsedToken* token = TParsedTokenListBuilder::GetParsedOp(op);
  // An unknown operator comes back as an unsupported token. That token is freed before DoError
  // raises or pushes its own.
  if (dynamic_cast<TUnsupportedToken*>(token) != nullptr) {
    TBaseParsedToken::FreeToken(token);
    return DoError(TVadErr::FormulaCantBeEvaluated, 2);
  }
  Push(token);
}

void TFormulaConvertTextToInternal::AddParsedFunction(const TCellFunctionData* function, int32_t argCount) {
  // Token argument counts are one byte.
  if (argCount > 255)
    TVadMessages::ThrowException(TVadErr::InvalidParameterCount, function->Name, function->MinArgCount,
                                 function->MaxArgCount(), argCount);
  // Only a fixed-count function that is not a future one uses the fixed form. The return type
  // picks the operand class through GetRealPtg.
  const bool fixed = function->MaxArgCount() == function->MinArgCount && !function->IsFuture;
  const int32_t code = GetRealPtg(fixed ? ptg::Func : ptg::FuncVar, static_cast<int32_t>(function->ReturnType));
  Push(TParsedTokenListBuilder::GetParsedFormula(code, function, static_cast<uint8_t>(argCount), FFunctionCache));
}

const TCellFunctionData* TFormulaConvertTextToInternal::FuncNameArray(const u16& name) {
  return TXlsFunction::GetData(u16v(name));
}

}  // namespace moravex
