// The names and patterns one date-time parse reads, taken from a settings record. The
// parser picks its patterns by them and each single attempt (DateTimeWalk) matches names and
// marks against them.
#pragma once

#include <array>

#include "platform/FormatSettings.h"
#include "platform/TextUtils.h"

namespace moravex {

class TVevoZedFormatSettings;

struct DateTimeFormatInfo {
  u16 MonthDayPattern;
  u16 ShortDatePattern;
  u16 AMDesignator;
  u16 PMDesignator;
  char16_t TimeSeparator = u':';
  char16_t DateSeparator = u'/';
  std::array<u16, 12> MonthNames;
  std::array<u16, 12> AbbreviatedMonthNames;
  std::array<u16, 7> DayNames;  // Sunday first
  std::array<u16, 7> AbbreviatedDayNames;

  static void Create(const TFormatSettings& settings, DateTimeFormatInfo& out);
  static void Create(const TVevoZedFormatSettings& settings, DateTimeFormatInfo& out);
  // From the invariant settings: "MM/dd/yyyy", "AM", "PM", ":", "/", English names.
  static void InvariantInfo(DateTimeFormatInfo& out);
};

}  // namespace moravex
