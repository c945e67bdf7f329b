// The texts that formula results and cell values show for numbers and date-times when no
// number format applies (a value converted to text, an array written out).
#pragma once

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

// The short date, then a blank and the long time unless the time of day is midnight.
u16 DateTimeText(TDateTime dt, const TFormatSettings& settings);

}  // namespace moravex
