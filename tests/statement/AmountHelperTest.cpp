#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/FormatSettings.h"
#include "statement/AmountHelper.h"
#include "TestSettings.h"

namespace moravex {
namespace {

using testing::GermanSettings;
using testing::UsSettings;

// The recogniser must read the same values whatever the machine's decimal separator.

class AmountTest : public ::testing::TestWithParam<char16_t> {
 protected:
  void SetUp() override {
    FScope = std::make_unique<TFormatSettingsScope>(GetParam() == u',' ? GermanSettings() : UsSettings());
  }
  void TearDown() override { TAmountHelper::ForcedDecimalMark().clear(); }
  // A number text written with the locale's decimal separator.
  static u16 Local(u16v s) {
    u16 r(s);
    for (auto& c : r)
      if (c == u'.') c = GetParam();
    return r;
  }

 private:
  std::unique_ptr<TFormatSettingsScope> FScope;
};

struct AmountCase {
  const char16_t* text;
  bool ok;
  double value;  // 0 when not an amount
};

void ExpectAmount(const AmountCase& c, bool strict) {
  double v = 12345;
  EXPECT_EQ(TAmountHelper::TryConvertAmount(c.text, v, strict), c.ok) << Utf16ToUtf8(c.text);
  EXPECT_DOUBLE_EQ(v, c.value) << Utf16ToUtf8(c.text);
}

TEST_P(AmountTest, ReadsWrittenForms) {
  const AmountCase cases[] = {
      {u"$1,234.56", true, 1234.56},
      {u"1.234,56", true, 1234.56},
      {u"1.234.567,89", true, 1234567.89},
      {u"1 234,56", true, 1234.56},
      {u"1'234.56", true, 1234.56},
      {u"1,234", true, 1234},           // a comma followed by three digits groups thousands
      {u"1,234,567", true, 1234567},
      {u"12,5", true, 12.5},
      {u"12,50", true, 12.5},
      {u"12,5000", true, 12.5},
      {u"(100.00)", true, -100},
      {u"-$100.00", true, -100},
      {u"$-100.00", true, -100},
      {u"100.00-", true, -100},
      {u"\u00A3(45.10)", true, -45.1},
      {u"\u20AC1.234,56", true, 1234.56},
      {u"\u00E2\u201A\u00AC12.50", true, 12.5},  // a euro sign read through the wrong code page
      {u"USD 12.50", true, 12.5},
      {u"1\u00A0234.50", true, 1234.5},
      {u"+42", true, 42},
      {u"0", true, 0},
      {u"-1000000000000", true, -1000000000000.0},
      {u"999999999999.99", true, 999999999999.99},
      {u"1000000000000", false, 0},  // above the bound
      {u"12.31.20", false, 0},       // a date
      {u"1.5E3", false, 0},
      {u"", false, 0},
      {u".", false, 0},
      {u"-", false, 0},
  };
  for (const AmountCase& c : cases) {
    ExpectAmount(c, false);
    ExpectAmount(c, true);
  }
}

TEST_P(AmountTest, DebitAndCreditMarkers) {
  const AmountCase cases[] = {
      {u"100.00 DR", true, -100}, {u"100.00 CR", true, -100}, {u"100.00CR", true, -100},
      {u"100.00 D", true, -100},  {u"100.00D", true, -100},   {u"100 OD", true, -100},
      {u"100.00 DB", true, -100}, {u"100.00 C", true, 100},   {u"KT 100", true, 100},
  };
  for (const AmountCase& c : cases) {
    ExpectAmount(c, false);
    ExpectAmount(c, true);
  }
}

TEST_P(AmountTest, StrictKeepsStrayCharacters) {
  ExpectAmount({u"12.50 ABC", false, 0}, true);
  ExpectAmount({u"12.50 ABC", true, 12.5}, false);
  ExpectAmount({u"Total: 99.95 !", true, 99.95}, false);
  ExpectAmount({u"Total: 99.95 !", false, 0}, true);
}

TEST_P(AmountTest, TextLongerThan120CharactersIsNoAmount) {
  const u16 padded120 = u16(114, u' ') + u"100.00";
  ASSERT_EQ(padded120.size(), 120u);
  ExpectAmount({padded120.c_str(), true, 100}, false);
  const u16 padded121 = u" " + padded120;
  ExpectAmount({padded121.c_str(), false, 0}, false);
  EXPECT_EQ(TAmountHelper::ConvertAmount(padded121), 0);
}

TEST_P(AmountTest, ConvenienceForms) {
  EXPECT_DOUBLE_EQ(TAmountHelper::ConvertAmount(u"(1,234.50)"), -1234.5);
  EXPECT_EQ(TAmountHelper::ConvertAmount(u"abc"), 0);
  EXPECT_TRUE(TAmountHelper::isThisAmount(u"USD 12.50"));
  EXPECT_FALSE(TAmountHelper::isThisAmount(u"12.50 ABC"));
  EXPECT_FALSE(TAmountHelper::isThisAmount(u""));
}

TEST_P(AmountTest, ExponentFormOfLongNumbers) {
  EXPECT_TRUE(TAmountHelper::isThisEAmount(Local(u"4.5E+15")));
  EXPECT_TRUE(TAmountHelper::isThisEAmount(Local(u"4.5e15")));
  EXPECT_FALSE(TAmountHelper::isThisEAmount(Local(u"1.5E3")));
  EXPECT_FALSE(TAmountHelper::isThisEAmount(u"4500000000000000"));  // no exponent
  EXPECT_FALSE(TAmountHelper::isThisEAmount(u"EUR"));
}

TEST_P(AmountTest, ForcedDecimalMarkReplacesTheGuess) {
  TAmountHelper::ForcedDecimalMark() = u",";
  ExpectAmount({u"1.234", true, 1234}, false);
  ExpectAmount({u"1.234.567", true, 1234567}, false);
  ExpectAmount({u"12,5", true, 12.5}, false);
  TAmountHelper::ForcedDecimalMark() = u".";
  ExpectAmount({u"1,2", true, 12}, false);
  ExpectAmount({u"1,234.5", true, 1234.5}, false);
}

// Plain numbers (-123.45, 2500) take a short way; a trailing blank, which the clean-up
// trims, sends the same number the whole way. Both must read alike, whatever the forced
// decimal mark and the separator.
TEST_P(AmountTest, PlainNumbersReadAsTheWholeWayReadsThem) {
  const u16 numbers[] = {u"-123.45", u"2500", u"0",     u"-0",    u"007.50",
                         u"1.234",   u"12.5", u"-1.05", u"999999999999.99",
                         u"1000000000000", u"123456789012345678901234567890.5"};
  for (const char16_t* forced : {u"", u",", u"."}) {
    TAmountHelper::ForcedDecimalMark() = forced;
    for (const u16& n : numbers) {
      for (bool strict : {false, true}) {
        SCOPED_TRACE(Utf16ToUtf8(n) + " forced '" + Utf16ToUtf8(forced) + "'");
        double shortWay = 1, wholeWay = 2;
        EXPECT_EQ(TAmountHelper::TryConvertAmount(n, shortWay, strict),
                  TAmountHelper::TryConvertAmount(n + u" ", wholeWay, strict));
        EXPECT_EQ(shortWay, wholeWay);
        EXPECT_EQ(std::signbit(shortWay), std::signbit(wholeWay));
      }
    }
  }
  TAmountHelper::ForcedDecimalMark() = u",";
  ExpectAmount({u"1.234", true, 1234}, false);  // the forced comma makes the dot a separator
}

// The two commonest shapes, -?d+(.d+)? and -?d[d.]*,dd, are read by a short way of their
// own. A sweep of such texts (grouping dots anywhere, up to 40 digits, the edge of the
// doubles that hold an integer exactly) must read exactly as the whole way reads them.
TEST_P(AmountTest, CommonShapesReadAsTheWholeWayReadsThem) {
  uint64_t state = 0x9E3779B97F4A7C15u;
  const auto next = [&state](uint64_t below) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return (state >> 33) % below;
  };
  const auto digits = [&](size_t count) {
    u16 d;
    for (size_t k = 0; k < count; ++k) d += static_cast<char16_t>(u'0' + next(10));
    return d;
  };
  std::vector<u16> texts = {u"9007199254740992", u"9007199254740993", u"-9007199254740993",
                            u"90071992547409,93", u"9.007.199.254.740,99", u"0,00", u"-0,00",
                            u"0.0000000000000000000001", u"0.00000000000000000000001",
                            u"1.,50", u"1..2,50", u"999.999.999.999,99", u"999999999999,991"};
  for (int k = 0; k < 4000; ++k) {
    u16 t = next(2) ? u"-" : u"";
    const u16 whole = digits(1 + next(next(4) ? 8 : 24));
    if (k % 2 == 0) {
      // The plain shape, with a fraction of up to 24 digits now and then.
      t += whole;
      if (next(4)) t += u"." + digits(1 + next(next(4) ? 3 : 24));
    } else {
      // The decimal comma, with dots between the digits wherever they fall.
      t += whole.substr(0, 1);
      for (size_t at = 1; at < whole.size(); ++at) {
        if (next(3) == 0) t += u'.';
        t += whole[at];
      }
      t += u"," + digits(2);
    }
    texts.push_back(t);
  }
  for (const char16_t* forced : {u"", u",", u"."}) {
    TAmountHelper::ForcedDecimalMark() = forced;
    for (const u16& n : texts) {
      for (bool strict : {false, true}) {
        double shortWay = 1, wholeWay = 2;
        const bool read = TAmountHelper::TryConvertAmount(n, shortWay, strict);
        ASSERT_EQ(read, TAmountHelper::TryConvertAmount(n + u" ", wholeWay, strict))
            << Utf16ToUtf8(n) << " forced '" << Utf16ToUtf8(forced) << "'";
        ASSERT_EQ(shortWay, wholeWay) << Utf16ToUtf8(n) << " forced '" << Utf16ToUtf8(forced) << "'";
        ASSERT_EQ(std::signbit(shortWay), std::signbit(wholeWay)) << Utf16ToUtf8(n);
      }
    }
  }
}

TEST_P(AmountTest, CleanupNormalisesMarkers) {
  EXPECT_EQ(TAmountHelper::AmountCleanup(u" (1.234,56) "), u"-1234.56");
  EXPECT_EQ(TAmountHelper::AmountCleanup(u"100.00 dr"), u"100.00-");
  EXPECT_EQ(TAmountHelper::AmountCleanup(u"100.00D"), u"-100.00");
  EXPECT_EQ(TAmountHelper::AmountCleanup(u"GBP 5.00 CR"), u" 5.00-");
}

// A typed amount (the balance field) is read only when its marks are those of the locale:
// one to three digits before the first grouping mark, exactly three after each, and no more
// than the two decimal places of a cent. Anything else is refused rather than read as
// another number.
TEST(TypedAmountTest, GroupingAndDecimalMarksMustFitTheLocale) {
  struct Case {
    const char16_t* text;
    std::optional<double> us;      // none: refused
    std::optional<double> german;
  };
  const std::nullopt_t no = std::nullopt;
  const Case cases[] = {
      {u"1,234.56", 1234.56, no},
      {u"1.234,56", no, 1234.56},
      {u"1234.56", 1234.56, 1234.56},  // a plain number reads under both
      {u"12,345,678", 12345678, no},
      {u"12.345.678", no, 12345678},
      {u"123,456", 123456, no},
      {u"1234,567", no, no},  // en-US: four digits before the mark; de-DE: a tenth of a cent
      {u"1234.567", no, no},
      {u"1.234", no, 1234},
      {u",500", no, no},
      {u",50", no, 0.5},
      {u"1,23", no, 1.23},
      {u"1,2345", no, no},
      {u"1,234,56", no, no},
      {u"1,234.5,6", no, no},
      {u"-1,234", -1234, no},
      {u"-1.234", no, -1234},
      {u"$1,234", 1234, no},
      {u"(1,234.50)", -1234.5, no},
      {u"1234", 1234, 1234},
      {u"0.00", 0, 0},
      {u"12abc", no, no},
      // A sign, a currency or parentheses stand around the number, never inside it, and a
      // blank stands between digits only where the locale groups with one.
      {u"$ 1,234.50", 1234.5, no},
      {u"1.234,56 \u20AC", no, 1234.56},
      {u"(1.234,56)", no, -1234.56},
      {u"1.23 4", no, no},
      {u"$1.23$4", no, no},
      {u"1,56(7)", no, no},
      {u"1(2)", no, no},
      {u"1 234.56", no, no},
      {u"1 234,56", no, no},
      {u"12-34", no, no},
      {u"1.2\u20AC3", no, no},
  };
  for (const bool german : {false, true}) {
    TFormatSettingsScope locale(german ? GermanSettings() : UsSettings());
    for (const Case& c : cases) {
      const std::optional<double>& expected = german ? c.german : c.us;
      SCOPED_TRACE((german ? "de-DE " : "en-US ") + Utf16ToUtf8(c.text));
      double value = 12345;
      EXPECT_EQ(TAmountHelper::TryConvertTypedAmount(c.text, value), expected.has_value());
      EXPECT_DOUBLE_EQ(value, expected.value_or(0));
    }
  }
}

// Where the locale groups thousands with a blank (a narrow no-break space), a blank of any
// kind typed between the digits is that mark; stray characters are refused all the same.
TEST(TypedAmountTest, ABlankGroupsWhereTheLocaleGroupsWithOne) {
  TFormatSettings blankGroups = GermanSettings();
  blankGroups.ThousandSeparator = u'\u202F';
  TFormatSettingsScope locale(blankGroups);
  const std::nullopt_t no = std::nullopt;
  const std::pair<const char16_t*, std::optional<double>> cases[] = {
      {u"1\u202F234,56", 1234.56}, {u"1 234,56", 1234.56}, {u"1\u00A0234,56", 1234.56},
      {u"12 345 678", 12345678},   {u"1 23,4", no},         {u"1 234,5 6", no},
      {u"1,56(7)", no},            {u"1.234,56", no},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(Utf16ToUtf8(text));
    double value = 12345;
    EXPECT_EQ(TAmountHelper::TryConvertTypedAmount(text, value), expected.has_value());
    EXPECT_DOUBLE_EQ(value, expected.value_or(0));
  }
}

INSTANTIATE_TEST_SUITE_P(DecimalSeparator, AmountTest, ::testing::Values(u'.', u','),
                         [](const auto& info) { return info.param == u',' ? "Comma" : "Dot"; });

}  // namespace
}  // namespace moravex
