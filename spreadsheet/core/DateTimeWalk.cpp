#include "spreadsheet/core/DateTimeWalk.h"

#include <cmath>

#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "spreadsheet/core/DateTimeStyles.h"
#include "spreadsheet/core/StringHelpers.h"

namespace moravex::datetime_detail {
namespace {

bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
// ASCII answers without a call into the character database (they agree with it).
bool IsWhite(char16_t c) {
  if (c < 0x80) return c == u' ' || (c >= 9 && c <= 13) || (c >= 0x1C && c <= 0x1F);
  return Char_IsWhitespace(c);
}
bool IsLetter(char16_t c) {
  if (c < 0x80) return (c | 0x20) >= u'a' && (c | 0x20) <= u'z';
  return Char_IsLetter(c);
}
bool IsWhiteOrComma(char16_t c) { return c == u',' || IsWhite(c); }

// Equal under simple upper-casing; ASCII without a call into the character database, since
// every attempt tests the names and marks against the text.
bool SameLetter(char16_t a, char16_t b) {
  if (a == b) return true;
  if (a < 0x80 && b < 0x80) return (a | 0x20) == (b | 0x20) && (a | 0x20) >= u'a' && (a | 0x20) <= u'z';
  return Char_ToUpper(a) == Char_ToUpper(b);
}

// Case-insensitive test that word stands in text at `at`.
bool StartsTextAt(u16v text, size_t at, u16v word) {
  if (word.empty() || at > text.size() || text.size() - at < word.size()) return false;
  for (size_t k = 0; k < word.size(); ++k)
    if (!SameLetter(text[at + k], word[k])) return false;
  return true;
}

// The English names and marks a flexible attempt accepts beside the culture's.
const DateTimeFormatInfo& InvariantNames() {
  static const DateTimeFormatInfo info = [] {
    DateTimeFormatInfo i;
    DateTimeFormatInfo::InvariantInfo(i);
    return i;
  }();
  return info;
}

// Number of times p[pp] repeats from pp.
int RepeatCount(u16v p, size_t pp) {
  size_t k = pp;
  while (k < p.size() && p[k] == p[pp]) ++k;
  return static_cast<int>(k - pp);
}

// What may stay unused at the end of a pattern: "." followed by "F" letters, and "K".
bool RestMayRemain(u16v rest) {
  size_t k = 0;
  while (k < rest.size()) {
    if (rest[k] == u'K' || rest[k] == u'F') {
      ++k;
    } else if (rest[k] == u'.' && k + 1 < rest.size() && rest[k + 1] == u'F') {
      ++k;
    } else {
      return false;
    }
  }
  return true;
}

struct TFields {
  int Year = -1, Month = -1, Day = -1, Hour = -1, Minute = -1, Second = -1, DayOfWeek = -1;
  double Fraction = -1;
  int AmPm = 0;  // 1 AM, 2 PM
  bool Is24Hour = false;
  bool HasZone = false;
};

class TWalker {
 public:
  TWalker(u16v text, const DateTimeFormatInfo& info, bool exact, uint8_t styles)
      : FText(text), FInfo(info), FExact(exact), FSloppy(styles & dtsSloppy), FStyles(styles) {}

  TOutcome Run(std::initializer_list<u16v> parts, TDateTime& value);

 private:
  bool AtEnd() const { return FPos >= FText.size(); }
  char16_t Cur() const { return FText[FPos]; }
  bool LetterAt(size_t at) const { return at < FText.size() && IsLetter(FText[at]); }

  bool SkipPartStart(bool afterT);
  // false: the attempt fails. textEnded: the text ran out before the pattern did.
  bool WalkPattern(u16v p, bool& textEnded);
  bool Blank(u16v p, size_t& pp);
  bool Element(u16v p, size_t& pp);
  bool Letter(char16_t letter, int count);
  bool ReadNumber(int minDigits, int maxDigits, int& value, int* digits = nullptr);
  bool ReadYear(int count);
  bool ReadFraction(int minDigits, int maxDigits);
  bool ReadZone(int count);
  bool ReadK();
  int MatchDesignator(bool firstCharOnly, size_t& length) const;
  bool SetAmPm(int which);
  int MatchName(std::span<const u16> names, std::span<const u16> invariant, size_t& length) const;
  bool ReadMonthName(int count);
  int MatchDayName(size_t& length, int count) const;
  bool SetDayOfWeek(int day);
  TOutcome Finish(TDateTime& value);

