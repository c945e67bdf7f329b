/*
 * Tests the calendar and time-of-day functions: known day numbers, a day-by-day walk from year 1
 * to 9999, leap and validity rules, splitting a value into its parts, values outside the calendar,
 * and the pictures FormatDateTime accepts. A value's whole part is a day number counting from
 * 1899-12-30 as 0, and its fraction is the time of day. Before that date the fraction is
 * subtracted, which the At helper does. Decoded parts are compared one by one against expected
 * fields.
 */
#include "platform/DateTime.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace moravex {
namespace {

// A time of day added to a day number the platform's way: before 1899-12-30 the day
// number is negative and the time still counts forward, so it is subtracted.
TDateTime At(double day, double time) { return day < 0 ? day - time : day + time; }

// Each case checks one date's serial, weekday and year. Weekdays run from 1 for Sunday to 7 for
// Saturday, so 1899-12-30, a Saturday, gives 7.
TEST(DateTimeTest, KnownDayNumbers) {
  struct Case {
    int y, m, d;
    double serial;
    int dayOfWeek;
  } cases[] = {
      {1899, 12, 30, 0, 7},  {1899, 12, 29, -1, 6},    {1900, 1, 1, 2, 2},
      {2000, 1, 1, 36526, 7}, {2000, 2, 29, 36585, 3}, {2024, 1, 1, 45292, 2},
      {1, 1, 1, -693593, 2},  {9999, 12, 31, 2958465, 6},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
    // An evening time checks that the weekday comes from the date part even for negative serials.
    // For day -1, At gives -1.75, while adding 0.75 would give -0.25, which is in day 0.
    EXPECT_EQ(DayOfWeek(At(c.serial, 0.75)), c.dayOfWeek) << c.serial;
    EXPECT_EQ(YearOf(c.serial), c.y);
  }
}

TEST(DateTimeTest, DecodeMatchesACalendarWalkOverTheWholeRange) {
  // Walk every day from 0001-01-01 to 9999-12-31 with a plain day counter; decoding each
  // serial must give the walked date and encoding it must give the serial back.
  int y = 1, m = 1, d = 1;
  // -693593 is 0001-01-01 and 2958465 is 9999-12-31, so about 3.65 million days are walked.
  for (double serial = -693593; serial <= 2958465; ++serial) {
    int dy = 0, dm = 0, dd = 0;
    // Noon keeps any rounding of the fraction from moving the decoded date.
    DecodeDate(At(serial, 0.5), dy, dm, dd);
    if (dy != y || dm != m || dd != d) {
      FAIL() << "serial " << serial << " decoded " << dy << "-" << dm << "-" << dd << " want " << y << "-" << m
             << "-" << d;
    }
    // Encoding is checked only on a sample of dates spread across the range, one in every 997.
    if (static_cast<int64_t>(serial) % 997 == 0) {
      ASSERT_EQ(EncodeDate(y, m, d), serial);
    }
    if (++d > DaysInMonth(y, m)) {
      d = 1;
      if (++m > 12) {
        m = 1;
        ++y;
      }
    }
  }
  // Past the last day the counters roll over to 10000-01-01, which shows the walk ended exactly at
  // 9999-12-31.
  EXPECT_EQ(y, 10000);
}

TEST(DateTimeTest, LeapYearsAndValidity) {
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(2023));
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
  EXPECT_EQ(DaysInMonth(1900, 2), 28);
  EXPECT_EQ(DaysInMonth(2024, 13), 0);
  EXPECT_FALSE(IsValidDate(1900, 2, 29));
  EXPECT_FALSE(IsValidDate(0, 1, 1));
  EXPECT_FALSE(IsValidDate(10000, 1, 1));
  EXPECT_FALSE(IsValidDate(2024, 4, 31));
  // Starting r at 123 shows that a failed TryEncodeDate leaves its output unchanged.
  TDateTime r = 123;
  EXPECT_FALSE(TryEncodeDate(2023, 2, 29, r));
  EXPECT_EQ(r, 123);
  EXPECT_THROW(EncodeDate(2023, 2, 29), std::invalid_argument);
}

