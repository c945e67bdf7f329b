#include "statement/OFXAmount.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "platform/FormatSettings.h"
#include "platform/NumberText.h"

namespace moravex {

namespace {

// Appends FormatFloat(kOFXAmountPattern, v) when the shortest decimal text of v has at most two
// decimals and an integer part of at most 15 digits, as a statement's amounts have; false,
// appending nothing, for any other value. FormatFloat takes that same shortest text (the
// scientific form of std::to_chars), rounds it half away from zero to two decimals and
// renders the integer digits ("0" when none), the decimal separator and two decimals, after
// a "-" for a value below 0 that keeps a digit (its second section). With two decimals or
// fewer the rounding has nothing to drop, so the text is the digits themselves, the
// decimals padded with zeros; zero of either sign is "0.00".
bool AppendPlainAmount(u16& out, double v) {
  if (!std::isfinite(v)) return false;
  const char16_t separator = FormatSettings().DecimalSeparator;
  if (v == 0) {
    out += u'0';
    out += separator;
    out += u"00";
    return true;
  }
  char buf[40];
  const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
  // "d[.ddd]e[+-]xx": the significant digits, then the power of ten of the first.
  const char* e = std::find(buf, r.ptr, 'e');
  char digits[24];
  size_t n = 0;
  for (const char* p = buf; p < e && n < sizeof digits; ++p)
    if (*p != '.') digits[n++] = *p;
  while (n > 1 && digits[n - 1] == '0') --n;
  int exponent = 0;
  if (e == r.ptr || std::from_chars(e + (e[1] == '+' ? 2 : 1), r.ptr, exponent).ec != std::errc()) return false;
  const int point = exponent + 1;  // digits before the decimal point; may be 0 or below
  if (point > 15 || static_cast<int>(n) - point > 2) return false;
  if (v < 0) out += u'-';
  if (point <= 0) {
    out += u'0';
  } else {
    for (int i = 0; i < point; ++i) out += static_cast<char16_t>(i < static_cast<int>(n) ? digits[i] : '0');
  }
  out += separator;
  for (int i = point; i < point + 2; ++i)
    out += static_cast<char16_t>(i >= 0 && i < static_cast<int>(n) ? digits[i] : '0');
  return true;
}

}  // namespace

void FormatOFXAmountInto(u16& Out, double Value) {
  Out.clear();
  if (!AppendPlainAmount(Out, Value)) Out = FormatFloat(kOFXAmountPattern, Value);
}

}  // namespace moravex
