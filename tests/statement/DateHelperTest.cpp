#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/NumberText.h"
#include "statement/DateHelper.h"
#include "statement/DateHelperCaches.h"
#include "statement/DateHelperShape.h"
#include "statement/DateHelperState.h"
#include "statement/MatchHelper.h"
#include "DateHelperFixture.h"

namespace moravex {
namespace {

using testing::GermanSettings;
using testing::UsSettings;

struct DateCase {
  const char* text;  // UTF-8
  const char16_t* order;
  int yearToUse;
  int y, m, d;            // y == 0: not a date
  const char16_t* proves;  // order recorded as confirmed, nullptr: none
};

const DateCase kDateCases[] = {
    // Order learning: a day above 12 proves the order that read it.
    {"12/31/2020", u"m/d/y", 0, 2020, 12, 31, u"m/d/y"},
    {"31/12/2020", u"m/d/y", 0, 2020, 12, 31, u"d/m/y"},
    {"03/04/2020", u"d/m/y", 0, 2020, 4, 3, nullptr},
    {"03/04/2020", u"m/d/y", 0, 2020, 3, 4, nullptr},
    {"31.12.2020", u"m/d/y", 0, 2020, 12, 31, u"d/m/y"},
    {"2020-12-31T10:30:00", u"m/d/y", 0, 2020, 12, 31, u"y/m/d"},
    {"2020.12.31", u"d/m/y", 0, 2020, 12, 31, u"y/m/d"},
    {"20201231", u"m/d/y", 0, 2020, 12, 31, u"y/m/d"},
    {"123120", u"m/d/y", 0, 2020, 12, 31, nullptr},  // all digits: never proves
    {"12/31/24", u"m/d/y", 0, 2024, 12, 31, u"m/d/y"},  // recent two-digit year proves
    {"12/31/20", u"m/d/y", 0, 2020, 12, 31, nullptr},   // older one does not
    // A month given by name reads in every order and never proves one.
    {"December 31, 2020", u"m/d/y", 0, 2020, 12, 31, nullptr},
    {"December 31, 2020", u"d/m/y", 0, 2020, 12, 31, nullptr},
    {"December 31, 2020", u"y/m/d", 0, 2020, 12, 31, nullptr},
    {"Dec. 31, 2020", u"m/d/y", 0, 2020, 12, 31, nullptr},
    {"15-Jan-21", u"m/d/y", 0, 2021, 1, 15, nullptr},
    {"15DEC2020", u"m/d/y", 0, 2020, 12, 15, nullptr},
    {"Jan 15 2021", u"d/m/y", 0, 2021, 1, 15, nullptr},
    {"1st Jan 2021", u"m/d/y", 0, 2021, 1, 1, nullptr},
    {"15 janvier 2021", u"m/d/y", 0, 2021, 1, 15, nullptr},
    {"3 f\xC3\xA9vrier 2021", u"m/d/y", 0, 2021, 2, 3, nullptr},
    {"1. M\xC3\xA4rz 2021", u"d/m/y", 0, 2021, 3, 1, nullptr},
    {"15 de enero", u"d/m/y", 0, 2026, 1, 15, nullptr},
    {"Jan5/Jan10", u"m/d/y", 0, 2026, 1, 5, nullptr},  // a range within one month
    // Times, zones and weekdays around the date.
    {"12/31/2020 10:30 AM EST", u"m/d/y", 0, 2020, 12, 31, u"m/d/y"},
    {"2020/12/31 (UTC-05:00) Eastern", u"m/d/y", 0, 2020, 12, 31, u"y/m/d"},
    {"Thursday 12/31/2020", u"m/d/y", 0, 2020, 12, 31, u"m/d/y"},
    {"9:30 12/31/2020", u"m/d/y", 0, 0, 0, 0, nullptr},
    // Dates without a year.
    {"12/31", u"m/d/y", 0, 2026, 12, 31, u"m/d/y"},
    {"12/31", u"m/d/y", 2019, 2019, 12, 31, u"m/d/y"},
    {"12/31", u"m/d/y", -1, 0, 0, 0, nullptr},
    // The two-digit-year window with the current year 2026.
    {"12/31/49", u"m/d/y", 0, 2049, 12, 31, nullptr},
    {"12/31/55", u"m/d/y", 0, 1955, 12, 31, nullptr},
    {"12/31/56", u"m/d/y", 0, 0, 0, 0, nullptr},
    {"12/31/69", u"d/m/y", 0, 0, 0, 0, nullptr},
    {"12/31/70", u"m/d/y", 0, 1970, 12, 31, nullptr},
    {"12/31/10000", u"m/d/y", 0, 0, 0, 0, nullptr},
    // 29 February of a common year stays in February.
    {"02/29/2021", u"m/d/y", 0, 2021, 2, 28, u"m/d/y"},
    {"02/29/2024", u"m/d/y", 0, 2024, 2, 29, u"m/d/y"},
    {"02/30/2021", u"m/d/y", 0, 0, 0, 0, nullptr},
    // Signs and words that only some texts hold, and that each take their own rewrite.
    {"12/31/2020 EST", u"m/d/y", 0, 2020, 12, 31, u"m/d/y"},
    {"#12/31/2020", u"m/d/y", 0, 2020, 12, 31, u"m/d/y"},
    {"12 - 31 - 2020", u"m/d/y", 0, 2020, 12, 31, u"m/d/y"},
    {"12*31*2020", u"m/d/y", 0, 2020, 12, 31, nullptr},
    {"12\xC2\xA0" "31\xC2\xA0" "2020", u"m/d/y", 0, 2020, 12, 31, nullptr},
    {"2020'12'31", u"m/d/y", 0, 2020, 12, 31, u"y/m/d"},
    {"Dec '20", u"m/d/y", 0, 2026, 12, 20, nullptr},
    {"5 DE C 2020", u"m/d/y", 0, 2020, 12, 5, nullptr},
    {"Wed 3rd Mar 2021", u"m/d/y", 0, 2021, 3, 3, nullptr},
    {"31 Dec", u"m/d/y", 0, 2026, 12, 31, nullptr},
    {"15 JUIN 2021", u"m/d/y", 0, 2021, 6, 15, nullptr},
    {"15 juil. 2021", u"m/d/y", 0, 2021, 7, 15, nullptr},
    {"\xC5\xBF" "ep 5 2021", u"m/d/y", 0, 2021, 9, 5, nullptr},  // long s upper-cases to S
    {"1.05", u"m/d/y", 0, 2026, 1, 5, nullptr},  // a small amount reads as a date
    {"MONDAY, 1ST FEB 2021", u"m/d/y", 0, 0, 0, 0, nullptr},
    {"Thu, 04 Apr 2024 10:30:00 EST", u"m/d/y", 0, 0, 0, 0, nullptr},
    {"12/31/2020 1st", u"m/d/y", 0, 0, 0, 0, nullptr},
    {"3 de marzo de 2021", u"m/d/y", 0, 0, 0, 0, nullptr},
    {"5 \xC4\xB1" "an 2021", u"m/d/y", 0, 0, 0, 0, nullptr},  // dotless i upper-cases to I
    // Not dates.
    {"Opening Balance 12/31/2020", u"m/d/y", 0, 0, 0, 0, nullptr},
    {"balance 12/31/2020", u"m/d/y", 0, 0, 0, 0, nullptr},
    {"POS PURCHASE MAPLE STREET GROCERY #1234", u"m/d/y", 0, 0, 0, 0, nullptr},
    {"ATM WITHDRAWAL 5TH AVE BRANCH", u"m/d/y", 0, 0, 0, 0, nullptr},
    {"-123.45", u"m/d/y", 0, 0, 0, 0, nullptr},
    {"2500.00", u"m/d/y", 0, 0, 0, 0, nullptr},
    {"$12.31", u"m/d/y", 0, 0, 0, 0, nullptr},
    {"+12/31/2020", u"m/d/y", 0, 0, 0, 0, nullptr},
    {"00/00/0000", u"m/d/y", 0, 0, 0, 0, nullptr},
    {"no date here", u"m/d/y", 0, 0, 0, 0, nullptr},
    {"13/13/2020", u"m/d/y", 0, 0, 0, 0, nullptr},
    {"", u"m/d/y", 0, 0, 0, 0, nullptr},
};

class DateHelperConvertTest : public DateHelperTest {};

TEST_P(DateHelperConvertTest, TableOfShapes) {
  for (const DateCase& c : kDateCases) {
    SCOPED_TRACE(c.text);
    SCOPED_TRACE(Utf16ToUtf8(c.order));
    // A marker that no order equals shows whether the call recorded one.
    TDateHelper::SetConfirmedDateFormat(u"none");
    TDate date = -1;
    const bool ok = TDateHelper::ConvertDate(U(c.text), date, c.order, c.yearToUse);
    if (c.y == 0) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(date, 0);
    } else {
      ASSERT_TRUE(ok);
      int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0, ms = 0;
      DecodeDate(date, y, m, d);
      DecodeTime(date, hh, mm, ss, ms);
      EXPECT_EQ(y, c.y);
      EXPECT_EQ(m, c.m);
      EXPECT_EQ(d, c.d);
      EXPECT_EQ(hh * 60 + mm, 13 * 60);
    }
    EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), c.proves ? u16(c.proves) : u16(u"none"));
  }
}

