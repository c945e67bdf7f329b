#include "spreadsheet/core/DecimalDigits.h"

#include <charconv>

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

}  // namespace moravex
