// Serial day numbers of both date systems to and from date-time values, the representable
// range, file times, and the ISO 8601 texts of XLSX files.
//
// 1900 system: serial 1 is 1 January 1900 and serial 60 the 29 February 1900 that never
// was; from serial 61 (1 March 1900) on, serial and date-time value are the same number,
// below it the serial is one less. 1904 system: serial 0 is 1 January 1904 (date-time 1462).
// A valid date-time lies strictly between MinDateTime (31 December 99) and MaxDateTime
// (1 January 10000); NaN is never valid.
#pragma once

#include <cstdint>
#include <span>

#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/TextUtils.h"

namespace moravex {

class TVadDateTime {
 public:
  TVadDateTime() = delete;

  static constexpr double MinDateTime = -657435.0;
  static constexpr double MaxDateTime = 2958466.0;

  // Whether value, shifted by direction (+1: serial to date-time, -1: the reverse), falls
  // outside the range. NaN is invalid.
  static bool IsDateInvalid(bool dates1904, int direction, double value);
  // The serial of dt; out of range raises core error 5 ("Date", the value, the limits).
  static double ToOADate(bool dates1904, TDateTime dt);
  static bool TryToOADate(bool dates1904, TDateTime dt, double& serial);
  // The date-time of a serial; out of range raises core error 5.
  static TDateTime FromOADate(bool dates1904, double serial);
  static bool TryFromOADate(bool dates1904, double serial, TDateTime& dt);
  static bool IsValidDate(bool dates1904, double serial) { return !IsDateInvalid(dates1904, +1, serial); }

  // 100-nanosecond intervals since 1 January 1601 (UTC), to whole milliseconds.
  static TDateTime FromFileTimeUtc(int64_t ft);
  // Raises EIntOverflow when the count does not fit 64 bits (NaN included).
  static int64_t ToFileTimeUtc(TDateTime dt);

  // "2024-01-31T13:45:07Z": the value as written, no zone conversion, no fraction.
  static u16 ToISO8601(TDateTime dt);
  // "13:45:07.000" for 0 <= serial < 1, "2024-01-31" for a whole serial, else
  // "2024-01-31T13:45:07.250". A serial out of range raises core error 5.
  static u16 ToISO8601Local(bool dates1904, double serial);
  // The serial of an ISO 8601 text (read by the flexible parser with the invariant
  // settings): 0 for "", only the day's fraction for a text without "-" (a time).
  static double FromISO8601Local(u16v s, bool dates1904);

  static u16 ToShortDateString(const TFormatSettings& settings, TDateTime dt);
  static u16 ToShortTimeString(const TFormatSettings& settings, TDateTime dt);
  // The whole days between a and b; negative when a < b.
  static int32_t DaysBetweenSign(TDateTime a, TDateTime b);
};

namespace Convert {
// The flexible parse with the current (true) or invariant (false) settings; raises
// EConvertError on bad text.
TDateTime ToDateTime(u16v s, bool useCurrent);
bool TryToDateTimeCurrentCulture(u16v s, TDateTime& dt);
bool TryToDateTimeCurrentCultureExact(u16v s, std::span<const u16> formats, TDateTime& dt);
// The ISO forms of external-link cells, tried exactly; none matching raises
// "Can't parse the ISO8601 Date \"<s>\"".
TDateTime ToISODateTime(u16v s);
}  // namespace Convert

}  // namespace moravex