// The order a day above 12 proved makes the caller re-read the file in that order.
TEST_P(DateHelperConvertTest, ProvenOrderAsksForRescan) {
  TDateHelper::SetPreferredDateFormat(u"M/d/yyyy");
  EXPECT_FALSE(TDateHelper::RescanNeeded());
  TDate date = 0;
  ASSERT_TRUE(TDateHelper::ConvertDate(u"03/04/2020", date, u"m/d/y", 0));
  EXPECT_FALSE(TDateHelper::RescanNeeded());
  ASSERT_TRUE(TDateHelper::ConvertDate(u"31/12/2020", date, u"m/d/y", 0));
  EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), u"d/m/y");
  EXPECT_TRUE(TDateHelper::RescanNeeded());

  TDateHelper::SetConfirmedAsPreferredDateFormat();
  EXPECT_FALSE(TDateHelper::RescanNeeded());
  EXPECT_EQ(TDateHelper::GetCurrentDateFormat(), u"d/m/y");
  ASSERT_TRUE(TDateHelper::ConvertDate(u"03/04/2020", date, 0));
  int y = 0, m = 0, d = 0;
  DecodeDate(date, y, m, d);
  EXPECT_EQ(m, 4);
  EXPECT_EQ(d, 3);
}

TEST_P(DateHelperConvertTest, DotSeparatesOnlyWhileAllowed) {
  TDate date = 0;
  TDateHelper::ConsiderDotAsSeparator(false);
  EXPECT_FALSE(TDateHelper::ConvertDate(u"12.31.2020", date, u"m/d/y", 0));
  EXPECT_FALSE(TDateHelper::ConvertDate(u"31.12.2020", date, u"d/m/y", 0));
  EXPECT_EQ(date, 0);
  // A month abbreviation before the dot makes the dots separators all the same.
  ASSERT_TRUE(TDateHelper::ConvertDate(u"Dec.31.2020", date, u"m/d/y", 0));
  EXPECT_EQ(YearOf(date), 2020);
  TDateHelper::ConsiderDotAsSeparator(true);
  ASSERT_TRUE(TDateHelper::ConvertDate(u"12.31.2020", date, u"m/d/y", 0));
  int y = 0, m = 0, d = 0;
  DecodeDate(date, y, m, d);
  EXPECT_EQ(y * 10000 + m * 100 + d, 20201231);
}

TEST_P(DateHelperConvertTest, DefaultYearFillsMissingYear) {
  TDate date = 0;
  TDateHelper::DefaultYear = 2019;
  ASSERT_TRUE(TDateHelper::ConvertDate(u"Jan 15", date, u"m/d/y", 0));
  EXPECT_EQ(YearOf(date), 2019);
  EXPECT_TRUE(TDateHelper::IsDate(u"15 Jan"));
  TDateHelper::DefaultYear = 0;  // no year known: a date without one is not a date
  EXPECT_FALSE(TDateHelper::IsDate(u"15 Jan"));
}

// Nothing may crash or read out of bounds, whatever the text; a refusal leaves 0.
TEST_P(DateHelperConvertTest, MalformedTextIsRefusedSafely) {
  const u16 texts[] = {
      u":",        u"::::",          u"1:2:3",        u"12:34:5",      u"ab:cd:ef",
      u"T:",       u"/",             u"////",         u".",            u"1.",
      u" . ",      u"(UTC",          u" (UTC",        u"'''",          u"Jan/Jan/Jan",
      u"JAN5/JAN", u"\xD83D",        u"1\xDE00" u"2", u"\xD83D\xDE00" u"12/31/2020",
      u"1.\xD83D\xDE00" u"5",        u"99999999999/1/1", u"1/1/-5",    u"-1/-1/-1",
      u"0x1/0x1/0x7E4", u"  ",       u"\u00A0\u00A0", u"12/31/2020 BALANCE",
      u"1\xD801#\xDC28/2/2020",  // removing the sign joins the halves of a pair
      u16(5000, u'1'), u16(3000, u' ') + u"1", u16(2000, u'/') + u"1",
  };
  for (const u16& t : texts) {
    SCOPED_TRACE(Utf16ToUtf8(t.substr(0, 40)));
    for (const char16_t* order : {u"m/d/y", u"d/m/y", u"y/m/d", u"", u"q"}) {
      TDate date = -1;
      if (!TDateHelper::ConvertDate(t, date, order, 0)) {
        EXPECT_EQ(date, 0);
      }
    }
    TDate d1 = -1, d2 = -1;
    if (!TDateHelper::FindDateRange(t, d1, d2)) {
      EXPECT_EQ(d1, 0);
      EXPECT_EQ(d2, 0);
    }
  }
}