  u16v FText;
  const DateTimeFormatInfo& FInfo;
  const bool FExact, FSloppy;
  const uint8_t FStyles;
  size_t FPos = 0;
  TFields F;
};

int TWalker::MatchDesignator(bool firstCharOnly, size_t& length) const {
  const DateTimeFormatInfo& inv = InvariantNames();
  const u16v candidates[] = {FInfo.PMDesignator, FInfo.AMDesignator, FExact ? u16v() : u16v(inv.PMDesignator),
                             FExact ? u16v() : u16v(inv.AMDesignator)};
  for (int k = 0; k < 4; ++k) {
    u16v word = candidates[k];
    if (firstCharOnly && !word.empty()) word = word.substr(0, 1);
    if (StartsTextAt(FText, FPos, word)) {
      length = word.size();
      return k % 2 == 0 ? 2 : 1;
    }
  }
  return 0;
}

bool TWalker::SetAmPm(int which) {
  if (F.AmPm != 0) return false;
  if (FExact && F.Is24Hour) return false;  // "H" and a designator do not mix in exact text
  F.AmPm = which;
  return true;
}

int TWalker::MatchName(std::span<const u16> names, std::span<const u16> invariant, size_t& length) const {
  for (size_t i = names.size(); i-- > 0;) {
    u16v a = names[i];
    u16v b = FExact || invariant.empty() ? u16v() : u16v(invariant[i]);
    if (b.size() > a.size()) std::swap(a, b);
    for (u16v word : {a, b})
      if (StartsTextAt(FText, FPos, word)) {
        length = word.size();
        return static_cast<int>(i);
      }
  }
  return -1;
}

int TWalker::MatchDayName(size_t& length, int count) const {
  const DateTimeFormatInfo& inv = InvariantNames();
  int d = -1;
  if (count != 3) d = MatchName(FInfo.DayNames, inv.DayNames, length);
  if (d < 0 && count <= 3) d = MatchName(FInfo.AbbreviatedDayNames, inv.AbbreviatedDayNames, length);
  return d;
}

bool TWalker::SetDayOfWeek(int day) {
  if (F.DayOfWeek >= 0) return false;
  F.DayOfWeek = day;
  return true;
}

// Before a pattern part of a flexible attempt: universal-time marks, AM/PM marks and day
// names standing alone, blanks and commas. false when a mark repeats a field.
bool TWalker::SkipPartStart(bool afterT) {
  while (!AtEnd()) {
    // No mark or name starts with a digit, and most parts start at one.
    if (IsAsciiDigit(Cur())) break;
    size_t length = 0;
    if (StartsTextAt(FText, FPos, u"GMT") && !LetterAt(FPos + 3)) {
      FPos += 3;
      F.HasZone = true;
    } else if (Cur() == u'Z' && !LetterAt(FPos + 1)) {
      ++FPos;
      F.HasZone = true;
    } else if (int ampm = afterT ? 0 : MatchDesignator(false, length); ampm && !LetterAt(FPos + length)) {
      if (!SetAmPm(ampm)) return false;
      FPos += length;
    } else if (int day = afterT ? -1 : MatchDayName(length, 0); day >= 0 && !LetterAt(FPos + length)) {
      if (!SetDayOfWeek(day)) return false;
      FPos += length;
    } else if (IsWhiteOrComma(Cur())) {
      ++FPos;
    } else {
      break;
    }
  }
  return true;
}

bool TWalker::ReadNumber(int minDigits, int maxDigits, int& value, int* digits) {
  int n = 0, v = 0;
  while (n < maxDigits && FPos < FText.size() && IsAsciiDigit(FText[FPos])) {
    v = v * 10 + (FText[FPos] - u'0');
    ++FPos;
    ++n;
  }
  if (n < minDigits || n == 0) return false;
  value = v;
  if (digits) *digits = n;
  return true;
}

bool TWalker::ReadYear(int count) {
  if (F.Year >= 0) return false;
  int v = 0, digits = 0;
  bool ok;
  if (count >= 4)
    ok = FExact && !FSloppy ? ReadNumber(4, 4, v, &digits) : ReadNumber(FSloppy ? 1 : 3, 4, v, &digits);
  else
    ok = ReadNumber(count >= 2 && !FSloppy ? 2 : 1, 2, v, &digits);
  if (!ok) return false;
  // Fixed window for short years: 00-29 in this century, 30-99 in the last one.
  if (digits <= 2) v += v < 30 ? 2000 : 1900;
  F.Year = v;
  return true;
}

bool TWalker::ReadFraction(int minDigits, int maxDigits) {
  if (F.Fraction >= 0) return false;
  int n = 0;
  double v = 0;
  while (n < maxDigits && !AtEnd() && IsAsciiDigit(Cur())) {
    v = v * 10 + (Cur() - u'0');
    ++FPos;
    ++n;
  }
  if (n < minDigits) return false;
  while (!AtEnd() && IsAsciiDigit(Cur())) ++FPos;  // digits beyond the pattern's count
  F.Fraction = n == 0 ? 0 : v / std::pow(10.0, n);
  return true;
}

// "z" / "zz" / "zzz": a sign, hours, and for "zzz" minutes after an optional separator.
bool TWalker::ReadZone(int count) {
  if (F.HasZone && FExact) return false;
  if (AtEnd() || (Cur() != u'+' && Cur() != u'-')) return false;
  ++FPos;
  int hours = 0, minutes = 0;
  if (!ReadNumber(count >= 2 && !FSloppy ? 2 : 1, 2, hours)) return false;
  if (count >= 3) {
    const bool sep = !AtEnd() && Cur() == FInfo.TimeSeparator;
    if (sep || FExact || (!AtEnd() && IsAsciiDigit(Cur()))) {
      if (sep) ++FPos;
      if (!ReadNumber(FSloppy ? 1 : 2, 2, minutes)) return false;
    }
  }
  F.HasZone = true;
  return hours <= 23 && minutes <= 59;
}

// "K": "Z", or a sign, hours, an optional separator and minutes; else nothing.
bool TWalker::ReadK() {
  if (AtEnd()) return true;
  if (Cur() == u'Z') {
    if (F.HasZone) return false;
    ++FPos;
    F.HasZone = true;
    return true;
  }
  if (Cur() != u'+' && Cur() != u'-') return true;
  if (F.HasZone) return false;
  ++FPos;
  const int minDigits = FSloppy ? 1 : 2;
  int hours = 0, minutes = 0;
  if (!ReadNumber(minDigits, 2, hours)) return false;
  if (!AtEnd() && Cur() == FInfo.TimeSeparator) ++FPos;
  if (!ReadNumber(minDigits, 2, minutes)) return false;
  F.HasZone = true;
  return hours <= 23 && minutes <= 59;
}

bool TWalker::ReadMonthName(int count) {
  const DateTimeFormatInfo& inv = InvariantNames();
  size_t length = 0;
  int m = -1;
  if (FExact) {
    m = count == 3 ? MatchName(FInfo.AbbreviatedMonthNames, {}, length) : MatchName(FInfo.MonthNames, {}, length);
  } else {
    if (count >= 4) {
      int v;
      const size_t start = FPos;
      if (ReadNumber(1, 2, v)) {
        F.Month = v;
        return true;
      }
      FPos = start;
    }
    m = MatchName(FInfo.MonthNames, inv.MonthNames, length);
    if (m < 0) m = MatchName(FInfo.AbbreviatedMonthNames, inv.AbbreviatedMonthNames, length);
  }
  if (m < 0) return false;
  FPos += length;
  F.Month = m + 1;
  return true;
}

// A pattern letter run; false fails the attempt.
bool TWalker::Letter(char16_t letter, int count) {
  const int twoOrOne = count >= 2 && !FSloppy ? 2 : 1;
  int v = 0;
  switch (letter) {
    case u'd':
      if (count >= 3) {
        size_t length = 0;
        const int day = MatchDayName(length, count);
        if (day < 0 || !SetDayOfWeek(day)) return false;
        FPos += length;
        return true;
      }
      if (F.Day >= 0 || !ReadNumber(twoOrOne, 2, v)) return false;
      F.Day = v;
      return true;
    case u'M':
      if (F.Month >= 0) return false;
      if (count >= 3) return ReadMonthName(count);
      if (!ReadNumber(twoOrOne, 2, v)) return false;
      F.Month = v;
      return true;
    case u'y':
      return ReadYear(count);
    case u'h':
      if (F.Hour >= 0 || !ReadNumber(twoOrOne, 2, v) || v > 12) return false;
      F.Hour = v == 12 ? 0 : v;
      return true;
    case u'H':
      if (F.Hour >= 0 || (FExact && F.AmPm != 0) || !ReadNumber(twoOrOne, 2, v) || v > 23) return false;
      F.Hour = v;
      F.Is24Hour = true;
      return true;
    case u'm':
      if (F.Minute >= 0 || !ReadNumber(twoOrOne, 2, v) || v > 59) return false;
      F.Minute = v;
      return true;
    case u's':
      if (F.Second >= 0 || !ReadNumber(twoOrOne, 2, v) || v > 59) return false;
      F.Second = v;
      return true;
    case u'f':
      return count <= 7 && ReadFraction(FSloppy ? 1 : count, count);
    case u'F':
      return count <= 7 && ReadFraction(0, count);
    case u't': {
      size_t length = 0;
      int which = MatchDesignator(count == 1, length);
      // A culture without an AM mark: an exact attempt reads "no letter" as AM.
      if (!which && FExact && FInfo.AMDesignator.empty() && !LetterAt(FPos)) which = 1;
      if (!which || !SetAmPm(which)) return false;
      FPos += length;
      return true;
    }
    case u'z':
      return ReadZone(count);
    default:
      return false;
  }
}

// Blanks and commas in the text at the current position; false when the pattern refuses them.
bool TWalker::Blank(u16v p, size_t& pp) {
  if (!FExact || FSloppy) {
    ++FPos;
    while (!AtEnd() && IsWhiteOrComma(Cur())) ++FPos;
    while (pp < p.size() && IsWhiteOrComma(p[pp])) ++pp;
    // "5 March 2017" against d/MMMM/yyyy: the blanks stand for the date separators.
    if (!FExact && pp < p.size() && p[pp] == u'/' && (AtEnd() || Cur() != FInfo.DateSeparator)) ++pp;
    return true;
  }
  if (pp < p.size() && IsWhite(p[pp])) {
    ++FPos;
    ++pp;
    return true;
  }
  return false;
}

// One pattern element at pp against the text; advances both.
bool TWalker::Element(u16v p, size_t& pp) {
  const char16_t pc = p[pp];
  const int count = RepeatCount(p, pp);
  switch (pc) {
    case u'd': case u'M': case u'y': case u'h': case u'H': case u'm': case u's':
    case u'f': case u'F': case u't': case u'z':
      pp += count;
      return Letter(pc, count);
    case u'K':
      ++pp;
      return ReadK();
    case u'Z':
      ++pp;
      if (Cur() != u'Z') return false;
      ++FPos;
      F.HasZone = true;
      return true;
    case u'G':
      if (p.substr(pp, 3) == u"GMT" && FText.substr(FPos, 3) == u"GMT") {
        pp += 3;
        FPos += 3;
        F.HasZone = true;
        return true;
      }
      ++pp;
      if (Cur() != u'G') return false;
      ++FPos;
      return true;
    case u':':
      ++pp;
      if (Cur() != FInfo.TimeSeparator && (FExact || Cur() != u':')) return false;
      ++FPos;
      return true;
    case u'/': {
      ++pp;
      const char16_t c = Cur();
      if (c == FInfo.TimeSeparator || IsAsciiDigit(c) || IsLetter(c)) return false;
      if (FExact && c != FInfo.DateSeparator) return false;
      ++FPos;
      return true;
    }
    case u'.':
      if (Cur() == u'.') {
        ++pp;
        ++FPos;
        return true;
      }
      if (pp + 1 < p.size() && p[pp + 1] == u'F') {
        pp += 1 + RepeatCount(p, pp + 1);
        return true;
      }
      return false;
    case u'\'': case u'"': {
      // A quote without its closing partner runs to the end of the pattern.
      size_t close = p.find(pc, pp + 1);
      if (close == u16v::npos) close = p.size();
      const u16v literal = p.substr(pp + 1, close - pp - 1);
      pp = close < p.size() ? close + 1 : close;
      if (FText.substr(FPos, literal.size()) != literal) return false;
      FPos += literal.size();
      return true;
    }
    case u'\\':
      if (pp + 1 >= p.size()) return false;
      if (Cur() != p[pp + 1]) return false;
      pp += 2;
      ++FPos;
      return true;
    case u'%':
      ++pp;
      return true;
    default:
      ++pp;
      if (Cur() != pc) return false;
      ++FPos;
      return true;
  }
}

bool TWalker::WalkPattern(u16v p, bool& textEnded) {
  size_t pp = 0;
  textEnded = false;
  while (pp < p.size()) {
    if (AtEnd()) {
      textEnded = true;
      return RestMayRemain(p.substr(pp));
    }
    // A blank the pattern does not take as one may still be a literal of it (a quoted
    // space, a comma).
    if (IsWhiteOrComma(Cur()) && Blank(p, pp)) continue;
    if (!Element(p, pp)) return false;
  }
  return true;
}

TOutcome TWalker::Run(std::initializer_list<u16v> parts, TDateTime& value) {
  bool afterT = false;
  for (size_t k = 0; k <= parts.size(); ++k) {
    if (!FExact && !SkipPartStart(afterT)) return TOutcome::Fail;
    if (k == parts.size()) break;
    const u16v p = parts.begin()[k];
    bool textEnded = false;
    if (!WalkPattern(p, textEnded)) return TOutcome::Fail;
    if (textEnded || AtEnd()) {
      // The text is used up: a later pattern part that still wanted text fails the attempt.
      for (size_t j = k + 1; j < parts.size(); ++j)
        if (!RestMayRemain(parts.begin()[j])) return TOutcome::Fail;
      break;
    }
    afterT = !p.empty() && p.back() == u'T';
  }
  if (!AtEnd()) {
    const bool inNumber = FPos > 0 && IsAsciiDigit(FText[FPos - 1]) && IsAsciiDigit(Cur());
    const bool inWord = FPos > 0 && IsLetter(FText[FPos - 1]) && IsLetter(Cur());
    return inNumber || inWord || FPos == 0 ? TOutcome::Fail : TOutcome::Incomplete;
  }
  return Finish(value);
}

TOutcome TWalker::Finish(TDateTime& value) {
  if (F.Hour < 0) F.Hour = 0;
  if (F.Minute < 0) F.Minute = 0;
  if (F.Second < 0) F.Second = 0;
  if (F.Fraction < 0) F.Fraction = 0;
  if (F.Year < 0 && F.Month < 0 && F.Day < 0) {
    if (FStyles & dtsNoCurrentDateDefault) {
      F.Year = 1899, F.Month = 12, F.Day = 30;
    } else {
      DecodeDate(Today(), F.Year, F.Month, F.Day);
    }
  }
  if (F.Day < 0) F.Day = 1;
  if (F.Month < 0) F.Month = 1;
  if (F.Year < 0) F.Year = YearOf(Today());
  if (F.AmPm == 1) {
    if (FExact && F.Is24Hour && F.Hour >= 12) return TOutcome::Fail;
    if (F.Hour == 12) F.Hour = 0;
  } else if (F.AmPm == 2) {
    if (FExact && F.Is24Hour && F.Hour < 12) return TOutcome::Fail;
    if (F.Hour < 12) F.Hour += 12;
  }
  TDateTime date, time;
  if (!TryEncodeDate(F.Year, F.Month, F.Day, date)) return TOutcome::Fail;
  if (!TryEncodeTime(F.Hour, F.Minute, F.Second, 0, time)) return TOutcome::Fail;
  time += std::nearbyint(F.Fraction * 1000) / 86400000.0;
  // Days before 30 December 1899 are negative; the time still counts forward in the day.
  value = date >= 0 ? date + time : date - time;
  if (F.DayOfWeek >= 0 && DayOfWeek(date) != F.DayOfWeek + 1) return TOutcome::Fail;
  return TOutcome::Ok;
}

}  // namespace

TOutcome WalkAttempt(u16v text, std::initializer_list<u16v> parts, const DateTimeFormatInfo& info, bool exact,
                     uint8_t styles, TDateTime& value) {
  TWalker walker(text, info, exact, styles);
  return walker.Run(parts, value);
}

}  // namespace moravex::datetime_detail
