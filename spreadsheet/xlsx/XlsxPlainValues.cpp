/*
 * Reads the plain attribute and value texts of a sheet straight from UTF-8 bytes: digit runs,
 * short decimals, Boolean words and column letters. Each routine checks a narrow form and refuses
 * anything else with false, leaving the output untouched, so the caller converts the text the
 * general way; TryDigits shares one template for narrow and UTF-16 text.
 */
#include "spreadsheet/xlsx/XlsxPlainValues.h"

namespace moravex::XlsxPlainValues {

namespace {

bool IsDigitByte(char c) { return c >= '0' && c <= '9'; }

template <class View>
bool DigitsOf(View s, int64_t& value) {
  // Eighteen digits never overflow 63 bits.
  if (s.empty() || s.size() > 18) return false;
  int64_t v = 0;
  // For "907" v goes 9, 90, 907; one byte outside "0"-"9" refuses the whole text.
  for (const auto c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  value = v;
  return true;
}

}  // namespace

bool TryDigits(std::string_view s, int64_t& value) { return DigitsOf(s, value); }
bool TryDigits(std::u16string_view s, int64_t& value) { return DigitsOf(s, value); }

bool TryDecimal(std::string_view s, double& value) {
  // Indexed by the count of fraction digits, which the checks below keep at 15 or fewer.
  constexpr double PowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  // Fifteen digits, a sign and a point at most: the digits gathered below then fit.
  if (s.empty() || s.size() > 17) return false;
  const bool negative = s[0] == '-';
  size_t i = negative ? 1 : 0;
  const size_t whole = i;
  int64_t digits = 0;
  // Whole and fraction digits gather into one integer: "-12.5" gives digits 125, two whole digits
  // and one fraction digit, then 125 / 10 negated is -12.5.
  for (; i < s.size() && IsDigitByte(s[i]); ++i) digits = digits * 10 + (s[i] - '0');
  const size_t wholeDigits = i - whole;
  size_t fraction = 0;
  if (i < s.size() && s[i] == '.') {
    const size_t first = ++i;
    for (; i < s.size() && IsDigitByte(s[i]); ++i) digits = digits * 10 + (s[i] - '0');
    fraction = i - first;
    // A point with no digit after it, as "3.", is refused.
    if (fraction == 0) return false;
  }
  // "-0" reads as minus zero in the general reading; it is left to it.
  if (i != s.size() || wholeDigits == 0 || wholeDigits + fraction > 15 || (negative && digits == 0)) return false;
  const double number = static_cast<double>(digits);
  value = fraction == 0 ? number : number / PowersOfTen[fraction];
  if (negative) value = -value;
  return true;
}

bool TryBoolean(std::string_view s, bool& value) {
  if (s == "false" || s == "0") {
    value = false;
    return true;
  }
  if (s == "true" || s == "1") {
    value = true;
    return true;
  }
  return false;
}

bool TryColumnLetters(std::string_view s, int32_t maxColumn, int32_t& column) {
  int32_t col = 0;
  size_t i = 0;
  // "AB1" gives 1 * 26 + 2 = 28; at most three letters are read, so a fourth letter fails the
  // digit check below.
  for (; i < s.size() && i < 3 && s[i] >= 'A' && s[i] <= 'Z'; ++i) col = col * 26 + (s[i] - 'A' + 1);
  // Refuses a text with no letters, one that is only letters, or one whose letters run past three.
  if (i == 0 || i == s.size() || !IsDigitByte(s[i]) || col > maxColumn) return false;
  column = col;
  return true;
}

}  // namespace moravex::XlsxPlainValues