// Amounts with a minus and decimal or thousands marks are never dates, in any order and
// whether or not a dot may separate a date's parts: the minus leaves no first part. The same
// marks without the minus may well be a date.
TEST_P(DateHelperConvertTest, SignedAmountsWithMarksAreNoDates) {
  for (const bool dots : {true, false}) {
    TDateHelper::ConsiderDotAsSeparator(dots);
    for (const char16_t* order : {u"m/d/y", u"d/m/y", u"y/m/d"}) {
      for (const u16v t : {u16v(u"-94,65"), u16v(u"-1.234,56"), u16v(u"-1,234.56"), u16v(u"-12.345.678,90"),
                           u16v(u"-13.01.2024"), u16v(u"-1,2,2024"), u16v(u"-0,01")}) {
        TDate d = -1;
        EXPECT_FALSE(TDateHelper::ConvertDate(t, d, order, 0)) << Utf16ToUtf8(t) << " dots " << dots;
        EXPECT_EQ(d, 0);
      }
      TDate d = 0;
      EXPECT_EQ(TDateHelper::ConvertDate(u"13.01.2024", d, order, 0), dots) << Utf16ToUtf8(order);
    }
  }
}

// A text that the early refusal turns away gets the answer of the whole way, and leaves the
// recogniser as the whole way does. The texts are pieced together from what the rewrites act
// on: digits meeting letters, month and weekday names, time zones, ordinals, marks, blanks and
// separators, so that many end close to the number of parts a date may have.
TEST_P(DateHelperConvertTest, EarlyRefusalAgreesWithTheWholeWay) {
  static const char16_t* const kPieces[] = {
      u"12",  u"5",    u"2020",   u"31",  u"0",    u"1999",    u"JAN", u"Mar",   u"enero",
      u"März",    u"Mai",    u"DEC", u"MON",  u"Monday",  u"EST", u"ST",    u"th",
      u"nd",  u"de ",  u"A",      u"xy",  u" ",    u"/",       u"-",   u" - ",   u".",
      u",",   u", ",   u"'",      u"#",   u"*",    u" ",  u":",   u"10:30", u"12:00:00",
      u"T",   u"(UTC+01:00)",     u"Jan 5/Jan 10", u"é",
      // What the refusal on the text as given reads: firm letters and signs, and the loose
      // units that go on the way.
      u"X",   u"B",    u"\u00DC", u"&",   u"\u00E2", u"\t",  u"D\u00C9C", u"MAI",
      u"\u0131", u"\u017F", u"DE C", u"(", u"JAN5/JAN"};
  std::mt19937 random(20261214);
  std::uniform_int_distribution<size_t> piece(0, std::size(kPieces) - 1);
  std::uniform_int_distribution<int> count(1, 7);
  struct TOutcome {
    bool ok;
    TDate date;
    u16 confirmed;
    bool rescan;
    bool operator==(const TOutcome&) const = default;
  };
  const auto convert = [](const u16& text, const char16_t* order, int year, bool early) {
    TDateHelper::Reset();
    date_recogniser::EarlyRefusal() = early;
    TDateHelper::SetConfirmedDateFormat(u"none");
    TOutcome r{};
    r.ok = TDateHelper::ConvertDate(text, r.date, order, year);
    r.confirmed = TDateHelper::ConfirmedDateFormat();
    r.rescan = TDateHelper::RescanNeeded();
    date_recogniser::EarlyRefusal() = true;
    return r;
  };
  int dates = 0;
  for (int i = 0; i < 6000; ++i) {
    u16 text;
    for (int n = count(random); n > 0; --n) text += kPieces[piece(random)];
    const char16_t* order = i % 2 ? u"d/m/y" : u"m/d/y";
    const int year = i % 3 == 0 ? -1 : 0;
    const TOutcome fast = convert(text, order, year, true);
    const TOutcome whole = convert(text, order, year, false);
    ASSERT_TRUE(fast == whole) << Utf16ToUtf8(text) << ": " << fast.ok << " " << fast.date << " "
                               << Utf16ToUtf8(fast.confirmed) << ", the whole way " << whole.ok << " "
                               << whole.date << " " << Utf16ToUtf8(whole.confirmed);
    dates += fast.ok ? 1 : 0;
  }
  // The sweep holds dates too, not only refusals.
  EXPECT_GT(dates, 100);
}

// The refusal read off the text as given turns away only texts that the whole way refuses.
// The table holds dates whose text, as given, shows three parts or more that the rewrites
// remove: each would be turned away by a refusal that overlooked one rule.
TEST_P(DateHelperConvertTest, RefusalAsGivenTurnsAwayOnlyWhatTheWholeWayRefuses) {
  const auto whole = [](u16v text) {
    TDateHelper::Reset();
    date_recogniser::EarlyRefusal() = false;
    TDate d = 0;
    const bool ok = TDateHelper::ConvertDate(text, d, u"m/d/y", 0);
    date_recogniser::EarlyRefusal() = true;
    return ok;
  };
  static const char16_t* const kDates[] = {
      u"12/31/2020 10:30 X1X2X3",        // the time cuts the text at the blank before it
      u"12/31/2020 (UTC) X1X2X3",        // a time-zone note cuts it at the first blank
      u"12#31#2020", u"12*31*2020",      // signs that go
      u"12\u00A031\u00A02020", u"12\u00E231\u00E22020",  // no-break spaces, one upper-cased
      u"12MON31TUE2020",                 // weekdays that go
      u"12EST31PST2020",                 // time zones that become blanks
      u"12TH31ND2020",                   // ordinal endings that go
      u"\t12/31/2020",                   // a control character at an end goes
      u"JAN 5/JAN 10 X1X2X3",            // the range cut keeps "JAN 5"
      u"MONDAY JAN 5/JAN 10 X1X2",       // ... after the weekday before it went
      u"D\u00C9C5/D\u00C9C10 X1X2",      // ... with a month word of three letters
      u"JAN 5/JMONAN 10 X1X2X3",         // ... the month coming back once a weekday in it went
      u"JAN 5/J*AN 10 X1X2X3",           // ... or a sign in it
      u"12/31SMONUN/2020",               // a word inside another: both go
      u"12/31THDE UR/2020",              // "de " joins the halves of a word across a blank
      u"MON$1:23:45 12/31/2020",         // the time rule takes the "$" before the first digit
      u"MON$1:2WED3:45 12/31/2020",      // ... once the weekdays between its colons went
      u"MON$1:$B:45 12/31/2020",         // ... reading a hexadecimal number
  };
  for (const char16_t* text : kDates) {
    SCOPED_TRACE(Utf16ToUtf8(text));
    EXPECT_TRUE(whole(text));
    EXPECT_FALSE(date_recogniser::TooManyPartsAsGiven(text));
  }
  // What the refusal is for: descriptions.
  for (const char16_t* text : {u"DEBIT CARD PURCHASE XXXXX9025 NAPERVILLE 12 KS",
                               u"GIROCARD KG//FRANKFURT/DE 01.01 05:59 FOLGENR. 849", u"1X2X3X",
                               u"CHECKCARD 0101 KING SALON TULSA WY 89043007286608098733197",
                               u"ACH DEBIT LOAN ID:5534610253 TRACE 994441143070705"})
    EXPECT_TRUE(date_recogniser::TooManyPartsAsGiven(text)) << Utf16ToUtf8(text);

  // A sweep: every text the refusal turns away is refused by the whole way.
  static const char16_t* const kPieces[] = {
      u"12",  u"5",   u"2020", u"31",  u"JAN", u"Mar", u"DEC", u"MON", u"Monday", u"EST", u"ST",
      u"th",  u"nd",  u"de ",  u"DE C", u"A",  u"X",   u"B",   u"\u00DC", u"&", u" ",  u"/",
      u"-",   u" - ", u".",    u",",   u"'",   u"#",   u"*",   u"\u00E2", u"\u00A0", u"\t",
      u":",   u"10:30", u"12:00:00", u"T", u"(UTC+01:00)", u"Jan 5/Jan 10", u"JAN5/JAN", u"\u017F",
      u"D\u00C9C", u"MAI", u"SMONUN", u"THDE UR", u"$", u"$B", u"WED", u"K", u"Y", u"O"};
  std::mt19937 random(20261215);
  std::uniform_int_distribution<size_t> piece(0, std::size(kPieces) - 1);
  std::uniform_int_distribution<int> count(1, 9);
  int refused = 0;
  for (int i = 0; i < 20000; ++i) {
    u16 text;
    for (int n = count(random); n > 0; --n) text += kPieces[piece(random)];
    if (!date_recogniser::TooManyPartsAsGiven(text)) continue;
    ++refused;
    ASSERT_FALSE(whole(text)) << Utf16ToUtf8(text);
  }
  EXPECT_GT(refused, 3000);
}

