/*
 * Parses and writes single cell references for TCellAddress in A1 and R1C1 notation. Every parse
 * goes through TrySetCellRef: Reset clears the fields, TryParseSheet upper-cases the text and
 * splits off the sheet, then ParseA1Address (ReadSimpleCol, ReadSimpleRow) or ParseR1C1Address
 * (ReadRowOrCol once for the row, once for the column) fills the fields. Writing goes the other
 * way: CellRef and CellRefR1C1 prepend GetSheetRef, whose QuoteSheet asks NameIsReserved.
 * NameIsReserved in turn parses the name as a reference in both notations. Row and column limits
 * all come from TVadConsts.
 */
#include "spreadsheet/core/CellAddress.h"

#include "spreadsheet/core/FormulaMessages.h"
#include "spreadsheet/core/StringHelpers.h"
#include "spreadsheet/core/VadConsts.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/core/VevoZedHash.h"

namespace moravex {

namespace {

// The character of a formula token, as TFormulaMessages defines it.
char16_t Tok(TFormulaToken t) { return TFormulaMessages::TokenChar(t); }

constexpr bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
constexpr bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Any non-empty marker makes HasValue true.
u16 Marker() { return u16(u"N"); }

// Raised when an R1C1 parse walks as far as the longest formula text: reference texts that
// long come only from damaged or hostile input.
void CheckFormulaLen(int32_t pos, u16v text) {
  if (pos >= TVadConsts::Get_Max_FormulaLen()) TVadMessages::ThrowException(TVadErr::FormulaTooLong, u16(text));
}

// The defaults describe an absent part: Missing, relative, value -1.
struct TR1C1Part {
  int32_t Value = -1;
  bool Absolute = false;
  bool Missing = true;
};

// One "R" or "C" part of an R1C1 reference from pos: "R", "R5", "R[5]", "R[-5]" (no part
// when the text does not start with the letter or a "[" is never closed). Relative values
// wrap around the sheet, so R[-5] seen from row 3 is five rows up from the bottom.
TR1C1Part ReadRowOrCol(u16v text, int32_t& pos, char16_t letter, int64_t base, int64_t limit) {
  TR1C1Part part;
  const int32_t start = pos;
  // False outside the text, so reads never step past it.
  const auto peek = [&](char16_t& ch) {
    if (pos < 0 || static_cast<size_t>(pos) >= text.size()) return false;
    ch = text[static_cast<size_t>(pos)];
    return true;
  };
  // Every advance checks the formula length limit.
  const auto next = [&] {
    ++pos;
    CheckFormulaLen(pos, text);
  };
  char16_t ch = 0;
  // Without the letter the part is absent and pos is unchanged.
  if (!peek(ch) || AsciiUpperChar(ch) != letter) return part;
  // A bare letter with digits is absolute; a "[" below turns the part relative.
  part.Absolute = true;
  next();
  bool negative = false;
  if (peek(ch) && ch == Tok(TFormulaToken::R1C1RelativeOpen)) {
    part.Absolute = false;
    next();
    if (peek(ch) && ch == Tok(TFormulaToken::Minus)) {
      negative = true;
      next();
    }
  }
  // The row limit bounds both kinds of part, and it keeps n far from overflow.
  const int64_t maxDigitsValue = TVadConsts::Get_MaxRowCount();
  int64_t n = 0;
  bool hasDigits = false;
  // Once n exceeds the limit the remaining digits stay unread, so the text is not fully read.
  while (peek(ch) && IsAsciiDigit(ch) && n <= maxDigitsValue) {
    n = n * 10 + (ch - u'0');
    hasDigits = true;
    next();
  }
  // A "[" that is never closed: pos goes back to the letter and the part stays Missing.
  if (!part.Absolute) {
    if (!peek(ch) || ch != Tok(TFormulaToken::R1C1RelativeClose)) {
      pos = start;
      part.Absolute = false;
      return part;
    }
    next();
  }
  part.Missing = false;
  // "R" or "R[]" names the base row itself: base is 0-based, so Value is the 1-based base row.
  if (!hasDigits) {
    part.Absolute = false;
    part.Value = static_cast<int32_t>(base + 1);
  } else if (part.Absolute) {
    // Absolute values are not range-checked; "R0" gives 0.
    part.Value = static_cast<int32_t>(n);
  } else {
    const int64_t v = (negative ? -n : n) + base + 1;
    // The double modulo keeps the result in 1..limit despite C++'s negative remainders: base 2
    // (row 3), R[-5], limit 100 give v = -2 and row 98.
    part.Value = static_cast<int32_t>(((v - 1) % limit + limit) % limit + 1);
  }
  return part;
}

}  // namespace

TCellAddress TCellAddress::Create(int32_t row, int32_t col) { return Create(row, col, false, false); }

TCellAddress TCellAddress::Create(int32_t row, int32_t col, bool rowAbsolute, bool colAbsolute) {
  return Create(u"", row, col, rowAbsolute, colAbsolute);
}

TCellAddress TCellAddress::Create(u16v sheet, int32_t row, int32_t col, bool rowAbsolute, bool colAbsolute) {
  TCellAddress a;
  a.FRow = row;
  a.FCol = col;
  a.RowAbsolute = rowAbsolute;
  a.ColAbsolute = colAbsolute;
  a.Sheet = u16(sheet);
  // Setting the marker is what makes the new address non-null.
  a.ValueMarker = Marker();
  return a;
}

TCellAddress TCellAddress::Create(u16v cellRef) {
  TCellAddress a;
  if (!TryCreate(cellRef, a)) TVadMessages::ThrowException(TVadErr::InvalidCell, u16(cellRef));
  return a;
}

bool TCellAddress::TryCreate(u16v cellRef, TCellAddress& address) {
  // Parsed into a temporary so that a failure leaves address untouched.
  TCellAddress a;
  if (!a.TrySetCellRef(cellRef)) return false;
  a.ValueMarker = Marker();
  address = std::move(a);
  return true;
}

void TCellAddress::SetRow(int32_t value) {
  if (value < 0 || value > TVadConsts::Get_MaxRowCount()) TVadMessages::ThrowException(TVadErr::InvalidRow, value);
  FRow = value;
}

void TCellAddress::SetCol(int32_t value) {
  if (value < 0 || value > TVadConsts::Get_MaxColCount())
    TVadMessages::ThrowException(TVadErr::InvalidColumn, value);
  FCol = value;
}

u16 TCellAddress::CellRef() const {
  u16 s = GetSheetRef();
  if (ColAbsolute) s += Tok(TFormulaToken::AbsoluteRef);
  s += EncodeColumn(FCol);
  if (RowAbsolute) s += Tok(TFormulaToken::AbsoluteRef);
  s += IntToStr(FRow);
  return s;
}

void TCellAddress::SetCellRef(u16v text) {
  if (!TrySetCellRef(text)) TVadMessages::ThrowException(TVadErr::InvalidCell, u16(text));
}

u16 TCellAddress::CellRefR1C1(int32_t cellRow, int32_t cellCol) const {
  // Absolute parts print their value, relative ones an offset from the 0-based cell.
  return GetSheetRef() + GetR1C1Ref(FRow, FCol, cellRow, cellCol, RowAbsolute, ColAbsolute);
}

u16 TCellAddress::GetSheetRef() const {
  if (Sheet.empty()) return u16();
  // The name is quoted only when needed, then followed by "!".
  return QuoteSheet(Sheet) + Tok(TFormulaToken::ExternalRef);
}

bool TCellAddress::Equals(const TCellAddress& other) const {
  return FRow == other.FRow && FCol == other.FCol && RowAbsolute == other.RowAbsolute &&
         ColAbsolute == other.ColAbsolute && Sheet == other.Sheet;
}

int32_t TCellAddress::GetHashCode() const {
  // The same fields as Equals, so equal addresses hash alike.
  return HashCoder::GetHashObj({FRow, FCol, RowAbsolute, ColAbsolute, Sheet});
}

// ---- Parsing

void TCellAddress::Reset() {
  Sheet.clear();
  // A parse that fails may leave these defaults in place.
  FRow = 1;
  FCol = 1;
  // A parse states both flags afresh: "A1" read into an address that held "$A$1" is relative.
  RowAbsolute = false;
  ColAbsolute = false;
  ValueMarker = Marker();
}

bool TCellAddress::TrySetCellRef(u16v text) { return TrySetCellRef(text, 0, 0, 0); }

bool TCellAddress::TrySetCellRef(u16v text, int32_t mode, int32_t baseRow, int32_t baseCol) {
  bool noColPart = false;
  bool noRowPart = false;
  bool fullyRead = false;
  return TrySetCellRef(text, mode, baseRow, baseCol, false, noColPart, noRowPart, fullyRead);
}

bool TCellAddress::TrySetCellRef(u16v text, int32_t mode, int32_t baseRow, int32_t baseCol, bool allowTrailing,
                                 bool& noColPart, bool& noRowPart, bool& fullyRead) {
  Reset();
  noColPart = false;
  noRowPart = false;
  fullyRead = false;
  u16 rest;
  // The sheet is split off in both modes; rest is already upper-cased.
  if (!ParseSheet(text, rest)) return false;
  // Any mode other than 1 is read as A1.
  if (mode == 1) return ParseR1C1Address(rest, baseRow, baseCol, allowTrailing, noColPart, noRowPart, fullyRead);
  return ParseA1Address(rest);
}

bool TCellAddress::ParseSheet(u16v text, u16& rest) { return TryParseSheet(text, Sheet, rest); }

bool TCellAddress::TryParseSheet(u16v text, u16& sheet, u16& rest) {
  sheet.clear();
  // Both sheet and rest come from the upper-cased text.
  const u16 upper = String_ToUpperInvariant(text);
  const size_t bang = upper.find(Tok(TFormulaToken::ExternalRef));
  if (bang == u16::npos) {
    rest = upper;
    return true;
  }
  u16v sheetPart = u16v(upper).substr(0, bang);
  rest = upper.substr(bang + 1);
  // Parts of up to two characters are kept unchanged, never unquoted.
  if (sheetPart.size() <= 2) {
    sheet = u16(sheetPart);
    return true;
  }
  int32_t endPos = 0;
  return TryUnquote(sheetPart, sheet, endPos);
}

bool TCellAddress::ParseA1Address(u16v text) {
  const char16_t dollar = Tok(TFormulaToken::AbsoluteRef);
  int32_t pos = 0;
  // A leading "$" marks only the column as absolute.
  if (!text.empty() && text[0] == dollar) {
    ColAbsolute = true;
    pos = 1;
  }
  int32_t col = 0;
  // allowDollar is false, so a "$" ends the column letters.
  pos = ReadSimpleCol(text, pos, false, col);
  if (pos < 0) return false;
  SetCol(col);
  if (static_cast<size_t>(pos) < text.size() && text[static_cast<size_t>(pos)] == dollar) {
    RowAbsolute = true;
    ++pos;
  }
  int32_t row = 0;
  // The row must run to the end of the text, so trailing characters fail.
  if (ReadSimpleRow(text, pos, row) < 0) return false;
  SetRow(row);
  return true;
}

bool TCellAddress::ParseR1C1Address(u16v text, int32_t baseRow, int32_t baseCol, bool allowTrailing,
                                    bool& noColPart, bool& noRowPart, bool& fullyRead) {
  int32_t pos = 0;
  // Bases are passed 0-based; the row part wraps at the row count, the column part at the column
  // count.
  const TR1C1Part row = ReadRowOrCol(text, pos, AsciiUpperChar(Tok(TFormulaToken::R1C1Row)),
                                     static_cast<int64_t>(baseRow) - 1, TVadConsts::Get_MaxRowCount());
  const TR1C1Part col = ReadRowOrCol(text, pos, AsciiUpperChar(Tok(TFormulaToken::R1C1Col)),
                                     static_cast<int64_t>(baseCol) - 1, TVadConsts::Get_MaxColCount());
  // The fields are stored even when the parse fails below.
  noRowPart = row.Missing;
  noColPart = col.Missing;
  FRow = row.Value;
  FCol = col.Value;
  RowAbsolute = row.Absolute;
  ColAbsolute = col.Absolute;
  // One part is enough: "R5" succeeds, with the absent column left at -1.
  if (row.Missing && col.Missing) return false;
  // Only blanks may follow the parsed parts for the text to count as fully read.
  fullyRead = TrimView(text.substr(static_cast<size_t>(pos))).empty();
  return fullyRead || allowTrailing;
}

int32_t TCellAddress::ReadSimpleCol(u16v text, int32_t pos, bool allowDollar, int32_t& col) {
  col = 0;
  // pos may equal the length; no letters then follow, and the column check fails.
  if (pos < 0 || static_cast<size_t>(pos) > text.size()) return -1;
  const char16_t dollar = allowDollar ? Tok(TFormulaToken::AbsoluteRef) : char16_t(0);
  const int32_t maxLetters = TVadConsts::Get_Max_LettersInColumnName();
  const int32_t len = static_cast<int32_t>(text.size());
  int32_t i = pos;
  for (; i < len; ++i) {
    const char16_t c = text[static_cast<size_t>(i)];
    // Dollars are skipped but still count toward the letter limit.
    if (allowDollar && c == dollar) {
      continue;
    }
    const char16_t u = AsciiUpperChar(c);
    if (u < u'A' || u > u'Z') break;
    // One letter more than the limit is let through so that the column check below can say
    // no; the count (dollars included) keeps the arithmetic far from overflow.
    if (i - pos > maxLetters) return -1;
    // "AB" gives 1 * 26 + 2 = 28.
    col = col * 26 + (u - u'A' + 1);
  }
  if (col < 1 || col > TVadConsts::Get_MaxColCount()) return -1;
  return i;
}

int32_t TCellAddress::ReadSimpleRow(u16v text, int32_t pos, int32_t& row) {
  row = 0;
  if (pos < 0 || static_cast<size_t>(pos) > text.size()) return -1;
  const int32_t limit = TVadConsts::Get_MaxRowCount();
  for (size_t i = static_cast<size_t>(pos); i < text.size(); ++i) {
    const char16_t c = text[i];
    // Any non-digit, including a blank, fails.
    if (!IsAsciiDigit(c)) return -1;
    row = row * 10 + (c - u'0');
    // Checking after each digit keeps row far from overflow.
    if (row > limit) return -1;
  }
  // An empty row or "0" fails; leading zeros pass ("007" is 7).
  if (row < 1) return -1;
  return static_cast<int32_t>(text.size());
}

bool TCellAddress::TryUnquote(u16v text, u16& unquoted, int32_t& endPos) {
  unquoted.clear();
  endPos = 0;
  if (text.empty()) return false;
  const char16_t quote = Tok(TFormulaToken::SheetQuote);
  if (text[0] == quote) {
    // A lone quote cannot be a quoted name.
    if (text.size() < 2) return false;
    // The last character is taken for the closing quote when no earlier one closes the
    // name, so a missing closing quote goes unnoticed (and a doubled quote never reaches it).
    const size_t last = text.size() - 1;
    size_t i = 1;
    while (i < last) {
      if (text[i] == quote) {
        // "'a''b'" gives "a'b", with endPos 6.
        if (i + 1 < last && text[i + 1] == quote) {
          unquoted += quote;
          i += 2;
          continue;
        }
        // An earlier closing quote ends the name: "'ab'cd" gives "ab" with endPos 4, and the rest
        // is ignored.
        endPos = static_cast<int32_t>(i + 1);
        return true;
      }
      unquoted += text[i++];
    }
    endPos = static_cast<int32_t>(text.size());
    return true;
  }
  const size_t bang = text.rfind(Tok(TFormulaToken::ExternalRef));
  // Unquoted text is cut at its last "!", unless there is none or it comes first.
  unquoted = u16(bang == u16v::npos || bang == 0 ? text : text.substr(0, bang));
  endPos = static_cast<int32_t>(unquoted.size());
  return true;
}

// ---- Writing

u16 TCellAddress::EncodeColumn(int32_t col) {
  // Bijective base 26: there is no zero digit, so 26 is "Z" and 27 "AA".
  u16 s;
  int64_t c = col;
  // 28 gives "B" here, then c becomes 1 and the final "A" is prepended, giving "AB".
  while (c > 26) {
    s.insert(s.begin(), static_cast<char16_t>(u'A' + (c - 1) % 26));
    c = (c - 1) / 26;
  }
  // For c from 1 to 26 this is "A".."Z"; 0 gives "@".
  s.insert(s.begin(), static_cast<char16_t>(64 + c));
  return s;
}

namespace {

// The characters that may begin a bare name, or follow its "]".
constexpr bool IsNameStart(char16_t c) { return IsAsciiLetter(c) || c == u'_' || c == u'\\'; }

// Whether formula text can hold the sheet name without quotes, leaving aside names that read
// as references: letters, "_", "\", and after the first character digits, "?" and "."; a
// leading "[" must be closed by exactly one "]", after which a name character follows.
bool IsBareSheetName(u16v name) {
  if (name.empty()) return false;
  const char16_t open = Tok(TFormulaToken::WorkbookOpen);
  const char16_t close = Tok(TFormulaToken::WorkbookClose);
  const bool hasBook = name[0] == open;
  if (!hasBook && !IsNameStart(name[0])) return false;
  bool closed = false;
  for (size_t i = 1; i < name.size(); ++i) {
    const char16_t c = name[i];
    if (c == close) {
      // A "]" without a leading "[", or a second "]", forces quoting.
      if (!hasBook || closed) return false;
      closed = true;
      // After the "]" a name character must follow, if anything does.
      if (i + 1 < name.size() && !IsNameStart(name[i + 1])) return false;
      continue;
    }
    if (!(IsNameStart(c) || IsAsciiDigit(c) || c == u'?' || c == u'.')) return false;
  }
  // An unclosed "[" forces quoting.
  return !hasBook || closed;
}

}  // namespace

u16 TCellAddress::QuoteSheet(u16v name) {
  // Names that read as references or Booleans, such as "A1" or "TRUE", are quoted even when their
  // characters would allow a bare name.
  if (IsBareSheetName(name) && !NameIsReserved(name)) return u16(name);
  const char16_t quote = Tok(TFormulaToken::SheetQuote);
  // Inner quotes are doubled: "it's" gives "'it''s'".
  u16 s(1, quote);
  for (char16_t c : name) {
    s += c;
    if (c == quote) s += quote;
  }
  s += quote;
  return s;
}

bool TCellAddress::NameIsReserved(u16v name) {
  TCellAddress a;
  // Any full A1 reference, "A1" or "xfd10" alike, because the parse upper-cases.
  if (a.TrySetCellRef(name)) return true;
  bool noColPart = false;
  bool noRowPart = false;
  bool fullyRead = false;
  // Seen from row and column -1, parts without digits ("R", "C", "RC") come out as -1.
  if (a.TrySetCellRef(name, 1, -1, -1, true, noColPart, noRowPart, fullyRead)) {
    const int32_t limit = TVadConsts::Get_MaxRowCount();
    // "RC" seen from -1 gives -1 for both parts and is reserved.
    if (fullyRead && a.FRow == -1 && a.FCol == -1) return true;
    // Only a column part, such as "C5", with a value in range.
    if (noRowPart && a.FCol >= 1 && a.FCol <= limit) return true;
    // A row part in range is enough, since trailing text is allowed: "R2D2" reads row 2 and counts
    // as reserved.
    if (!noRowPart && a.FRow >= 1 && a.FRow <= limit) return true;
  }
  if (name == u"R" || name == u"r" || name == u"C" || name == u"c") return true;
  // Case-insensitive: "true" and "False" are reserved too.
  return String_ToUpperInvariant(name) == TFormulaMessages::TokenString(TFormulaToken::True) ||
         String_ToUpperInvariant(name) == TFormulaMessages::TokenString(TFormulaToken::False);
}

u16 TCellAddress::GetR1C1Ref(int32_t row, int32_t col, int32_t cellRow, int32_t cellCol, bool rowAbsolute,
                             bool colAbsolute) {
  return Tok(TFormulaToken::R1C1Row) + GetR1SimpleRef(row, cellRow, rowAbsolute) + Tok(TFormulaToken::R1C1Col) +
         GetR1SimpleRef(col, cellCol, colAbsolute);
}

u16 TCellAddress::GetR1SimpleRef(int32_t value, int32_t base, bool absolute) {
  if (absolute) return IntToStr(value);
  // value is 1-based and base 0-based: value 5 seen from base 2 (row 3) gives "[2]", value 3 gives
  // "" (plain "R").
  const int64_t d = static_cast<int64_t>(value) - 1 - base;
  if (d == 0) return u16();
  // Writing does not wrap: an offset to a row far below the cell stays positive, though it reads
  // back to the same row.
  return Tok(TFormulaToken::R1C1RelativeOpen) + IntToStr(d) + Tok(TFormulaToken::R1C1RelativeClose);
}

}  // namespace moravex
