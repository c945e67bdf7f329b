#include "spreadsheet/core/NumberConvert.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/Errors.h"
#include "platform/NumberText.h"
#include "spreadsheet/core/DecimalDigits.h"
#include "spreadsheet/core/VadMath.h"
#include "spreadsheet/core/VevoZedFormatSettings.h"

namespace moravex {

namespace {

// Exponent digits stop once the exponent reaches this; a longer run fails the text.
constexpr int kExponentLimit = 500;

// Collects the parts of a plain number as ASCII for std::from_chars, which rounds
// correctly and ignores the C locale. Short numbers stay in the inline buffer.
class TAsciiNumber {
 public:
  void Push(char c) {
    if (FLen < sizeof FInline)
      FInline[FLen] = c;
    else {
      if (FLong.empty()) FLong.assign(FInline, FLen);
      FLong.push_back(c);
    }
    ++FLen;
  }
  const char* Data() const { return FLen <= sizeof FInline ? FInline : FLong.data(); }
  size_t Size() const { return FLen; }

 private:
  char FInline[64];
  size_t FLen = 0;
  std::string FLong;
};

// Reads s as a plain number with the given decimal separator (no thousands separators):
// U+0020 blanks around, sign, digits, separator, digits, exponent. "." alone reads 0 and
// "1e" reads 1; "-" alone and "" fail, and so do magnitudes beyond the largest double.
// A number written [-]digits[decimal digits] with at most 15 digits in all, the form of
// almost every number a file stores: its digits over a power of ten. Both are exact doubles,
// so the one division rounds correctly, to what the general reading below gives. Anything
// else (blanks, "+", an exponent, a separator without digits on both sides, minus zero,
// more digits) is left to that reading.
bool TryShortDecimal(u16v s, char16_t decimal, double& d) {
  constexpr double PowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const bool negative = !s.empty() && s[0] == u'-';
  int64_t digits = 0;
  size_t count = 0, fraction = 0, point = 0;
  for (size_t i = negative ? 1 : 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c >= u'0' && c <= u'9') {
      if (++count > 15) return false;
      digits = digits * 10 + (c - u'0');
      if (point != 0) ++fraction;
    } else if (c == decimal && point == 0 && count > 0) {
      point = i;
    } else {
      return false;
    }
  }
  if (count == 0 || (point != 0 && fraction == 0) || (negative && digits == 0)) return false;
  const double whole = static_cast<double>(digits);
  d = fraction == 0 ? whole : whole / PowersOfTen[fraction];
  if (negative) d = -d;
  return true;
}

bool ParsePlain(u16v s, char16_t decimal, double& d) {
  if (TryShortDecimal(s, decimal, d)) return true;
  const size_t n = s.size();
  size_t i = 0;
  while (i < n && s[i] == u' ') ++i;
  bool negative = false;
  if (i < n && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
  TAsciiNumber num;
  bool any = false;
  bool digits = false;
  // Where the first significant digit stands tells an underflow from an overflow.
  int intSignificant = 0, fracLeadingZeros = 0;
  bool seenNonZero = false;
  for (; i < n && IsDigit(s[i]); ++i, any = digits = true) {
    seenNonZero = seenNonZero || s[i] != u'0';
    if (seenNonZero) ++intSignificant;
    num.Push(static_cast<char>(s[i]));
  }
  if (!digits) num.Push('0');
  if (i < n && s[i] == decimal) {
    any = true;
    ++i;
    num.Push('.');
    for (; i < n && IsDigit(s[i]); ++i) {
      seenNonZero = seenNonZero || s[i] != u'0';
      if (!seenNonZero) ++fracLeadingZeros;
      num.Push(static_cast<char>(s[i]));
    }
  }
  if (!any) return false;
  int exponent = 0;
  if (i < n && (s[i] == u'E' || s[i] == u'e')) {
    ++i;
    bool expNegative = false;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) expNegative = s[i++] == u'-';
    for (; i < n && IsDigit(s[i]) && exponent < kExponentLimit; ++i) exponent = exponent * 10 + (s[i] - u'0');
    if (expNegative) exponent = -exponent;
  }
  while (i < n && s[i] == u' ') ++i;
  if (i != n) return false;
  if (exponent != 0) {
    char buf[8];
    auto r = std::to_chars(buf, buf + sizeof buf, exponent);
    num.Push('e');
    for (const char* p = buf; p < r.ptr; ++p) num.Push(*p);
  }
  double v = 0;
  auto r = std::from_chars(num.Data(), num.Data() + num.Size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    // Too large fails; too small to hold reads as zero.
    const int magnitude = intSignificant > 0 ? intSignificant + exponent : exponent - fracLeadingZeros;
    if (magnitude > 0) return false;
    v = 0;
  } else if (r.ec != std::errc() || r.ptr != num.Data() + num.Size()) {
    return false;
  }
  if (!std::isfinite(v) || std::fabs(v) > DBL_MAX) return false;
  d = negative ? -v : v;
  return true;
}

const TFormatSettings& Settings(bool useCurrent) { return TVevoZedFormatSettings::Get(useCurrent).ActiveRecord(); }

// "#.##############E+00" (digits - 1 decimals): one digit, the decimal separator and the
// rest without trailing zeros, a signed exponent of at least two digits.
u16 Scientific(double d, int digits, const TFormatSettings& s) {
  TDecimalDigits dd = DecimalDigitsOf(std::fabs(d), digits);
  u16 out;
  if (d < 0) out.push_back(u'-');
  out.push_back(static_cast<char16_t>(dd.Digits[0]));
  if (dd.Count > 1) {
    out.push_back(s.DecimalSeparator);
    for (size_t i = 1; i < dd.Count; ++i) out.push_back(static_cast<char16_t>(dd.Digits[i]));
  }
  const int e = dd.Exponent - 1;
  out.push_back(u'E');
  out.push_back(e < 0 ? u'-' : u'+');
  AppendExponent(out, e < 0 ? -e : e, 2);
  return out;
}

u16 NumberText(double d, int digits, const TFormatSettings& s) {
  if (std::isnan(d)) return u"NAN";
  if (std::isinf(d)) return d > 0 ? u"INF" : u"-INF";
  const double a = std::fabs(d);
  if (a == 0) return u"0";  // -0 too
  if (a > 0.001 && a < 1E15) return VadMath::FloatToStrGeneral(digits, 2, s, d);
  return Scientific(d, digits, s);
}

[[noreturn]] void RaiseNotInteger(u16v s) {
  throw EConvertError(u"'" + u16(s) + u"' is not a valid integer value");
}

[[noreturn]] void RaiseRange() { throw ERangeError("Range check error"); }

}  // namespace

