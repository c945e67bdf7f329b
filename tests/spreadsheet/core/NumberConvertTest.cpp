#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "TestAmounts.h"
#include "TestSettings.h"
#include "platform/Errors.h"
#include "platform/FormatSettings.h"
#include "spreadsheet/core/DecimalDigits.h"
#include "spreadsheet/core/NumberConvert.h"
#include "spreadsheet/core/VadMath.h"
#include "spreadsheet/core/ValueText.h"
#include "spreadsheet/core/VevoZedFormatSettings.h"

namespace moravex {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

const TFormatSettings& Inv() { return TVevoZedFormatSettings::Invariant().ActiveRecord(); }

struct ParseCase {
  const char16_t* text;
  bool ok;
  double value;
};

void ExpectParses(const ParseCase& c, const TFormatSettings& fs) {
  double d = 777;
  const bool ok = TryStrToFloatEx(c.text, d, fs);
  EXPECT_EQ(ok, c.ok) << Utf16ToUtf8(c.text);
  if (ok && c.ok) {
    EXPECT_EQ(d, c.value) << Utf16ToUtf8(c.text);
  }
}

TEST(TryStrToFloatEx, InvariantRecord) {
  const ParseCase cases[] = {
      {u"1,234", true, 1234},
      {u"123,4", false, 0},  // not at a group position
      {u"1,2345", false, 0},
      {u"-1,234.50", true, -1234.5},
      {u"1,234,5", false, 0},
      {u"1,234,567.89", true, 1234567.89},
      {u",123", false, 0},  // a separator in the first place is never removed
      {u" 1.5 ", true, 1.5},
      {u"\t1", false, 0},        // only U+0020 counts as a blank
      {u"\u00A01", false, 0},
      {u"1e", true, 1},
      {u"1E+", true, 1},
      {u"+.5", true, 0.5},
      {u".", true, 0},
      {u"", false, 0},
      {u"-", false, 0},
      {u"E5", false, 0},
      {u"1.5E3", true, 1500},
      {u"2.5e-3", true, 0.0025},
      {u"1E308", true, 1E308},
      {u"1.7976931348623157E308", true, DBL_MAX},
      {u"1E309", false, 0},   // beyond the largest double
      {u"1E5000", false, 0},  // the exponent stops at 500, leaving a digit unread
      {u"1E-400", true, 0},   // too small to hold reads as zero
      {u"0.1000000000000000055511151231257827", true, 0.1},
      {u"$12", false, 0},
      {u"12%", false, 0},
      {u"1.5 x", false, 0},
      {u"1.2.3", false, 0},
  };
  for (const auto& c : cases) ExpectParses(c, Inv());
}

TEST(TryStrToFloatEx, NegativeZeroKeepsItsSign) {
  double d = 1;
  ASSERT_TRUE(TryStrToFloatEx(u"-.", d, Inv()));
  EXPECT_EQ(d, 0);
  EXPECT_TRUE(std::signbit(d));
}

TEST(TryStrToFloatEx, DecimalCommaRecord) {
  const ParseCase cases[] = {
      {u"1.234,5", true, 1234.5},
      {u"1,5", true, 1.5},
      {u"1.5", false, 0},  // "." groups thousands here and is not at a group position
      {u"1.234.567", true, 1234567},
      {u"-0,25E2", true, -25},
  };
  for (const auto& c : cases) ExpectParses(c, testing::GermanSettings());
}

TEST(RemoveThousands, OnlyAtGroupPositions) {
  EXPECT_EQ(RemoveThousands(u',', u'.', u"1,234,567.89"), u"1234567.89");
  EXPECT_EQ(RemoveThousands(u',', u'.', u"12,34.5"), u"12,34.5");
  EXPECT_EQ(RemoveThousands(u',', u'.', u",123"), u",123");
  EXPECT_EQ(RemoveThousands(u'.', u',', u"12.345.678,9"), u"12345678,9");
}

TEST(ConvertToDouble, ReadsWithoutThousandsRemoval) {
  EXPECT_EQ(Convert::ToDouble(u"1.5E3", false), 1500);
  EXPECT_EQ(Convert::ToDouble(u" 2 ", false), 2);
  try {
    Convert::ToDouble(u"1,000", false);
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'1,000' is not a valid floating point value");
  }
  TFormatSettingsScope scope(testing::GermanSettings());
  EXPECT_EQ(Convert::ToDouble(u"1,5", true), 1.5);
  EXPECT_EQ(Convert::ToDouble(u"1.5", false), 1.5);  // the invariant record ignores the machine
  EXPECT_THROW(Convert::ToDouble(u"1.5", true), EConvertError);
}

struct TextCase {
  double value;
  const char16_t* text;
};

// Short decimals, the form nearly every stored number has, are read by a shortcut; every
// text, short or not, must give the correctly rounded value, as the C library reads it.
TEST(ConvertToDouble, ShortDecimalsReadAsTheCorrectlyRoundedValue) {
  const char* const texts[] = {
      "42005", "007", "-123.45", "0.1", "0.3", "2.675", "-0.000001", "123456789012345",
      "1234567890.12345", "0.000000000000001", "9007199254740993",  // 16 digits
      "0.10000000000000001", "1.", ".5", "-.5", "+1", " 2", "2 ", "1e3", "1.5E-3", "-0", "0.0",
  };
  for (const char* text : texts) {
    const std::string ascii(text);
    const double value = Convert::ToDouble(u16(ascii.begin(), ascii.end()), false);
    EXPECT_EQ(value, std::strtod(text, nullptr)) << text;
    EXPECT_EQ(std::signbit(value), std::signbit(std::strtod(text, nullptr))) << text;
  }
}

TEST(ConvertToString, FifteenDigitsAndSignedExponents) {
  const TextCase cases[] = {
      {0, u"0"},
      {-0.0, u"0"},
      {0.001, u"1E-03"},  // 0.001 itself is written scientific
      {0.0011, u"0.0011"},
      {1E15, u"1E+15"},
      {999999999999999, u"999999999999999"},
      {-0.5, u"-0.5"},
      {0.1, u"0.1"},
      {1234.5, u"1234.5"},
      {100, u"100"},
      {0.1 + 0.2, u"0.3"},
      {1.5E-5, u"1.5E-05"},
      {-2.5E-7, u"-2.5E-07"},
      {1E100, u"1E+100"},
      {1.23456789012345678E20, u"1.23456789012346E+20"},
      {9.999999999999999E22, u"1E+23"},  // rounding carries into the exponent
      {kNaN, u"NAN"},
      {kInf, u"INF"},
      {-kInf, u"-INF"},
  };
  for (const auto& c : cases) EXPECT_EQ(Convert::ToString(false, c.value), c.text) << c.value;
}

TEST(ConvertToString, CurrentRecordSeparator) {
  TFormatSettingsScope scope(testing::GermanSettings());
  EXPECT_EQ(Convert::ToString(true, 1234.5), u"1234,5");
  EXPECT_EQ(Convert::ToString(true, 1.5E-5), u"1,5E-05");
  EXPECT_EQ(Convert::ToString(false, 1234.5), u"1234.5");
}

TEST(ConvertToString, RoundtripReadsBackExactly) {
  EXPECT_EQ(Convert::ToStringRoundtrip(false, 0.1), u"0.1");
  EXPECT_EQ(Convert::ToStringRoundtrip(false, 0.1 + 0.2), u"0.30000000000000004");
  TFormatSettingsScope scope(testing::GermanSettings());
  for (double v : {1.0 / 3, 2.0 / 3 * 1E-20, 123456789.12345678, 5E-324, DBL_MAX, -1E15 - 1, 0.001}) {
    for (bool current : {false, true}) {
      u16 text = Convert::ToStringRoundtrip(current, v);
      double back = 0;
      ASSERT_TRUE(TryStrToFloatEx(text, back, current ? testing::GermanSettings() : Inv())) << Utf16ToUtf8(text);
      EXPECT_EQ(back, v) << Utf16ToUtf8(text);
    }
  }
}

TEST(FloatToStrGeneral, FormsAndExponentSigns) {
  EXPECT_EQ(VadMath::FloatToStrGeneral(11, 11, Inv(), 1234.5), u"1234.5");
  EXPECT_EQ(VadMath::FloatToStrGeneral(11, 11, Inv(), 0.0001), u"0.0001");
  EXPECT_EQ(VadMath::FloatToStrGeneral(11, 11, Inv(), 0.00001), u"1E-5");
  EXPECT_EQ(VadMath::FloatToStrGeneral(11, 11, Inv(), 123456789012), u"1.2345678901E+11");
  EXPECT_EQ(VadMath::FloatToStrGeneral(15, 0, Inv(), 1.5E20), u"1.5E+20");
  EXPECT_EQ(VadMath::FloatToStrGeneral(15, 3, Inv(), -1.5E-7), u"-1.5E-007");
  EXPECT_EQ(VadMath::FloatToStrGeneral(2, 2, Inv(), 0.125), u"0.13");  // half away from zero
  EXPECT_EQ(VadMath::FloatToStrGeneral(15, 2, Inv(), 120), u"120");
}

// The stored double of 1.005 is 1.00499999999999989...: a spreadsheet holds 15 significant
// digits, so the value rounds to them first and shows "1.01" at three digits, as typed.
TEST(FloatToStrGeneral, RoundsToFifteenDigitsBeforeThePrecision) {
  EXPECT_EQ(VadMath::FloatToStrGeneral(3, 2, Inv(), 1.005), u"1.01");
  EXPECT_EQ(VadMath::FloatToStrGeneral(3, 2, Inv(), 2.675), u"2.68");
  EXPECT_EQ(VadMath::FloatToStrGeneral(3, 2, Inv(), -2.675), u"-2.68");
  EXPECT_EQ(VadMath::FloatToStrGeneral(3, 2, Inv(), 2.665), u"2.67");
  EXPECT_EQ(VadMath::FloatToStrGeneral(6, 2, Inv(), 1234.565), u"1234.57");
  EXPECT_EQ(VadMath::FloatToStrGeneral(2, 2, Inv(), 9.96), u"10");
}

// Most numbers are exact decimals of a few digits, and the general text writes them
// without the general conversion: every number, exact or not, near the edges of the
// positional form or past them, must read as the conversion writes it.
TEST(GeneralNumberText, ReadsAsTheGeneralConversionWritesIt) {
  std::vector<double> values = {0,        -0.0,           1,           -1,          0.0001,       0.00011,
                                0.0000999, 0.00001,       123456789012345, 999999999999999, 1e15,  1e16,
                                99999999999999.9, 0.1 + 0.2, 1.0 / 3,    2.675,       -1234.56,     1e-300,
                                5e-324,   1.7976931348623157e308, 4503599627370495.5, 0.1234567890123456};
  // Amounts with 0 to 6 decimals at every magnitude, as a statement holds them.
  const std::vector<double> amounts = testing::SampleAmounts(12345, 4000);
  values.insert(values.end(), amounts.begin(), amounts.end());
  const TFormatSettings comma = testing::GermanSettings();
  for (const TFormatSettings* settings : {&Inv(), &comma}) {
    for (double v : values) {
      u16 expected = VadMath::FloatToStrGeneral(15, 5, *settings, v);
      const size_t e = expected.find(u"E+");
      if (e != u16::npos) expected.erase(e + 1, 1);
      EXPECT_EQ(Utf16ToUtf8(GeneralNumberText(v, *settings)), Utf16ToUtf8(expected)) << v;
      u16 appended = u"x";
      AppendGeneralNumberText(v, *settings, appended);
      EXPECT_EQ(appended, u"x" + expected) << v;
    }
  }
}

// The digits of the integer a short decimal stands for, at every length up to 15: each the
// library's text of that integer, with both its shortcuts (a pair at a time, a lone digit).
TEST(ExactDecimalDigits, WritesTheIntegersDigits) {
  uint64_t seed = 99;
  for (uint64_t power = 1; power < 1'000'000'000'000'000ull; power *= 10) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    for (const uint64_t n : {power, power * 10 - 1, power + (seed >> 20) % (power * 9)}) {
      char expected[20];
      const auto end = std::to_chars(expected, expected + sizeof expected, n).ptr;
      char digits[16] = {};
      const size_t count = ExactDecimalDigits(static_cast<double>(n) / 100, 2, digits);
      EXPECT_EQ(std::string(digits, count), std::string(expected, end)) << n;
    }
  }
}

