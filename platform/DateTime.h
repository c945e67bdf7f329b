// Date-time values as days since 30 December 1899; the fraction is the time of day.
#pragma once

#include <cstdint>

#include "platform/FormatSettings.h"
#include "platform/TextUtils.h"

namespace moravex {

using TDateTime = double;
using TDate = double;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
bool IsValidDate(int year, int month, int day);  // years 1..9999
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
TDateTime EncodeDate(int year, int month, int day);  // throws std::invalid_argument when invalid
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
// Decoding works for every value from year 1 to 9999 (negative values are days before
// 1899-12-30, time counted forward from the day's start as the platform does).
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& minute, int& second, int& msec);
int YearOf(TDateTime dt);
int DayOfWeek(TDateTime dt);  // 1 = Sunday .. 7 = Saturday
TDateTime DateOf(TDateTime dt);  // whole day part

// Formats with the platform's date-time picture language, the subset the program uses:
// d dd (day), ddd dddd (short / long day name), m mm (month), mmm and mmmm or more (short /
// long month name; m after an hour means minutes), y yy (two-digit year), yyy or more
// (four-digit year), h hh or H HH (hour; more letters still two digits), n nn (minutes),
// s ss, z zzz (milliseconds), am/pm and a/p (shown in the letter case written), AMPM (the
// settings' designators), '/' (settings.DateSeparator), ':' (settings.TimeSeparator), quoted
// literals "..." '...', and every other character copied. Letters are case-insensitive; a
// run is the same code unit repeated. An hour shows on the 12-hour clock (0 as 12) when a
// marker follows it before the next hour, or when it is the first hour and a marker comes
// before it. The value is taken to the nearest millisecond (carrying into the date).
u16 FormatDateTime(u16v picture, TDateTime dt, const TFormatSettings& settings);
inline u16 FormatDateTime(u16v picture, TDateTime dt) { return FormatDateTime(picture, dt, FormatSettings()); }

}  // namespace moravex
