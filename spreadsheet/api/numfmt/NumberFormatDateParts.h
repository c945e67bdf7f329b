// The pieces that the date runs and the elapsed-time blocks of a number-format section share:
// how finely the section shows seconds, the date-time of a serial taken to that precision,
// and the small tests on the section's letters.
//
// Every operation reads the upper-cased section (simple case mapping, same length as the
// section) and never throws.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/DateTime.h"
#include "platform/TextUtils.h"

namespace moravex::TVadNumberFormat {

// "D" or "Y": a letter that shows a part of the date.
bool IsDateChar(char16_t upper);
// "H" or "S": a letter that shows a part of the time.
bool IsTimeChar(char16_t upper);

// Whether upperSection holds an elapsed-time block at position: "[" then one or more of the
// same letter "H", "M" or "S", then "]". Gives the letter and the index of the "]".
bool IsElapsedBlock(u16v upperSection, size_t position, char16_t& letter, size_t& close);

// The digits of a second (0 to 3) the section shows after a "." that follows a date or time
// part ("ss.00" gives 2); the most of them when several do. The whole value is rounded to
// that precision, or to the millisecond for 0, before any of its fields is shown, so that
// all fields of the section agree.
int32_t SecondDigitsShown(u16v upperSection);
// Units of that precision in a second: 10, 100 or 1000 (1000 for 0 digits).
int64_t UnitsPerSecond(int32_t digits);

// The date-time a date run shows for serial v, rounded to `digits` of a second: false when
// v is negative in the 1900 system, outside the date range, or rounds up past 31 December
// 9999. In the 1904 system a negative v gives the date-time of |v| (the caller writes "-").
bool GetDateValue(bool dates1904, double v, int32_t digits, TDateTime& dt);

// The `digits` digits of the fraction of a second of dt (already rounded to them), padded
// with leading zeros; empty for 0 digits.
u16 GetMillisecs(int32_t digits, TDateTime dt);

// Whether a run of runLength "M" that ends at position means minutes: only runs of one or
// two qualify, and then when an "S" comes before any "[", "]", "D", "M", "Y" or "H" (quoted
// text and the character after a "\" are passed over).
bool NextIsSecond(u16v upperSection, size_t position, size_t runLength);

// The am/pm marker ("AM/PM" or "A/P" as written) in the letter case it is shown in: every
// letter from the "a" on takes the case of the "a", every letter from the "p" on the case of
// the "p"; all upper case when the settings lack an AM or PM designator.
u16 GetAmPmCase(u16v marker, u16v amDesignator, u16v pmDesignator);

}  // namespace moravex::TVadNumberFormat