TEST(DateTimeTest, TimeOfDay) {
  EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), std::invalid_argument);
  TDateTime t = 0;
  EXPECT_FALSE(TryEncodeTime(-1, 0, 0, 0, t));
  EXPECT_FALSE(TryEncodeTime(0, 60, 0, 0, t));
  EXPECT_FALSE(TryEncodeTime(0, 0, 0, 1000, t));

  struct Case {
    TDateTime dt;
    int y, mo, d, h, mi, s, ms;
  } cases[] = {
      {EncodeDate(2020, 12, 31) + EncodeTime(13, 45, 30, 250), 2020, 12, 31, 13, 45, 30, 250},
      {-1.25, 1899, 12, 29, 6, 0, 0, 0},  // time counts forward from the day's start
      {-0.5, 1899, 12, 30, 12, 0, 0, 0},
      {EncodeDate(2020, 1, 1) - 1e-10, 2020, 1, 1, 0, 0, 0, 0},  // rounds up to midnight
      {EncodeDate(2020, 1, 1) + EncodeTime(23, 59, 59, 999), 2020, 1, 1, 23, 59, 59, 999},
  };
  // Decoding -1.25 gives 06:00 on 1899-12-29, because the fraction is read as time forward from
  // that day's start.
  for (const auto& c : cases) {
    int y, mo, d, h, mi, s, ms;
    DecodeDate(c.dt, y, mo, d);
    DecodeTime(c.dt, h, mi, s, ms);
    EXPECT_EQ((std::array<int, 7>{y, mo, d, h, mi, s, ms}),
              (std::array<int, 7>{c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms}))
        << c.dt;
  }
  // DateOf keeps the day part, so -1.25 gives -1 and not -2.
  EXPECT_EQ(DateOf(45292.75), 45292);
  EXPECT_EQ(DateOf(-1.25), -1);
}

TEST(DateTimeTest, ValuesOutsideTheCalendarDecodeAsZeros) {
  const double bad[] = {1e300, -1e300, 2958466.5, -693595, std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity()};
  for (double v : bad) {
    int y = 1, m = 1, d = 1, h = 1, mi = 1, s = 1, ms = 1;
    DecodeDate(v, y, m, d);
    DecodeTime(v, h, mi, s, ms);
    // Each output starts at 1, so any output left untouched would make the sum nonzero.
    EXPECT_EQ(y + m + d + h + mi + s + ms, 0) << v;
    EXPECT_EQ(DayOfWeek(v), 0);
    // With names empty and the year shown as 0000, only the picture's literal spaces remain.
    EXPECT_EQ(FormatDateTime(u"mmm dddd yyyy", v, TFormatSettings::Invariant()), u"  0000") << v;
  }
}

// Each picture is formatted twice, once with invariant settings and once with dots as separators.
// The dotted results show that / and : in a picture become the settings' separators, while other
// literal characters pass through unchanged.
TEST(DateTimeTest, FormatDateTimePictures) {
  TFormatSettings dot = TFormatSettings::Invariant();
  dot.DateSeparator = u'.';
  dot.TimeSeparator = u'.';
  const TDateTime pm = EncodeDate(2021, 3, 7) + EncodeTime(14, 5, 9, 42);
  const TDateTime am = EncodeDate(2021, 11, 20) + EncodeTime(0, 30, 0, 0);
  struct Case {
    u16 picture;
    TDateTime dt;
    u16 us, dotted;
  } cases[] = {
      {u"yyyymmddhhnnss", pm, u"20210307140509", u"20210307140509"},
      {u"yyyymmddhhmmss", pm, u"20210307140509", u"20210307140509"},  // m after hh: minutes
      {u"mm/dd/yyyy", pm, u"03/07/2021", u"03.07.2021"},
      {u"m/d/yy", pm, u"3/7/21", u"3.7.21"},
      {u"hh:mm", pm, u"14:05", u"14.05"},
      {u"h:mm:ss.zzz", pm, u"14:05:09.042", u"14.05.09.042"},
      {u"h:nn am/pm", pm, u"2:05 pm", u"2.05 pm"},
      {u"h:nn AM/PM", am, u"12:30 AM", u"12.30 AM"},
      {u"hh a/p", pm, u"02 p", u"02 p"},
      {u"h AMPM", am, u"12 AM", u"12 AM"},
      {u"AMPM h:nn", pm, u"PM 2:05", u"PM 2.05"},  // marker before the hour (Korean order)
      {u"ddd, mmm d", pm, u"Sun, Mar 7", u"Sun, Mar 7"},
      {u"DDDD, MMMM D, YYYY", am, u"Saturday, November 20, 2021", u"Saturday, November 20, 2021"},
      {u"ss mm", pm, u"09 03", u"09 03"},  // after seconds, m is the month again
      {u"\"d/m\" 'y:' yyyy", pm, u"d/m y: 2021", u"d/m y: 2021"},
      {u"yyyy-mm-dd\"", pm, u"2021-03-07", u"2021-03-07"},  // unterminated quote
      {u"[dd]", pm, u"[07]", u"[07]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatDateTime(c.picture, c.dt, TFormatSettings::Invariant()), c.us) << Utf16ToUtf8(c.picture);
    EXPECT_EQ(FormatDateTime(c.picture, c.dt, dot), c.dotted) << Utf16ToUtf8(c.picture);
  }
  TFormatSettings de = TFormatSettings::Invariant();
  // Index 2 is March, so month names are indexed from 0 for January.
  de.LongMonthNames[2] = u"März";
  de.TimePMString = u"nachm.";
  // AMPM takes the settings' PM string, whereas am/pm and a/p print themselves in the case
  // written.
  EXPECT_EQ(FormatDateTime(u"d. mmmm yyyy h AMPM", pm, de), u"7. März 2021 2 nachm.");
}

}  // namespace
}  // namespace moravex
