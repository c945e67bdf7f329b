// Text to date-time values under the date and time conventions of a settings record.
//
// The flexible entry (Parse, TryParse) accepts a date, a time or both in many shapes and
// orders: it tries fixed lists of patterns chosen by the order of day, month and year in
// the short date pattern, each attempt tolerant of blanks, commas, day names, AM/PM marks
// and zone marks. The exact entry (TryParseExact) accepts only the caller's patterns. XLSX
// date cells ("yyyy-MM-ddTHH:mm:ss") are read through the flexible entry with the invariant
// settings; zone marks are checked but never change the value (the clock time written).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/TextUtils.h"
#include "spreadsheet/core/DateTimeFormatInfo.h"
#include "spreadsheet/core/DateTimeStyles.h"

namespace moravex {

class TVevoZedFormatSettings;

// 1 January 100, the smallest date-time: the value of a failed exact parse.
constexpr TDateTime MinParsedDateTime = -657434.0;

class TDateTimeParser {
 public:
  // The flexible parse; raises EConvertError with "String was not recognized as a valid
  // DateTime." (or "Order of month and date is not defined by " and the pattern).
  static TDateTime Parse(u16v text, const TFormatSettings& settings, uint8_t styles);
  static TDateTime Parse(u16v text, const TVevoZedFormatSettings& settings, uint8_t styles);
  static bool TryParse(u16v text, const TFormatSettings& settings, uint8_t styles, TDateTime& value);
  static bool TryParse(u16v text, const TVevoZedFormatSettings& settings, uint8_t styles, TDateTime& value);
  // The first pattern (blank ones skipped) that matches the whole text exactly gives the
  // value; none gives false and MinParsedDateTime.
  static bool TryParseExact(u16v text, std::span<const u16> patterns, const TFormatSettings& settings,
                            uint8_t styles, TDateTime& value);
  static bool TryParseExact(u16v text, std::span<const u16> patterns, const TVevoZedFormatSettings& settings,
                            uint8_t styles, TDateTime& value);

  // The date patterns tried for a short date pattern, by the order of its d, M and y.
  static const std::vector<u16>& YearMonthDayFormats(u16v shortDatePattern);
};

}  // namespace moravex
