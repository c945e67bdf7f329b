/*
 * Checks conversion between text and numbers. It covers integer parsing in decimal or hex with
 * exact 32- and 64-bit limits, float parsing that follows a given record's decimal separator,
 * picture formatting, shortest round-trip float text, rounding half away from zero, and the raw
 * digit writer PutUnsigned. The expectations show that the US and German records use '.' and ','
 * as their decimal separators. Calls without a settings argument read the process-wide record.
 */
#include "platform/NumberText.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "TestSettings.h"

namespace moravex {
namespace {

using testing::GermanSettings;
using testing::UsSettings;

// Leading blanks, tabs and a sign are accepted, and hex may follow the sign as '$' or 0x in either
// case. Trailing blanks or any other character make the parse fail. "-$80000000" passes because
// the negated magnitude fits INT32_MIN, while "$80000000" overflows as a positive value.
TEST(NumberTextTest, IntegerParse) {
  struct Case {
    u16 text;
    bool ok;
    int32_t value;
  } cases[] = {
      {u"12", true, 12},
      {u"  12", true, 12},
      {u"\t+7", true, 7},
      {u"007", true, 7},
      {u"-$1A", true, -26},
      {u"$1a", true, 26},
      {u"0x10", true, 16},
      {u"-0X1f", true, -31},
      {u"2147483647", true, 2147483647},
      {u"-2147483648", true, INT32_MIN},
      {u"-$80000000", true, INT32_MIN},
      {u"12 ", false, 0},
      {u"2147483648", false, 0},
      {u"-2147483649", false, 0},
      {u"$80000000", false, 0},
      {u"99999999999999999999999", false, 0},
      {u"", false, 0},
      {u"  ", false, 0},
      {u"-", false, 0},
      {u"$", false, 0},
      {u"0x", false, 0},
      {u"- 1", false, 0},
      {u"1.0", false, 0},
      {u"x10", false, 0},
      {u"$1G", false, 0},
      {u"\uFF11\uFF12", false, 0},  // full-width digits
  };
  for (const auto& c : cases) {
    // v is checked only after a success, so the -999 seed shows whether a successful parse really
    // stored its result.
    int32_t v = -999;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << Utf16ToUtf8(c.text);
    if (c.ok) {
      EXPECT_EQ(v, c.value) << Utf16ToUtf8(c.text);
    }
    // StrToIntDef must agree with TryStrToInt, returning the default 99 exactly where the try form
    // fails.
    EXPECT_EQ(StrToIntDef(c.text, 99), c.ok ? c.value : 99) << Utf16ToUtf8(c.text);
  }
}

TEST(NumberTextTest, Int64Parse) {
  int64_t v = 0;
  EXPECT_TRUE(TryStrToInt64(u"9223372036854775807", v));
  EXPECT_EQ(v, INT64_MAX);
  EXPECT_TRUE(TryStrToInt64(u"-9223372036854775808", v));
  EXPECT_EQ(v, INT64_MIN);
  EXPECT_TRUE(TryStrToInt64(u"$7FFFFFFFFFFFFFFF", v));
  EXPECT_EQ(v, INT64_MAX);
  // Leading blanks are allowed as in the 32-bit parser; 2147483648, one past INT32_MAX, must fit
  // the 64-bit range.
  EXPECT_TRUE(TryStrToInt64(u" 2147483648", v));
  EXPECT_EQ(v, 2147483648LL);
  // One past INT64_MAX and 2^64 must both be refused rather than wrap.
  EXPECT_FALSE(TryStrToInt64(u"9223372036854775808", v));
  EXPECT_FALSE(TryStrToInt64(u"18446744073709551616", v));
  EXPECT_FALSE(TryStrToInt64(u"1 ", v));
}

// Each text is parsed once with '.' and once with ',' as the decimal separator. Only the record's
// own separator is accepted, and the other is never taken as grouping, so "1,234.5" fails under
// both. Blanks at both ends, a sign, a bare leading or trailing separator and an exponent are
// accepted. Inf, nan, hex and overflow past the double range are refused, while underflow reads as
// zero.
TEST(NumberTextTest, FloatParseFollowsTheSettingsDecimalSeparator) {
  struct Case {
    u16 text;
    bool dotOk;
    double dotValue;
    bool commaOk;
    double commaValue;
  } cases[] = {
      {u"1.5", true, 1.5, false, 0},
      {u"1,5", false, 0, true, 1.5},
      {u" -2.25 ", true, -2.25, false, 0},
      {u"+3", true, 3, true, 3},
      {u"1e3", true, 1000, true, 1000},
      {u"-0,25E1", false, 0, true, -2.5},
      {u"2.5E-3", true, 0.0025, false, 0},
      {u".5", true, 0.5, false, 0},
      {u"5.", true, 5, false, 0},
      {u"1e-400", true, 0, true, 0},  // underflow reads as zero
      {u"1e400", false, 0, false, 0},
      {u"", false, 0, false, 0},
      {u" ", false, 0, false, 0},
      {u".", false, 0, false, 0},
      {u"1.2.3", false, 0, false, 0},
      {u"1,234.5", false, 0, false, 0},
      {u"1 000", false, 0, false, 0},
      {u"1e", false, 0, false, 0},
      {u"e5", false, 0, false, 0},
      {u"inf", false, 0, false, 0},
      {u"nan", false, 0, false, 0},
      {u"0x10", false, 0, false, 0},
      {u"--1", false, 0, false, 0},
      {u"12abc", false, 0, false, 0},
  };
  for (const auto& c : cases) {
    // The reset keeps a value left by the US parse from satisfying the German check.
    double v = -999;
    EXPECT_EQ(TryStrToFloat(c.text, v, UsSettings()), c.dotOk) << Utf16ToUtf8(c.text);
    if (c.dotOk) {
      EXPECT_DOUBLE_EQ(v, c.dotValue) << Utf16ToUtf8(c.text);
    }
    v = -999;
    EXPECT_EQ(TryStrToFloat(c.text, v, GermanSettings()), c.commaOk) << Utf16ToUtf8(c.text);
    if (c.commaOk) {
      EXPECT_DOUBLE_EQ(v, c.commaValue) << Utf16ToUtf8(c.text);
    }
  }
  // The short form reads the process-wide settings.
  TFormatSettingsScope scope(GermanSettings());
  double v = 0;
  EXPECT_TRUE(TryStrToFloat(u"12,5", v));
  EXPECT_EQ(v, 12.5);
}

// A picture has positive, negative and zero sections separated by ';'. In it, ',' asks for
// grouping and '.' for the decimal point, and both print with the record's own characters. Quoted
// text in double or single quotes is copied as is. Rounding goes half away from zero on the
// decimal value, so 2.675, stored just below, still gives 2.68. A value rounding to zero prints
// unsigned and takes the zero section. An empty picture gives the shortest form.
TEST(NumberTextTest, FormatFloatPictures) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    u16 picture;
    double value;
    u16 dot, comma;
  } cases[] = {
      {u"0.00", 2.675, u"2.68", u"2,68"},  // binary value lies just below 2.675
      {u"0.00", 0.005, u"0.01", u"0,01"},
      {u"0.00", 1.455, u"1.46", u"1,46"},
      {u"0.00;-0.00", -0.004, u"0.00", u"0,00"},
      {u"0.00", -0.004, u"0.00", u"0,00"},
      {u"0.00;-0.00", -1.5, u"-1.50", u"-1,50"},
      {u"0.00;(0.00)", -1.5, u"(1.50)", u"(1,50)"},
      {u"0.00", -1.5, u"-1.50", u"-1,50"},
      {u"#,##0.00", 1234567.891, u"1,234,567.89", u"1.234.567,89"},
      {u"#,##0.00", -1234567.891, u"-1,234,567.89", u"-1.234.567,89"},
      {u"#,##0.00", 999.995, u"1,000.00", u"1.000,00"},
      {u"#,##0.00", 12.3, u"12.30", u"12,30"},
      {u"0", 2.5, u"3", u"3"},
      {u"0", -2.5, u"-3", u"-3"},
      {u"0", -0.4, u"0", u"0"},
      {u"0.##", 1.5, u"1.5", u"1,5"},
      {u"0.##", 2, u"2", u"2"},
      {u"0.##", 1.005, u"1.01", u"1,01"},
      {u"#.##", 0.5, u".5", u",5"},
      {u"00000", 42, u"00042", u"00042"},
      {u"\"$\"#,##0.00", 1234.5, u"$1,234.50", u"$1.234,50"},
      {u"0.00 'EUR'", 3, u"3.00 EUR", u"3,00 EUR"},
      {u"0.00;-0.00;\"zero\"", 0, u"zero", u"zero"},
      {u"0.00;-0.00;\"zero\"", -0.001, u"zero", u"zero"},
      {u"0.00", 1e20, u"100000000000000000000.00", u"100000000000000000000,00"},
      {u"0.00", 0.1 + 0.2, u"0.30", u"0,30"},
      {u"", 1.5, u"1.5", u"1,5"},
      {u"0.00", nan, u"NAN", u"NAN"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatFloat(c.picture, c.value, UsSettings()), c.dot)
        << Utf16ToUtf8(c.picture) << " " << c.value;
    EXPECT_EQ(FormatFloat(c.picture, c.value, GermanSettings()), c.comma)
        << Utf16ToUtf8(c.picture) << " " << c.value;
  }
}

