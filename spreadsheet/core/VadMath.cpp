#include "spreadsheet/core/VadMath.h"

#include <cmath>

#include "platform/Errors.h"
#include "spreadsheet/core/DecimalDigits.h"

namespace moravex::VadMath {

namespace {

// Half to the even neighbour, independent of the floating-point environment's mode.
template <typename F>
F RoundHalfEven(F x) {
  F r = std::round(x);  // half away from zero
  if (std::fabs(r - x) == F(0.5) && std::fmod(r, F(2)) != 0) r -= std::copysign(F(1), x);
  return r;
}

}  // namespace

double Truncate(double d) { return std::trunc(d); }

double Floor(double d) {
  double t = std::trunc(d);
  return d - t < 0 ? t - 1 : t;
}

double Ceiling(double d) {
  double t = std::trunc(d);
  return d - t > 0 ? t + 1 : t;
}

double Modulus(double a, double b) {
  double q = a / b;
  return (q - std::trunc(q)) * b;
}

double Round(double d) { return RoundHalfEven(d); }

double Round(int digits, double d) {
  if (digits < -20 || digits > 20) throw ERangeError("Rounding digits must lie between -20 and 20");
  if (!std::isfinite(d)) return d;
  // The scale is exact in extended precision up to 10^20, and the product keeps the
  // decimal fraction the binary value really has (1.005 is 1.00499999..., so it rounds
  // down to 1.0).
  long double scale = 1;
  for (int i = 0; i < (digits < 0 ? -digits : digits); ++i) scale *= 10;
  long double x = digits >= 0 ? static_cast<long double>(d) * scale : static_cast<long double>(d) / scale;
  // Past 2^52 a double has no fraction left to round; scaling such values further could
  // only overflow or lose digits.
  if (std::fabs(x) >= 4503599627370496.0L) return d;
  long double r = RoundHalfEven(x);
  return static_cast<double>(digits >= 0 ? r / scale : r * scale);
}

double Round(bool roundHalfUp, double d) {
  if (roundHalfUp && std::fabs((d - std::trunc(d)) - 0.5) <= 1E-16) return RoundHalfEven(d + 0.1);
  return RoundHalfEven(d);
}

double Exp(double d) {
  if (d > 709.782712893384) return HUGE_VAL;
  if (d < -745.1332191019411) return 0;
  return std::exp(d);
}

u16 FloatToStrGeneral(int precision, int expDigits, const TFormatSettings& settings, double d) {
  if (std::isnan(d)) return u"NAN";
  if (std::isinf(d)) return d > 0 ? u"INF" : u"-INF";
  if (d == 0) return u"0";
  precision = precision < 2 ? 2 : (precision > 18 ? 18 : precision);
  // A spreadsheet holds 15 significant digits: the value is rounded to them first and
  // only then to the precision asked, so 1.00499999999999989 (typed as 1.005) shows
  // "1.01" with three digits, as typed, and not a unit less.
  TDecimalDigits dd = DecimalDigitsOf(std::fabs(d), precision < 15 ? 15 : precision);
  if (precision < 15) dd = RoundDecimalDigits(dd, precision);
  const int n = static_cast<int>(dd.Count);
  const int e = dd.Exponent;  // value = 0.d1d2...dn * 10^e
  u16 out;
  if (d < 0) out.push_back(u'-');
  if (e >= -3 && e <= precision) {
    if (e <= 0) {
      out.push_back(u'0');
      out.push_back(settings.DecimalSeparator);
      out.append(static_cast<size_t>(-e), u'0');
      for (int i = 0; i < n; ++i) out.push_back(static_cast<char16_t>(dd.Digits[i]));
    } else {
      for (int i = 0; i < e; ++i) out.push_back(i < n ? static_cast<char16_t>(dd.Digits[i]) : u'0');
      if (n > e) {
        out.push_back(settings.DecimalSeparator);
        for (int i = e; i < n; ++i) out.push_back(static_cast<char16_t>(dd.Digits[i]));
      }
    }
    return out;
  }
  out.push_back(static_cast<char16_t>(dd.Digits[0]));
  if (n > 1) {
    out.push_back(settings.DecimalSeparator);
    for (int i = 1; i < n; ++i) out.push_back(static_cast<char16_t>(dd.Digits[i]));
  }
  // Exponents always carry a sign, "+" included.
  out.push_back(u'E');
  out.push_back(e - 1 < 0 ? u'-' : u'+');
  AppendExponent(out, e - 1 < 0 ? 1 - e : e - 1, expDigits > 4 ? 0 : expDigits);
  return out;
}

}  // namespace moravex::VadMath
