// The descent of the formula text parser: reading primitives, whitespace, the precedence
// levels and function calls. Operands (words, references, sheet prefixes, constants) are in
// FormulaParserOperands.cpp.
#include "spreadsheet/formula/FormulaParser.h"

#include "spreadsheet/core/StringHelpers.h"
#include "spreadsheet/core/VadConsts.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/formula/FormulaWorkbook.h"
#include "spreadsheet/formula/FunctionTable.h"
#include "spreadsheet/formula/NameRecordList.h"
#include "spreadsheet/model/NameQueries.h"

namespace moravex {

namespace {

// Operator identifiers of the token model.
constexpr uint8_t OpAdd = 0x03, OpSub = 0x04, OpMul = 0x05, OpDiv = 0x06, OpPower = 0x07, OpConcat = 0x08;
// None of these identifiers is 0. The level functions use 0 to mean that no operator follows.
constexpr uint8_t OpLT = 0x09, OpLE = 0x0A, OpEQ = 0x0B, OpGE = 0x0C, OpGT = 0x0D, OpNE = 0x0E;
constexpr uint8_t OpIsect = 0x0F, OpUnion = 0x10, OpRange = 0x11, OpUPlus = 0x12, OpUMinus = 0x13;
constexpr uint8_t OpPercent = 0x14;

// Every comparison of text with a token character goes through the message table's character for
// that token.
char16_t Tk(TFormulaToken token) { return TFormulaMessages::TokenChar(token); }

// Only space, line feed and carriage return are skipped. A tab or other control character reaches
// Factor, which tries it as a one-character name.
bool IsWs(int32_t c) { return c == u' ' || c == u'\n' || c == u'\r'; }

}  // namespace

bool IsFormulaAlpha(char16_t c) { return c == u'_' || c == u'\\' || Char_IsLetter(c); }

// ---- TWhiteSpaceStack

TWhiteSpace TWhiteSpaceStack::Pop() {
  // An empty stack yields a record with zero counts, and ReportWhiteSpace reports nothing for a
  // zero count.
  if (FItems.empty()) return TWhiteSpace::Empty();
  TWhiteSpace ws = FItems.back();
  FItems.pop_back();
  return ws;
}

// Called before a missing argument is reported. Whitespace read before ")" (kinds 5 and 4) then
// counts as plain whitespace before a token (kinds 1 and 0).
void TWhiteSpaceStack::NormalizeLastWhiteSpace() {
  if (FItems.empty()) return;
  TWhiteSpace& ws = FItems.back();
  if (ws.LineBreakCount > 0 || ws.SpaceCount > 0) {
    ws.LineBreakKind = 1;
    ws.SpaceKind = 0;
  }
}

// ---- construction

TBaseFormulaParser::TBaseFormulaParser(IFormulaWorkbook* workbook, u16v formulaText, int32_t finalValueKind,
                                       bool readingXlsx, int32_t sheet)
    : FFormulaLength(static_cast<int32_t>(formulaText.size())),
      FMaxLength(TVadConsts::Get_Max_FormulaLen()),
      FFormulaText(formulaText),
      FFinalValueKind(finalValueKind),
      FWorkbook(workbook),
      FReadingXlsx(readingXlsx),
      FSheet(sheet) {
  // Without a workbook, FNames stays null and FR1C1 stays false, so references are read as A1.
  if (workbook != nullptr) {
    FNames = &workbook->NameRecordList();
    FR1C1 = workbook->FormulaReferenceStyle() == 1;
  }
}

TBaseFormulaParser::~TBaseFormulaParser() = default;

// ---- reading primitives

int32_t TBaseFormulaParser::PeekChar() const { return AtEnd() ? NoChar : FFormulaText[FParsePos]; }

int32_t TBaseFormulaParser::Peek2Char() const {
  // This is the character after the current one. SkipWhiteSpace uses it to join a carriage return
  // and line feed.
  return FParsePos + 1 < FFormulaLength ? FFormulaText[FParsePos + 1] : NoChar;
}

int32_t TBaseFormulaParser::PeekCharWs() const {
  // This only looks ahead: the position does not move and no whitespace record is pushed, so
  // callers can decide before they consume anything.
  int32_t p = FParsePos;
  while (p < FFormulaLength && IsWs(FFormulaText[p])) ++p;
  return p < FFormulaLength ? FFormulaText[p] : NoChar;
}

void TBaseFormulaParser::NextCharPc() {
  // The end of the text is not checked here. The limit is checked instead: reading fails as soon
  // as the position reaches the maximum formula length.
  ++FParsePos;
  if (FParsePos >= FMaxLength) TVadMessages::ThrowException(TVadErr::FormulaTooLong, FFormulaText);
}

void TBaseFormulaParser::NextChar() {
  // At the end of the text this does nothing, so it never moves past the text.
  if (FParsePos < FFormulaLength) NextCharPc();
}

void TBaseFormulaParser::ErrorUnexpected(char16_t c, int32_t pos) const {
  TVadMessages::ThrowException(TVadErr::UnexpectedCharacter, c, pos, FFormulaText);
}

void TBaseFormulaParser::ErrorUnexpectedHere() const {
  // At the end there is no character, so a space is reported at a position equal to the text
  // length.
  ErrorUnexpected(AtEnd() ? u' ' : FFormulaText[FParsePos], FParsePos);
}

// ---- whitespace

void TBaseFormulaParser::SkipWhiteSpace() {
  const int32_t start = FParsePos;
  int32_t lineBreaks = 0;
  int32_t spaces = 0;
  while (!AtEnd() && IsWs(FFormulaText[FParsePos])) {
    const char16_t c = FFormulaText[FParsePos];
    if (c == u' ') {
      // Counts stop at 255 because they are stored in uint8_t fields.
      if (spaces < 255) ++spaces;
    } else {
      // A carriage return followed by a line feed is one line break; spaces before a line
      // break are not kept.
      if (c == u'\r' && Peek2Char() == u'\n') NextCharPc();
      // For example, "1 \r\n  +2" after the 1 gives 1 space, then the CR LF pair gives 1 line
      // break and resets spaces to 0, then 2 spaces follow. The record is 1 line break and 2
      // spaces, with plain kinds because "+" follows.
      if (lineBreaks < 255) ++lineBreaks;
      spaces = 0;
    }
    NextCharPc();
  }
  if (AtEnd()) {
    // Whitespace at the end belongs to no token: nothing is recorded and the position
    // stays on it, so that the text left over is reported where it starts.
    FParsePos = start;
    return;
  }
  // A record is pushed even when no whitespace was read. Each SkipWhiteSpace that stops before the
  // end is then matched by exactly one Pop.
  TWhiteSpace ws;
  if (lineBreaks > 0 || spaces > 0) {
    ws.LineBreakCount = static_cast<uint8_t>(lineBreaks);
    ws.SpaceCount = static_cast<uint8_t>(spaces);
    const char16_t next = FFormulaText[FParsePos];
    // The kind depends on the character the whitespace stands before. This lets whitespace before
    // "(" and ")" be told apart from whitespace before other tokens.
    if (next == Tk(TFormulaToken::OpenParen)) {
      ws.LineBreakKind = 3;
      ws.SpaceKind = 2;
    } else if (next == Tk(TFormulaToken::CloseParen)) {
      ws.LineBreakKind = 5;
      ws.SpaceKind = 4;
    }
  }
  FWhiteSpaceStack.Push(ws);
}

void TBaseFormulaParser::UndoSkipWhiteSpace(int32_t savedPos) {
  // Takes back a SkipWhiteSpace: it drops the record that call pushed and returns to the saved
  // position.
  if (!AtEnd()) FWhiteSpaceStack.Pop();
  FParsePos = savedPos;
}

void TBaseFormulaParser::ReportWhiteSpace(const TWhiteSpace& ws, bool onlyParenKinds) {
  // With onlyParenKinds set, kinds 0 and 1 (plain whitespace) are dropped and only whitespace
  // before parentheses is reported. Line breaks are reported before spaces.
  const auto keep = [onlyParenKinds](int32_t kind) { return !onlyParenKinds || (kind != 0 && kind != 1); };
  if (ws.LineBreakCount > 0 && keep(ws.LineBreakKind)) AddParsedSpace(ws.LineBreakCount, ws.LineBreakKind);
  if (ws.SpaceCount > 0 && keep(ws.SpaceKind)) AddParsedSpace(ws.SpaceCount, ws.SpaceKind);
}

void TBaseFormulaParser::PopWhiteSpace() { ReportWhiteSpace(FWhiteSpaceStack.Pop(), false); }

// Used after a function argument. Whitespace before "," has plain kinds and is dropped, while
// whitespace before ")" (kinds 5 and 4) is still reported.
void TBaseFormulaParser::DiscardNormalWhiteSpace() { ReportWhiteSpace(FWhiteSpaceStack.Pop(), true); }

// ---- Go

void TBaseFormulaParser::Go() {
  FInArrayFormula = false;
  // A leading "{" marks an array formula. The matching "}" must then follow the expression.
  if (PeekChar() == Tk(TFormulaToken::OpenArray)) {
    FInArrayFormula = true;
    NextCharPc();
  }
  if (PeekChar() != Tk(TFormulaToken::FormulaStart))
    TVadMessages::ThrowException(TVadErr::FormulaMustStartWithEqual, FFormulaText);
  NextCharPc();
  Expression(TParseState::Create(FInArrayFormula, 0, false));
  // The finished expression is converted to the class the caller asked for (0 value, 1 reference,
  // 2 array).
  ConvertLastRefValueType(FFinalValueKind, TParseState::Create(false, 0, false), false);
  if (FInArrayFormula) {
    if (PeekChar() != Tk(TFormulaToken::CloseArray))
      TVadMessages::ThrowException(TVadErr::UnexpectedEndOfFormula, FFormulaText);
    NextCharPc();
  }
  if (!AtEnd()) ErrorUnexpectedHere();
  // Every pushed whitespace record must have been popped by a report. Any left over means the
  // reports and pushes went out of step.
  if (FWhiteSpaceStack.Get_Count() != 0) TVadMessages::ThrowException(TVadErr::InternalError);
}

// ---- precedence levels

void TBaseFormulaParser::EnterNesting(int32_t openPos) {
  // Depth counts both parentheses and function calls. With 256 levels open, the next "(" fails as
  // an unexpected character at its own position.
  if (FNesting >= MaxNestingLevel) ErrorUnexpected(Tk(TFormulaToken::OpenParen), openPos);
  ++FNesting;
}

void TBaseFormulaParser::ConvertLastRefValueTypeOnce(int32_t valueKind, const TParseState& state, bool& converted) {
  // Only the left operand of a chain is converted. For "1+2+3", on the second "+" the last token
  // is the first sum, which the previous round already converted.
  if (converted) return;
  ConvertLastRefValueType(valueKind, state, false);
  converted = true;
}

// Comparison is the lowest level. Each level below binds more tightly: & + - * / ^ %, then signs,
// then ":" and union, then intersection, then operands.
void TBaseFormulaParser::Expression(const TParseState& state) { ComTerm(state); }

bool TBaseFormulaParser::FindComTerm(uint8_t& op) {
  const int32_t c = PeekCharWs();
  if (c != Tk(TFormulaToken::EQ) && c != Tk(TFormulaToken::LT) && c != Tk(TFormulaToken::GT)) return false;
  SkipWhiteSpace();
  // Called only after PeekCharWs saw "=", "<" or ">", so a character is present here.
  const char16_t first = FFormulaText[FParsePos];
  NextCharPc();
  const int32_t second = PeekChar();
  // For "<>", first is "<" and second is ">", which matches the NE token string and gives OpNE
  // with both characters consumed. For "=>", no two-character token matches, so op falls back to
  // OpEQ and ">" is left for the next operand.
  if (second == u'=' || second == u'>') {
    const u16 two{first, static_cast<char16_t>(second)};
    if (two == TFormulaMessages::TokenString(TFormulaToken::GE)) op = OpGE;
    else if (two == TFormulaMessages::TokenString(TFormulaToken::LE)) op = OpLE;
    else if (two == TFormulaMessages::TokenString(TFormulaToken::NE)) op = OpNE;
    else op = 0;
    if (op != 0) {
      NextCharPc();
      return true;
    }
  }
  if (first == Tk(TFormulaToken::EQ)) op = OpEQ;
  else if (first == Tk(TFormulaToken::LT)) op = OpLT;
  else op = OpGT;
  // Always true, because the caller has already checked for an operator character.
  return true;
}

void TBaseFormulaParser::ComTerm(const TParseState& state) {
  AndTerm(state);
  bool converted = false;
  for (;;) {
    const int32_t c = PeekCharWs();
    if (c != Tk(TFormulaToken::EQ) && c != Tk(TFormulaToken::LT) && c != Tk(TFormulaToken::GT)) return;
    // Both operands of a comparison are converted to value class (kind 0) before the operator is
    // reported.
    ConvertLastRefValueTypeOnce(0, state, converted);
    uint8_t op = 0;
    FindComTerm(op);
    AndTerm(state);
    ConvertLastRefValueType(0, state, false);
    AddParsedOp(op);
  }
}

// The two-operand levels between comparison and sign share one shape: read the left operand,
// then per operator convert, consume, read the right operand at the next level, report.
void TBaseFormulaParser::BinaryLevel(const TParseState& state, TLevel next, uint8_t (*opOf)(int32_t c)) {
  (this->*next)(state);
  // The loop makes each level left-associative: "1-2-3" is reported as 1 2 - 3 -.
  bool converted = false;
  for (;;) {
    const uint8_t op = opOf(PeekCharWs());
    if (op == 0) return;
    ConvertLastRefValueTypeOnce(0, state, converted);
    // The whitespace before the operator is pushed here, and every operator at these levels is one
    // character long.
    SkipWhiteSpace();
    NextCharPc();
    (this->*next)(state);
    ConvertLastRefValueType(0, state, false);
    AddParsedOp(op);
  }
}

void TBaseFormulaParser::AndTerm(const TParseState& state) {
  BinaryLevel(state, &TBaseFormulaParser::AddTerm,
              [](int32_t c) -> uint8_t { return c == Tk(TFormulaToken::Concat) ? OpConcat : 0; });
}

void TBaseFormulaParser::AddTerm(const TParseState& state) {
  BinaryLevel(state, &TBaseFormulaParser::MulTerm, [](int32_t c) -> uint8_t {
    return c == Tk(TFormulaToken::Plus) ? OpAdd : c == Tk(TFormulaToken::Minus) ? OpSub : 0;
  });
}

void TBaseFormulaParser::MulTerm(const TParseState& state) {
  BinaryLevel(state, &TBaseFormulaParser::ExpTerm, [](int32_t c) -> uint8_t {
    return c == Tk(TFormulaToken::Mul) ? OpMul : c == Tk(TFormulaToken::Div) ? OpDiv : 0;
  });
}

void TBaseFormulaParser::ExpTerm(const TParseState& state) {
  // Signs sit below this level, so "-2^2" reads as (-2)^2. The right operand also starts at the
  // sign level, so "2^-1" is accepted.
  BinaryLevel(state, &TBaseFormulaParser::PerTerm,
              [](int32_t c) -> uint8_t { return c == Tk(TFormulaToken::Power) ? OpPower : 0; });
}

void TBaseFormulaParser::PerTerm(const TParseState& state) {
  NegTerm(state);
  // The percent sign is postfix and may repeat: "50%%" is reported as 50 % %.
  while (PeekCharWs() == Tk(TFormulaToken::Percent)) {
    ConvertLastRefValueType(0, state, false);
    SkipWhiteSpace();
    NextCharPc();
    AddParsedOp(OpPercent);
  }
}

void TBaseFormulaParser::NegTerm(const TParseState& state) {
  // Signs are collected in a loop, not by recursion: a long chain of them costs memory in
  // proportion to the text only.
  std::vector<uint8_t> signs;
  for (;;) {
    const int32_t c = PeekCharWs();
    if (c != Tk(TFormulaToken::Plus) && c != Tk(TFormulaToken::Minus)) break;
    SkipWhiteSpace();
    NextCharPc();
    signs.push_back(c == Tk(TFormulaToken::Minus) ? OpUMinus : OpUPlus);
  }
  RefTerm(state);
  // Without signs the operand is left unconverted, so it may stay a reference.
  if (signs.empty()) return;
  ConvertLastRefValueType(0, state, false);
  // Signs are reported in reverse, innermost first: "-+A1" is reported as A1, unary plus, unary
  // minus.
  for (auto it = signs.rbegin(); it != signs.rend(); ++it) AddParsedOp(*it);
}

void TBaseFormulaParser::RefTerm(const TParseState& state) {
  ISectTerm(state);
  bool converted = false;
  for (;;) {
    const int32_t c = PeekCharWs();
    uint8_t op = 0;
    // Inside a function argument, "," separates arguments. In "SUM((A1,B1))" the parentheses clear
    // DirectlyInFunction, so the comma there is a union.
    if (c == Tk(TFormulaToken::RangeSep)) op = OpRange;
    else if (c == Tk(TFormulaToken::Union) && !state.DirectlyInFunction) op = OpUnion;
    if (op == 0) return;
    ConvertLastRefValueTypeOnce(1, state, converted);
    SkipWhiteSpace();
    const int32_t opPos = FParsePos;
    NextCharPc();
    // Both operands must be references. A failure is reported at the operator's position, such as
    // the ":" in "1:A1".
    if (!LastIsReference()) ErrorUnexpected(static_cast<char16_t>(c), opPos);
    ISectTerm(state);
    ConvertLastRefValueType(1, state, false);
    if (!LastIsReference()) ErrorUnexpected(static_cast<char16_t>(c), opPos);
    AddParsedSep(op);
  }
}

bool TBaseFormulaParser::NextIsReference() const {
  const int32_t c = PeekCharWs();
  if (c == NoChar) return false;
  const auto ch = static_cast<char16_t>(c);
  return IsFormulaAlpha(ch) || IsDigit(ch) || ch == u'#' || ch == Tk(TFormulaToken::SheetQuote) ||
         ch == Tk(TFormulaToken::OpenParen) || ch == Tk(TFormulaToken::WorkbookOpen) ||
         ch == Tk(TFormulaToken::AbsoluteRef);
}

bool TBaseFormulaParser::IsIntersect() {
  // PeekChar, not PeekCharWs: the operator is the single space that follows a reference itself,
  // and only when something that can start a reference comes after it.
  return PeekChar() == Tk(TFormulaToken::Intersect) && LastIsReference() && NextIsReference();
}

void TBaseFormulaParser::ISectTerm(const TParseState& state) {
  Factor(state);
  bool converted = false;
  while (IsIntersect()) {
    ConvertLastRefValueTypeOnce(1, state, converted);
    NextCharPc();  // the one space that is the operator
    // The operator has no whitespace of its own; whitespace after its space belongs to the
    // next operand (Factor takes it). Given to the operator, it would be written before the
    // operator's space, where no text reads it.
    FWhiteSpaceStack.Push(TWhiteSpace());
    Factor(state);
    ConvertLastRefValueType(1, state, false);
    AddParsedSep(OpIsect);
  }
}

// ---- Factor

void TBaseFormulaParser::Factor(const TParseState& state) {
  const int32_t c = PeekCharWs();
  // Reaching an operand position with nothing left means the formula ended too early, as in "=1+".
  if (c == NoChar) TVadMessages::ThrowException(TVadErr::UnexpectedEndOfFormula, FFormulaText);
  // The position before whitespace is kept so that an empty argument can undo the skip.
  const int32_t before = FParsePos;
  SkipWhiteSpace();
  const auto ch = static_cast<char16_t>(c);
  if (ch == Tk(TFormulaToken::OpenParen)) {
    GetParenthesis(state);
  } else if (ch == u'"') {
    GetString();
  } else if (ch == Tk(TFormulaToken::OpenArray)) {
    GetArray();
  } else if (ch == Tk(TFormulaToken::ErrorStart)) {
    GetError();
  } else if (IsFormulaAlpha(ch) || ch > 0x7F || IsDigit(ch) || ch == u'.' ||
             (ch == u'!' && FInMacroSheet && FReadingXlsx)) {
    // Any character above U+007F may start a word as it may continue one: names and
    // functions so written are valid names, and their text must read back.
    GetAlpha(state);
  } else if (ch == Tk(TFormulaToken::AbsoluteRef)) {
    const int32_t start = FParsePos;
    if (!ReadReference(-1)) {
      // The error names the upper-cased run of letters, digits, "$" and ":" that starts at the
      // "$".
      int32_t end = start;
      while (end < FFormulaLength && (IsFormulaAlpha(FFormulaText[end]) || IsDigit(FFormulaText[end]) ||
                                      FFormulaText[end] == u'$' || FFormulaText[end] == u':'))
        ++end;
      TVadMessages::ThrowException(TVadErr::UnexpectedIdentifier,
                                   UpperCase(u16v(FFormulaText).substr(start, end - start)), FFormulaText);
    }
  } else if (ch == Tk(TFormulaToken::SheetQuote)) {
    GetQuotedRef3d(state);
  } else if (ch == Tk(TFormulaToken::WorkbookOpen)) {
    GetExternRef3d(state);
  } else if (ch <= 0x0D && GetNamedRange(u16(1, ch))) {
    NextChar();
  } else if (state.DirectlyInFunction &&
             (ch == Tk(TFormulaToken::CloseParen) || ch == Tk(TFormulaToken::FunctionSep)) && before > 1 &&
             (FFormulaText[before - 1] == Tk(TFormulaToken::OpenParen) ||
              FFormulaText[before - 1] == Tk(TFormulaToken::FunctionSep))) {
    // For example "F(1,)" or "F()". Leaving the position where it was lets GetFunctionArgs see
    // that no text was read.
    UndoSkipWhiteSpace(before);  // an empty argument: the argument loop reports it
  } else if (!DoExtraToken(ch)) {
    ErrorUnexpected(ch, FParsePos + 1);
  }
}

void TBaseFormulaParser::GetParenthesis(const TParseState& state) {
  EnterNesting(FParsePos);
  NextCharPc();
  // Commas inside parentheses are union operators, even when the parentheses sit in a function
  // argument.
  Expression(state.WithDirectlyInFunction(false));
  if (PeekCharWs() != Tk(TFormulaToken::CloseParen))
    TVadMessages::ThrowException(TVadErr::MissingParenthesis, FFormulaText);
  SkipWhiteSpace();
  NextCharPc();
  // The whitespace before ")" is reported before the parenthesis token itself.
  PopWhiteSpace();
  AddParsedParen();
  LeaveNesting();
}

// ---- functions

void TBaseFormulaParser::GetFunction(const u16& bookText, u16 name, const TParseState& state) {
  const bool allowUndefined =
      FReadingXlsx || (FWorkbook != nullptr && FWorkbook->AllowEnteringUnknownFunctionsAndNames());
  static constexpr u16v FuturePrefix = u"_XLFN.";
  // The "_XLFN." prefix is removed only when reading SpreadsheetML and only when a name remains
  // after it.
  if (FReadingXlsx && name.size() > FuturePrefix.size() &&
      u16v(name).substr(0, FuturePrefix.size()) == FuturePrefix)
    name.erase(0, FuturePrefix.size());
  const TCellFunctionData* function = FuncNameArray(name);
  int32_t extraArgs = 0;
  // A function the tables do not know becomes a name of the workbook, so it must be a
  // valid one: text like 1X( or a quoted name would be written back as text no parser reads.
  if (function == nullptr && FWorkbook != nullptr && IsValidRangeName(name)) {
    const bool found = FWorkbook->HasUserDefinedFunction(name);
    if (found || allowUndefined) {
      // A call of a function the tables do not know: function 255, whose first argument is
      // the function's name. No user-defined function is ever registered with a workbook
      // here, so the name is always one of this workbook's names unless a book was given.
      function = TXlsFunction::GetData(255);
      if (!bookText.empty()) {
        AddParsedExternName(bookText, name);
      } else {
        AddParsedName(FWorkbook->EnsureAddInInternalName(name, false));
      }
      // The name reported above is the first argument of function 255, so it adds one to the
      // argument count.
      extraArgs = 1;
      SkipWhiteSpace();
    }
  }
  if (function == nullptr) TVadMessages::ThrowException(TVadErr::FunctionNotFound, name, FFormulaText);
  if (function->IsFuture && FWorkbook != nullptr) FWorkbook->EnsureAddInInternalName(function->FutureName(), true);
  // Arguments are read with DirectlyInFunction set, so "," separates them.
  const int32_t argCount = GetFunctionArgs(function, 0, state.WithDirectlyInFunction(true));
  AddParsedFunction(function, argCount + extraArgs);
}

int32_t TBaseFormulaParser::GetFunctionArgs(const TCellFunctionData* function, int32_t argCount,
                                            const TParseState& state) {
  const int32_t openPos = FParsePos;
  EnterNesting(openPos);
  NextCharPc();  // "("
  for (;;) {
    const int32_t start = FParsePos;
    TParseState argState = state.WithOneMoreLevel();
    // An argument whose parameter takes an array is read in array class, and so is everything
    // below it.
    if (!argState.ForceArray && function->ParamType(argCount) == TFmReturnType::Array) argState.ForceArray = true;
    Expression(argState);
    if (FParsePos == start) {
      SkipWhiteSpace();
      // For "PI()" the only argument is empty and ")" follows. argCount goes to -1, and the
      // increment below brings it back to 0. For "F(,)" both empty arguments are reported as
      // missing, giving 2.
      if (argCount == 0 && PeekChar() != Tk(TFormulaToken::FunctionSep)) {
        PopWhiteSpace();
        --argCount;
      } else {
        FWhiteSpaceStack.NormalizeLastWhiteSpace();
        AddParsedMissingArg();
      }
    } else {
      // Each argument is converted to its parameter's class. KeepArrayArgs is passed through,
      // which the converter uses to decide whether an array stays an array.
      ConvertLastRefValueType(static_cast<int32_t>(function->ParamType(argCount)), argState,
                              function->KeepArrayArgs);
      SkipWhiteSpace();
      DiscardNormalWhiteSpace();
    }
    const int32_t c = PeekChar();
    if (c == NoChar) TVadMessages::ThrowException(TVadErr::UnexpectedEndOfFormula, FFormulaText);
    ++argCount;
    if (c == Tk(TFormulaToken::FunctionSep)) {
      NextCharPc();
      // A text that ends right after "," fails here, before another argument is attempted.
      if (AtEnd()) TVadMessages::ThrowException(TVadErr::UnexpectedEndOfFormula, FFormulaText);
      continue;
    }
    if (c == Tk(TFormulaToken::CloseParen)) break;
    ErrorUnexpected(static_cast<char16_t>(c), FParsePos);
  }
  if (AtEnd()) TVadMessages::ThrowException(TVadErr::MissingParenthesis, FFormulaText);
  NextCharPc();  // ")"
  LeaveNesting();
  // The count is checked only after ")" is read, and the message carries the minimum, the maximum
  // and the count found.
  if (argCount < function->MinArgCount || argCount > function->MaxArgCount())
    TVadMessages::ThrowException(TVadErr::InvalidParameterCount, function->Name, function->MinArgCount,
                                 function->MaxArgCount(), argCount);
  return argCount;
}

}  // namespace moravex
