// Rounding, floor and ceiling, a safe exponential and the general number format of the
// spreadsheet code.
#pragma once

#include "platform/FormatSettings.h"
#include "platform/TextUtils.h"

namespace moravex::VadMath {

// The integer part of d, towards zero (as a double, so no value overflows).
double Truncate(double d);
double Floor(double d);
double Ceiling(double d);
// frac(a / b) * b: the remainder with the sign of a.
double Modulus(double a, double b);
// d rounded to an integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
double Round(double d);
// d rounded to `digits` decimals, halves to even; digits outside -20..20 raise
// ERangeError. A value with nothing left to round (|d| * 10^digits >= 2^52) is returned
// as it is.
double Round(int digits, double d);
// With roundHalfUp a positive fraction of exactly one half rounds up (2.5 -> 3); a
// negative half keeps the even rule (-2.5 -> -2).
double Round(bool roundHalfUp, double d);
// e^d; +infinity above 709.782712893384, 0 below -745.1332191019411.
double Exp(double d);

// The general format: `precision` (clamped to 2..18) significant digits, positional for
// decimal exponents -3..precision, else scientific with at least `expDigits` exponent
// digits (above 4 means no padding); exponents always carry a sign ("1.5E+20", "1E-5").
// Below 15 digits the value is rounded to 15 significant digits first, then half away from
// zero to `precision`.
// "NAN", "INF", "-INF" for the non-finite values.
u16 FloatToStrGeneral(int precision, int expDigits, const TFormatSettings& settings, double d);

}  // namespace moravex::VadMath
