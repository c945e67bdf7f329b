#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <vector>

#include "spreadsheet/api/numfmt/ParsedFormatCache.h"
#include "spreadsheet/api/numfmt/VadNumberFormat.h"
#include "spreadsheet/core/ExcelFileQueries.h"
#include "spreadsheet/core/Formula.h"
#include "spreadsheet/core/FormulaMessages.h"
#include "spreadsheet/core/VadMath.h"
#include "spreadsheet/core/VadFont.h"
#include "spreadsheet/core/VevoZedFormatSettings.h"
#include "TestAmounts.h"
#include "TestSettings.h"
#include "TestText.h"

namespace moravex {
namespace {

using testing::GermanSettings;
using testing::U8;
using testing::UsSettings;
namespace nf = TVadNumberFormat;

constexpr const char16_t* kHashes = nf::kNoSectionText;

std::string U8r(const TRichString& r) { return U8(r.ToString()); }

// A workbook that answers the three things the engine asks: hidden zeros, the date
// system and the palette.
class EngineWorkbook : public TExcelFileQueries {
 public:
  EngineWorkbook() {
    for (int32_t i = 0; i < PaletteSize; ++i) Palette[static_cast<size_t>(i)] = 0x010000u * static_cast<uint32_t>(i);
  }
  int32_t GetSheetIndex(u16v, bool) const override { return -1; }
  u16 GetSheetName(int32_t) const override { return u16(); }
  TExcelFileQueries* GetSupportingFile(u16v) const override { return nullptr; }
  TVadFont GetFont(int32_t) const override { return TVadFont(); }
  int32_t AddFont(const TVadFont&) override { return 0; }
  uint32_t GetColorPalette(int32_t index) const override { return Palette.at(static_cast<size_t>(index)); }
  bool Get_HideZeroValues() const override { return HideZeros; }
  bool Get_OptionsDates1904() const override { return Dates1904; }

  bool HideZeros = false;
  bool Dates1904 = false;
  std::array<uint32_t, PaletteSize> Palette{};
};

// The current settings of one kind of user for the life of the test, never the machine's.
class SettingsScope {
 public:
  SettingsScope(u16v locale, const TFormatSettings& record) : FSettings(locale, record), FScope(FSettings) {}

