// Settings records of two kinds of user, so that tests never depend on the machine's
// locale: a decimal point with month-first dates, and a decimal comma with day-first dates
// separated by dots and German month names.
#pragma once

#include "platform/FormatSettings.h"

namespace moravex::testing {

inline TFormatSettings UsSettings() {
  TFormatSettings fs = TFormatSettings::Invariant();
  fs.DecimalSeparator = u'.';
  fs.ThousandSeparator = u',';
  fs.DateSeparator = u'/';
  fs.ListSeparator = u',';
  fs.ShortDateFormat = u"M/d/yyyy";
  fs.ShortMonthNames = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                        u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
  fs.LongMonthNames = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                       u"July",    u"August",   u"September", u"October", u"November", u"December"};
  return fs;
}

// The US record with the 12-hour clock, as the other program's en_US locale writes times:
// the settings the golden texts of real workbooks were made under.
inline TFormatSettings UsGoldenSettings() {
  TFormatSettings s = UsSettings();
  s.ShortTimeFormat = u"h:mm AMPM";
  s.LongTimeFormat = u"h:mm:ss AMPM";
  s.TimeAMString = u"AM";
  s.TimePMString = u"PM";
  return s;
}

inline TFormatSettings GermanSettings() {
  TFormatSettings fs = TFormatSettings::Invariant();
  fs.DecimalSeparator = u',';
  fs.ThousandSeparator = u'.';
  fs.DateSeparator = u'.';
  fs.ListSeparator = u';';
  fs.ShortDateFormat = u"dd.MM.yyyy";
  fs.ShortMonthNames = {u"Jan.", u"Feb.", u"M\u00E4rz", u"Apr.", u"Mai",  u"Juni",
                        u"Juli", u"Aug.", u"Sept.",     u"Okt.", u"Nov.", u"Dez."};
  fs.LongMonthNames = {u"Januar", u"Februar",   u"M\u00E4rz", u"April",    u"Mai",      u"Juni",
                       u"Juli",   u"August",    u"September", u"Oktober",  u"November", u"Dezember"};
  return fs;
}

}  // namespace moravex::testing
