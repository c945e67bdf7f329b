/*
 * These helpers read an upper-cased number-format section for the date formatter.
 * SecondDigitsShown scans for the sub-second precision, and UnitsPerSecond turns that into a unit
 * count. GetDateValue rounds the whole serial to that unit, and GetMillisecs prints the fraction
 * from the already rounded value, so both must get the same digits. The letter tests,
 * elapsed-block parser, minute test and marker casing are stateless checks used while the section
 * is scanned.
 */
#include "spreadsheet/api/numfmt/NumberFormatDateParts.h"

#include <algorithm>
#include <cmath>

#include "spreadsheet/core/VadDateTime.h"

namespace moravex::TVadNumberFormat {

namespace {

// Fractions of a second are capped at three digits.
constexpr int32_t kMaxSecondDigits = 3;

bool IsLowerLetter(char16_t c) { return c >= u'a' && c <= u'z'; }
bool IsUpperLetter(char16_t c) { return c >= u'A' && c <= u'Z'; }
// Only ASCII letters change case.
char16_t ToUpper(char16_t c) { return IsLowerLetter(c) ? static_cast<char16_t>(c - 32) : c; }
char16_t ToLower(char16_t c) { return IsUpperLetter(c) ? static_cast<char16_t>(c + 32) : c; }

// The index after the quoted text that opens at p (past the closing quote, or the end).
size_t SkipQuoted(u16v s, size_t p) {
  // An unterminated quote runs to the end of the section.
  const size_t close = s.find(u'"', p + 1);
  return close == u16v::npos ? s.size() : close + 1;
}

}  // namespace

bool IsDateChar(char16_t upper) { return upper == u'D' || upper == u'Y'; }

bool IsTimeChar(char16_t upper) { return upper == u'H' || upper == u'S'; }

bool IsElapsedBlock(u16v upperSection, size_t position, char16_t& letter, size_t& close) {
  // The block needs at least three characters, such as "[H]". For "[HH]" the letter is 'H' and
  // close is 3, while "[HM]" fails.
  if (position + 2 >= upperSection.size() || upperSection[position] != u'[') return false;
  letter = upperSection[position + 1];
  if (letter != u'H' && letter != u'M' && letter != u'S') return false;
  size_t p = position + 2;
  while (p < upperSection.size() && upperSection[p] == letter) ++p;
  if (p >= upperSection.size() || upperSection[p] != u']') return false;
  close = p;
  return true;
}

int32_t SecondDigitsShown(u16v s) {
  int32_t digits = 0;
  bool timeOrDate = false;
  size_t p = 0;
  while (p < s.size()) {
    const char16_t c = s[p];
    char16_t letter = 0;
    size_t close = 0;
    if (c == u'"') {
      p = SkipQuoted(s, p);
    } else if (c == u'\\' || c == u'_' || c == u'*') {
      p += 2;
    } else if (c == u'[') {
      if (IsElapsedBlock(s, p, letter, close)) timeOrDate = true;
      const size_t end = s.find(u']', p);
      p = end == u16v::npos ? s.size() : end + 1;
    } else if (c == u'A' && (s.substr(p, 5) == u"AM/PM" || s.substr(p, 3) == u"A/P")) {
      // A marker shows no field of its own: its "M" is no month or minute.
      p += s.substr(p, 5) == u"AM/PM" ? 5 : 3;
    } else if (c == u'.' && timeOrDate) {
      size_t zeros = 0;
      while (p + 1 + zeros < s.size() && s[p + 1 + zeros] == u'0') ++zeros;
      digits = std::max(digits, static_cast<int32_t>(std::min<size_t>(zeros, kMaxSecondDigits)));
      p += 1 + zeros;
    } else {
      if (IsDateChar(c) || IsTimeChar(c) || c == u'M') timeOrDate = true;
      ++p;
    }
  }
  return digits;
}

int64_t UnitsPerSecond(int32_t digits) {
  // Any other count, including 0 and 3, gives milliseconds.
  if (digits == 1) return 10;
  if (digits == 2) return 100;
  return 1000;
}

bool GetDateValue(bool dates1904, double v, int32_t digits, TDateTime& dt) {
  if (v < 0) {
    if (!dates1904) return false;
    v = -v;
  }
  TDateTime exact = 0;
  if (!TVadDateTime::TryFromOADate(dates1904, v, exact)) return false;
  // Rounded here, once, so that a carry reaches every field: 23:59:59.9996 shown with
  // "ss.000" is the next day's 00:00:00.000, never 23:59:59.1000.
  const double whole = std::floor(exact);
  // The product is computed in 64-bit integers before the conversion to double.
  const double perDay = static_cast<double>(86400 * UnitsPerSecond(digits));
  const double units = std::nearbyint((exact - whole) * perDay);
  dt = whole + units / perDay;
  // A value that rounds up onto or past the maximum date-time is rejected.
  return dt < TVadDateTime::MaxDateTime;
}

u16 GetMillisecs(int32_t digits, TDateTime dt) {
  if (digits <= 0) return u16();
  const int64_t perSecond = UnitsPerSecond(digits);
  const double perDay = static_cast<double>(86400 * perSecond);
  const auto units = static_cast<int64_t>(std::nearbyint((dt - std::floor(dt)) * perDay));
  // With 2 digits, 5 leftover units print as "5" and are padded to "05".
  const u16 text = IntToStr(units % perSecond);
  return u16(static_cast<size_t>(digits) - std::min(text.size(), static_cast<size_t>(digits)), u'0') + text;
}

bool NextIsSecond(u16v s, size_t position, size_t runLength) {
  // Runs of three or more "M" are never minutes.
  if (runLength > 2) return false;
  size_t p = position;
  while (p < s.size()) {
    const char16_t c = s[p];
    if (c == u'S') return true;
    // In "MM/DD" the "D" comes first, so the run is a month; in "MM:SS" the ':' is passed over and
    // the 'S' makes it minutes.
    if (c == u'[' || c == u']' || c == u'D' || c == u'M' || c == u'Y' || c == u'H') return false;
    if (c == u'"')
      p = SkipQuoted(s, p);
    else if (c == u'\\')
      p += 2;
    else
      ++p;
  }
  return false;
}

u16 GetAmPmCase(u16v marker, u16v amDesignator, u16v pmDesignator) {
  u16 out(marker);
  const bool allUpper = amDesignator.empty() || pmDesignator.empty();
  bool upper = true;
  for (char16_t& c : out) {
    const char16_t u = ToUpper(c);
    // With designators, "am/Pm" gives "am/PM": letters from the lower 'a' stay lower, and letters
    // from the upper 'P' on become upper.
    if (!allUpper && (u == u'A' || u == u'P')) upper = IsUpperLetter(c);
    c = (allUpper || upper) ? u : ToLower(c);
  }
  return out;
}

}  // namespace moravex::TVadNumberFormat