 private:
  TVevoZedFormatSettings FSettings;
  TCurrentSettingsScope FScope;
};

class NumberFormatTest : public ::testing::Test {
 protected:
  SettingsScope FUs{u"en_US", UsSettings()};
};

struct Case {
  const char16_t* format;
  double v;
  const char16_t* expected;
};

void ExpectTable(std::initializer_list<Case> cases, const TExcelFileQueries* workbook = nullptr) {
  for (const Case& c : cases)
    EXPECT_EQ(U8(nf::FormatValue(TCellValue(c.v), c.format, workbook)), U8(c.expected))
        << "format " << U8(c.format) << " value " << c.v;
}

// The short text of a standard-width cell (10 significant digits below 1E10, 11 below 1E11,
// 6 from there) where it reads back as the very number; else the 15 digits a spreadsheet
// keeps, so that no amount reaches the statement as another number.
TEST_F(NumberFormatTest, EmptyFormatKeepsItsShortTextOnlyWhereItIsExact) {
  ExpectTable({
      // Short texts that read back.
      {u"", 1234567890, u"1234567890"},
      {u"", 12345678901, u"12345678901"},
      {u"", 1E15, u"1E+15"},
      {u"", 123000000000, u"1.23E+11"},
      {u"", 0.0001, u"0.0001"},
      {u"", 0.00009, u"9E-5"},
      {u"", 0.00001234, u"1.234E-5"},
      {u"", 0, u"0"},
      {u"", 42, u"42"},
      {u"", -1.5, u"-1.5"},
      {u"", 1E20, u"1E+20"},
      // Short texts that would stand for another number.
      {u"", 123456789.12, u"123456789.12"},
      {u"", -123456789.12, u"-123456789.12"},
      {u"", 9999999999.99, u"9999999999.99"},
      {u"", 1234567890.123, u"1234567890.123"},
      {u"", 12345678901.4, u"12345678901.4"},
      {u"", 123456789012, u"123456789012"},
      {u"", 1.0 / 3.0, u"0.333333333333333"},
      {u"", 2.0 / 3.0, u"0.666666666666667"},
      {u"", 1.23456789012E20, u"1.23456789012E+20"},
      {u"", 1.2345678E-7, u"1.2345678E-7"},
      // Off by a bit from a short decimal: its 15 digits are the short text again.
      {u"", 0.1 + 0.2, u"0.3"},
  });
}

TEST_F(NumberFormatTest, EmptyFormatReadsBackWithTheDecimalSeparatorOfItsSettings) {
  SettingsScope german{u"de_DE", GermanSettings()};
  ExpectTable({{u"", 123456789.12, u"123456789,12"}, {u"", 2.5, u"2,5"}, {u"", 1.0 / 3.0, u"0,333333333333333"}});
}

TEST_F(NumberFormatTest, EmptyFormatRoundsTo15DigitsBeforeItsOwnPrecision) {
  // The double next to 1.0000000005 reads 1.0000000004999999...: its 15 digits, as a
  // spreadsheet keeps them, are what shows, never a text a unit short of them.
  EXPECT_EQ(U8(nf::FormatValue(TCellValue(std::nextafter(1.0000000005, 0.0)), u"", nullptr)), "1.0000000005");
  EXPECT_EQ(U8(nf::FormatValue(TCellValue(std::nextafter(-1.0000000005, 0.0)), u"", nullptr)), "-1.0000000005");
}

// Short decimals take a shortcut past the general conversion: every amount, exact or a bit
// off, at every magnitude and on both sides of the precision's edges, must show as the
// conversion and its read-back check would have it.
TEST_F(NumberFormatTest, EmptyFormatShowsShortDecimalsAsTheGeneralConversionDoes) {
  std::vector<double> values = {1e-4,         9.9999e-5,    0.00011,       9999999999,   1e10,      12345678901,
                                99999999999,  1e11,         123456789012,  42000,        -0.5,      1234567.891,
                                123456789.12, 0.1 + 0.2,    -94.65000000000001, 2335.05, 999999.9999, 0.000123456789};
  const std::vector<double> amounts = testing::SampleAmounts(4242, 4000);
  values.insert(values.end(), amounts.begin(), amounts.end());
  for (const TFormatSettings& record : {UsSettings(), GermanSettings()}) {
    SettingsScope scope{u"xx", record};
    for (const double v : values) {
      const double a = std::fabs(v);
      u16 expected = VadMath::FloatToStrGeneral(a < 1E10 ? 10 : (a < 1E11 ? 11 : 6), 0, record, v);
      std::string ascii = U8(expected);
      std::replace(ascii.begin(), ascii.end(), ',', '.');
      if (std::strtod(ascii.c_str(), nullptr) != v) expected = VadMath::FloatToStrGeneral(15, 0, record, v);
      EXPECT_EQ(U8(nf::FormatValue(TCellValue(v), u"", nullptr)), U8(expected)) << v;
      EXPECT_EQ(U8(nf::FormatEmptyFormat(TCellValue(v))), U8(expected)) << v;
    }
  }
}

// Era codes ("g", "e") have no rules here: a date run holding one shows the machine's short
// date, never the letters in place of the year.
TEST_F(NumberFormatTest, DateRunsWithEraCodesShowTheShortDate) {
  const double newYear2019 = 43466;
  ExpectTable({
      {u"[$-ja-JP]ggge\u5e74m\u6708d\u65e5", newYear2019, u"1/1/2019"},
      {u"[$-411]ggge\"\u5e74\"m\"\u6708\"d\"\u65e5\"", newYear2019, u"1/1/2019"},
      {u"gggee\"\u5e74\"mm\"\u6708\"dd\"\u65e5\"", newYear2019, u"1/1/2019"},
      {u"e/m/d", newYear2019, u"1/1/2019"},
      {u"E-M-D", newYear2019, u"1/1/2019"},
      // Not eras: quoted or escaped letters, and a date without them.
      {u"yyyy\"\u5e74\"m\"\u6708\"d\"\u65e5\"", newYear2019, u"2019\u5e741\u67081\u65e5"},
      {u"d \"ge\" m", newYear2019, u"1 ge 1"},
      {u"d\\e m", newYear2019, u"1e 1"},
  });
  SettingsScope german{u"de_DE", GermanSettings()};
  ExpectTable({{u"ggge\"\u5e74\"m\"\u6708\"d\"\u65e5\"", newYear2019, u"01.01.2019"}});
}

TEST_F(NumberFormatTest, GeneralKeywordShows15Digits) {
  ExpectTable({
      {u"General", 1234567890.123, u"1234567890.123"},
      {u"General", 123456789012, u"123456789012"},
      {u"General", 0.00009, u"9E-5"},
      {u"General", 1E20, u"1E20"},
      {u"general", -2.5, u"-2.5"},
      {u"\"n=\"General", -1234.5, u"-n=1234.5"},
      {u"0;General", -0.25, u"0.25"},  // the negative section writes no sign of its own
  });
}

TEST_F(NumberFormatTest, DecimalsRoundTo15DigitsThenHalfAwayFromZero) {
  ExpectTable({
      {u"0.00", 2.675, u"2.68"},  // stored as 2.67499999...: a cent off without the 15 digits
      {u"0.00", 1.005, u"1.01"},
      {u"0.00", 2.665, u"2.67"},
      {u"0.00", 1234.565, u"1234.57"},
      {u"0.00", -2.675, u"-2.68"},
      {u"0.00", -0.004, u"0.00"},  // rounds to zero: no minus sign
      {u"0.00", -0.005, u"-0.01"},
      {u"0", 0.5, u"1"},
      {u"0", 2.5, u"3"},
      {u"0", -0.5, u"-1"},
      {u"0", 12345.6, u"12346"},
      {u"0", 1E20, u"100000000000000000000"},
      {u"0", 12345678901234567890.0, u"12345678901234600000"},
      {u"0.0", 0.95, u"1.0"},
      {u"00000", 42, u"00042"},
      {u".00", 0.5, u".50"},
      {u".00", 12.5, u"12.50"},
      {u"#.##", 5, u"5."},
      {u"?.??", 1.5, u"1.5 "},
      {u"#,###", 0, u""},
      {u"0.000000000000000000", 1.0 / 3.0, u"0.333333333333333000"},
  });
}

TEST_F(NumberFormatTest, GroupingAndScaling) {
  ExpectTable({
      {u"#,##0.00", 1234567.891, u"1,234,567.89"},
      {u"#,##0.00", 0.5, u"0.50"},
      {u"#,##0", 999999.5, u"1,000,000"},
      {u"0,000", 5, u"0,005"},
      {u"0,.00", 1234.5, u"1,234.50"},  // a comma before the last placeholder groups
      {u"0,", 1234567, u"1235"},
      {u"0.0,", 1234567, u"1234.6"},
      {u"#,##0,,", 1234567890, u"1,235"},
      {u"$#,##0.00", -1234.5, u"-$1,234.50"},
  });
}

TEST_F(NumberFormatTest, Percent) {
  ExpectTable({
      {u"0%", 0.125, u"13%"},
      {u"0.0%%", 0.01, u"100.0%%"},
      {u"0.00%", -0.5, u"-50.00%"},
  });
}

TEST_F(NumberFormatTest, Scientific) {
  ExpectTable({
      {u"0.00E+00", 12345, u"1.23E+04"},
      {u"0.00E+00", -12345, u"-1.23E+04"},
      {u"0.00E+00", 0.00001, u"1.00E-05"},
      {u"0.0E-0", 0.000123, u"1.2E-4"},
      {u"0.0E-0", 12345, u"1.2E4"},
      {u"##0.0E+0", 12345, u"12.3E+3"},
      {u"0.00E+00", 0, u"0.00E+00"},
      {u"#.##E+00", 0, u"0.00E+00"},
      // Rounding carries the mantissa to 10: the exponent rises, the digits are taken again.
      {u"0.00E+00", 9.996, u"1.00E+01"},
      {u"0.00E+00", 9.995, u"1.00E+01"},
      {u"##0.0E+0", 999.96, u"1.0E+3"},
      {u"0E+0", 1E123, u"1E+123"},  // every exponent digit shows, past the placeholders
      {u"0 piece", 5, u"5 pie+"},  // "e" starts an exponent and takes the next character
      // A percent sign beside scientific digits would show a hundredth of the amount.
      {u"0.00E+00%", 0.5, u"0.5"},
      {u"0.00E+00%", -0.5, u"-0.5"},
  });
}

TEST_F(NumberFormatTest, NonFiniteNumbersShowNumError) {
  const double inf = std::numeric_limits<double>::infinity();
  ExpectTable({
      {u"0.00", inf, u"#NUM!"},
      {u"\"x\"0.00", -inf, u"-#NUM!"},
      {u"0%", 1E307, u"#NUM!"},
      {u"0.00", std::numeric_limits<double>::quiet_NaN(), u"#NUM!"},
      {u"", inf, u"#NUM!"},
  });
}

TEST_F(NumberFormatTest, SectionsAndConditions) {
  ExpectTable({
      {u"0.00;;0", -1, u""},
      {u"0;0", -5, u"5"},
      {u"0", -5, u"-5"},
      {u"0;(0);\"zero\"", 0, u"zero"},
      {u"0;(0);\"zero\"", -3, u"(3)"},
      {u"[<=-5]0;0", -10, u"-10"},  // a matched condition shows the sign
      {u"[<=-5]0;0", -3, u"3"},
      {u"[>100]0;0", -3, u"3"},     // the second section writes the sign itself
      {u"[>100]0;0", 150, u"150"},
      {u"[>100]0;[<-100]0", 5, u"5"},  // neither applies: General
      {u"[>100]0;[<-100]0", -500, u"500"},  // the second section, however chosen
      {u"[>100]0;[<-100]0;0", -5, u"-5"},
      {u"[>=50%]\"high\";0", 0.6, u"high"},
      {u"[>100]0;[<-100]0;[=0]0", 5, u"5"},
      {u"[>100]0", 5, u"5"},
      {u"0;0;0;@;0", 7, u"7"},
      {u"@", 12.5, u"12.5"},
      {u"0.00;@", -1, u"-1.00"},
      {u"1;;x", 5, u"1"},
      {u"1;;x", -5, u""},
      {u"1;;x", 0, u"0"},  // "x" is no format character: General
      {u";2.5;", 5, u""},
      {u";2.5;", 0, u""},
      {u";2.5;", -3, u"3"},  // "." with no placeholder falls back to the number
  });
}

// Only a bare "@" makes a section the text section; quoted, escaped or as the operand of a
// fill or a space it is a literal of the number section that holds it.
TEST_F(NumberFormatTest, QuotedOrEscapedAtIsALiteral) {
  ExpectTable({
      {u"0;\"@ \"0", -100, u"@ 100"},
      {u"\"@\"0", 100, u"@100"},
      {u"0;\\@0", -100, u"@100"},
      {u"0;_@0", -100, u" 100"},
      {u"0;\"@\"0;\"z\"", 0, u"z"},
      {u"0;@", -100, u"-100"},  // a bare "@" still makes the text section
  });
  EXPECT_EQ(U8(nf::FormatValue(TCellValue(u16(u"abc")), u"\"@\"0", nullptr)), "abc");
}

TEST_F(NumberFormatTest, LiteralsAndQuotedText) {
  ExpectTable({
      {u"0_)", 5, u"5 "},
      {u"*-0", 5, u"5"},  // a fill shows no character in a text without width
      {u"0 \"items\"", 2, u"2 items"},
      {u"\"Total: \"0", 7, u"Total: 7"},
      {u"\"abc\"", -5, u"abc"},  // no digit shown: no sign either
      {u"abc", -5, u"5"},
      {u"\\$0", 5, u"$5"},
      {u"0 kg", 5, u"5 kg"},
      {u"(0)", 5, u"(5)"},
      {u"0\\", 5, u"5"},
      {u"[$USD] 0", 5, u"USD 5"},
      {u"[DBNum1]0", 5, u"5"},
      {u"\"x\"\"y\"[abc", 5, u"5"},
  });
}

TEST_F(NumberFormatTest, FillAndSpacesAreRecorded) {
  TUIColor color;
  bool hasDate = false, hasTime = false;
  TAdaptativeFormats adaptive;
  EXPECT_EQ(U8r(nf::FormatValue(TCellValue(5.0), u"*-0", color, nullptr, hasDate, hasTime, adaptive)), "5");
  EXPECT_EQ(adaptive.FillPos, 0);
  EXPECT_EQ(U8r(nf::FormatValue(TCellValue(-5.0), u"\"$\"* #,##0_)", color, nullptr, hasDate, hasTime, adaptive)),
            "-$5 ");
  EXPECT_EQ(adaptive.FillPos, 2);  // moved right by the minus sign
  ASSERT_EQ(adaptive.Separators.size(), 1u);
  EXPECT_EQ(adaptive.Separators[0].Pos, 3);
  EXPECT_EQ(U8(adaptive.Separators[0].Text), ")");
}

TEST_F(NumberFormatTest, Colours) {
  EngineWorkbook wb;
  TUIColor color;
  EXPECT_EQ(U8r(nf::FormatValue(TCellValue(3.0), u"[Red]0.00", color, nullptr)), "3.00");
  EXPECT_EQ(color, TUIColor::FromRgb(0xFF0000));

  color = TUIColor();
  EXPECT_EQ(U8r(nf::FormatValue(TCellValue(5.0), u"[Color10]0", color, &wb)), "5");
  EXPECT_EQ(color, TUIColor::FromRgb(wb.Palette[9]));

  const struct {
    const char16_t* format;
    const TExcelFileQueries* workbook;
  } noColour[] = {{u"[Color10]0", nullptr}, {u"[Color57]0", &wb}, {u"[Color0]0", &wb}, {u"[Color0010]0", &wb}};
  for (const auto& c : noColour) {
    color = TUIColor();
    EXPECT_EQ(U8r(nf::FormatValue(TCellValue(5.0), c.format, color, c.workbook)), "5") << U8(c.format);
    EXPECT_TRUE(color.IsEmpty()) << U8(c.format);
  }

  color = TUIColor();
  EXPECT_EQ(U8r(nf::FormatValue(TCellValue(-2.0), u"0;[Blue]-0", color, nullptr)), "-2");
  EXPECT_EQ(color, TUIColor::FromRgb(0x0000FF));
}

TEST_F(NumberFormatTest, TextValues) {
  const struct {
    const char16_t* format;
    const char16_t* expected;
  } cases[] = {
      {u"0.00", u"abc"},      {u"0;0;0;\\x@", u"xabc"}, {u"0;0;0;", u""},
      {u"@", u"abc"},         {u"\"<\"@\">\"", u"<abc>"}, {u"0;0;0;[$EUR-407] @", u"EUR abc"},
      {u"0;0;0;@ q", u"abc"},  // an unknown character: the text as it is
  };
  for (const auto& c : cases)
    EXPECT_EQ(U8(nf::FormatValue(TCellValue(u"abc"), c.format, nullptr)), U8(c.expected)) << U8(c.format);

  TUIColor color;
  nf::FormatValue(TCellValue(u"abc"), u"[Blue]General", color, nullptr);
  EXPECT_EQ(color, TUIColor::FromRgb(0x0000FF));
  color = TUIColor();
  nf::FormatValue(TCellValue(u"abc"), u"[Blue]0.00", color, nullptr);
  EXPECT_TRUE(color.IsEmpty());
}

TEST_F(NumberFormatTest, RichTextKeepsItsRunsUnlessTheFormatRewritesText) {
  const TRTFRun runs[] = {TRTFRun::Create(1, TVadFont())};
  const TCellValue rich(TRichString(u"abc", runs));
  TUIColor color;
  EXPECT_EQ(nf::FormatValue(rich, u"0.00", color, nullptr).Get_RTFRunCount(), 1);
  EXPECT_EQ(nf::FormatValue(rich, u"@", color, nullptr).Get_RTFRunCount(), 1);
  const TRichString rewritten = nf::FormatValue(rich, u"\"<\"@", color, nullptr);
  EXPECT_EQ(U8(rewritten.ToString()), "<abc");
  EXPECT_EQ(rewritten.Get_RTFRunCount(), 0);
}

TEST_F(NumberFormatTest, OtherKinds) {
  EXPECT_EQ(U8(nf::FormatValue(TCellValue(true), u"0.00", nullptr)), "TRUE");
  EXPECT_EQ(U8(nf::FormatValue(TCellValue(false), u"", nullptr)), "FALSE");
  EXPECT_EQ(U8(nf::FormatValue(TCellValue(TVadFormulaErrorValue::ErrDiv0), u"0.00", nullptr)), "#DIV/0!");
  EXPECT_EQ(U8(nf::FormatValue(TCellValue(TVadFormulaErrorValue::ErrNA), u"", nullptr)), "#N/A");
  EXPECT_EQ(U8(nf::FormatValue(TCellValue(), u"0.00", nullptr)), "");
  EXPECT_EQ(U8(nf::FormatValue(TCellValue(), u"", nullptr)), "");
}

TEST_F(NumberFormatTest, HiddenZerosAndTheWorkbooksDateSystem) {
  EngineWorkbook wb;
  wb.HideZeros = true;
  EXPECT_EQ(U8(nf::FormatValue(TCellValue(0.0), u"0.00", &wb)), "");
  EXPECT_EQ(U8(nf::FormatValue(TCellValue(0.0), u"", &wb)), "");
  EXPECT_EQ(U8(nf::FormatValue(TCellValue(5.0), u"0.00", &wb)), "5.00");
  wb.HideZeros = false;
  EXPECT_EQ(U8(nf::FormatValue(TCellValue(0.0), u"0.00", &wb)), "0.00");

  // A date before the 1900 epoch has no serial there; the 1904 system shows it signed.
  const TCellValue beforeEpoch = TCellValue::FromDateTime(-1.5);
  EXPECT_EQ(U8(nf::FormatValue(beforeEpoch, u"0.00", nullptr)), U8(kHashes));
  wb.Dates1904 = true;
  EXPECT_EQ(U8(nf::FormatValue(TCellValue::FromDateTime(1462.0 + 1.25), u"0.00", &wb)), "1.25");
}

TEST_F(NumberFormatTest, LocaleBlocksWriteTheirTextAndKeepTheSeparators) {
  ExpectTable({
      {u"[$\u20AC-407]#,##0.00", 1234.5, u"\u20AC1,234.50"},
      {u"#,##0.00 [$\u20AC-407]", 1234.5, u"1,234.50 \u20AC"},
      {u"[$$-409]#,##0.00", -5, u"-$5.00"},
      {u"[$-12G4]0", 5, u"5"},
      {u"[$-1010409]0.0", 5, u"5.0"},
      {u"[$USD 0.00", 5, u"[$USD 5.00"},  // no "]": no block, its characters print
  });
  SettingsScope german(u"de_DE", GermanSettings());
  ExpectTable({{u"[$\u20AC-407] #,##0.00", 1234.5, u"\u20AC 1.234,50"},
               {u"[$-409]#,##0.00", 1234.5, u"1.234,50"}});
}

TEST_F(NumberFormatTest, GermanSeparators) {
  SettingsScope german(u"de_DE", GermanSettings());
  ExpectTable({
      {u"", 1234.5, u"1234,5"},
      {u"General", 0.25, u"0,25"},
      {u"#,##0.00", 1234567.891, u"1.234.567,89"},
      {u"0.00E+00", 12345, u"1,23E+04"},
      {u"0.0%", 0.125, u"12,5%"},
      {u"@", 12.5, u"12,5"},
  });
}

TEST_F(NumberFormatTest, SystemLongDateAndTime) {
  bool hasDate = false, hasTime = false;
  TUIColor color;
  // 45366.75 is 15 March 2024, 18:00.
  EXPECT_EQ(U8r(nf::FormatValue(TCellValue(45366.75), u"[$-F800]dddd, mmmm dd, yyyy", color, nullptr, hasDate,
                                hasTime)),
            "Friday, March 15, 2024");
  EXPECT_TRUE(hasDate);
  EXPECT_FALSE(hasTime);
  EXPECT_EQ(U8r(nf::FormatValue(TCellValue(45366.75), u"[$-f400]h:mm:ss AM/PM", color, nullptr, hasDate, hasTime)),
            "6:00:00 PM");
  EXPECT_FALSE(hasDate);
  EXPECT_TRUE(hasTime);
  ExpectTable({{u"[$-F800]", 3E6, kHashes}, {u"[$-F800]", -1, kHashes}});
}

TEST_F(NumberFormatTest, FormulasShowTheirCachedResult) {
  EngineWorkbook wb;
  wb.HideZeros = true;
  TFormula f;
  f.Text = u"=A1*2";
  f.Result = TSingleFormulaValue(2.675);
  EXPECT_EQ(U8(nf::FormatValue(TCellValue(f), u"0.00", &wb)), "2.68");
  f.Result = TSingleFormulaValue(0.0);
  EXPECT_EQ(U8(nf::FormatValue(TCellValue(f), u"0.00", &wb)), "");
}

// The export renders every cell into one buffer it keeps: the text must be FormatValue's,
// colour included, whatever the buffer held from the cell before.
TEST_F(NumberFormatTest, RenderingIntoAReusedBufferGivesFormatValuesText) {
  EngineWorkbook wb;
  wb.HideZeros = true;
  wb.Dates1904 = true;
  const TRTFRun runs[] = {TRTFRun::Create(1, TVadFont())};
  TFormula formula;
  formula.Result = TSingleFormulaValue(-1234.565);
  const struct {
    const char* Name;
    TCellValue Value;
    const char16_t* Format;
  } cases[] = {
      {"plain amount", TCellValue(-1234567.125), u"#,##0.00;-#,##0.00"},
      {"plain amount, second section", TCellValue(-0.004), u"#,##0.00;(#,##0.00)"},
      {"hidden zero", TCellValue(0.0), u"0.00"},
      {"plain date", TCellValue(42000.0), u"mm/dd/yyyy"},
      {"date-time before the epoch", TCellValue::FromDateTime(1462.0 - 2.5), u"0.00"},
      {"date the plain road declines", TCellValue(-3.0), u"d/m/yy"},
      {"General", TCellValue(123456789012.0), u""},
      {"no section applies", TCellValue(5.0), u"[>10]0;[<-10]0;0"},
      {"walked section with colour", TCellValue(-2.5), u"0.0%;[Red]-0.0%"},
      {"formula result", TCellValue(formula), u"#,##0.00"},
      {"text section", TCellValue(u"abc"), u"0;0;0;\"<\"@"},
      {"rich text kept", TCellValue(TRichString(u"rich", runs)), u"@"},
      {"Boolean", TCellValue(true), u"0.00"},
      {"error", TCellValue(TVadFormulaErrorValue::ErrRef), u"0.00"},
      {"empty", TCellValue(), u"0.00"},
  };
  u16 buffer = u"left over from the cell before, longer than any text below";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TUIColor expectedColor, color;
    const TRichString expected = nf::FormatValue(c.Value, c.Format, expectedColor, &wb);
    nf::FormatValueInto(c.Value, *nf::ParsedFormat(c.Format), color, &wb, buffer);
    EXPECT_EQ(U8(buffer), U8(expected.ToString()));
    EXPECT_EQ(color, expectedColor);
  }
}

// Formats a spreadsheet would reject still render, and every one ends.
TEST_F(NumberFormatTest, MalformedFormatsTerminate) {
  const char16_t* formats[] = {u"\"abc", u"[", u"[Red", u"0\\", u"0_", u"0*", u"\\", u"_", u"*", u"[$",
                               u"[$-", u"0E", u"[>5", u";;;;;;", u"\"", u"0.0.0", u"####E", u"[h", u"[$-F800",
                               u"E+", u"%", u",", u"@@", u"[>1]", u"[<=x]0", u"\\\xD83D", u"_\xD83D", u"*\xDE00"};
  for (const char16_t* f : formats)
    for (double v : {0.0, -1.5, 12345.678}) {
      const u16 text = nf::FormatValue(TCellValue(v), f, nullptr);
      EXPECT_LE(text.size(), 64u) << U8(f);
    }
  // A deterministic stream of formats built from the characters that mean something.
  const u16 alphabet = u"0#?.,;%Ee+-\"\\_*[]$@/:hmsdyGa<>=R 1";
  uint32_t seed = 12345;
  for (int i = 0; i < 3000; ++i) {
    u16 f;
    const int len = static_cast<int>(seed % 12);
    for (int k = 0; k < len; ++k) {
      seed = seed * 1103515245u + 12345u;
      f.push_back(alphabet[(seed >> 16) % alphabet.size()]);
    }
    seed = seed * 1103515245u + 12345u;
    nf::FormatValue(TCellValue(-1234.5678), f, nullptr);
    nf::FormatValue(TCellValue(u"t"), f, nullptr);
  }
}

}  // namespace
}  // namespace moravex
