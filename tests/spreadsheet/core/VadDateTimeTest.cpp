/*
 * Exercises conversion between TDateTime values and spreadsheet serials in the 1900 and 1904 date
 * systems, along with file times, ISO 8601 texts and short date strings. The main test reads a CSV
 * table of serials and calendar fields. It decodes each serial and, for rows that map one way
 * only, converts back within rounding. The edge tests pin the 1900 shift below serial 61, the 1904
 * offset of 1462 days, both ends of the valid range, NaN and overflow handling, and the exception
 * codes and texts raised on bad input.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "platform/Errors.h"
#include "spreadsheet/core/VadDateTime.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/core/VevoZedFormatSettings.h"
#include "TestSettings.h"

namespace moravex {
namespace {

// Builds a TDateTime from calendar fields with zero milliseconds.
TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return EncodeDate(y, mo, d) + EncodeTime(h, mi, s, 0);
}

// One CSV row: the date system, the serial, the expected calendar fields, and the name of the
// source that produced the row.
struct SerialRow {
  bool dates1904;
  double serial;
  int y, mo, d, h, mi, s;
  std::string source;
};

// The table made by tests/fixtures/dates/make_serials.py from two independent readers.
std::vector<SerialRow> LoadSerials() {
  // The path comes from MORAVEX_FIXTURES; a file that fails to open yields no rows, which the size
  // assertion in the test then catches.
  std::ifstream in(std::string(MORAVEX_FIXTURES) + "/dates/serials.csv");
  std::vector<SerialRow> rows;
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string cell; std::getline(ss, cell, ',');) f.push_back(cell);
    // Lines that do not split into exactly nine comma-separated cells are skipped silently.
    if (f.size() != 9) continue;
    SerialRow r;
    r.dates1904 = f[0] == "1904";
    // std::from_chars ignores the locale, so a dot is always the decimal point here.
    std::from_chars(f[1].data(), f[1].data() + f[1].size(), r.serial);
    int* ints[] = {&r.y, &r.mo, &r.d, &r.h, &r.mi, &r.s};
    for (int k = 0; k < 6; ++k) std::from_chars(f[2 + k].data(), f[2 + k].data() + f[2 + k].size(), *ints[k]);
    r.source = f[8];
    rows.push_back(r);
  }
  return rows;
}

TEST(VadDateTimeTest, SerialsMatchTheReaderTable) {
  const std::vector<SerialRow> rows = LoadSerials();
  // Requiring more than 700 rows keeps an empty or truncated fixture from passing trivially.
  ASSERT_GT(rows.size(), 700u);
  for (const SerialRow& r : rows) {
    const TDateTime dt = TVadDateTime::FromOADate(r.dates1904, r.serial);
    int y, mo, d, h, mi, s, ms;
    DecodeDate(dt, y, mo, d);
    DecodeTime(dt + 0.5 / 86400, h, mi, s, ms);  // round to the second like the readers
    EXPECT_EQ((std::vector<int>{y, mo, d, h, mi, s}), (std::vector<int>{r.y, r.mo, r.d, r.h, r.mi, r.s}))
        << r.serial << (r.dates1904 ? " (1904)" : " (1900)");
    // Back again, except where two serials share a day (59 and 60 of the 1900 system).
    if (r.source == "peers" || (r.dates1904 && r.serial == 0)) {
      // The 0.6 s tolerance covers the half-second rounding applied when decoding.
      const double back = TVadDateTime::ToOADate(r.dates1904, At(r.y, r.mo, r.d, r.h, r.mi, r.s));
      EXPECT_NEAR(back, r.serial, 0.6 / 86400) << r.serial;
    }
  }
}

TEST(VadDateTimeTest, TheTwoSystemsAtTheirEdges) {
  // In the 1900 system, serials 59 and 60 both give day 60, and from 61 on the serial equals the
  // TDateTime. Below 60 each serial gains a day, so 1 becomes 2 and 0.5 becomes 1.5. In the 1904
  // system, 0 becomes 1462.
  struct Case { bool dates1904; double serial; TDateTime dt; } from[] = {
      {false, 59, 60}, {false, 60, 60}, {false, 61, 61}, {false, 1, 2}, {false, 0, 1},
      {false, 0.5, 1.5}, {false, -1, 0}, {true, 0, 1462}, {true, 1, 1463},
  };
  for (const Case& c : from) EXPECT_EQ(TVadDateTime::FromOADate(c.dates1904, c.serial), c.dt) << c.serial;
  // The reverse direction: day 60 gives 60 and day 2 gives 1. In the 1904 system 1462 gives 0, and
  // 2958465.9 is still inside the range.
  struct Back { bool dates1904; TDateTime dt; double serial; } to[] = {
      {false, 60, 60}, {false, 2, 1}, {false, 1, 1}, {false, 0.5, 0.5}, {true, 1462, 0},
      {false, 2958465.9, 2958465.9},
  };
  for (const Back& c : to) EXPECT_EQ(TVadDateTime::ToOADate(c.dates1904, c.dt), c.serial) << c.dt;
  // -1 is still a valid 1900 serial, while 2958466 lies past the top of the range.
  EXPECT_TRUE(TVadDateTime::IsValidDate(false, -1));
  EXPECT_FALSE(TVadDateTime::IsValidDate(false, 2958466));
  double serial = 0;
  EXPECT_FALSE(TVadDateTime::TryToOADate(false, -657435, serial));
  TDateTime dt = 7;
  // A failed TryFromOADate resets its output to 0 rather than leaving the 7 it was given.
  EXPECT_FALSE(TVadDateTime::TryFromOADate(true, 1e300, dt));
  EXPECT_EQ(dt, 0);
}

TEST(VadDateTimeTest, OutOfRangeRaisesCoreError5) {
  try {
    TVadDateTime::ToOADate(false, 2958466);
    FAIL();
  } catch (const EVevoZedCoreException& e) {
    EXPECT_EQ(e.ErrorCode(), TVadErr::ParameterOutOfRange);
    // rfind from position 0 checks only a prefix, so the range bounds at the end of the text are
    // not pinned here.
    EXPECT_EQ(std::string(e.what()).rfind("Invalid value for parameter \"Date\": 2958466 is not on the range ", 0),
              0u)
        << e.what();
  }
  // -1e7 in the 1904 system lies below the range and must throw too.
  EXPECT_THROW(TVadDateTime::FromOADate(true, -1e7), EVevoZedCoreException);
}

TEST(VadDateTimeTest, NaNIsNoDate) {
  // A BIFF NUMBER record can hold NaN; it must not pass as a valid serial.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (bool dates1904 : {false, true}) {
    EXPECT_TRUE(TVadDateTime::IsDateInvalid(dates1904, +1, nan));
    EXPECT_FALSE(TVadDateTime::IsValidDate(dates1904, nan));
    EXPECT_THROW(TVadDateTime::FromOADate(dates1904, nan), EVevoZedCoreException);
    double serial;
    EXPECT_FALSE(TVadDateTime::TryToOADate(dates1904, nan, serial));
    EXPECT_FALSE(TVadDateTime::IsValidDate(dates1904, std::numeric_limits<double>::infinity()));
  }
  // NaN into a file time raises EIntOverflow, not the core exception.
  EXPECT_THROW(TVadDateTime::ToFileTimeUtc(nan), EIntOverflow);
}

TEST(VadDateTimeTest, FileTimes) {
  // File times count 100 ns ticks from 1601, so tick 0 is the epoch itself.
  EXPECT_EQ(TVadDateTime::FromFileTimeUtc(0), EncodeDate(1601, 1, 1));
  EXPECT_EQ(TVadDateTime::FromFileTimeUtc(9999), EncodeDate(1601, 1, 1));  // below 1 ms
  const int64_t noon2024 = TVadDateTime::ToFileTimeUtc(At(2024, 1, 31, 12));  // from Python datetime
  EXPECT_EQ(noon2024, 133511760000000000LL);
  EXPECT_EQ(TVadDateTime::FromFileTimeUtc(noon2024), At(2024, 1, 31, 12));
  // 1e15 days is far beyond the range of 64-bit ticks.
  EXPECT_THROW(TVadDateTime::ToFileTimeUtc(1e15), EIntOverflow);
}

TEST(VadDateTimeTest, IsoTexts) {
  // ToISO8601 appends Z and leaves out the extra 0.4 s. ToISO8601Local chooses its form from the
  // value: 0.25 gives a time only, a whole 45352 gives a date only, and a value with both parts
  // gives date, T and time with milliseconds.
  EXPECT_EQ(TVadDateTime::ToISO8601(At(2024, 1, 31, 13, 45, 7) + 0.4 / 86400), u"2024-01-31T13:45:07Z");
  EXPECT_EQ(TVadDateTime::ToISO8601Local(false, 0.25), u"06:00:00.000");
  EXPECT_EQ(TVadDateTime::ToISO8601Local(false, 45352), u"2024-03-01");
  EXPECT_EQ(TVadDateTime::ToISO8601Local(false, 45322 + (13 * 3600 + 45 * 60 + 7.25) / 86400),
            u"2024-01-31T13:45:07.250");
  // Empty text gives 0.
  EXPECT_EQ(TVadDateTime::FromISO8601Local(u"", false), 0);
  EXPECT_EQ(TVadDateTime::FromISO8601Local(u"2024-03-01", false), 45352);
  // The 1904 system gives 1462 less for the same date.
  EXPECT_EQ(TVadDateTime::FromISO8601Local(u"2024-03-01", true), 45352 - 1462);
  // A time alone is the fraction of a day in both date systems, never a day before the epoch.
  for (const bool dates1904 : {false, true}) {
    SCOPED_TRACE(dates1904);
    EXPECT_EQ(TVadDateTime::FromISO8601Local(u"12:00:00", dates1904), 0.5);
    EXPECT_NEAR(TVadDateTime::FromISO8601Local(u"12:23:45", dates1904), (12 * 3600 + 23 * 60 + 45) / 86400.0, 1e-12);
  }
  // A trailing Z is accepted, and 06:00 adds 0.25 of a day.
  EXPECT_NEAR(TVadDateTime::FromISO8601Local(u"2024-03-01T06:00:00Z", false), 45352.25, 1e-9);
  EXPECT_THROW(TVadDateTime::FromISO8601Local(u"2024-13-01", false), EConvertError);
  // The result is still 06:00 plus 0.123 s, so the +01:00 offset is read but not applied.
  EXPECT_NEAR(Convert::ToISODateTime(u"2024-03-01T06:00:00.123+01:00"), 45352.25 + 0.123 / 86400, 1e-9);
  EXPECT_EQ(Convert::ToISODateTime(u"2024-03-01"), 45352);
  try {
    Convert::ToISODateTime(u"01/03/2024");
    FAIL();
  } catch (const ERunTimeError& e) {
    // Text that is not ISO 8601 raises ERunTimeError with the input quoted in the message.
    EXPECT_STREQ(e.what(), "Can't parse the ISO8601 Date \"01/03/2024\"");
  }
}

TEST(VadDateTimeTest, ShortTextsAndDayDifferences) {
  const TFormatSettings us = testing::UsSettings();
  EXPECT_EQ(TVadDateTime::ToShortDateString(us, At(2024, 3, 1)), u"3/1/2024");
  // DaysBetweenSign counts whole days and keeps the sign. February 2024 has 29 days, and the extra
  // 12 hours in the reverse case add nothing. On the last line, 1.75 days apart truncates to -1.
  EXPECT_EQ(TVadDateTime::DaysBetweenSign(At(2024, 3, 1), At(2024, 2, 1)), 29);
  EXPECT_EQ(TVadDateTime::DaysBetweenSign(At(2024, 2, 1), At(2024, 3, 1, 12)), -29);
  EXPECT_EQ(TVadDateTime::DaysBetweenSign(-1.25, 0.5), -1);  // 29 Dec 06:00 to 30 Dec 12:00
}

}  // namespace
}  // namespace moravex