// The least decimals of a short decimal are looked for at 2 first: the answer must be the one
// that trying every count from 0 up gives, for amounts, integers with trailing zeros,
// numbers near both ends of the 15 digits, and numbers that are no short decimal at all.
TEST(LeastExactDecimalDigits, AsTryingEveryCountOfDecimals) {
  std::vector<double> values = {1,       10,     1000,   1e14,    999999999999999, 99999999999999.9, 9999999999999.99,
                                1e15,    1e12,   0.1,    0.0001,  1e-6,            1e-15,            0.1 + 0.2,
                                1.0 / 3, 2.675,  120.5,  1e-300,  5e-324,          4503599627370495.5,
                                0.1234567890123456, 123456789012345e-15, 1.7976931348623157e308, 0, -2.5, std::nan("")};
  for (const double v : testing::SampleAmounts(777, 20000)) values.push_back(std::fabs(v));
  for (int i = 1; i <= 2000; ++i) values.push_back(i * 10.0 * std::pow(10.0, i % 13));  // trailing zeros
  for (const double m : values) {
    char expected[16] = {};
    int32_t expectedDecimals = -1;
    size_t expectedCount = 0;
    for (int32_t d = 0; d <= 15 && expectedCount == 0; ++d)
      if ((expectedCount = ExactDecimalDigits(m, d, expected)) > 0) expectedDecimals = d;
    char digits[16] = {};
    int32_t decimals = -1;
    const size_t count = LeastExactDecimalDigits(m, decimals, digits);
    ASSERT_EQ(count, expectedCount) << m;
    if (count == 0) continue;
    EXPECT_EQ(decimals, expectedDecimals) << m;
    EXPECT_EQ(std::string(digits, count), std::string(expected, count)) << m;
  }
}

