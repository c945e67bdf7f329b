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
// d dd ddd dddd, m mm mmm mmmm (minutes after h/hh), yy yyyy, h hh, n nn (minutes),
// s ss, z zzz, am/pm AMPM a/p, '/' (settings.DateSeparator), ':' (settings.TimeSeparator),
// quoted literals "..." '...', and every other character copied. Letters case-insensitive.
u16 FormatDateTime(u16v picture, TDateTime dt, const TFormatSettings& settings);
inline u16 FormatDateTime(u16v picture, TDateTime dt) { return FormatDateTime(picture, dt, FormatSettings()); }

}  // namespace moravex
