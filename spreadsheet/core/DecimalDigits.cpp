#include "spreadsheet/core/DecimalDigits.h"

#include <charconv>
#include <cstdint>

#include "platform/NumberText.h"

namespace moravex {

TDecimalDigits DecimalDigitsOf(double a, int maxDigits) {
  TDecimalDigits r;
  char buf[40];
  auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
  // buf holds "d[.ddd]e[+-]xx".
  const char* p = buf;
  const char* end = res.ptr;
  int exp10 = 0;
  while (p < end && *p != 'e') {
    if (*p != '.' && r.Count < sizeof r.Digits) r.Digits[r.Count++] = *p;
    ++p;
  }
  if (p < end) {
    ++p;
    if (p < end && *p == '+') ++p;
    std::from_chars(p, end, exp10);
  }
  r.Exponent = exp10 + 1;
  return RoundDecimalDigits(r, maxDigits);
}

TDecimalDigits RoundDecimalDigits(TDecimalDigits r, int maxDigits) {
  if (r.Count > static_cast<size_t>(maxDigits)) {
    const bool up = r.Digits[maxDigits] >= '5';
    r.Count = static_cast<size_t>(maxDigits);
    if (up) {
      size_t i = r.Count;
      while (i > 0 && r.Digits[i - 1] == '9') --i;
      if (i == 0) {  // 99..9 carries into a new leading digit
        r.Digits[0] = '1';
        r.Count = 1;
        ++r.Exponent;
      } else {
        ++r.Digits[i - 1];
        r.Count = i;
      }
    }
  }
  while (r.Count > 1 && r.Digits[r.Count - 1] == '0') --r.Count;
  return r;
}

void AppendExponent(u16& out, int v, int minDigits) {
  char buf[12];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  for (int n = static_cast<int>(res.ptr - buf); n < minDigits; ++n) out.push_back(u'0');
  for (const char* p = buf; p < res.ptr; ++p) out.push_back(static_cast<char16_t>(*p));
}

// An amount with no more decimals than are shown, below 10^15 once scaled, is exactly
// N / 10^decimals for an integer N: that decimal reads back as m, so it is the number's
// shortest form, has at most 15 digits, and neither rounding step changes it. No other
// integer reads back as m there, because doubles below 2^53 lie less than 1 apart. Checking
// that N / 10^decimals gives m again (both exact doubles, the quotient correctly rounded)
// is exact, so the shortcut never guesses.
namespace {
constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
}  // namespace

size_t ExactDecimalDigits(double m, int32_t decimals, char (&digits)[16]) {
  if (decimals < 0 || decimals > 15 || !(m > 0)) return 0;
  const double scale = kPow10[decimals];
  const double scaled = m * scale;
  if (!(scaled < 1e15)) return 0;
  // Rounded to an integer as nearbyint does, without its library call (the export passes
  // here for nearly every amount): below 2^52 the sum's last place is 1, so adding 2^52
  // rounds away the fraction in the current rounding mode, and taking it off again is exact.
  constexpr double kTwo52 = 4503599627370496.0;
  const double n = (scaled + kTwo52) - kTwo52;
  // With no decimals the quotient is n itself: an integer needs no division.
  if (!(n < 1e15) || (decimals == 0 ? n != m : n / scale != m)) return 0;
  return static_cast<size_t>(PutUnsigned(digits, static_cast<uint64_t>(n)) - digits);
}

// The scaled number only grows with the decimals, and once it reaches 10^15 no more
// decimals can hold: a number that is no short decimal (a third) stops there instead of
// trying every count up to 15.
//
// Most amounts have cents, so 2 decimals are tried first. When m is N0 / 10^d0 with d0 <= 2,
// m * 100 lies within 0.2 of the integer N0 * 10^(2 - d0) (two roundings, each under 2^-53
// of a number far below 10^15), so that check holds; and its trailing zeros give d0 back:
// N0 / 10^d0 and N / 100 are one real number, so their correctly rounded quotients are one
// double, and no two decimals of at most 15 digits read back as the same double. When it
// fails, no count up to 2 holds and the search goes on from 3.
size_t LeastExactDecimalDigits(double m, int32_t& decimals, char (&digits)[16]) {
  decimals = 0;
  if (m < 1e12) {
    if (size_t n = ExactDecimalDigits(m, 2, digits); n > 0) {
      for (decimals = 2; decimals > 0 && digits[n - 1] == '0'; --decimals) --n;
      return n;
    }
    decimals = 3;
  }
  for (; decimals <= 15 && m * kPow10[decimals] < 1e15; ++decimals)
    if (const size_t n = ExactDecimalDigits(m, decimals, digits); n > 0) return n;
  return 0;
}

}  // namespace moravex
