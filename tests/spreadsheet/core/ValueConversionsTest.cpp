/*
 * Checks text-to-value conversions under fixed format settings. It covers number parsing with
 * percent and currency, the number-format flags read from a text, and date and elapsed-time
 * parsing into serials. It also covers the integer and decimal helpers, fraction approximation in
 * MathUtils, and Windows-1252 and surrogate handling in CharUtils. The fixture installs US
 * settings as the current ones, so no result depends on the machine.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "spreadsheet/core/DateTimeParser.h"
#include "spreadsheet/core/NumberFormat.h"
#include "spreadsheet/core/ValueConversions.h"
#include "spreadsheet/core/VevoZedFormatSettings.h"
#include "TestSettings.h"

namespace moravex {
namespace {

// Runs a test under explicit current settings, never the machine's.
class ValueConversionsTest : public ::testing::Test {
 protected:
  // FUs must be declared before FScope: members are built in declaration order and destroyed in
  // reverse, so the settings exist for the scope's whole life.
  ValueConversionsTest() : FUs(u"en_US", testing::UsSettings()), FScope(FUs) {}
  TVevoZedFormatSettings FUs;
  TCurrentSettingsScope FScope;
};

TEST_F(ValueConversionsTest, NumbersWithPercentAndCurrency) {
  // Under US settings a comma must group three digits, so 1,250 passes and 12,5 fails. One percent
  // sign, before or after the number and with or without a space, divides by 100; a second one
  // fails.
  struct Case { const char16_t* text; bool ok; double value; } cases[] = {
      {u"1,234.5", true, 1234.5}, {u"50%", true, 0.5},  {u"% 50", true, 0.5},   {u"50 %", true, 0.5},
      {u"-5%", true, -0.05},      {u" 12 ", true, 12},  {u"1.5e3", true, 1500}, {u"1,250", true, 1250},
      {u"$12", false, 0},         {u"12,5", false, 0},  {u"%", false, 0},      {u"5%%", false, 0},
      {u"", false, 0},
  };
  for (const Case& c : cases) {
    double d = 0;
    EXPECT_EQ(ConvertToNumber(c.text, false, d), c.ok) << Utf16ToUtf8(c.text);
    if (c.ok) {
      EXPECT_DOUBLE_EQ(d, c.value) << Utf16ToUtf8(c.text);
    }
  }
  // The current settings of a decimal-comma user.
  TVevoZedFormatSettings german(u"de_DE", testing::GermanSettings());
  // This nested scope replaces the fixture's settings until the end of the test.
  TCurrentSettingsScope scope(german);
  double d = 0;
  // With German settings the dot groups thousands and the comma marks decimals, so 1.234,5% gives
  // 12.345.
  EXPECT_TRUE(ConvertToNumber(u"1.234,5%", true, d));
  EXPECT_DOUBLE_EQ(d, 12.345);
  EXPECT_FALSE(ConvertToNumber(u"1.234,5", false, d));
}

TEST_F(ValueConversionsTest, NumberFormatFlags) {
  // A percent sign counts only at the outer end and is then stripped. A currency sign counts at
  // either end, even past a sign, a bracket or a trailing space, and is never stripped. Signs
  // inside the digits, or followed by other letters, set nothing. In %5€ and 5%€ only the sign at
  // the outer end is flagged.
  struct Case { const char16_t* text; bool percent, currency, exp; const char16_t* stripped; } cases[] = {
      {u"50%", true, false, false, u"50"},    {u"%50", true, false, false, u"50"},
      {u"5%0", false, false, false, u"5%0"},  {u"1e3", false, false, true, u"1e3"},
      {u"e3", false, false, false, u"e3"},    {u"\u20AC 5", false, true, false, u"\u20AC 5"},
      {u"5 \u20AC", false, true, false, u"5 \u20AC"}, {u"5 \u20ACx", false, false, false, u"5 \u20ACx"},
      {u"12 \u20AC ", false, true, false, u"12 \u20AC "}, {u"-\u20AC5", false, true, false, u"-\u20AC5"},
      {u"(5\u20AC)", false, true, false, u"(5\u20AC)"}, {u"%5\u20AC", true, false, false, u"5\u20AC"},
      {u"5%\u20AC", false, true, false, u"5%\u20AC"}, {u"1234\u20AC56", false, false, false, u"1234\u20AC56"},
  };
  TFormatSettings euro = testing::UsSettings();
  // The euro is made the currency, so the cases follow the settings' symbol.
  euro.CurrencyString = u"\u20AC";
  for (const Case& c : cases) {
    u16 stripped;
    const TNumberFormat nf = TNumberFormat::Create(c.text, euro, stripped);
    EXPECT_EQ(nf.HasPercent, c.percent) << Utf16ToUtf8(c.text);
    EXPECT_EQ(nf.HasCurrency, c.currency) << Utf16ToUtf8(c.text);
    EXPECT_EQ(nf.HasExp, c.exp) << Utf16ToUtf8(c.text);
    EXPECT_EQ(stripped, c.stripped) << Utf16ToUtf8(c.text);
  }
}

TEST_F(ValueConversionsTest, DatesAndElapsedTimes) {
  TDateTime dt = 0;
  EXPECT_FALSE(ConvertDateToNumber(u"", dt));
  // A failed parse sets the output to MinParsedDateTime rather than leaving it as it was.
  EXPECT_EQ(dt, MinParsedDateTime);
  ASSERT_TRUE(ConvertDateToNumber(u"3/1/2024", dt));
  // Under US settings the month comes first, so 3/1/2024 gives serial 45352.
  EXPECT_EQ(dt, 45352);
  // The parser refuses 25:30; the elapsed reading gives 25.5 hours, shifted like a serial
  // below 60.
  ASSERT_TRUE(ConvertDateToNumber(u"25:30", dt));
  // 25.5 hours is about 1.06 days, below 60, so one day is added.
  EXPECT_DOUBLE_EQ(dt, 25.5 / 24 + 1);
  const std::vector<u16> formats{u"yyyy-MM-dd"};
  // With explicit formats only those patterns are tried, so the US form fails.
  EXPECT_TRUE(ConvertDateToNumber(u"2024-03-01", formats, dt));
  EXPECT_FALSE(ConvertDateToNumber(u"3/1/2024", formats, dt));
  EXPECT_FALSE(ConvertDateToNumber(u"a:b", dt));
  EXPECT_EQ(dt, MinParsedDateTime);
}

TEST_F(ValueConversionsTest, ElapsedTimeForms) {
  struct Case { const char16_t* text; bool ok; double hours; } cases[] = {
      {u"9999:59", true, 9999 + 59 / 60.0}, {u"10000:00", false, 0}, {u"007:30", false, 0},
      {u"1:007:00", false, 0},              {u"1:007", true, 1 + 7 / 60.0},
      {u"12:34.5", true, (12 + 34.5 / 60) / 60}, {u":30", false, 0}, {u"1:2:3.5", true, 1 + 2 / 60.0 + 3.5 / 3600},
      {u"-1:30", false, 0}, {u"1:-30", false, 0}, {u"abc:10", false, 0}, {u"1:.5", false, 0},
  };
  for (const Case& c : cases) {
    TDateTime dt = -1;
    bool ok = false;
    CheckElapsedTime(c.text, dt, ok);
    EXPECT_EQ(ok, c.ok) << Utf16ToUtf8(c.text);
    if (c.ok) {
      const double serial = c.hours / 24;
      // The expected serial repeats the shift of one day below 60.
      EXPECT_NEAR(dt, serial < 60 ? serial + 1 : serial, 1e-12) << Utf16ToUtf8(c.text);
    }
  }
  int64_t v = -1;
  // A leading zero is accepted here.
  EXPECT_TRUE(CalcWithoutDecimals(u"07", v));
  EXPECT_EQ(v, 7);
  double d = -1;
  // Empty text counts as 0 and succeeds.
  EXPECT_TRUE(CalcWithDecimals(u"", d));
  EXPECT_EQ(d, 0);
}

TEST(MathUtilsTest, CalcFractionConvergents) {
  // 0.333333 with a limit of 9 gives 1/3. With the whole part split off, 3.14159 gives 3 and 1/7
  // at limit 99, or 16/113 at 200. -0.75 gives -3/4, and 2 without a whole part gives 2/1.
  struct Case { bool withWhole; double x, maxDen, num, den, whole; } cases[] = {
      {false, 0.333333, 9, 1, 3, 0},   {true, 3.14159, 99, 1, 7, 3},  {false, 0.5, 1, 0, 1, 0},
      {false, -0.75, 10, -3, 4, 0},    {true, -2.5, 10, 1, 2, -2},    {false, 0.5, 0.5, 1, 0, 0},
      {true, 3.14159, 200, 16, 113, 3}, {false, 2, 10, 2, 1, 0},
  };
  for (const Case& c : cases) {
    double num, den, whole;
    MathUtils::CalcFraction(c.withWhole, num, den, whole, c.maxDen, c.x);
    EXPECT_EQ((std::vector<double>{num, den, whole}), (std::vector<double>{c.num, c.den, c.whole})) << c.x;
  }
}

TEST(MathUtilsTest, CalcFractionEndsOnNonFiniteInput) {
  // Before the mend these never reached either stop condition and looped for ever.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (double x : {nan, inf, -inf}) {
    double num = 9, den = 9, whole = 9;
    MathUtils::CalcFraction(true, num, den, whole, 100, x);
    // Non-finite input gives 0/1 with whole 0, overwriting the 9s set before the call.
    EXPECT_EQ((std::vector<double>{num, den, whole}), (std::vector<double>{0, 1, 0}));
  }
  for (double maxDen : {nan, inf}) {
    double num, den, whole;
    // A non-finite denominator limit must still give finite results.
    MathUtils::CalcFraction(false, num, den, whole, maxDen, 0.1);
    EXPECT_TRUE(std::isfinite(num) && std::isfinite(den)) << maxDen;
  }
  double num, den;
  // Huge inputs to the overload without a whole part must still give a finite numerator.
  MathUtils::CalcFraction(num, den, 1e300, 1e308);
  EXPECT_TRUE(std::isfinite(num));
}

TEST(CharUtilsTest, Win1252AndSurrogates) {
  struct Case { uint8_t b; int32_t cp; } cases[] = {{0x80, 0x20AC}, {0x81, 0x81}, {0x41, 0x41}, {0xA0, 0xA0},
                                                     {0x9F, 0x0178}, {0x9D, 0x9D}, {0x8C, 0x0152}};
  // Bytes 0x80, 0x8C and 0x9F map to other code points, while 0x81 and 0x9D keep their value, as
  // do 0x41 and 0xA0.
  for (const Case& c : cases) EXPECT_EQ(CharUtils::GetUniFromWin1252(c.b), c.cp) << int(c.b);
  const u16 s = u"a\U0001F600";
  // The emoji takes two UTF-16 units at 1 and 2, so only index 1 starts a pair; -1 and 3 lie
  // outside the string.
  EXPECT_TRUE(CharUtils::IsSurrogatePair(s, 1));
  EXPECT_FALSE(CharUtils::IsSurrogatePair(s, 2));
  EXPECT_FALSE(CharUtils::IsSurrogatePair(s, -1));
  EXPECT_FALSE(CharUtils::IsSurrogatePair(s, 3));
}

}  // namespace
}  // namespace moravex