TEST(VadMathRound, HalvesToEven) {
  struct Case {
    double in, plain, halfUp;
  };
  const Case cases[] = {
      {2.5, 2, 3}, {3.5, 4, 4}, {-2.5, -2, -2}, {-3.5, -4, -4}, {0.5, 0, 1}, {2.4, 2, 2}, {-2.6, -3, -3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VadMath::Round(c.in), c.plain) << c.in;
    EXPECT_EQ(VadMath::Round(true, c.in), c.halfUp) << c.in;
    EXPECT_EQ(VadMath::Round(false, c.in), c.plain) << c.in;
  }
}

TEST(VadMathRound, Digits) {
  EXPECT_EQ(VadMath::Round(2, 1.005), 1.0);  // the binary value lies below the half
  EXPECT_EQ(VadMath::Round(1, 0.25), 0.2);
  EXPECT_EQ(VadMath::Round(2, 1.2345), 1.23);
  EXPECT_EQ(VadMath::Round(-1, 125.0), 120);
  EXPECT_EQ(VadMath::Round(-2, 151.0), 200);
  EXPECT_THROW(VadMath::Round(21, 1.0), ERangeError);
  EXPECT_THROW(VadMath::Round(-21, 1.0), ERangeError);
}

// Once nothing is left to round, the value comes back exactly: no overflow of the scaled
// value, no digit lost in scaling back.
TEST(VadMathRound, LargeValuesUnchanged) {
  for (double d : {DBL_MAX, -1E300, 1E20, 1E14 + 0.125, 4503599627370497.0, 3.0e15 + 0.5})
    for (int digits : {0, 2, 10, 20}) EXPECT_EQ(VadMath::Round(digits, d), digits == 0 ? VadMath::Round(d) : d) << d;
  EXPECT_TRUE(std::isnan(VadMath::Round(2, kNaN)));
  EXPECT_EQ(VadMath::Round(20, kInf), kInf);
}

