// User-style text to numbers and date-time values: numbers with a percent sign, dates,
// times and elapsed times such as "25:30"; the best-fraction search of fraction formats;
// and two character helpers.
//
// A Boolean useCurrent picks the current settings (true) or the invariant ones (false).
#pragma once

#include <cstdint>
#include <span>

#include "platform/DateTime.h"
#include "platform/TextUtils.h"
#include "spreadsheet/core/NumberFormat.h"

namespace moravex {

// s as a number, allowing one "%" at either end (the value is then divided by 100). A
// currency symbol is reported in nf but stays in the text, so "$12" is not a number.
bool ConvertToNumber(u16v s, bool useCurrent, double& d, TNumberFormat& nf);
bool ConvertToNumber(u16v s, bool useCurrent, double& d);

// s as a date, a time or an elapsed time under the current settings; with formats, only
// an exact match of one of them. The value must have a serial in the 1900 or the 1904
// system. dt is MinParsedDateTime when nothing parsed.
bool ConvertDateToNumber(u16v s, std::span<const u16> formats, TDateTime& dt);
bool ConvertDateToNumber(u16v s, TDateTime& dt);

// Elapsed time under the current settings: hours:minutes, hours:minutes:seconds, or
// minutes:seconds with decimals ("12:34.5"), each part below 10000 and the whole below
// 10000 hours. Sets ok and dt when s is one; leaves ok as it was otherwise.
void CheckElapsedTime(u16v s, TDateTime& dt, bool& ok);
// A whole number without a superfluous leading zero ("07" passes, "007" fails).
bool CalcWithoutDecimals(u16v s, int64_t& v);
// A seconds or minutes part: "" gives 0; a leading decimal separator fails.
bool CalcWithDecimals(u16v s, double& v);

namespace CharUtils {
// The code point of a Windows-1252 byte (0x80-0x9F mapped, unassigned bytes kept).
int32_t GetUniFromWin1252(uint8_t b);
// A high surrogate at index followed by a low one; false for any index outside s.
bool IsSurrogatePair(u16v s, int32_t index);
}  // namespace CharUtils

namespace MathUtils {
// The continued-fraction convergent of |x| with the largest denominator not above maxDen;
// the numerator negated for x < 0. maxDen < 1 gives 1/0. Ends after 100 convergents or on
// a term that is not finite.
void CalcFraction(double& num, double& den, double x, double maxDen);
// With withWhole, whole = floor(|x|) and the rest is approximated (negative x negates
// whole); without, whole = 0 and a negative x negates num. A non-finite x gives 0/1, 0.
void CalcFraction(bool withWhole, double& num, double& den, double& whole, double maxDen, double x);
}  // namespace MathUtils

}  // namespace moravex
