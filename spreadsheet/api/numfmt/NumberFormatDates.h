// Dates, times and elapsed times of number-format sections.
//
// A section such as "d/m/yyyy h:mm" is rendered here for the serial number of a cell (days
// since the workbook's epoch, the fraction being the time of day). Bank statements carry
// their dates as such serials, so the text the statement pipeline reads for a date column
// comes from these operations. The section renderer walks a section and calls them at each
// position; each either consumes a run of the section or leaves the position where it was.
//
// Positions are 0-based indexes into the section; on return they name the first character
// not consumed. The upper-cased section has the same length as the section (simple case
// mapping), so a position is valid in both.
//
// The date-time is taken to the nearest millisecond, or to the digits of a second that the
// section shows ("ss.00"), once for the whole value before it is split into fields, so a
// value a hair below midnight shows the next day at 0:00, never 24:00.
#pragma once

#include <cstdint>

#include "platform/FormatSettings.h"
#include "platform/TextUtils.h"

namespace moravex::TVadNumberFormat {

// The 19 number signs shown for a value that cannot be shown as a date or time.
inline constexpr char16_t kDateErrorText[] = u"###################";

// Renders an elapsed-time block "[h]", "[m]" or "[s]" (any count of the same letter, any
// case) starting at `position` of `upperSection`: hours, minutes or seconds since serial 0
// of v, zero-padded to the number of letters, with "-" in front of a negative count in the
// 1900 date system and the count of |v| in the 1904 system.
// - When the text at `position` is not such a block, nothing changes and false is returned.
// - Otherwise `position` moves past the "]", `hasTime` becomes true and true is returned.
//   `afterHoursPosition` is set to that new position for an hours block (so that a "m" run
//   right after it means minutes) and to -1 for any other call.
// - An hours or minutes block for a v outside the date range, and any count that does not
//   fit a 64-bit integer, replace the whole `result` with kDateErrorText.
// `hasDate` is not changed; it is taken so that both operations read alike.
bool CheckEllapsedTime(u16v upperSection, int32_t& position, u16& result, double v, bool dates1904,
                       bool& hasDate, bool& hasTime, int32_t& afterHoursPosition);

// Renders one date and time run that starts at `position`: day, month, year, hour, minute,
// second tokens, am/pm markers, separators and literals, up to the next "[" that is not a
// locale block, up to the fraction of a second (".0" to ".000") or to the end of the section.
// - `settings` are those in force for the section (names, separators, AM/PM designators);
//   a locale block inside the run changes them for the rest of the run only.
// - `afterHours`: an hours block "[h]" was consumed right before, so a leading "m" run
//   means minutes.
// - When the run holds no date or time token, nothing changes and false is returned.
// - Otherwise the rendered text is appended to `result`, `position` moves past the run,
//   `hasDate` / `hasTime` are set for the fields met and true is returned. A v outside the
//   date range (or negative in the 1900 system) replaces the whole `result` with
//   kDateErrorText instead. In the 1904 system a negative v renders as |v|: the caller puts
//   the minus sign in front.
// Never throws.
bool CheckDate(const TFormatSettings& settings, u16v section, u16v upperSection, double v, bool dates1904,
               int32_t& position, u16& result, bool afterHours, bool& hasDate, bool& hasTime);

}  // namespace moravex::TVadNumberFormat