TEST(VadMath, FloorCeilingModulusExp) {
  EXPECT_EQ(VadMath::Floor(-1.5), -2);
  EXPECT_EQ(VadMath::Ceiling(-1.5), -1);
  EXPECT_EQ(VadMath::Floor(2.0), 2);
  EXPECT_EQ(VadMath::Ceiling(2.0), 2);
  EXPECT_EQ(VadMath::Truncate(-2.7), -2);
  EXPECT_NEAR(VadMath::Modulus(-7, 3), -1, 1E-12);
  EXPECT_NEAR(VadMath::Modulus(7, -3), 1, 1E-12);
  EXPECT_EQ(VadMath::Exp(710), kInf);
  EXPECT_EQ(VadMath::Exp(-746), 0);
  EXPECT_NEAR(VadMath::Exp(1), 2.718281828459045, 1E-15);
}

TEST(ConvertToInt, RoundsAndChecksRange) {
  EXPECT_EQ(Convert::ToInt32(2.5), 2);
  EXPECT_EQ(Convert::ToInt32(3.5), 4);
  EXPECT_EQ(Convert::ToInt32(-2.5), -2);
  EXPECT_EQ(Convert::ToInt32(2147483647.4), 2147483647);
  EXPECT_EQ(Convert::ToInt32(-2147483648.0), INT32_MIN);
  for (double bad : {2147483647.5 + 1, -2147483649.0, kNaN, kInf, -kInf})
    EXPECT_THROW(Convert::ToInt32(bad), ERangeError) << bad;
  EXPECT_EQ(Convert::ToInt64(-9.2E18), -9200000000000000000LL);
  for (double bad : {9.3E18, kNaN, -kInf}) EXPECT_THROW(Convert::ToInt64(bad), ERangeError) << bad;
}

