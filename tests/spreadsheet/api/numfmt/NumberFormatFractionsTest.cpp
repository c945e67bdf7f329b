// Fraction formats: a whole part, a numerator, a bar and a denominator that is either written
// in the format or the best one the placeholders hold.
#include <gtest/gtest.h>

#include <limits>

#include "spreadsheet/api/numfmt/VadNumberFormat.h"
#include "spreadsheet/core/VevoZedFormatSettings.h"
#include "TestSettings.h"
#include "TestText.h"

namespace moravex {
namespace {

using testing::U8;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Case {
  const char16_t* format;
  double v;
  const char16_t* expected;
};

class NumberFormatFractionsTest : public ::testing::Test {
 protected:
  void ExpectTable(std::initializer_list<Case> cases) {
    for (const Case& c : cases)
      EXPECT_EQ(U8(TVadNumberFormat::FormatValue(TCellValue(c.v), c.format, nullptr)), U8(c.expected))
          << "format " << U8(c.format) << " value " << c.v;
  }

 private:
  TVevoZedFormatSettings FSettings{u"en_US", testing::UsSettings()};
  TCurrentSettingsScope FScope{FSettings};
};

TEST_F(NumberFormatFractionsTest, WholePartAndBestDenominator) {
  ExpectTable({
      {u"# ?/?", 5.25, u"5 1/4"},
      {u"# ?/?", 0.25, u" 1/4"},
      {u"# ?/?", 5, u"5  "},  // a blank numerator shows no bar and no denominator
      {u"# ?/?", -5.25, u"-5 1/4"},
      {u"# ?/?", -0.25, u"- 1/4"},  // the sign goes in front of the whole text
      {u"0;# ?/?", -5.25, u"5 1/4"},  // the negative section stands for the sign
      {u"?/?", 5.25, u"21/4"},
      {u"?/?", -0.25, u"-1/4"},
      // 0.3 is stored as 0.29999999999999998890, whose expansion [0; 3, 2, 1, ...] gives
      // 2/7 as the last convergent within 9.
      {u"?/?", 0.3, u"2/7"},
      // The next convergent of 0.14159, 15/106, has three digits; the blank "?" of the
      // numerator pads on the left, the denominator's moves to the right.
      {u"# ?\?/?\?", 3.14159, u"3  1/7 "},
      {u"# ?\?\?/?\?\?", 0.5, u"   1/2  "},
      {u"# ?/?", 2.9999, u"3  "},  // 1/1 is carried into the whole part
      {u"#,##0 ?/?", 1234.5, u"1,234 1/2"},
      {u"# ?/?", 1E20, u"100000000000000000000  "},
      {u"?/?", 1E20, u"100000000000000000000/1"},
  });
}

TEST_F(NumberFormatFractionsTest, FixedDenominators) {
  ExpectTable({
      {u"# ?/8", 5.3, u"5 2/8"},
      {u"# ?/8", 5.99, u"6  "},  // 8/8 is carried into the whole part
      {u"?/8", 0.99, u"8/8"},    // without a whole part nothing carries
      {u"?/16", 0.5, u"8/16"},
      {u"0 0/16", 0.5, u"0 8/16"},
      // Nearest numerator, ties to the even one: 2.5 eighths is 2, 3.5 is 4.
      {u"?/8", 0.3125, u"2/8"},
      {u"?/8", 0.4375, u"4/8"},
      {u"# ?/8", 1.3125, u"1 2/8"},
      // Fifteen digits still make an exact denominator: 499999999999999.5 ties to the even
      // numerator.
      {u"?/999999999999999", 0.5, u"500000000000000/999999999999999"},
      // A sixteenth digit would show 15 of them as another denominator: General instead.
      {u"?/1000000000000000", 0.5, u"0.5"},
  });
}

TEST_F(NumberFormatFractionsTest, ZeroLiteralsAndPercent) {
  ExpectTable({
      {u"?/?", 0, u" 0/1"},
      {u"# ?/?", 0, u" 0 "},
      // A number too small for the denominators shows as zero, never as a blank cell, and
      // like every number that rounds to zero without a minus sign.
      {u"# ?/?", -0.01, u" 0 "},
      {u"?/?", -0.01, u" 0/1"},
      {u"# ?/8 \"in\"", 1.5, u"1 4/8 in"},
      {u"\"x\" ?/8", 0.5, u"x 4/8"},
      {u"# ?/?%", 0.0525, u"5 1/4%"},  // the fraction is of the percent
  });
}

TEST_F(NumberFormatFractionsTest, NumbersNoFractionCanShow) {
  ExpectTable({
      {u"# ?/?", kNaN, u"#NUM!"},
      {u"# ?/?", kInf, u"#NUM!"},
      {u"# ?/?", -kInf, u"-#NUM!"},
      {u"?/?", kNaN, u"#NUM!"},
      {u"?/?", kInf, u"#NUM!"},
      {u"?/?", -kInf, u"-#NUM!"},
      // 1E300 over a 15-digit denominator has a numerator beyond the doubles: the run shows
      // "#NUM!" whole, not "#NUM!" with the denominator after it.
      {u"?/100000000000000", 1E300, u"#NUM!"},
      {u"\"x\"?/100000000000000", -1E300, u"-#NUM!"},
      // With a whole part the same number has no fraction to show.
      {u"# ?/100000000000000", 1E300, (u"1" + std::u16string(300, u'0') + u"  ").c_str()},
  });
}

// A bar needs placeholders on both sides; elsewhere it is a character of the number's text.
// Bars in the tails of tails end at a fixed depth, each rendered however deep the format.
TEST_F(NumberFormatFractionsTest, BarsThatAreNoFraction) {
  ExpectTable({
      {u"0/", 5, u"5/"},
      {u"0/\"x\"", 5, u"5/x"},
  });
  std::u16string many = u"0";
  for (int i = 0; i < 200; ++i) many += u" ?/?";
  const std::u16string shown = TVadNumberFormat::FormatValue(TCellValue(7.5), many, nullptr);
  EXPECT_EQ(U8(shown.substr(0, 5)), "7 1/2");
  EXPECT_LT(shown.size(), 4 * many.size());
}

}  // namespace
}  // namespace moravex