// A conversion in the order m/d/y by a recogniser just reset, with the early refusals on or
// off (the whole way).
struct TConversion {
  bool ok;
  TDate date;
  bool operator==(const TConversion&) const = default;
};

// A text to convert with the year given to a date without one.
struct TTextAndYear {
  const char16_t* text;
  int year;
};

TConversion ConvertFromScratch(u16v text, int year, bool early) {
  TDateHelper::Reset();
  date_recogniser::EarlyRefusal() = early;
  TConversion r{};
  r.ok = TDateHelper::ConvertDate(text, r.date, u"m/d/y", year);
  date_recogniser::EarlyRefusal() = true;
  return r;
}

// A text with a "/" to come and no part that can be a day is refused on its shape as given;
// it turns away only what the whole way refuses. The table holds dates such a refusal could
// overlook: a day of one or two digits anywhere, a day written in hexadecimal after "$", and
// the year given to a date without one as its day.
TEST_P(DateHelperConvertTest, NoDayAsGivenTurnsAwayOnlyWhatTheWholeWayRefuses) {
  const auto whole = [](u16v text, int year) { return ConvertFromScratch(text, year, false).ok; };
  const TTextAndYear kDates[] = {
      {u"5/JAN/2020", 0}, {u"2020/JAN/5", 0},  {u"2020/JAN/05", 0}, {u"JAN 5 2020", 0},
      {u"2020/$C/$F", 0},  // 15 December 2020, in the order year first
      {u"2020/JAN", 5},    // 5 January 2020: the year given is the day
      {u" 010120", 0},     // no "/" to come: six digits read as a date
      {u"#20201231", 0},
  };
  for (const auto& d : kDates) {
    SCOPED_TRACE(Utf16ToUtf8(d.text));
    EXPECT_TRUE(whole(d.text, d.year));
    EXPECT_FALSE(date_recogniser::RefusedAsGiven(d.text, d.year));
  }
  // What it is for: descriptions whose numbers are all three digits or longer.
  for (const char16_t* text : {u"ATM WITHDRAWAL 041322 5417 MAPLE ST PEORIA ND",
                               u"ONLINE TRANSFER TO SAVINGS ...9998 TRANSACTION#: 1326757104",
                               u"\u00DCBERWEISUNG IBAN DE21535600705110227327 RECHNUNG NR. 328221"})
    EXPECT_TRUE(date_recogniser::RefusedAsGiven(text, 2026)) << Utf16ToUtf8(text);

  // A sweep: every text refused is refused by the whole way, with every year given.
  static const char16_t* const kPieces[] = {
      u"123", u"2020", u"0001", u"5",    u"12",  u"JAN", u"Mar", u"DEC", u"MON", u"EST", u"ST", u"th",
      u"de ", u"A",    u"X",    u"B",    u"F",   u" ",   u"/",   u"-",   u".",   u",",   u"#",  u"*",
      u"$",   u"$C",   u":",    u"10:30", u"T",  u"(UTC)", u"Jan 5/Jan 10", u"\u00DC", u"SEP", u"+"};
  std::mt19937 random(20261217);
  std::uniform_int_distribution<size_t> piece(0, std::size(kPieces) - 1);
  std::uniform_int_distribution<int> count(1, 6);
  static const int kYears[] = {0, -1, 5, 99, 100, 2026};
  int refused = 0;
  for (int i = 0; i < 20000; ++i) {
    u16 text;
    for (int n = count(random); n > 0; --n) text += kPieces[piece(random)];
    const int year = kYears[i % 6];
    if (!date_recogniser::RefusedAsGiven(text, year == 0 ? TDateHelper::DefaultYear : year)) continue;
    ++refused;
    ASSERT_FALSE(whole(text, year)) << Utf16ToUtf8(text) << " year " << year;
  }
  EXPECT_GT(refused, 3000);
}

