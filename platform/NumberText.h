// Numbers to and from text with the platform's rules. Never uses the C locale.
#pragma once

#include <cstdint>

#include "platform/FormatSettings.h"
#include "platform/TextUtils.h"

namespace moravex {

// The value of a hexadecimal digit (0-9, a-f, A-F); -1 for any other character.
int HexDigitValue(char16_t c);

// Integer parse: optional leading blanks (<= U+0020), optional sign, then decimal digits;
// or "$", "0x"/"0X" (after the sign) followed by hexadecimal digits. The value must fit a
// signed 32-bit integer. Nothing may follow the digits (trailing blanks included).
bool TryStrToInt(u16v s, int32_t& value);
int32_t StrToIntDef(u16v s, int32_t def);
// The same for 64-bit values.
bool TryStrToInt64(u16v s, int64_t& value);

// Floating-point parse with the given settings: optional blanks around, optional sign,
// digits with at most one decimal separator (settings.DecimalSeparator), optional exponent
// (E/e, sign, digits). No thousands separators. Fails on anything else, on an empty text,
// and on values that are not finite.
bool TryStrToFloat(u16v s, double& value, const TFormatSettings& settings);
inline bool TryStrToFloat(u16v s, double& value) { return TryStrToFloat(s, value, FormatSettings()); }

// Formats value with a picture in the platform's format-picture language, the subset the
// program uses: sections split by ';' (positive;negative;zero), digit placeholders '0' and
// '#', one '.' (decimal point, printed as settings.DecimalSeparator), ',' in the integer
// part (thousands grouping with settings.ThousandSeparator), and literal text in quotes or
// any other character. Rounds half away from zero at the shown decimals. A value that
// rounds to zero never prints as "-0". With a negative section the number is printed
// without its sign in that section's picture.
u16 FormatFloat(u16v picture, double value, const TFormatSettings& settings);
inline u16 FormatFloat(u16v picture, double value) { return FormatFloat(picture, value, FormatSettings()); }

// Shortest round-trip text of value with settings.DecimalSeparator (e.g. "12.5", "-3",
// "1E20").
u16 FloatToStr(double value, const TFormatSettings& settings);
inline u16 FloatToStr(double value) { return FloatToStr(value, FormatSettings()); }

// Rounds half away from zero to `decimals` places, robust to binary representation
// (2.675 -> 2.68).
double RoundHalfAway(double value, int decimals);

}  // namespace moravex
