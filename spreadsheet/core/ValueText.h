// The texts that formula results and cell values show for numbers and date-times when no
// number format applies (a value converted to text, an array written out).
#pragma once

#include <cstddef>

#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/TextUtils.h"

namespace moravex {

// The general number text with 15 significant digits: positional for decimal exponents
// -3..15, else scientific without exponent padding and without a "+" ("1E20", "1.5E-7").
// "NAN", "INF", "-INF" for the values that are no numbers.
u16 GeneralNumberText(double d, const TFormatSettings& settings);
// The same text, appended to out.
void AppendGeneralNumberText(double d, const TFormatSettings& settings, u16& out);

// When d is exactly N / 10^k for an integer N of at most maxDigits (1..15) digits, with k the
// least such count and |d| from 0.0001 on, appends its positional text (digits, the
// separator k places from the right, a leading "0" before a fraction) and returns true:
// that text is then the general text of d to any precision of maxDigits or more, and reads
// back as d. False, with nothing appended, for any other number.
bool TryAppendShortDecimal(double d, int maxDigits, char16_t separator, u16& out);
// The same text in bytes (separator one of them) written to text; its length, 0 when d has
// none.
inline constexpr size_t kShortDecimalMax = 24;
size_t ShortDecimalText(double d, int maxDigits, char separator, char (&text)[kShortDecimalMax]);

// The short date, then a blank and the long time unless the time of day is midnight.
u16 DateTimeText(TDateTime dt, const TFormatSettings& settings);

}  // namespace moravex
