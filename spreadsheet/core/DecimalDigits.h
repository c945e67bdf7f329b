// The decimal digits of a double, rounded to a number of significant digits, shared by the
// general format and the scientific form of the number text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/TextUtils.h"

namespace moravex {

// value = 0.Digits[0]Digits[1]... * 10^Exponent, Digits[0] != '0', no trailing zeros.
struct TDecimalDigits {
  char Digits[20];
  size_t Count = 0;
  int Exponent = 0;
};

// The shortest digits that read back as a (finite, > 0), rounded half away from zero to at
// most maxDigits (1..18) significant digits. Rounding the shortest form rather than the
// exact binary expansion makes 0.15 with 1 digit "2", as a user reading "0.15" expects.
TDecimalDigits DecimalDigitsOf(double a, int maxDigits);
// digits rounded half away from zero to at most maxDigits (1..18) significant digits,
// trailing zeros dropped; "99.." carries into a new leading digit.
TDecimalDigits RoundDecimalDigits(TDecimalDigits digits, int maxDigits);

// When m (> 0) is exactly N / 10^decimals for an integer N below 10^15, writes N's digits
// (no leading zero) to digits and returns their count; 0 when that does not hold. It is
// the shortcut of the renderers for most amounts: a number rounded for display to
// decimals places (RoundForDisplay) has N's digits with the point before the last
// decimals, and the general text of m is those digits too when decimals is the least that
// works. Renderers read them here without building strings.
size_t ExactDecimalDigits(double m, int32_t decimals, char (&digits)[16]);

// ExactDecimalDigits for the least decimals (0..15) it holds for, set in decimals; 0 when
// it holds for none.
size_t LeastExactDecimalDigits(double m, int32_t& decimals, char (&digits)[16]);

// Appends v (>= 0) with at least minDigits digits.
void AppendExponent(u16& out, int v, int minDigits);

}  // namespace moravex