u16 RemoveThousands(char16_t thousands, char16_t decimal, u16v s) {
  u16 out(s);
  size_t dp = s.find(decimal);
  // 1-based probe position, walking left from the decimal separator (or the end).
  long long p = dp == u16v::npos ? static_cast<long long>(s.size()) + 1 : static_cast<long long>(dp) + 1;
  while (true) {
    p -= 4;
    if (p < 1) break;
    if (p > 1 && s[static_cast<size_t>(p - 1)] == thousands) {
      out.erase(static_cast<size_t>(p - 1), 1);  // right to left: earlier positions hold
    } else {
      ++p;
    }
  }
  return out;
}

bool TryStrToFloatEx(u16v s, double& d, const TFormatSettings& settings) {
  const char16_t th = settings.ThousandSeparator;
  if (th != 0 && s.size() > 3 && s.find(th) != u16v::npos) {
    u16 plain = RemoveThousands(th, settings.DecimalSeparator, s);
    return ParsePlain(plain, settings.DecimalSeparator, d);
  }
  return ParsePlain(s, settings.DecimalSeparator, d);
}

namespace Convert {

double ToDouble(u16v s, bool useCurrent) {
  double d = 0;
  if (!TryToDouble(s, useCurrent, d))
    throw EConvertError(u"'" + u16(s) + u"' is not a valid floating point value");
  return d;
}

bool TryToDouble(u16v s, bool useCurrent, double& d) {
  double parsed = 0;
  if (!ParsePlain(s, Settings(useCurrent).DecimalSeparator, parsed)) return false;
  d = parsed;
  return true;
}

int32_t ToInt32(u16v s) {
  int32_t v = 0;
  if (!TryStrToInt(s, v)) RaiseNotInteger(s);
  return v;
}

int64_t ToInt64(u16v s) {
  int64_t v = 0;
  if (!TryStrToInt64(s, v)) RaiseNotInteger(s);
  return v;
}

int32_t ToInt32(double d) {
  const double r = VadMath::Round(d);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) RaiseRange();  // NaN fails too
  return static_cast<int32_t>(r);
}

int64_t ToInt64(double d) {
  const double r = VadMath::Round(d);
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) RaiseRange();
  return static_cast<int64_t>(r);
}

u16 ToString(int32_t v) { return IntToStr(v); }
u16 ToString(int64_t v) { return IntToStr(v); }

u16 ToString(bool useCurrent, double d) { return NumberText(d, 15, Settings(useCurrent)); }

u16 ToStringRoundtrip(bool useCurrent, double d) {
  const TFormatSettings& s = Settings(useCurrent);
  u16 text = NumberText(d, 15, s);
  double back = 0;
  if (TryStrToFloatEx(text, back, s) && back == d) return text;
  return NumberText(d, 17, s);
}

}  // namespace Convert

namespace VadMisc {

bool TryParse(u16v s, int32_t& v) { return TryStrToInt(s, v); }
bool TryParse(u16v s, int64_t& v) { return TryStrToInt64(s, v); }

int32_t HexToNumber(u16v s) {
  int32_t v = 0;
  u16 text(1, u'$');
  text.append(s);
  if (!TryStrToInt(text, v)) RaiseNotInteger(s);
  return v;
}

}  // namespace VadMisc

bool IsInfinity(double d) { return std::isinf(d); }

int CompareToValues(int32_t a, int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

int CompareToValues(double a, double b) {
  if (a == b) return 0;  // equal infinities too
  const bool nanA = std::isnan(a), nanB = std::isnan(b);
  if (nanA || nanB) return nanA == nanB ? 0 : (nanA ? 1 : -1);
  if (std::isinf(a) || std::isinf(b)) return a < b ? -1 : 1;
  const double tolerance = std::fmax(std::fmin(std::fabs(a), std::fabs(b)) * 1E-12, 1E-12);
  if (std::fabs(a - b) <= tolerance) return 0;
  return a < b ? -1 : 1;
}

int CompareToValues(uint8_t a, uint8_t b) { return a < b ? -1 : (a > b ? 1 : 0); }
int CompareToValues(uint16_t a, uint16_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace moravex
