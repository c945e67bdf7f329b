// Numbers to and from text as the spreadsheet code stores and shows them, integer
// conversions and three-way comparisons.
//
// These rules are not the platform's NumberText ones: blanks are U+0020 only, "." reads 0
// and "1e" reads 1, thousands separators count only at group positions, and the written
// form has at most 15 significant digits with signed two-digit exponents ("1E+15").
// `Convert` is a namespace so that the date conversions can add their routines to it.
// A Boolean `useCurrent` picks the current settings (true) or the invariant ones (false).
#pragma once

#include <cstdint>

#include "platform/FormatSettings.h"
#include "platform/TextUtils.h"

namespace moravex {

// s as a plain number under settings: thousands separators at group positions removed,
// U+0020 blanks around, optional sign, digits, decimal separator, exponent. Fails on
// anything else and on magnitudes beyond the largest double.
bool TryStrToFloatEx(u16v s, double& d, const TFormatSettings& settings);
// s without the thousands separators that stand 4, 8, 12 ... places left of the decimal
// separator (or of the end); a separator in the first place stays.
u16 RemoveThousands(char16_t thousands, char16_t decimal, u16v s);

namespace Convert {
// s read as a plain number without removing thousands separators; a text that is not a
// number raises EConvertError "'<s>' is not a valid floating point value".
double ToDouble(u16v s, bool useCurrent);
// The same reading without raising: false (d untouched) where ToDouble would raise.
bool TryToDouble(u16v s, bool useCurrent, double& d);
// Decimal text with an optional sign; bad text or overflow raises EConvertError.
int32_t ToInt32(u16v s);
int64_t ToInt64(u16v s);
// d rounded to the nearest integer, halves to even; NaN or a result outside the type
// raises ERangeError.
int32_t ToInt32(double d);
int64_t ToInt64(double d);

u16 ToString(int32_t v);
u16 ToString(int64_t v);
// 15 significant digits: positional for 0.001 < |d| < 1E15 and 0, else "d.dddE+xx"
// ("1E-03", "1E+15"). NaN and infinities give "NAN", "INF", "-INF"; -0 gives "0".
u16 ToString(bool useCurrent, double d);
// As ToString, with 17 digits when 15 do not read back as d.
u16 ToStringRoundtrip(bool useCurrent, double d);
}  // namespace Convert

namespace VadMisc {
bool TryParse(u16v s, int32_t& v);
bool TryParse(u16v s, int64_t& v);
// s read as hexadecimal digits; bad text raises EConvertError.
int32_t HexToNumber(u16v s);
// Fixed-point currency with four decimals.
inline double DecimalFromOACurrency(int64_t c) { return static_cast<double>(c) / 10000.0; }
}  // namespace VadMisc

// The same as the 32-bit VadMisc::TryParse.
inline bool TryParse(u16v s, int32_t& v) { return VadMisc::TryParse(s, v); }

bool IsInfinity(double d);

// Three-way comparisons: -1, 0, 1.
int CompareToValues(int32_t a, int32_t b);
// Equal within max(min(|a|, |b|) * 1E-12, 1E-12); equal values (equal infinities included)
// give 0; NaN equals NaN and sorts after every number.
int CompareToValues(double a, double b);
int CompareToValues(uint8_t a, uint8_t b);
int CompareToValues(uint16_t a, uint16_t b);

}  // namespace moravex