// Once a "/" is sure to come, a text without a part that can be the day, or without two that
// can be the day and the year, is refused before the month names are looked for. It turns
// away only what the whole way refuses: the table holds dates each with one part that a
// careless count would overlook (a run of one or two digits at the end, a year of four
// digits, a day written in hexadecimal after "$", the year given to a date without one as
// its day), and with a digit for a date separator, which parts a run of digits.
TEST_P(DateHelperConvertTest, PartsLeftToReadTurnAwayOnlyWhatTheWholeWayRefuses) {
  const auto convert = ConvertFromScratch;
  const TTextAndYear kDates[] = {
      {u"2020/JAN/5", 0},  {u"5/JAN/2020", 0}, {u"JAN5", 0},  {u"2020JAN5", 0},
      {u"2020/JAN/$F", 0},  // 15 January 2020, in the order year first
      {u"2020/JAN", 5},     // 5 January 2020: the year given is the day
      {u"2020JAN", 12},
  };
  for (const auto& d : kDates) {
    SCOPED_TRACE(Utf16ToUtf8(d.text));
    const TConversion fast = convert(d.text, d.year, true);
    EXPECT_TRUE(fast.ok);
    EXPECT_TRUE(fast == convert(d.text, d.year, false));
    EXPECT_FALSE(date_recogniser::RefusedAsGiven(d.text, d.year == 0 ? TDateHelper::DefaultYear : d.year));
  }
  {
    // Where "9" separates the parts of a date, "JAN5912" reads "JAN/5/12" and "2020/1295"
    // reads "2020/12/5".
    TFormatSettings nines = GetParam() == Locale::Us ? UsSettings() : GermanSettings();
    nines.DateSeparator = u'9';
    TFormatSettingsScope scope(nines);
    for (const char16_t* text : {u"JAN5912", u"2020/1295"}) {
      SCOPED_TRACE(Utf16ToUtf8(text));
      EXPECT_TRUE(convert(text, 0, true).ok);
      EXPECT_TRUE(date_recogniser::MayStillBeDate(text, 2026));
      EXPECT_FALSE(date_recogniser::RefusedAsGiven(text, 2026));
    }
  }
  TDateHelper::Reset();  // the separators of the settings in force again
  // What it is for: descriptions, as the rewrites leave them, with one short run of digits.
  for (const char16_t* text : {u"REMOTEDEPOSITUHLLMBC8ZB", u"IBURM44DFU", u"DAUERAUFTRAGMIETEWOHNUNGN2LYJT",
                               u"PAYMENTTO12345CONF"})
    EXPECT_FALSE(date_recogniser::MayStillBeDate(text, 2026)) << Utf16ToUtf8(text);
  // ... and as given, before any rewrite.
  // A month form at the start that does not come back after a "/" cannot be cut as a range.
  for (const char16_t* text : {u"IBURM44DFU", u"PAYMENT TO 12345 CONF", u"BLZ 12 KTO X", u"REMOTE DEPOSIT MY42UHC2PY",
                               u"INSTANT PAYMENT TO MARY WATSON CONF# V68MZQEYVG"})
    EXPECT_TRUE(date_recogniser::RefusedAsGiven(text, 2026)) << Utf16ToUtf8(text);

  // A sweep: the same answer either way, with every year given.
  static const char16_t* const kPieces[] = {
      u"5",   u"12",  u"31",  u"0",   u"123", u"2020", u"12345", u"JAN", u"Mar", u"enero", u"XY",
      u"ZB",  u"$",   u"$F",  u"$C",  u"/",   u"-",    u",",     u", ",  u".",   u" ",     u"'",
      u"#",   u"ST",  u"MON", u"EST", u"de ", u"(",    u"+",     u"\u00E9", u"10:30", u"1:2:3", u"T",
      u"(UTC)", u"Jan 5/Jan 10"};
  std::mt19937 random(20261215);
  std::uniform_int_distribution<size_t> piece(0, std::size(kPieces) - 1);
  std::uniform_int_distribution<int> count(1, 6);
  static const int kYears[] = {0, -1, 5, 12, 99, 100};
  int dates = 0;
  int refusedAsGiven = 0;
  for (int i = 0; i < 20000; ++i) {
    u16 text;
    for (int n = count(random); n > 0; --n) text += kPieces[piece(random)];
    const int year = kYears[i % 6];
    const TConversion fast = convert(text, year, true);
    const TConversion whole = convert(text, year, false);
    ASSERT_TRUE(fast == whole) << Utf16ToUtf8(text) << " year " << year << ": " << fast.ok << ", the whole way "
                               << whole.ok;
    const bool refused = date_recogniser::RefusedAsGiven(text, year == 0 ? TDateHelper::DefaultYear : year);
    ASSERT_FALSE(refused && whole.ok) << Utf16ToUtf8(text) << " year " << year;
    dates += fast.ok ? 1 : 0;
    refusedAsGiven += refused ? 1 : 0;
  }
  EXPECT_GT(dates, 500);
  EXPECT_GT(refusedAsGiven, 3000);
}

// Amounts with thousands marks are refused at once; whatever their runs and marks, the
// answer is that of the whole way, with dots separating dates or not, in every order.
TEST_P(DateHelperConvertTest, GroupedAmountsAgreeWithTheWholeWay) {
  static const char16_t* const kRuns[] = {u"0", u"5", u"12", u"13", u"012", u"013", u"455", u"2020", u"99999", u"1234567890"};
  const auto convert = [](const u16& text, const char16_t* order, bool dots, bool early) {
    TDateHelper::Reset();
    TDateHelper::ConsiderDotAsSeparator(dots);
    date_recogniser::EarlyRefusal() = early;
    TDate d = 0;
    const bool ok = TDateHelper::ConvertDate(text, d, order, 0);
    date_recogniser::EarlyRefusal() = true;
    return std::make_pair(ok, d);
  };
  int dates = 0;
  for (const char16_t* a : kRuns)
    for (const char16_t* b : kRuns)
      for (const char16_t* c : kRuns)
        for (const u16v marks : {u16v(u".,"), u16v(u",."), u16v(u".."), u16v(u",,")}) {
          u16 text = u16(a) + marks[0] + b + marks[1] + c;
          for (const u16& t : {text, text + marks[1] + u"56"}) {
            for (const bool dots : {true, false})
              for (const char16_t* order : {u"m/d/y", u"d/m/y", u"y/m/d"}) {
                const auto fast = convert(t, order, dots, true);
                ASSERT_EQ(fast, convert(t, order, dots, false)) << Utf16ToUtf8(t) << " " << dots;
                dates += fast.first ? 1 : 0;
              }
          }
        }
  // Some of them are dates: "5.012,2020" in d/m/y.
  EXPECT_GT(dates, 10);
}

// The answer of a recogniser set up afresh, with dots separating dates or not, and with the
// early refusals or the whole way.
std::pair<bool, TDate> ConvertAfresh(const u16& text, const char16_t* order, int year, bool dots, bool early) {
  TDateHelper::Reset();
  TDateHelper::ConsiderDotAsSeparator(dots);
  date_recogniser::EarlyRefusal() = early;
  TDate d = 0;
  const bool ok = TDateHelper::ConvertDate(text, d, order, year);
  date_recogniser::EarlyRefusal() = true;
  return std::make_pair(ok, d);
}

