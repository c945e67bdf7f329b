// A number rounded for display the way a spreadsheet shows it: first to 15 significant
// digits, then half away from zero to the decimals shown. The first step makes 2.675 (stored
// as 2.67499999...) show as "2.68" with two decimals, as the user typed it, and not a cent
// less.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "spreadsheet/core/DecimalDigits.h"

namespace moravex {

struct TRoundedNumber {
  std::string Int;   // integer digits without leading zeros; "" below 1
  std::string Frac;  // exactly the decimals asked for
  bool IsZero() const;
  // The digit at place k (0 units, 1 tens, -1 first decimal); '0' where there is none.
  char DigitAt(int32_t k) const;
  // Whether place k holds a digit of the number: an integer digit, or a decimal with a
  // non-zero digit at it or further right.
  bool IsSignificant(int32_t k) const;
};

// m (finite, >= 0) divided by 10^shift, rounded to decimals places (decimals >= 0). The
// division is exact: it moves the decimal point of m's digits.
TRoundedNumber RoundForDisplay(double m, int32_t shift, int32_t decimals);

// ExactDecimalDigits, the shortcut RoundForDisplay(m, 0, decimals) takes for most amounts,
// is in spreadsheet/core/DecimalDigits.h.

// The same through the number's shortest decimal digits, whatever m is. RoundForDisplay
// answers most amounts by a shortcut and comes here for the rest; both give one result.
TRoundedNumber RoundForDisplayByDigits(double m, int32_t shift, int32_t decimals);

// The integer part of log10 of m rounded to 15 significant digits (0 for m = 0), so that
// 9.9999999999999999 counts as 10.
int32_t DisplayExponent(double m);

}  // namespace moravex