TEST(ConvertToInt, Text) {
  EXPECT_EQ(Convert::ToInt32(u"-12"), -12);
  EXPECT_EQ(Convert::ToInt64(u"9000000000"), 9000000000LL);
  EXPECT_THROW(Convert::ToInt32(u"12x"), EConvertError);
  EXPECT_THROW(Convert::ToInt32(u"2147483648"), EConvertError);
  EXPECT_THROW(Convert::ToInt32(u""), EConvertError);
  int32_t v = 0;
  EXPECT_TRUE(TryParse(u"42", v));
  EXPECT_EQ(v, 42);
  EXPECT_FALSE(VadMisc::TryParse(u"4.2", v));
  EXPECT_EQ(VadMisc::HexToNumber(u"FF"), 255);
  EXPECT_THROW(VadMisc::HexToNumber(u"G1"), EConvertError);
  EXPECT_EQ(Convert::ToString(int32_t{-7}), u"-7");
  EXPECT_EQ(Convert::ToString(int64_t{INT64_MIN}), u"-9223372036854775808");
  EXPECT_EQ(VadMisc::DecimalFromOACurrency(12345), 1.2345);
}

// Equal values, equal infinities and NaN against NaN compare equal; NaN sorts last.
TEST(CompareToValues, DoublesWithToleranceInfinityAndNaN) {
  struct Case {
    double a, b;
    int want;
  };
  const Case cases[] = {
      {1, 1, 0},         {1, 1 + 1E-13, 0}, {1, 1.1, -1},      {1.1, 1, 1},        {0, 1E-13, 0},
      {1E20, 1E20 * (1 + 1E-13), 0},       {1E20, 1.0001E20, -1},                  {kInf, kInf, 0},
      {-kInf, -kInf, 0}, {kInf, -kInf, 1}, {-kInf, kInf, -1}, {kInf, DBL_MAX, 1}, {-DBL_MAX, -kInf, 1},
      {kNaN, kNaN, 0},   {kNaN, 1, 1},     {1, kNaN, -1},     {kNaN, kInf, 1},    {-kInf, kNaN, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(CompareToValues(c.a, c.b), c.want) << c.a << " vs " << c.b;
  EXPECT_EQ(CompareToValues(int32_t{-1}, int32_t{1}), -1);
  EXPECT_EQ(CompareToValues(uint8_t{200}, uint8_t{100}), 1);
  EXPECT_EQ(CompareToValues(uint16_t{65535}, uint16_t{65535}), 0);
}

}  // namespace
}  // namespace moravex