// Amounts with a decimal comma and no other mark are refused at once; the answer is that of
// the whole way for every pair of runs, whatever year is given to a date without one, with
// dots separating dates or not, in every order. The runs sit on both sides of the bounds a
// day (31) and a month (12) may reach, and of the nine digits a number may have.
TEST_P(DateHelperConvertTest, CommaAmountsAgreeWithTheWholeWay) {
  static const char16_t* const kBefore[] = {u"0",  u"00", u"5",  u"12", u"13",  u"29",        u"31",
                                            u"32", u"45", u"099", u"193", u"999999999", u"1234567890"};
  static const char16_t* const kAfter[] = {u"0", u"05", u"2", u"12", u"29", u"31", u"75", u"2020", u"123"};
  int dates = 0;
  for (const char16_t* a : kBefore)
    for (const char16_t* b : kAfter) {
      const u16 text = u16(a) + u"," + b;
      for (const int year : {0, -1, 5, 45, 99, 100, 2026})
        for (const bool dots : {true, false})
          for (const char16_t* order : {u"m/d/y", u"d/m/y", u"y/m/d"}) {
            const auto fast = ConvertAfresh(text, order, year, dots, true);
            ASSERT_EQ(fast, ConvertAfresh(text, order, year, dots, false))
                << Utf16ToUtf8(text) << " year " << year << " " << Utf16ToUtf8(order);
            dates += fast.first ? 1 : 0;
          }
    }
  // Some of them are dates: "12,05", and "45,05" with a year of one or two digits (5 May 2045).
  EXPECT_GT(dates, 100);
}

// A number after words ("CHECK 1001") is refused at once; the answer is that of the whole way
// whatever the words (weekdays, time zones and ordinal endings that go, month names, marks),
// whatever the number (six and eight digits read as dates once the words went, one or two as
// a day), with dots separating dates or not, in every order and with every year given.
TEST_P(DateHelperConvertTest, NumberAfterWordsAgreesWithTheWholeWay) {
  static const char16_t* const kWords[] = {u"CHECK", u"NR.", u"Jan", u"DEC", u"MON", u"Monday", u"EST", u"ST",
                                           u"th",    u"de ", u"DE C", u"A",  u"X",   u"MAI",    u"June", u" ",
                                           u".",     u",",   u"-",   u" - ", u"12",  u"#",      u"fee",
                                           // Letters that stay, or go only with a word that fits.
                                           u"*",     u"FEE ", u"NR ", u"V",  u"SUN", u"Th",     u"RD",
                                           u"OVERDRAFT FOR ITEM ", u"NON-BANK", u"TUESDAY"};
  static const char16_t* const kNumbers[] = {u"5",      u"31",      u"123",      u"1001",     u"000",
                                             u"0012",   u"12345",   u"123120",   u"1231202",  u"20201231",
                                             u"202012319", u"0000000"};
  std::mt19937 random(20261216);
  std::uniform_int_distribution<size_t> word(0, std::size(kWords) - 1);
  std::uniform_int_distribution<size_t> number(0, std::size(kNumbers) - 1);
  std::uniform_int_distribution<int> count(1, 4);
  static const char16_t* const kOrders[] = {u"m/d/y", u"d/m/y", u"y/m/d"};
  static const int kYears[] = {0, -1, 5, 99, 100};
  int dates = 0;
  for (int i = 0; i < 4000; ++i) {
    u16 text;
    for (int n = count(random); n > 0; --n) text += kWords[word(random)];
    text += kNumbers[number(random)];
    const char16_t* order = kOrders[i % 3];
    const int year = kYears[i % 5];
    const bool dots = i % 7 < 4;
    const auto fast = ConvertAfresh(text, order, year, dots, true);
    ASSERT_EQ(fast, ConvertAfresh(text, order, year, dots, false))
        << Utf16ToUtf8(text) << " year " << year << " " << Utf16ToUtf8(order) << " dots " << dots;
    dates += fast.first ? 1 : 0;
  }
  // Some of them are dates: "MON 123120", "Jan 31".
  EXPECT_GT(dates, 50);
}

// The same row asks about a description twice (the splitter and the scan), and the answer is
// the first one's while nothing that decides it changed: the text (an equally long one may be
// a date), the year given to dates without one, and the state; not the order. The rows run in
// one go, each against the answer of a recogniser that starts afresh.
TEST_P(DateHelperConvertTest, LongTextAskedAgainGetsTheFirstAnswer) {
  const u16 withTime = u"December 31, 2020 10:30:00 EST";
  const u16 noDay = u"December 32, 2020 10:30:00 EST";  // as long
  const u16 noYear = u"December 31 10:30:00 (UTC+01:00)";
  const u16 dotted = u"31.12.2020 10:30:00 (UTC+01:00)";
  const u16 description = u"GIROCARD BLUMENLADEN KG//FRANKFURT/DE 01.01 05:59 FOLGENR. 849";
  const struct {
    const u16& text;
    const char16_t* order;
    int year;
    bool dots;
    bool date;
  } rows[] = {
      {noDay, u"m/d/y", 0, true, false},        {withTime, u"m/d/y", 0, true, true},
      {withTime, u"d/m/y", 0, true, true},      {noDay, u"d/m/y", 0, true, false},
      {description, u"m/d/y", 0, true, false},  {description, u"d/m/y", 0, true, false},
      {noYear, u"m/d/y", -1, true, false},      {noYear, u"d/m/y", 0, true, true},
      {dotted, u"d/m/y", 0, false, false},      {dotted, u"d/m/y", 0, true, true},
      {withTime, u"y/m/d", 0, true, true},
  };
  // Each question first to a recogniser that has seen nothing ...
  std::vector<TDate> cold;
  for (const auto& r : rows) {
    TDateHelper::Reset();
    TDateHelper::ConsiderDotAsSeparator(r.dots);
    TDate d = -1;
    EXPECT_EQ(TDateHelper::ConvertDate(r.text, d, r.order, r.year), r.date) << Utf16ToUtf8(r.text);
    cold.push_back(d);
  }
  // ... then all in one go, each remembering what the ones before it left.
  TDateHelper::Reset();
  for (size_t k = 0; k < std::size(rows); ++k) {
    const auto& r = rows[k];
    SCOPED_TRACE(Utf16ToUtf8(r.text) + " " + Utf16ToUtf8(r.order) + " year " + std::to_string(r.year));
    if (TDateHelper::IsDotConsideredAsSeparator() != r.dots) TDateHelper::ConsiderDotAsSeparator(r.dots);
    TDate d = -1;
    EXPECT_EQ(TDateHelper::ConvertDate(r.text, d, r.order, r.year), r.date);
    EXPECT_EQ(d, cold[k]);
  }
}