// FloatToStr gives the fewest digits that parse back to the same double. 123456789012345 and
// 0.00001 stay plain, while 1234567890123456 and 1.5e-7 switch to E notation without a plus sign,
// and negative zero prints as "0".
TEST(NumberTextTest, FloatToStrIsShortestRoundTrip) {
  struct Case {
    double value;
    u16 dot;
  } cases[] = {
      {12.5, u"12.5"},
      {-3, u"-3"},
      {0, u"0"},
      {-0.0, u"0"},
      {0.1, u"0.1"},
      {0.00001, u"0.00001"},
      {1.5e-7, u"1.5E-7"},
      {1e20, u"1E20"},
      {123456789012345, u"123456789012345"},
      {1234567890123456, u"1.234567890123456E15"},
      {0.1 + 0.2, u"0.30000000000000004"},
  };
  for (const auto& c : cases) {
    const u16 text = FloatToStr(c.value, UsSettings());
    EXPECT_EQ(text, c.dot) << c.value;
    double back = 0;
    ASSERT_TRUE(TryStrToFloat(text, back, UsSettings())) << Utf16ToUtf8(text);
    // The exact comparison means the text must carry enough digits to recover every bit of the
    // value.
    EXPECT_EQ(back, c.value);
  }
  EXPECT_EQ(FloatToStr(-12.5, GermanSettings()), u"-12,5");
}

