/*
 * Copies the names, marks and separators of a settings record into a DateTimeFormatInfo. The other
 * two overloads only choose the record (the active one, or the invariant one) and delegate here.
 */
#include "spreadsheet/core/DateTimeFormatInfo.h"

#include "spreadsheet/core/VevoZedFormatSettings.h"

namespace moravex {

void DateTimeFormatInfo::Create(const TFormatSettings& s, DateTimeFormatInfo& out) {
  // The short date format doubles as the month-day pattern; the parser reads only where d and M
  // stand in it.
  out.MonthDayPattern = s.ShortDateFormat;
  out.ShortDatePattern = s.ShortDateFormat;
  out.AMDesignator = s.TimeAMString;
  out.PMDesignator = s.TimePMString;
  out.TimeSeparator = s.TimeSeparator;
  out.DateSeparator = s.DateSeparator;
  out.MonthNames = s.LongMonthNames;
  out.AbbreviatedMonthNames = s.ShortMonthNames;
  out.DayNames = s.LongDayNames;
  out.AbbreviatedDayNames = s.ShortDayNames;
}

void DateTimeFormatInfo::Create(const TVevoZedFormatSettings& settings, DateTimeFormatInfo& out) {
  Create(settings.ActiveRecord(), out);
}

void DateTimeFormatInfo::InvariantInfo(DateTimeFormatInfo& out) { Create(TVevoZedFormatSettings::Invariant(), out); }

}  // namespace moravex