// The date column asks about the text of the row before it again and again; a short text asked
// right after itself in another order or with another year given gets its own answer, not the
// one remembered last. The rows run in one go, each against a recogniser that starts afresh.
TEST_P(DateHelperConvertTest, ShortTextAskedAgainKeepsItsOrderAndYear) {
  const struct {
    const char16_t* text;
    const char16_t* order;
    int year;
  } rows[] = {
      {u"03/04/2020", u"m/d/y", 0}, {u"03/04/2020", u"m/d/y", 0}, {u"03/04/2020", u"d/m/y", 0},
      {u"03/04/2020", u"m/d/y", 0}, {u"03/04", u"m/d/y", 0},      {u"03/04", u"m/d/y", -1},
      {u"03/04", u"m/d/y", 2019},   {u"03/04", u"y/m/d", 2019},   {u"3 Jan", u"d/m/y", 0},
      {u"3 Jan", u"d/m/y", -1},     {u"03/04/2020", u"y/m/d", 0}, {u"03/04/2020", u"d/m/y", 0},
  };
  std::vector<std::pair<bool, TDate>> cold;
  for (const auto& r : rows) {
    TDateHelper::Reset();
    TDate d = -1;
    const bool ok = TDateHelper::ConvertDate(r.text, d, r.order, r.year);
    cold.emplace_back(ok, d);
  }
  TDateHelper::Reset();
  for (size_t k = 0; k < std::size(rows); ++k) {
    const auto& r = rows[k];
    SCOPED_TRACE(Utf16ToUtf8(r.text) + " " + Utf16ToUtf8(r.order) + " year " + std::to_string(r.year));
    TDate d = -1;
    EXPECT_EQ(TDateHelper::ConvertDate(r.text, d, r.order, r.year), cold[k].first);
    EXPECT_EQ(d, cold[k].second);
  }
}

// German descriptions carry the card payment's day and time, pay periods, exchange rates and
// dates with month names; their dots and commas each become a "/" on the way (or a dot
// refuses the text while dots may not separate), so they count among the parts to come. The
// sweep pieces such descriptions together, in mixed case and upper-cased, with dots allowed
// and not, in both orders and with every year given: the answer on the text as given (early
// refusals on) is the whole way's, a text refused as given is refused by the whole way, and
// a text gets the answer of its upper-cased form (which the content guess notes for the scan).
TEST_P(DateHelperConvertTest, DescriptionsWithDaysAndTimesAgreeWithTheWholeWay) {
  static const char16_t* const kPieces[] = {
      u"Kartenzahlung ", u"Baumarkt ", u"M\u00FCnchen ", u"Stra\u00DFe ", u"Gehalt/Lohn ", u"Abrechnung ",
      u"Karte ", u"Kurs ", u"des ", u"Juni ", u"M\u00E4rz ", u"Mai ", u"Okt. ", u"Dez ", u"Mon, ", u"am ",
      u"01.05. ", u"31.12.", u"1.", u"17. ", u"11:57 ", u"10:30:00", u"3372", u"10/2015 ", u"2015",
      u"DE09370501981234567890 ", u"1,4670", u"12,", u", ", u".", u",", u" ", u"5", u"31", u"/",
      u"-", u"2015-05-01T11:57 ", u"Jan 5/Jan 10 ", u"(UTC) ", u"e.K. ", u"Nr. ", u"'20"};
  std::mt19937 random(20261216);
  std::uniform_int_distribution<size_t> piece(0, std::size(kPieces) - 1);
  std::uniform_int_distribution<int> count(1, 7);
  static const int kYears[] = {0, -1, 5, 2026};
  const auto convert = [](u16v text, const char16_t* order, int year, bool dots, bool early) {
    TDateHelper::Reset();
    TDateHelper::ConsiderDotAsSeparator(dots);
    date_recogniser::EarlyRefusal() = early;
    TDateHelper::SetConfirmedDateFormat(u"none");
    TDate d = 0;
    const bool ok = TDateHelper::ConvertDate(text, d, order, year);
    const std::string confirmed = Utf16ToUtf8(TDateHelper::ConfirmedDateFormat());
    date_recogniser::EarlyRefusal() = true;
    return std::make_tuple(ok, d, confirmed);
  };
  int dates = 0;
  int refusedAsGiven = 0;
  for (int i = 0; i < 30000; ++i) {
    u16 text;
    for (int n = count(random); n > 0; --n) text += kPieces[piece(random)];
    if (i % 2) UpperCaseIn(text);
    const char16_t* order = i % 3 ? u"d/m/y" : u"m/d/y";
    const int year = kYears[i % 4];
    const bool dots = i % 5 != 0;
    const auto fast = convert(text, order, year, dots, true);
    const auto whole = convert(text, order, year, dots, false);
    ASSERT_EQ(fast, whole) << Utf16ToUtf8(text) << " year " << year << (dots ? "" : " no dots");
    u16 upper = text;
    UpperCaseIn(upper);
    ASSERT_EQ(convert(upper, order, year, dots, true), fast) << Utf16ToUtf8(text) << " upper-cased";
    TDateHelper::Reset();
    TDateHelper::ConsiderDotAsSeparator(dots);
    const bool refused = date_recogniser::RefusedAsGiven(text, year == 0 ? TDateHelper::DefaultYear : year);
    ASSERT_FALSE(refused && std::get<0>(whole)) << Utf16ToUtf8(text) << " year " << year << (dots ? "" : " no dots");
    dates += std::get<0>(fast) ? 1 : 0;
    refusedAsGiven += refused ? 1 : 0;
  }
  // The sweep holds dates, and the refusal on the text as given turns most descriptions away.
  EXPECT_GT(dates, 300);
  EXPECT_GT(refusedAsGiven, 15000);

  // What it is for: a card payment's day and time, and a payment's day before its time.
  for (const char16_t* text : {u"Kartenzahlung Baumarkt Eichenhain M\u00FCnchen 01.05. 11:57 Karte 3372",
                               u"Bargeldauszahlung GA Nr. 91517362 BLZ 23169801 Dresden 09.01. 18:12",
                               u"Gutschrift R\u00FCckgabe Kartenzahlung Optik Becker e.K. Dresden 03.01. 10:22 Karte 9742"})
    EXPECT_TRUE(date_recogniser::RefusedAsGiven(text, 2026)) << Utf16ToUtf8(text);
  // Dates whose dots and commas are all the parts they have.
  for (const char16_t* text : {u"31.12.2020", u"Dec. 31, 2020", u"1. M\u00E4rz 2021", u"5,1,2020"}) {
    SCOPED_TRACE(Utf16ToUtf8(text));
    EXPECT_TRUE(std::get<0>(convert(text, u"d/m/y", 0, true, true)));
    EXPECT_FALSE(date_recogniser::RefusedAsGiven(text, 2026));
  }
}

