#include "statement/OFXAmount.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

#include "platform/FormatSettings.h"
#include "platform/NumberText.h"
#include "statement/OFXRecordText.h"

namespace moravex {

namespace {

// Writes at out (kOFXAmountChars of room) the text of v as the shortest digits give it (see
// AppendPlainAmount), with the decimal separator separator, when v is the double nearest to
// c / 100 for an integer c below 10^14 in magnitude, without reading digits back; returns its
// length, 0 for any other value. The decimal c / 100 then reads back as
// v, and no other text does with as few digits: doubles below 2^43 lie less than 0.01 apart,
// so no other multiple of 0.01 reads back as v, and a text with a digit past the hundredths
// has more digits than c / 100 from the same leading place (or, across a power of ten P, than
// P itself, the only multiple of 0.01 in [P, P + 0.01)). So the shortest digits are c's, and
// the text is c's integer part, the separator and its two last digits.
size_t CentsInto(char* out, double v, char separator) {
  const double a = std::fabs(v);
  if (!(a < 1e12)) return 0;
  // Any c for which c / 100 reads back as a will do (there is but one): a rounding short of
  // llround's at a half only ever misses, and then the check refuses.
  const int64_t c = static_cast<int64_t>(a * 100 + 0.5);
  if (static_cast<double>(c) / 100 != a) return 0;
  char* p = out;
  if (v < 0) *p++ = '-';
  p = PutUnsigned(p, static_cast<uint64_t>(c / 100));
  p[0] = separator;
  p[1] = static_cast<char>('0' + c % 100 / 10);
  p[2] = static_cast<char>('0' + c % 10);
  return static_cast<size_t>(p + 3 - out);
}

bool AppendCents(u16& out, double v, char16_t separator) {
  char buf[kOFXAmountChars];
  const size_t n = CentsInto(buf, v, '.');
  if (n == 0) return false;
  const size_t at = out.size();
  out.resize(at + n);
  char16_t* to = out.data() + at;
  for (size_t i = 0; i < n; ++i) to[i] = static_cast<char16_t>(buf[i]);
  to[n - 3] = separator;
  return true;
}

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
  if (AppendCents(out, v, separator)) return true;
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

size_t FormatOFXAmountChars(char* Out, double Value) {
  const char16_t separator = FormatSettings().DecimalSeparator;
  if (separator <= u' ' || separator >= 0x7F || separator == u'&' || separator == u'<' || separator == u'>') return 0;
  const char sep = static_cast<char>(separator);
  if (Value == 0) {  // zero of either sign, as AppendPlainAmount writes it
    Out[0] = '0';
    Out[1] = sep;
    Out[2] = '0';
    Out[3] = '0';
    return 4;
  }
  return CentsInto(Out, Value, sep);
}

void FormatOFXAmountInto(u16& Out, double Value) {
  Out.clear();
  if (!AppendPlainAmount(Out, Value)) Out = FormatFloat(kOFXAmountPattern, Value);
}

}  // namespace moravex