// Negative decimal counts round left of the point: 1250 at -2 gives 1300, since the half goes away
// from zero, and 1234.5 at -1 gives 1230. 2.675 and 1.005, stored just below their decimal values,
// still round up. Values already at their precision, or too large to hold a fraction, come back
// unchanged, and infinity stays infinite.
TEST(NumberTextTest, RoundHalfAway) {
  struct Case {
    double value;
    int decimals;
    double want;
  } cases[] = {
      {2.675, 2, 2.68},   {-2.675, 2, -2.68}, {0.5, 0, 1},       {-0.5, 0, -1},
      {1.005, 2, 1.01},   {0.004, 2, 0},      {1250, -2, 1300},  {1234.5, -1, 1230},
      {9.995, 2, 10},     {123.456, 10, 123.456},                {1e300, 2, 1e300},
  };
  for (const auto& c : cases) EXPECT_EQ(RoundHalfAway(c.value, c.decimals), c.want) << c.value;
  EXPECT_TRUE(std::isinf(RoundHalfAway(std::numeric_limits<double>::infinity(), 2)));
}

// Every digit count, at both sides of each power of ten where the count changes and of
// each power of two where the guess of the count does, and 0:
// the digits are those of the library's conversion, the end is right after them, and no
// byte past them is touched (the callers size their buffers to the digits).
TEST(NumberTextTest, PutUnsignedWritesExactlyTheDigits) {
  // 0, 1, 9 and the largest value cover the shortest and the longest digit counts.
  std::vector<uint64_t> values = {0, 1, 9, std::numeric_limits<uint64_t>::max()};
  for (uint64_t p = 10; p <= 10000000000000000000ull; p *= 10) {
    values.insert(values.end(), {p - 1, p, p + 1, p + p / 2});
    // The loop stops after 10^19, the largest power of ten that fits; multiplying by ten again
    // would overflow.
    if (p > std::numeric_limits<uint64_t>::max() / 10) break;
  }
  // Both sides of each power of two from 2 to 2^63.
  for (int bits = 1; bits < 64; ++bits)
    values.insert(values.end(), {(uint64_t{1} << bits) - 1, uint64_t{1} << bits});
  for (const uint64_t v : values) {
    char want[24];
    // std::to_chars gives the reference digits; 24 bytes hold the 20 digits of the largest value.
    const auto wantEnd = std::to_chars(want, want + sizeof want, v).ptr;
    const std::string_view digits(want, static_cast<size_t>(wantEnd - want));
    char out[24];
    // Filling with '#' lets the loop below detect any byte written past the returned end.
    std::memset(out, '#', sizeof out);
    const char* end = PutUnsigned(out, v);
    ASSERT_EQ(std::string_view(out, static_cast<size_t>(end - out)), digits) << v;
    for (const char* p = end; p < out + sizeof out; ++p) ASSERT_EQ(*p, '#') << v << " wrote past its digits";
  }
}

}  // namespace
}  // namespace moravex
