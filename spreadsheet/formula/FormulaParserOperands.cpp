// Operands of the formula text parser: words (functions, references, numbers, Booleans,
// names), references in A1 and R1C1 form, sheet and book prefixes, structured references,
// strings, array constants and error constants.
#include "platform/Errors.h"
#include "spreadsheet/core/CellAddress.h"
#include "spreadsheet/core/StringHelpers.h"
#include "spreadsheet/core/ValueConversions.h"
#include "spreadsheet/core/VadConsts.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/formula/FormulaParser.h"
#include "spreadsheet/formula/FormulaWorkbook.h"
#include "spreadsheet/formula/NameRecordList.h"
#include "spreadsheet/model/NameQueries.h"

namespace moravex {

namespace {

// Every token character below is looked up through this shorthand rather than written out, so the
// checks follow whatever character TFormulaMessages assigns to each token.
char16_t Tk(TFormulaToken token) { return TFormulaMessages::TokenChar(token); }

bool IsAsciiLetter(int32_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// Whether the character can still belong to a number written in the word so far.
bool IsNumber(TParseNumState& s, char16_t c) {
  // Keeps the verdict from before this character, so that GetAlpha can judge a word that some
  // character ended without counting that character: in "1.5)" the ")" clears CanBeNumber, but
  // CanBeNumberBeforeLast stays true.
  s.CanBeNumberBeforeLast = s.CanBeNumber;
  // Once the word cannot be a number, digits still return true, so that GetAlpha keeps accepting
  // them as part of the word (the 1 of A1); CanBeNumber stays false.
  if (!s.CanBeNumber) return IsDigit(c);
  // Before the first digit only points pass, so ".5" can be a number; any other first character,
  // such as the A of A1, rules a number out for the rest of the word.
  if (s.FirstChar) {
    if (c == u'.') {
      ++s.PointCount;
      return true;
    }
    if (IsDigit(c)) {
      s.FirstChar = false;
      s.SignAllowed = false;
      return true;
    }
    s.CanBeNumber = false;
    return false;
  }
  if (IsDigit(c)) {
    s.SignAllowed = false;
    return true;
  }
  // One exponent mark is taken and opens room for one sign: in "1E-5" the E sets SignAllowed and
  // the "-" uses it up; a second E ends the number.
  if (c == u'e' || c == u'E') {
    if (s.ExponentCount > 0) {
      s.CanBeNumber = false;
      return false;
    }
    ++s.ExponentCount;
    s.SignAllowed = true;
    return true;
  }
  // Digits clear SignAllowed, so a sign passes only right after the exponent mark: in "1-2" the
  // "-" clears CanBeNumber.
  if ((c == u'+' || c == u'-') && s.SignAllowed) {
    s.SignAllowed = false;
    return true;
  }
  // A point passes while fewer than two have been counted; whether the text really is a number is
  // settled later by ConvertToNumber in GetNumber.
  if (c == u'.' && s.PointCount < 2) {
    ++s.PointCount;
    return true;
  }
  s.CanBeNumber = false;
  return false;
}

// Adds one decimal digit or letter value to a number that stops growing past cap, so that
// long runs of digits cannot overflow.
int32_t Accumulate(int32_t value, int32_t base, int32_t digit, int32_t cap) {
  // Worked in 64 bits so that value times base cannot wrap; the result clamps to cap. Callers pass
  // the limit plus 2, one past the largest value PartInRange accepts, so a clamped run such as
  // ZZZZZZZZ is always refused. Example: "AB" gives 0*26+1 = 1, then 1*26+2 = 28.
  const int64_t next = static_cast<int64_t>(value) * base + digit;
  return next > cap ? cap : static_cast<int32_t>(next);
}

}  // namespace

// ---- strings, arrays and errors

void TBaseFormulaParser::GetString() {
  if (PeekChar() != u'"') TVadMessages::ThrowException(TVadErr::StringExpectedOnFormula, FFormulaText);
  NextCharPc();
  u16 value;
  for (;;) {
    if (AtEnd()) TVadMessages::ThrowException(TVadErr::UnterminatedString, FFormulaText);
    const char16_t c = FFormulaText[FParsePos];
    if (c == u'"') {
      // A quote followed by another is an escaped quote: the first is skipped and the second
      // added, so "a""b" yields a"b; a lone quote ends the string.
      if (Peek2Char() != u'"') break;
      NextCharPc();
    }
    value += c;
    NextCharPc();
  }
  // Steps over the closing quote, which was only peeked at.
  NextCharPc();
  AddParsed(value);
}

// Reads one already-cut item of an array constant; an empty item, as in {1,,2}, yields an empty
// value.
TSingleFormulaValue TBaseFormulaParser::GetSimpleValue(const u16& item) {
  if (item.empty()) return TSingleFormulaValue();
  if (item[0] == u'"') {
    // A lone quote has size 1 and is refused here, before the inner text is taken.
    if (item.size() < 2 || item.back() != u'"') TVadMessages::ThrowException(TVadErr::UnterminatedString, item);
    u16 value;
    const u16v inner = u16v(item).substr(1, item.size() - 2);
    for (size_t i = 0; i < inner.size(); ++i) {
      // Same doubling as GetString: an undoubled quote inside, as in "a"b", counts as an
      // unterminated string.
      if (inner[i] == u'"') {
        if (i + 1 >= inner.size() || inner[i + 1] != u'"')
          TVadMessages::ThrowException(TVadErr::UnterminatedString, item);
        ++i;
      }
      value += inner[i];
    }
    return TSingleFormulaValue(std::move(value));
  }
  // Booleans match in any case; an item starting with the error start token is an error constant;
  // everything else has to convert as a number.
  const u16 upper = UpperCase(item);
  if (upper == TFormulaMessages::TokenString(TFormulaToken::True)) return TSingleFormulaValue(true);
  if (upper == TFormulaMessages::TokenString(TFormulaToken::False)) return TSingleFormulaValue(false);
  if (item[0] == Tk(TFormulaToken::ErrorStart))
    return TSingleFormulaValue(static_cast<TVadFormulaErrorValue>(TFormulaMessages::StringToErrCode(item, true)));
  try {
    return TSingleFormulaValue(TFormulaMessages::StringToFloat(item));
  } catch (const EConvertError&) {
    // Every failure of parsing is one of the spreadsheet exceptions, so callers that catch
    // parse failures catch this one too.
    TVadMessages::ThrowException(TVadErr::UnexpectedIdentifier, item, FFormulaText);
  }
}

void TBaseFormulaParser::GetArray() {
  if (PeekChar() != Tk(TFormulaToken::OpenArray)) ErrorUnexpectedHere();
  NextCharPc();
  // Starts with one empty row so that the first item has a row to join.
  std::vector<std::vector<u16>> rows(1);
  u16 item;
  for (;;) {
    if (AtEnd()) TVadMessages::ThrowException(TVadErr::MissingParenthesis, FFormulaText);
    const char16_t c = FFormulaText[FParsePos];
    NextCharPc();
    if (c == Tk(TFormulaToken::CloseArray)) break;
    // A row separator closes the item and opens a new row; a column separator closes only the
    // item.
    if (c == Tk(TFormulaToken::ArrayRowSep)) {
      rows.back().push_back(std::move(item));
      rows.emplace_back();
      item.clear();
    } else if (c == Tk(TFormulaToken::ArrayColSep)) {
      rows.back().push_back(std::move(item));
      item.clear();
    } else {
      item += c;
    }
  }
  // The item before the closing token is pushed here, so "{}" yields one row with one empty item.
  // Example: {1,2;3,4} gives rows [1,2] and [3,4], and cols is 2.
  rows.back().push_back(std::move(item));
  const size_t cols = rows.front().size();
  // Every row must have as many items as the first: {1,2;3} is refused.
  for (const auto& row : rows)
    if (row.size() != cols) TVadMessages::ThrowException(TVadErr::ArrayColumnsDiffer, FFormulaText);
  TFormulaValueArray2 values = FormulaValueArrayCreate(static_cast<int32_t>(rows.size()), static_cast<int32_t>(cols));
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t col = 0; col < cols; ++col) values[r][col] = GetSimpleValue(rows[r][col]);
  AddParsedArray(std::move(values));
}

void TBaseFormulaParser::GetError() {
  // Only these codes are accepted as error constants here.
  static constexpr uint8_t Codes[] = {0, 7, 15, 23, 29, 36, 42, 43};
  u16 text;
  for (;;) {
    if (AtEnd()) TVadMessages::ThrowException(TVadErr::UnexpectedIdentifier, text, FFormulaText);
    // Characters are read one at a time and upper-cased, and the loop stops at the first text that
    // equals one of the listed error strings.
    text += UpperCaseChar(FFormulaText[FParsePos]);
    NextCharPc();
    bool isPrefix = false;
    for (const uint8_t code : Codes) {
      const u16v errText = TFormulaMessages::ErrString(code);
      if (text == errText) {
        // Code 23's text is the one GetOneReference reads as a reference error, so here it also
        // becomes a reference-error token rather than a plain error value.
        if (code == 23) AddParsedRefErr();
        else AddParsed(static_cast<TVadFormulaErrorValue>(code));
        return;
      }
      if (errText.substr(0, std::min(errText.size(), text.size())) == text) isPrefix = true;
    }
    // Reading goes on only while the text is still the start of some error string; any other text
    // is refused at once.
    if (!isPrefix) TVadMessages::ThrowException(TVadErr::UnexpectedIdentifier, text, FFormulaText);
  }
}

// ---- words

void TBaseFormulaParser::GetAlpha(const TParseState& state) {
  // The word is scanned first, then read in a fixed order: function, sheet prefix, reference,
  // table, number, Boolean, known name, new name.
  const int32_t start = FParsePos;
  TParseNumState numState;
  int32_t colonPos = -1;
  bool endedByChar = false;
  while (!AtEnd()) {
    const char16_t c = FFormulaText[FParsePos];
    const bool number = IsNumber(numState, c);
    // One range separator is accepted, so A1:B2 or Sheet1:Sheet3 stays one word; a second one ends
    // the word.
    const bool accept = c > 0x7F || number || IsFormulaAlpha(c) || c == u'$' || c == u'.' || c == u'?' ||
                        c == 0x061F || (c == Tk(TFormulaToken::RangeSep) && colonPos < 0);
    if (!accept) {
      endedByChar = true;
      break;
    }
    if (c == Tk(TFormulaToken::RangeSep)) colonPos = FParsePos;
    NextCharPc();
  }
  // At the end of the text no character stopped the scan, so the current verdict applies;
  // otherwise the verdict from before the stopping character is used.
  const bool numberBeforeLast = endedByChar ? numState.CanBeNumberBeforeLast : numState.CanBeNumber;
  const int32_t end = FParsePos;
  u16 word = FFormulaText.substr(start, end - start);
  u16 upper = UpperCase(word);
  const int32_t next = PeekChar();

  // A "(" after a word without a colon makes it a function name; a "!" makes the word a sheet
  // prefix.
  if (next == Tk(TFormulaToken::OpenParen) && colonPos < 0) return GetFunction(u16(), upper, state);
  if (next == Tk(TFormulaToken::ExternalRef)) return GetRef3d(upper, state);
  // The reference is reread from the word start; passing end lets IsValidEndPos require that the
  // reference fills the word or stops at a colon.
  FParsePos = start;
  if (ReadReference(end)) return;
  // A failed reference read may have moved the position, so it is set back to the end of the word.
  FParsePos = end;
  // A table name holds no colon: after one, the bracket opens the next operand (x:[1]!Name).
  if (next == Tk(TFormulaToken::WorkbookOpen) && colonPos < 0 && IsValidTableName(word))
    return GetTable2007Ref(u16(), word);
  // A word such as "1A" is skipped here because its A cleared CanBeNumber; GetNumber itself needs
  // a leading digit or point.
  if (numberBeforeLast && GetNumber(upper)) return;
  if (GetBool(upper)) return;
  // Example: "Name:A1" becomes the word "Name", with the position back at the colon.
  if (colonPos >= 0) {
    // Only the part before the colon is a name; the colon is read next as an operator.
    FParsePos = colonPos;
    word.resize(colonPos - start);
    upper.resize(colonPos - start);
  }
  if (GetNamedRange(word)) return;

  // Unknown names are created only while reading XLSX, while entering macros, or when the workbook
  // allows unknown names; AddEmptyName's result is what the token refers to.
  const bool allowUndefined = FReadingXlsx || FEnteringMacros ||
                              (FWorkbook != nullptr && FWorkbook->AllowEnteringUnknownFunctionsAndNames());
  bool isBuiltInCode = false;
  if (allowUndefined && FWorkbook != nullptr && IsValidRangeName(upper, isBuiltInCode) && !isBuiltInCode) {
    AddParsedName(FWorkbook->AddEmptyName(word, 0, 0));
    return;
  }
  // No reading matched, so the upper-cased word is reported.
  TVadMessages::ThrowException(TVadErr::UnexpectedIdentifier, upper, FFormulaText);
}

bool TBaseFormulaParser::GetNumber(const u16& upper) {
  // Returning false lets GetAlpha go on to Booleans and names.
  if (upper.empty() || !(IsDigit(upper[0]) || upper[0] == u'.')) return false;
  double value = 0;
  if (!ConvertToNumber(upper, false, value)) return false;
  AddParsed(value);
  return true;
}

bool TBaseFormulaParser::GetBool(const u16& upper) {
  if (upper == TFormulaMessages::TokenString(TFormulaToken::True)) {
    AddParsed(true);
    return true;
  }
  if (upper == TFormulaMessages::TokenString(TFormulaToken::False)) {
    AddParsed(false);
    return true;
  }
  return false;
}

bool TBaseFormulaParser::GetNamedRange(const u16& name) {
  if (FNames == nullptr) return false;
  // A negative FSheet looks the name up with sheet 0.
  const int32_t index = FNames->GetNamedRangeIndex(name, FSheet < 0 ? 0 : FSheet, true);
  if (index < 0) return false;
  AddParsedName(index);
  return true;
}

bool TBaseFormulaParser::IsValidTableName(const u16& name) const {
  // Reserved names, as TCellAddress judges them, cannot be table names.
  return !name.empty() && !TCellAddress::NameIsReserved(name);
}

bool TBaseFormulaParser::IsPlainWord(u16v word) {
  // The empty word passes, so both callers also test IsValidRangeName.
  for (const char16_t c : word)
    if (!(IsFormulaAlpha(c) || IsDigit(c) || c == u'.')) return false;
  return true;
}

bool TBaseFormulaParser::ReadsBackAsName(u16v word) const {
  // Unquoted, a ":" right after the name joins it to the next operand as one word, which
  // reads as something else ('o':Se would come back as the columns O:SE).
  return IsPlainWord(word) && PeekChar() != Tk(TFormulaToken::RangeSep);
}

u16 TBaseFormulaParser::ReadWord() {
  // Unlike GetAlpha this takes any number of colons and no "$", and it may return an empty word,
  // which GetGeneric3dRef takes as the sign of a quoted word.
  const int32_t start = FParsePos;
  while (!AtEnd()) {
    const char16_t c = FFormulaText[FParsePos];
    if (!(IsFormulaAlpha(c) || IsDigit(c) || c == u'.' || c == Tk(TFormulaToken::RangeSep))) break;
    NextCharPc();
  }
  return FFormulaText.substr(start, FParsePos - start);
}

// ---- references

bool TBaseFormulaParser::ReadA1Ref(TRefPart& part) {
  // Always returns true: what was read shows only in NoCol and NoRow, which are cleared once a
  // letter or digit is read.
  bool dollarFirst = false;
  if (PeekChar() == Tk(TFormulaToken::AbsoluteRef)) {
    part.ColAbs = true;
    dollarFirst = true;
    NextCharPc();
  }
  const int32_t colCap = TVadConsts::Get_Max_Columns() + 2;
  int32_t col = 0;
  while (IsAsciiLetter(PeekChar())) {
    // Letters are upper-cased before their value is taken, so "ab" reads like "AB" (28).
    col = Accumulate(col, 26, (UpperCaseChar(FFormulaText[FParsePos]) - u'A') + 1, colCap);
    part.NoCol = false;
    NextCharPc();
  }
  // A "$" between the letters and the digits makes the row absolute, as in A$1.
  if (PeekChar() == Tk(TFormulaToken::AbsoluteRef)) {
    part.RowAbs = true;
    NextCharPc();
  } else if (dollarFirst && part.NoCol) {
    // "$1": the mark belongs to the row.
    part.RowAbs = true;
    part.ColAbs = FDefaultAbsolute;
  }
  const int32_t rowCap = TVadConsts::Get_Max_Rows() + 2;
  int32_t row = 0;
  // The row stays 0 for text such as "A0", and PartInRange then refuses it.
  while (PeekChar() != NoChar && IsDigit(static_cast<char16_t>(PeekChar()))) {
    row = Accumulate(row, 10, FFormulaText[FParsePos] - u'0', rowCap);
    part.NoRow = false;
    NextCharPc();
  }
  part.Row = row;
  part.Col = col;
  return true;
}

bool TBaseFormulaParser::ReadR1C1Part(char16_t letter, int32_t base, int32_t maximum, int32_t& value,
                                      bool& absolute, bool& missing) {
  // Returns true with missing untouched when the letter is absent; the caller then sees that part
  // as not given.
  const int32_t c = PeekChar();
  // Adding the distance from 'A' to 'a' gives the lower-case form of the letter.
  if (c != letter && c != letter + (u'a' - u'A')) return true;
  NextCharPc();
  missing = false;
  const int32_t cap = maximum + 2;
  const int32_t next = PeekChar();
  // Digits right after the letter form an absolute number, as in R5.
  if (next != NoChar && IsDigit(static_cast<char16_t>(next))) {
    int32_t v = 0;
    while (PeekChar() != NoChar && IsDigit(static_cast<char16_t>(PeekChar()))) {
      v = Accumulate(v, 10, FFormulaText[FParsePos] - u'0', cap);
      NextCharPc();
    }
    value = v;
    absolute = true;
    return true;
  }
  absolute = false;
  if (next != Tk(TFormulaToken::R1C1RelativeOpen)) {
    // The letter alone means the formula's own row or column; base is zero-based, hence the +1.
    value = base + 1;
    return true;
  }
  NextCharPc();
  bool negative = false;
  if (PeekChar() == u'-' || PeekChar() == u'+') {
    negative = PeekChar() == u'-';
    NextCharPc();
  }
  int32_t offset = 0;
  bool digits = false;
  while (PeekChar() != NoChar && IsDigit(static_cast<char16_t>(PeekChar()))) {
    offset = Accumulate(offset, 10, FFormulaText[FParsePos] - u'0', cap);
    digits = true;
    NextCharPc();
  }
  // Brackets holding no digits ("R[]") or left unclosed fail the whole reference.
  if (!digits || PeekChar() != Tk(TFormulaToken::R1C1RelativeClose)) return false;
  NextCharPc();
  // Example: base row 9 (the tenth row), R[-2] gives 9 + 1 - 2 = 8.
  value = base + 1 + (negative ? -offset : offset);
  return true;
}

bool TBaseFormulaParser::ReadR1C1Ref(TRefPart& part) {
  if (!ReadR1C1Part(TFormulaMessages::TokenChar(TFormulaToken::R1C1Row), FBaseRow, TVadConsts::Get_Max_Rows(),
                    part.Row, part.RowAbs, part.NoRow))
    return false;
  if (!ReadR1C1Part(TFormulaMessages::TokenChar(TFormulaToken::R1C1Col), FBaseCol, TVadConsts::Get_Max_Columns(),
                    part.Col, part.ColAbs, part.NoCol))
    return false;
  // Both parts missing means neither R nor C started the text, so nothing was read.
  return !(part.NoRow && part.NoCol);
}

bool TBaseFormulaParser::GetOneReference(TRefPart& part) {
  // The part is reset and given the parser's default absoluteness before each read.
  part = TRefPart{};
  part.RowAbs = FDefaultAbsolute;
  part.ColAbs = FDefaultAbsolute;
  if (PeekChar() == Tk(TFormulaToken::ErrorStart)) {
    const u16v refErr = TFormulaMessages::ErrString(23);
    size_t matched = 0;
    // The reference error text is matched character by character; a partial match returns false
    // with the position moved, and every caller sets the position back.
    while (matched < refErr.size() && PeekChar() == refErr[matched]) {
      NextCharPc();
      ++matched;
    }
    if (matched < refErr.size()) return false;
    part.IsRefError = true;
    // Row and column -1 mark the error part; NoRow and NoCol are cleared so it is not taken as a
    // whole row or column.
    part.Row = part.Col = -1;
    part.NoRow = part.NoCol = false;
    return true;
  }
  if (!(FR1C1 ? ReadR1C1Ref(part) : ReadA1Ref(part))) return false;
  // A missing row or column is marked absolute, so whole-column and whole-row parts always carry
  // that flag.
  if (part.NoRow) part.RowAbs = true;
  if (part.NoCol) part.ColAbs = true;
  return true;
}

bool TBaseFormulaParser::PartInRange(const TRefPart& part) const {
  // Get_Max_Rows() is the last zero-based row (ReportWholeRowOrColumn uses it so), so the
  // one-based bound is Max + 1; a missing axis passes.
  if (!part.NoRow && (part.Row < 1 || part.Row > TVadConsts::Get_Max_Rows() + 1)) return false;
  if (!part.NoCol && (part.Col < 1 || part.Col > TVadConsts::Get_Max_Columns() + 1)) return false;
  return true;
}

void TBaseFormulaParser::AddRefError(const u16* sheetText) {
  // With a sheet prefix the error token keeps it.
  if (sheetText != nullptr)
    AddParsed3dRefErr(*sheetText);
  else
    AddParsedRefErr();
}

bool TBaseFormulaParser::IsValidEndPos(int32_t endPos) const {
  // An endPos of -1, or a read that reached the end of the word, only asks that no letter or digit
  // follows; a read that stopped short of the end is valid only at a colon.
  if (endPos < 0 || endPos <= FParsePos) {
    if (AtEnd()) return true;
    const char16_t c = FFormulaText[FParsePos];
    return !(IsFormulaAlpha(c) || IsDigit(c));
  }
  return PeekChar() == Tk(TFormulaToken::RangeSep);
}

void TBaseFormulaParser::ReportWholeRowOrColumn(const u16* sheetText, const TRefPart& p) {
  // Example: R5 has no column, giving rows 4 to 4 and columns 0 to Max; a part missing its row
  // yields a whole column instead.
  int32_t row1 = p.Row - 1, row2 = p.Row - 1, col1 = p.Col - 1, col2 = p.Col - 1;
  if (p.NoCol) {
    col1 = 0;
    col2 = TVadConsts::Get_Max_Columns();
  } else {
    row1 = 0;
    row2 = TVadConsts::Get_Max_Rows();
  }
  if (sheetText != nullptr)
    AddParsed3dArea(*sheetText, row1, row2, col1, col2, p.RowAbs, p.RowAbs, p.ColAbs, p.ColAbs);
  else
    AddParsedArea(row1, row2, col1, col2, p.RowAbs, p.RowAbs, p.ColAbs, p.ColAbs);
}

bool TBaseFormulaParser::GetSecondAreaPart(const u16* sheetText, const TRefPart& first, int32_t endPos) {
  // Called with the position at the colon; every failure goes back there, so the colon is then
  // read another way.
  const int32_t colonPos = FParsePos;
  NextCharPc();
  TRefPart a = first;
  TRefPart b;
  // A reference error cannot end an area.
  if (!GetOneReference(b) || b.IsRefError) {
    FParsePos = colonPos;
    return false;
  }
  // Example: 1:3 becomes rows 1 to 3 with columns 1 to Max + 1.
  if (a.NoCol && b.NoCol) {  // whole rows, 1:3
    a.Col = 1;
    b.Col = TVadConsts::Get_Max_Columns() + 1;
    a.NoCol = b.NoCol = false;
  } else if (a.NoRow && b.NoRow) {  // whole columns, A:C
    a.Row = 1;
    b.Row = TVadConsts::Get_Max_Rows() + 1;
    a.NoRow = b.NoRow = false;
  }
  const bool whole = !(a.NoRow || a.NoCol || b.NoRow || b.NoCol);
  // A full area whose end fails OffGrid becomes a reference error, provided it ends where a
  // reference may end.
  if (whole && (OffGrid(a) || OffGrid(b)) && IsValidEndPos(endPos)) {
    AddRefError(sheetText);
    return true;
  }
  // A half-written end (A:B1) is no area: the text is then read under the other rules.
  if (a.NoRow || a.NoCol || b.NoRow || b.NoCol || !PartInRange(a) || !PartInRange(b) || !IsValidEndPos(endPos)) {
    FParsePos = colonPos;
    return false;
  }
  // Ends are turned zero-based: A1:C3 gives rows 0 to 2 and columns 0 to 2.
  if (sheetText != nullptr)
    AddParsed3dArea(*sheetText, a.Row - 1, b.Row - 1, a.Col - 1, b.Col - 1, a.RowAbs, b.RowAbs, a.ColAbs, b.ColAbs);
  else
    AddParsedArea(a.Row - 1, b.Row - 1, a.Col - 1, b.Col - 1, a.RowAbs, b.RowAbs, a.ColAbs, b.ColAbs);
  return true;
}

bool TBaseFormulaParser::ReadReference(int32_t endPos) {
  TRefPart p;
  if (!GetOneReference(p) || p.IsRefError) return false;
  const bool colonNext = PeekChar() == Tk(TFormulaToken::RangeSep);
  // An area is tried first, so that R2:R4 and C[-1]:C[1] are one area like 2:4 and A:C.
  if (colonNext && GetSecondAreaPart(nullptr, p, endPos)) return true;
  // A lone part failing OffGrid becomes a reference error if it ends validly.
  if (OffGrid(p)) {
    if (!IsValidEndPos(endPos)) return false;
    AddRefError(nullptr);
    return true;
  }
  // A full part outside the grid is no reference, so the word can still be read as a name.
  if (!p.NoRow && !p.NoCol && !PartInRange(p)) return false;
  // In R1C1 a lone R5 or C2 is a whole row or column; in A1 a lone "A" or "5" is no reference (see
  // below) and falls to numbers and names.
  if (FR1C1 && p.NoRow != p.NoCol && PartInRange(p)) {
    if (!IsValidEndPos(endPos)) return false;
    ReportWholeRowOrColumn(nullptr, p);
    return true;
  }
  if (p.NoRow || p.NoCol) return false;
  if (!IsValidEndPos(endPos)) return false;
  AddParsedRef(p.Row - 1, p.Col - 1, p.RowAbs, p.ColAbs);
  return true;
}

// ---- sheet prefixes, books and tables

void TBaseFormulaParser::GetRef3d(const u16& sheetText, const TParseState& state) {
  // Called at the "!" with the prefix text: the bracket shape is checked, then the reference after
  // the "!" is read.
  if (PeekChar() != Tk(TFormulaToken::ExternalRef)) ErrorUnexpectedHere();
  // Sheet names hold no brackets: brackets in a prefix are one book part before the sheet
  // ('C:\dir\[Book.xls]Data'). Any other bracket would be taken for a book part of another
  // shape when the prefix is written back.
  const size_t open = sheetText.find(Tk(TFormulaToken::WorkbookOpen));
  // Example: "[1]Data" passes as one book part; "Da]ta" is refused at its closing bracket.
  const size_t close = sheetText.find(Tk(TFormulaToken::WorkbookClose));
  const bool bookPart = open != u16::npos && close != u16::npos && open < close &&
                        sheetText.find(Tk(TFormulaToken::WorkbookOpen), open + 1) == u16::npos &&
                        sheetText.find(Tk(TFormulaToken::WorkbookClose), close + 1) == u16::npos;
  // The error names the closing bracket if there is one, else the opening one.
  if (!bookPart && (open != u16::npos || close != u16::npos))
    ErrorUnexpected(Tk(close != u16::npos ? TFormulaToken::WorkbookClose : TFormulaToken::WorkbookOpen), FParsePos);
  // A book is a file name or a number: control characters name none.
  if (bookPart)
    for (size_t i = open + 1; i < close; ++i)
      if (sheetText[i] < u' ') ErrorUnexpected(sheetText[i], FParsePos);
  // Steps over the "!".
  NextCharPc();
  GetGeneric3dRef(sheetText, state);
}

void TBaseFormulaParser::GetGeneric3dRef(const u16& sheetText, const TParseState& state) {
  const int32_t start = FParsePos;
  u16 word = ReadWord();
  // An empty word followed by a quote marks a quoted name, as in Book!'My Name'.
  const bool quoted = word.empty() && PeekChar() == Tk(TFormulaToken::SheetQuote);
  if (quoted) word = GetQuotedWord();
  const int32_t wordEnd = FParsePos;
  // A "(" after the word makes it a function of that sheet or book.
  if (PeekChar() == Tk(TFormulaToken::OpenParen)) return GetFunction(sheetText, UpperCase(word), state);

  // The reference is reread from the word start, since ReadWord may have taken colons or more.
  FParsePos = start;
  TRefPart p;
  if (GetOneReference(p)) {
    if (p.IsRefError) return AddParsed3dRefErr(sheetText);
    if (PeekChar() == Tk(TFormulaToken::RangeSep) && GetSecondAreaPart(&sheetText, p, -1)) return;
    if (FR1C1 && p.NoRow != p.NoCol && PartInRange(p) && IsValidEndPos(-1))
      return ReportWholeRowOrColumn(&sheetText, p);
    const int32_t next = PeekChar();
    // A reference running on into a letter, digit or point, as in Sheet!A1B, is no reference, and
    // the text falls to the name path.
    const bool followed =
        next != NoChar && (IsFormulaAlpha(static_cast<char16_t>(next)) || IsDigit(static_cast<char16_t>(next)) ||
                           next == u'.');
    if (!p.NoRow && !p.NoCol && PartInRange(p) && !followed)
      return AddParsed3dRef(sheetText, p.Row - 1, p.Col - 1, p.RowAbs, p.ColAbs);
    if (OffGrid(p) && !followed) return AddRefError(&sheetText);
  }
  // Back at the end of the word for the name path.
  FParsePos = wordEnd;
  // A word may run on over ":" (sheet ranges, areas); a name holds none, so a name stops
  // there and the ":" is the range operator after it (Book!Name:A1).
  const size_t rangeSep = quoted ? u16::npos : word.find(Tk(TFormulaToken::RangeSep));
  // Example: "Name:A1" gives rangeSep 4, so the word becomes "Name" and the position goes to start
  // + 4.
  if (rangeSep != u16::npos) {
    word.resize(rangeSep);
    FParsePos = start + static_cast<int32_t>(rangeSep);
  }
  // Nothing readable followed the "!".
  if (word.empty()) ErrorUnexpectedHere();
  if (PeekChar() == Tk(TFormulaToken::WorkbookOpen) && IsValidTableName(word))
    return GetTable2007Ref(sheetText, word);
  // Text that is no valid name would be written back quoted, as a sheet name, and read
  // as something else; a quoted one is written without its quotes and must read so.
  if (!IsValidRangeName(word) || (quoted && !ReadsBackAsName(word)))
    TVadMessages::ThrowException(TVadErr::UnexpectedIdentifier, word, FFormulaText);
  // A valid name after the prefix becomes an external name token.
  AddParsedExternName(sheetText, word);
}

// Doubled quotes inside are one quote, as in GetString: 'it''s' yields it's.
u16 TBaseFormulaParser::GetQuotedWord() {
  const char16_t quote = Tk(TFormulaToken::SheetQuote);
  if (PeekChar() != quote) ErrorUnexpectedHere();
  NextCharPc();
  u16 word;
  for (;;) {
    if (AtEnd()) TVadMessages::ThrowException(TVadErr::UnterminatedString, FFormulaText);
    const char16_t c = FFormulaText[FParsePos];
    if (c == quote) {
      if (Peek2Char() != quote) break;
      NextCharPc();
    }
    word += c;
    NextCharPc();
  }
  // Steps over the closing quote.
  NextCharPc();
  return word;
}

void TBaseFormulaParser::GetQuotedRef3d(const TParseState& state) {
  const u16 word = GetQuotedWord();
  // A quoted word followed by "!" is a sheet prefix.
  if (PeekChar() == Tk(TFormulaToken::ExternalRef)) return GetRef3d(word, state);
  // A quoted word alone would be a name, but names never need quotes: it is written back
  // without them, so it must read as a word then.
  if (!IsValidRangeName(word) || !ReadsBackAsName(word)) TVadMessages::ThrowException(TVadErr::UnexpectedIdentifier, word, FFormulaText);
  // An empty prefix marks a name with no sheet or book.
  AddParsedExternName(u16(), word);
}

void TBaseFormulaParser::GetExternRef3d(const TParseState& state) {
  if (PeekChar() != Tk(TFormulaToken::WorkbookOpen)) ErrorUnexpectedHere();
  const int32_t start = FParsePos;
  // Depth counts nested brackets, so "[[a]]" ends after its second closing bracket.
  int32_t depth = 0;
  for (;;) {
    if (AtEnd()) TVadMessages::ThrowException(TVadErr::UnterminatedString, FFormulaText);
    const char16_t c = FFormulaText[FParsePos];
    if (c == Tk(TFormulaToken::WorkbookOpen)) ++depth;
    else if (c == Tk(TFormulaToken::WorkbookClose)) --depth;
    NextCharPc();
    if (depth == 0) break;
  }
  // The text keeps its outer brackets.
  u16 sheetText = FFormulaText.substr(start, FParsePos - start);
  const int32_t next = PeekChar();
  // Brackets not followed by a sheet name or "!" name a column of the table around the cell
  // ([@Price]*[@Qty]); the end of the text counts as such a follower too, or the last of
  // several such references could never be read.
  if (next == NoChar || !(IsFormulaAlpha(static_cast<char16_t>(next)) || next == Tk(TFormulaToken::ExternalRef))) {
    // The table is looked up by the cell's one-based position, from the zero-based base row and
    // column.
    const u16 tableName = FWorkbook != nullptr ? FWorkbook->GetTableName(FSheet, FBaseRow + 1, FBaseCol + 1) : u16();
    if (FReadingXlsx || (FWorkbook != nullptr && FWorkbook->HasTable(tableName))) {
      // The outer brackets are stripped: "[@Price]" gives "@Price"; -1 means no external book.
      AddParsedStructRef(-1, tableName, sheetText.substr(1, sheetText.size() - 2));
      return;
    }
  }
  // Otherwise the rest up to the "!" joins the prefix, as in "[1]Data", and GetRef3d reads it.
  while (!AtEnd() && PeekChar() != Tk(TFormulaToken::ExternalRef)) {
    sheetText += FFormulaText[FParsePos];
    NextCharPc();
  }
  if (AtEnd()) TVadMessages::ThrowException(TVadErr::UnterminatedString, FFormulaText);
  GetRef3d(sheetText, state);
}

void TBaseFormulaParser::GetTable2007Ref(const u16& bookText, const u16& tableName) {
  // The table must exist unless an XLSX file is being read or a book prefix is given.
  if (!FReadingXlsx && bookText.empty() && (FWorkbook == nullptr || !FWorkbook->HasTable(tableName)))
    TVadMessages::ThrowException(TVadErr::TableNotFound, tableName, FParsePos, FFormulaText);
  if (PeekChar() != Tk(TFormulaToken::WorkbookOpen)) ErrorUnexpectedHere();
  NextCharPc();
  int32_t depth = 1;
  u16 text;
  while (depth > 0 && !AtEnd()) {
    const char16_t c = FFormulaText[FParsePos];
    text += c;
    NextCharPc();
    // A single quote escapes the next character.
    if (c == u'\'') {
      // The escaped character is taken as it is, never as a bracket.
      if (AtEnd()) TVadMessages::ThrowException(TVadErr::UnexpectedEndOfFormula, FFormulaText);
      text += FFormulaText[FParsePos];
      NextCharPc();
    } else if (c == Tk(TFormulaToken::WorkbookOpen)) {
      ++depth;
    } else if (c == Tk(TFormulaToken::WorkbookClose)) {
      --depth;
    }
  }
  // The text must end with the bracket that brought the depth to zero. Example:
  // Table1[[#Data],[Price]] gives "[#Data],[Price]]", and the pop below leaves "[#Data],[Price]".
  if (depth > 0 || text.empty() || text.back() != Tk(TFormulaToken::WorkbookClose)) ErrorUnexpectedHere();
  text.pop_back();
  // -1 stays when there is no book prefix or no workbook.
  int32_t externBook = -1;
  if (!bookText.empty() && FWorkbook != nullptr)
    externBook = FWorkbook->GetExternSheet(bookText, FReadingXlsx, FReadingCFsOrDVs, FInMacroSheet);
  AddParsedStructRef(externBook, tableName, text);
}

}  // namespace moravex
