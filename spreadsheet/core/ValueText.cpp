#include "spreadsheet/core/ValueText.h"

#include <cstdint>

#include "spreadsheet/core/DecimalDigits.h"
#include "spreadsheet/core/VadMath.h"

namespace moravex {

namespace {
// Most numbers a sheet holds are amounts and counts with a few decimals: exactly N / 10^k
// for an integer N of at most 15 digits, which is then the whole text (digits, with the
// point k places from the right) when k is the least such count. Rounding to 15
// significant digits keeps N as it is, and the text is positional for decimal exponents
// -3 to 15, which holds from 0.0001 on. Writes it to text and returns its length; 0 when d
// is no such number.
template <class TChar>
size_t WriteShortDecimal(double d, int maxDigits, TChar separator, TChar (&text)[kShortDecimalMax]) {
  const double a = d < 0 ? -d : d;
  if (!(a >= 0.0001 && a < 1e15)) return 0;
  char digits[16];
  int32_t decimals = 0;
  const size_t n = LeastExactDecimalDigits(a, decimals, digits);
  if (n == 0 || n > static_cast<size_t>(maxDigits)) return 0;
  if (static_cast<int32_t>(n) - decimals < -3) return 0;
  TChar* p = text;  // sign, "0", separator, 3 zeros, 15 digits at most
  if (d < 0) *p++ = '-';
  const size_t whole = n > static_cast<size_t>(decimals) ? n - static_cast<size_t>(decimals) : 0;
  if (whole == 0) *p++ = '0';
  for (size_t i = 0; i < whole; ++i) *p++ = static_cast<TChar>(digits[i]);
  if (decimals != 0) {
    *p++ = separator;
    for (size_t i = n - whole; i < static_cast<size_t>(decimals); ++i) *p++ = '0';
    for (size_t i = whole; i < n; ++i) *p++ = static_cast<TChar>(digits[i]);
  }
  return static_cast<size_t>(p - text);
}
}  // namespace

bool TryAppendShortDecimal(double d, int maxDigits, char16_t separator, u16& out) {
  // Built aside and appended at once: a push per character costs more than the digits.
  char16_t text[kShortDecimalMax];
  const size_t n = WriteShortDecimal(d, maxDigits, separator, text);
  out.append(text, n);
  return n > 0;
}

size_t ShortDecimalText(double d, int maxDigits, char separator, char (&text)[kShortDecimalMax]) {
  return WriteShortDecimal(d, maxDigits, separator, text);
}

u16 GeneralNumberText(double d, const TFormatSettings& settings) {
  u16 text;
  AppendGeneralNumberText(d, settings, text);
  return text;
}

void AppendGeneralNumberText(double d, const TFormatSettings& settings, u16& out) {
  if (TryAppendShortDecimal(d, 15, settings.DecimalSeparator, out)) return;
  // The general format marks positive exponents with "+" after the fact; values show
  // them without it, so that mark is the one thing taken back here.
  u16 text = VadMath::FloatToStrGeneral(15, 5, settings, d);
  const size_t e = text.find(u"E+");
  if (e != u16::npos) text.erase(e + 1, 1);
  out += text;
}

u16 DateTimeText(TDateTime dt, const TFormatSettings& settings) {
  u16 text = FormatDateTime(settings.ShortDateFormat, dt, settings);
  int hour = 0, minute = 0, second = 0, msec = 0;
  DecodeTime(dt, hour, minute, second, msec);
  if (hour != 0 || minute != 0 || second != 0 || msec != 0) {
    text.push_back(u' ');
    text += FormatDateTime(settings.LongTimeFormat, dt, settings);
  }
  return text;
}

}  // namespace moravex
