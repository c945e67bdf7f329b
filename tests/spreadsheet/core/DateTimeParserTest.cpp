/*
 * Exercises TDateTimeParser in three ways: free-form TryParse under invariant, US, day-first and
 * German settings, TryParseExact against lists of patterns, and Parse with its exception texts.
 * ExpectParses runs each case with the flag that keeps a lone time on day zero. At builds the
 * expected values by adding EncodeDate and EncodeTime. The clock test fixes the clock and releases
 * it afterwards, since other tests read the real date.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"
#include "spreadsheet/core/DateTimeParser.h"
#include "spreadsheet/core/VevoZedFormatSettings.h"
#include "TestSettings.h"

namespace moravex {
namespace {

// The invariant settings' active record, for cases that should depend on no locale's names or
// separators.
const TFormatSettings& Inv() { return TVevoZedFormatSettings::Invariant().ActiveRecord(); }

// A date value counts days, with the time of day as the fraction, so adding the two parts gives
// the instant; At(2017, 3, 5, 12) ends in .5.
TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return EncodeDate(y, mo, d) + EncodeTime(h, mi, s, ms);
}

struct ParseCase {
  const char16_t* text;
  bool ok;
  TDateTime expected;
};

// The parsed value is compared only when the parse both succeeded and was meant to; the 1e-9
// tolerance is in days, under one millisecond, and the text is printed in UTF-8 on failure.
void ExpectParses(const TFormatSettings& settings, std::initializer_list<ParseCase> cases) {
  for (const ParseCase& c : cases) {
    TDateTime v = 0;
    const bool ok = TDateTimeParser::TryParse(c.text, settings, dtsNoCurrentDateDefault, v);
    EXPECT_EQ(ok, c.ok) << Utf16ToUtf8(c.text);
    if (ok && c.ok) {
      EXPECT_NEAR(v, c.expected, 1e-9) << Utf16ToUtf8(c.text);
    }
  }
}

TEST(DateTimeParserTest, InvariantSettingsReadIsoAndTimes) {
  // With no date in the text, the value is the fraction alone, 12.5 / 24 = 0.5208333.
  const TDateTime t1230 = EncodeTime(12, 30, 0, 0);
  ExpectParses(Inv(), {
      {u"2017-03-05T12:30:00", true, At(2017, 3, 5, 12, 30)},
      {u"2017-03-05", true, At(2017, 3, 5)},
      {u"2017-03-05T12:30:00Z", true, At(2017, 3, 5, 12, 30)},       // the zone changes nothing
      {u"2017-03-05T12:30:00+02:00", true, At(2017, 3, 5, 12, 30)},
      {u"2017-03-05T12:30:00.25", true, At(2017, 3, 5, 12, 30, 0, 250)},
      {u"2017-03-05 12:30", true, At(2017, 3, 5, 12, 30)},
      {u"12:30:00", true, t1230},                                    // 30 December 1899
      {u"1:30 PM", true, EncodeTime(13, 30, 0, 0)},
      {u"12:15 AM", true, EncodeTime(0, 15, 0, 0)},
      {u"March 5, 2017", true, At(2017, 3, 5)},
      {u"Sunday, March 5, 2017", true, At(2017, 3, 5)},
      {u"Monday, March 5, 2017", false, 0},                          // 5 March 2017 was a Sunday
      {u"3/5/2017", true, At(2017, 3, 5)},
      {u"2017-02-30", false, 0},
      {u"25:00", false, 0},
      {u"", false, 0},
      {u"abc", false, 0},
      {u"12345", false, 0},
      {u"2017-03-05x", false, 0},
  });
}

// The US cases also check the two-digit year pivot from both sides.
TEST(DateTimeParserTest, OrderOfTheShortDatePatternDecides) {
  ExpectParses(testing::UsSettings(), {
      {u"3/5/17", true, At(2017, 3, 5)},
      {u"3/5/45", true, At(1945, 3, 5)},  // two-digit years: 30-99 in the 1900s
      {u"3/5/29", true, At(2029, 3, 5)},
  });
  TFormatSettings dmy = testing::UsSettings();
  // Only the short date pattern changes, so "5/3/17" now reads day first as 5 March.
  dmy.ShortDateFormat = u"dd/MM/yyyy";
  ExpectParses(dmy, {
      {u"5 March 2017", true, At(2017, 3, 5)},
      {u"5/3/17", true, At(2017, 3, 5)},
  });
  TFormatSettings german = testing::GermanSettings();
  ExpectParses(german, {
      {u"5. M\u00E4rz 2017", true, At(2017, 3, 5)},
      {u"5 March 2017", true, At(2017, 3, 5)},  // English names are accepted everywhere
  });
}

TEST(DateTimeParserTest, MissingYearIsTheCurrentOne) {
  // The fixed clock reads 1 June 2031, 09:00, so a missing year becomes 2031 and a lone time lands
  // on 1 June.
  SetFixedClock(TFixedClock{At(2031, 6, 1, 9), 0});
  TDateTime v = 0;
  EXPECT_TRUE(TDateTimeParser::TryParse(u"Mar 5", testing::UsSettings(), dtsNoCurrentDateDefault, v));
  EXPECT_EQ(v, At(2031, 3, 5));
  // Without style 8 a time alone lies on today.
  EXPECT_TRUE(TDateTimeParser::TryParse(u"10:00", testing::UsSettings(), 0, v));
  EXPECT_EQ(v, At(2031, 6, 1, 10));
  // The checks above are EXPECTs, which do not end the test, so this reset is reached even when
  // they fail.
  SetFixedClock(std::nullopt);
}

// YearMonthDayFormats derives its candidate list from the short date pattern. The count drops when
// the pattern starts with the year or lacks a part, and the fourth entry follows the pattern's
// order of day and month.
TEST(DateTimeParserTest, PatternListsFollowTheShortDatePattern) {
  struct Case { const char16_t* pattern; size_t count; const char16_t* first4th; } cases[] = {
      {u"MM/dd/yyyy", 15, u"yyyy/MMMM/d"},
      {u"dd.MM.yyyy", 15, u"yyyy/MMMM/d"},
      {u"yyyy-MM-dd", 12, u"yyyy/MMMM/d"},
      {u"yyyy/dd/MM", 10, u"yyyy/d/MMMM"},
      {u"dd/yyyy", 7, u"M/yyyy/d"},
  };
  for (const Case& c : cases) {
    const auto& list = TDateTimeParser::YearMonthDayFormats(c.pattern);
    ASSERT_EQ(list.size(), c.count) << Utf16ToUtf8(c.pattern);
    EXPECT_EQ(list[3], c.first4th) << Utf16ToUtf8(c.pattern);
  }
  // Entry 9 shows the month/day order carried into the two-digit-year form.
  EXPECT_EQ(TDateTimeParser::YearMonthDayFormats(u"MM/dd/yyyy")[9], u"MMMM/d/yy");
  EXPECT_EQ(TDateTimeParser::YearMonthDayFormats(u"dd/MM/yyyy")[9], u"d/MMMM/yy");
}

TEST(DateTimeParserTest, CjkDatesWithTheUnterminatedQuote) {
  // The last quote of yyyy'年'M'月'd'日 has no partner and runs to the end: the text must
  // end in the day mark.
  ExpectParses(Inv(), {
      {u"2024\u5E743\u67085\u65E5", true, At(2024, 3, 5)},
      {u"2024\u5E743\u67085", false, 0},
      {u"9\u664215\u520630\u79D2", true, EncodeTime(9, 15, 30, 0)},
  });
}

// Each case passes a list of patterns; blank patterns ("" and "  ") are passed over and a later
// one still matches. A failed parse sets the output to MinParsedDateTime, which is why the value
// is checked on failure too.
TEST(DateTimeParserTest, ExactPatterns) {
  struct Case { const char16_t* text; std::vector<u16> patterns; bool ok; TDateTime expected; } cases[] = {
      {u"2017-03-05T12:30:00.5", {u"yyyy-MM-ddTHH:mm:ss.f"}, true, At(2017, 3, 5, 12, 30, 0, 500)},
      {u"2017-03-05", {u"", u"  ", u"yyyy-MM-dd"}, true, At(2017, 3, 5)},
      {u"2017-3-05", {u"yyyy-MM-dd"}, false, MinParsedDateTime},  // MM wants two digits
      {u"17-03-05", {u"yyyy-MM-dd"}, false, MinParsedDateTime},   // yyyy wants four
      {u"2017-03-05Z", {u"yyyy-MM-ddK"}, true, At(2017, 3, 5)},
      {u"2017-03-05+01:00", {u"yyyy-MM-ddK"}, true, At(2017, 3, 5)},
      {u"2017-03-05", {u"yyyy-MM-ddK"}, true, At(2017, 3, 5)},
      {u"05 Mar 2017", {u"dd MMM yyyy"}, true, At(2017, 3, 5)},
      {u"05 March 2017", {u"dd MMM yyyy"}, false, MinParsedDateTime},
      {u"10:00 PM", {u"hh:mm tt"}, true, EncodeTime(22, 0, 0, 0)},
      {u"13:00 PM", {u"HH:mm tt"}, false, MinParsedDateTime},
      {u"2017/03/05", {u"yyyy/MM/dd"}, true, At(2017, 3, 5)},
      {u"2017.03.05", {u"yyyy/MM/dd"}, false, MinParsedDateTime},  // "/" is the date separator here
      {u"", {u"yyyy"}, false, MinParsedDateTime},
      {u"05 03, 2017", {u"dd' 'MM, yyyy"}, true, At(2017, 3, 5)},  // quoted blank, comma literal
      {u"05  03 2017", {u"dd MM yyyy"}, false, MinParsedDateTime},  // exact: one blank for one
  };
  for (const Case& c : cases) {
    TDateTime v = 0;
    EXPECT_EQ(TDateTimeParser::TryParseExact(c.text, c.patterns, Inv(), dtsNoCurrentDateDefault, v), c.ok)
        << Utf16ToUtf8(c.text);
    EXPECT_NEAR(v, c.expected, 1e-9) << Utf16ToUtf8(c.text);
  }
}

// Unreadable text raises EConvertError with a fixed message. When the short date pattern gives no
// order of month and day, the message names that pattern instead.
TEST(DateTimeParserTest, ParseRaisesTheConversionError) {
  const struct { const char16_t* text; const char* message; } cases[] = {
      {u"", "String was not recognized as a valid DateTime."},
      {u"nonsense", "String was not recognized as a valid DateTime."},
  };
  for (const auto& c : cases) {
    try {
      TDateTimeParser::Parse(c.text, Inv(), dtsNoCurrentDateDefault);
      ADD_FAILURE() << Utf16ToUtf8(c.text);
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  TFormatSettings noOrder = Inv();
  noOrder.ShortDateFormat = u"yyyy";
  try {
    TDateTimeParser::Parse(u"xyz", noOrder, dtsNoCurrentDateDefault);
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Order of month and date is not defined by yyyy");
  }
  // Day numbers count from 30 December 1899: 1 January 2024 is 45292, and adding 31 days of
  // January and 29 of February gives 45352.
  EXPECT_EQ(TDateTimeParser::Parse(u"2024-03-01", Inv(), dtsNoCurrentDateDefault), 45352);
}

}  // namespace
}  // namespace moravex