// The count of the "/" to come may pass over the letters, blanks and signs after a unit that
// stays and is no digit, eight units at a time; it is the count of the walk that reads every
// unit, wherever the text is cut and whatever count is enough. The pieces put long stretches
// of loose and firm letters between digits, marks and dashes, so that the stretches passed
// over end in every lane of a block of eight and past its end.
TEST(DateHelperShapeTest, PartsCountedAlikeWithAndWithoutSkipping) {
  static const char16_t* const kPieces[] = {
      u"INSTANT PAYMENT ", u"BLZ", u"X", u"q", u"Maple", u" ", u"  ", u"5", u"12", u"2020", u"0", u"/", u"-",
      u" - ", u".", u",", u"#", u"*", u"'", u"\u00E9", u"\u00DC", u"\u00A0", u"\u0131", u"MON", u"EST", u"DE ",
      u"TH", u"ST", u"ABCDEFGHIJKLMNOPQRSTUVWXYZ", u"+", u"$", u":", u"(", u"\u017F"};
  std::mt19937 random(20261218);
  std::uniform_int_distribution<size_t> piece(0, std::size(kPieces) - 1);
  std::uniform_int_distribution<int> count(1, 12);
  for (int i = 0; i < 30000; ++i) {
    u16 text;
    for (int n = count(random); n > 0; --n) text += kPieces[piece(random)];
    const size_t end = i % 4 == 0 ? text.size() : std::uniform_int_distribution<size_t>(0, text.size())(random);
    for (int enough : {1, 2, 3, 1000}) {
      ASSERT_EQ(date_recogniser::PartsAsGiven(text, end, enough, true),
                date_recogniser::PartsAsGiven(text, end, enough, false))
          << Utf16ToUtf8(text) << " to " << end << ", enough " << enough;
    }
  }
}

// A text whose rewrites may begin with a month form is refused on its parts only when the cut
// of a range ("Jan 5/Jan 10") cannot keep a date: the form must come back after the first "/"
// with only units that may go between its letters, within the five digits and firm units that
// the three units before the "/" and the form's first two letters can hold, and what the cut
// keeps must hold a digit 1-9. The table holds dates that each press on one of those rules,
// though none needs all five digits and firm units (a limit of three would let them through
// too: the bound is the one reasoning proves); the
// descriptions beside them begin with a form that comes back too late, broken or after a
// text that keeps no digit. A sweep of range-like texts checks every refusal against the
// whole way.
TEST_P(DateHelperConvertTest, RangeCutIsRuledOutOnlyWhereItCannotKeepADate) {
  const auto whole = [](u16v text, int year) { return ConvertFromScratch(text, year, false).ok; };
  const TTextAndYear kDates[] = {
      {u"JAN05/JAN 10 X1X2X3", 0},     // the digit 1-9 is the second unit kept after the form
      {u"JAN 5/JMONAN 10 X1X2X3", 0},  // a weekday between the letters that come back
      {u"JAN 5/J*AN 10 X1X2X3", 0},    // a sign between them
      {u"JUL 5/JUL 10 X1X2X3", 0},     // firm letters in the form, both times
      {u"JAN 12/JAN 10 X1X2X3", 0},    // two digits and the firm "J" before the form comes back
      {u"MON JAN 5/JAN 10 X1X2X3", 0}, // a weekday before the form
      {u"JAN5/JAN X1X2X3", 5},         // the year given is the day
  };
  for (const auto& d : kDates) {
    SCOPED_TRACE(Utf16ToUtf8(d.text));
    EXPECT_TRUE(whole(d.text, d.year));
    EXPECT_FALSE(date_recogniser::RefusedAsGiven(d.text, d.year == 0 ? TDateHelper::DefaultYear : d.year));
  }
  for (const char16_t* text :
       {u"DIRECT DEP MAPLE SCHOOL DIST PAYROLL C14P50N4884", u"JAN 5/JXAN 10 X1X2X3",
        u"INSTANT PAYMENT FROM SUSAN WILLIAMS ON 04/13 REF # 1JPSRKQ3MZR7", u"JAN XYZ/JAN 10 X1X2X3",
        u"PAYMENT TO EASTSIDE CARD ENDING IN 2635 CONF GXXAJR92", u"INSTANT PAYMENT TO BRANDON BROWN CONF# A5MJQ1JRA7",
        // A letter sure to stay (the "U" of "JUAN", after the firm "J" and beginning no dropped
        // word) breaks the form that comes back, though a letter of a dropped word may go.
        u"JAN 5/JUAN 10 X1X2X3",
        // Of two letters before the form that no word holds side by side, one stays: "WY" cannot
        // both go, so the text does not begin with the form.
        u"WY JAN 5/JAN 10 X1X2X3"}) {
    SCOPED_TRACE(Utf16ToUtf8(text));
    EXPECT_TRUE(date_recogniser::RefusedAsGiven(text, 2026));
    EXPECT_FALSE(whole(text, 2026));
  }

  static const char16_t* const kPieces[] = {u"JAN", u"Jul", u"DEC", u"D\u00C9C", u"5", u"05", u"0", u"12", u"2020",
                                            u"X",   u"L",   u"B",   u"MON",       u"EST", u"ST", u"#", u"*", u" ",
                                            u"/",   u"-",   u"'",   u".",         u"A",   u"N",  u"J", u"X1X2X3"};
  std::mt19937 random(20261219);
  std::uniform_int_distribution<size_t> piece(0, std::size(kPieces) - 1);
  std::uniform_int_distribution<int> count(2, 9);
  static const int kYears[] = {0, -1, 5, 2026};
  int refused = 0;
  int dates = 0;
  for (int i = 0; i < 20000; ++i) {
    u16 text = kPieces[piece(random) % 4];  // a form first, most of the time kept
    for (int n = count(random); n > 0; --n) text += kPieces[piece(random)];
    const int year = kYears[i % 4];
    const bool ok = whole(text, year);
    dates += ok ? 1 : 0;
    if (!date_recogniser::RefusedAsGiven(text, year == 0 ? TDateHelper::DefaultYear : year)) continue;
    ++refused;
    ASSERT_FALSE(ok) << Utf16ToUtf8(text) << " year " << year;
  }
  EXPECT_GT(refused, 5000);
  EXPECT_GT(dates, 100);
}

// The month forms that the range cut looks for are every three-unit text that the month test
// accepts: each such text may begin what the rewrites leave, and come back after a "/" for the cut.
TEST(DateHelperShapeTest, MonthFormsAreAllTheThreeLetterMonths) {
  u16 alphabet;
  for (char16_t c = u'A'; c <= u'Z'; ++c) alphabet += c;
  for (char16_t c = u'a'; c <= u'z'; ++c) alphabet += c;
  alphabet += u"\u00C9\u00E9\u00DB\u00FB\u017D\u017E\u0131\u017F\u00C4\u00E4\u00C7";
  int months = 0;
  for (char16_t a : alphabet)
    for (char16_t b : alphabet)
      for (char16_t c : alphabet) {
        const char16_t text[3] = {a, b, c};
        const u16v t(text, 3);
        if (!TDateHelper::IsMonthAbbreviation(t)) continue;
        ++months;
        ASSERT_TRUE(date_recogniser::MayBeginWithMonth(t, 3)) << Utf16ToUtf8(t);
        const u16 range = u16(t) + u"5/" + u16(t) + u"10";
        ASSERT_TRUE(date_recogniser::MayCutRange(range, range.size())) << Utf16ToUtf8(range);
      }
  EXPECT_GT(months, 25 * 8);
}

INSTANTIATE_TEST_SUITE_P(Records, DateHelperConvertTest, ::testing::Values(Locale::Us, Locale::German),
                         LocaleName);

}  // namespace
}  // namespace moravex
