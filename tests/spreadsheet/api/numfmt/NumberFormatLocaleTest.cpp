#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/CultureSettings.h"
#include "spreadsheet/api/numfmt/NumberFormatLocale.h"
#include "spreadsheet/api/numfmt/VadNumberFormat.h"
#include "spreadsheet/core/NumberFormat.h"
#include "spreadsheet/core/VadMath.h"
#include "spreadsheet/core/VevoZedFormatSettings.h"
#include "TestSettings.h"
#include "TestText.h"

namespace moravex {
namespace {

using testing::GermanSettings;
using testing::U8;
using testing::UsSettings;
namespace nf = TVadNumberFormat;

TEST(LocaleNames, TableRows) {
  const struct {
    uint16_t lcid;
    const char* name;
  } rows[] = {
      {0x0409, "en-US"},       {0x040A, "es-ES"},      {0x0C0A, "es-ES"},       {0x0407, "de-DE"},
      {0x0809, "en-GB"},       {0x081A, "sr-Latn-CS"}, {0x0C1A, "sr-Cyrl-CS"},  {0x0428, "tg-Cyrl-TJ"},
      {0x0486, "quc-Latn-GT"}, {0x085F, "tzm-Latn-DZ"}, {0x2409, "en-029"},     {0x0414, "nb-NO"},
      {0x0814, "nn-NO"},       {0x0401, "ar-SA"},      {0x540A, "es-US"},       {0x0009, ""},
      {0x0007, ""},            {0xF800, ""},           {0xF400, ""},            {0x0400, ""},
      {0x540B, ""},            {0x0000, ""},           {0xFFFF, ""},
  };
  for (const auto& r : rows) EXPECT_EQ(U8(nf::GetLocaleNameFromLCID(r.lcid)), r.name) << std::hex << r.lcid;
}

TEST(CultureSettings, NamedCulturesComeFromTheLocaleData) {
  TFormatSettings fs = UsSettings();
  ASSERT_TRUE(TryGetCultureSettings(u"de-DE", fs));
  EXPECT_EQ(U8(fs.LongMonthNames[0]), "Januar");
  EXPECT_EQ(fs.DecimalSeparator, u',');
  ASSERT_TRUE(TryGetCultureSettings(u"en-029", fs));  // ICU's English serves the Caribbean
  EXPECT_EQ(U8(fs.LongMonthNames[2]), "March");

  // Unknown, malformed or empty names leave the record as it was.
  for (const char16_t* name : {u"zz-ZZ", u"", u"not a tag!", u"de\u00DF-DE"}) {
    TFormatSettings kept = UsSettings();
    EXPECT_FALSE(TryGetCultureSettings(name, kept)) << U8(name);
    EXPECT_EQ(U8(kept.LongMonthNames[0]), "January") << U8(name);
  }
}

TEST(LocaleBlock, ReadsTextAndIdentifier) {
  const struct {
    const char16_t* section;
    bool quote;
    bool consumed;
    int32_t position;
    const char* text;
    const char* january;  // the long month name in force afterwards
  } cases[] = {
      {u"[$\u20AC-407]0", false, true, 8, "\u20AC", "Januar"},
      {u"[$USD]0", false, true, 6, "USD", "January"},
      {u"[$-1010409]d", false, true, 11, "", "January"},
      {u"[$-12G4]0", false, true, 8, "", "January"},      // not hexadecimal: nothing changes
      {u"[$-0486]0", false, true, 8, "", "January"},      // a culture the locale data may lack
      {u"[$a\"b-407]", true, true, 10, "\"a\\\"b\"", "Januar"},
      {u"[$\u20AC-407", false, false, 0, "", "January"},  // no "]": no block
      {u"[$]", false, false, 0, "", "January"},           // fewer than four characters
      {u"0[$-407]", false, false, 0, "", "January"},      // not at the position
  };
  for (const auto& c : cases) {
    TFormatSettings fs = UsSettings();
    int32_t pos = 0;
    u16 text;
    EXPECT_EQ(nf::CheckRegionalSettings(c.section, fs, pos, c.quote, text), c.consumed) << U8(c.section);
    EXPECT_EQ(pos, c.position) << U8(c.section);
    EXPECT_EQ(U8(text), c.text) << U8(c.section);
    EXPECT_EQ(U8(fs.LongMonthNames[0]), c.january) << U8(c.section);
    // Separators and currency are the machine's whatever the block names.
    EXPECT_EQ(fs.DecimalSeparator, u'.') << U8(c.section);
    EXPECT_EQ(fs.ThousandSeparator, u',') << U8(c.section);
    EXPECT_EQ(U8(fs.CurrencyString), "$") << U8(c.section);
  }
}

// The cultures a block switches to are kept between calls: what a call gives must still be
// the culture's own names with the separators and currency of the settings in force at that
// call, however the settings change between calls and however many cultures pass (more than
// are kept, so that some are made again).
TEST(LocaleBlock, KeptCulturesFollowTheSettingsInForce) {
  const uint16_t lcids[] = {0x0407, 0x040C, 0x0410, 0x0C0A, 0x0413, 0x0416, 0x041D, 0x0406,
                            0x0415, 0x0405, 0x040E, 0x0409, 0x0407};
  TFormatSettings dashes = UsSettings();
  dashes.DateSeparator = u'-';
  dashes.CurrencyString = u"USD";
  dashes.NegCurrFormat = 8;
  const TFormatSettings bases[] = {UsSettings(), GermanSettings(), dashes};
  int call = 0;
  for (int round = 0; round < 2; ++round) {
    for (const uint16_t lcid : lcids) {
      const TFormatSettings& base = bases[call++ % 3];
      TFormatSettings culture;
      ASSERT_TRUE(TryGetCultureSettings(nf::GetLocaleNameFromLCID(lcid), culture)) << std::hex << lcid;
      char block[16];
      std::snprintf(block, sizeof block, "[$-%04X]0", lcid);
      const u16 section(block, block + std::strlen(block));
      TFormatSettings fs = base;
      int32_t pos = 0;
      u16 text;
      ASSERT_TRUE(nf::CheckRegionalSettings(section, fs, pos, false, text)) << block;
      const std::string what = std::string(block) + " call " + std::to_string(call);
      EXPECT_EQ(U8(fs.LongMonthNames[0]), U8(culture.LongMonthNames[0])) << what;
      EXPECT_EQ(U8(fs.ShortDateFormat), U8(culture.ShortDateFormat)) << what;
      EXPECT_EQ(fs.DecimalSeparator, base.DecimalSeparator) << what;
      EXPECT_EQ(fs.ThousandSeparator, base.ThousandSeparator) << what;
      EXPECT_EQ(fs.DateSeparator, base.DateSeparator) << what;
      EXPECT_EQ(U8(fs.CurrencyString), U8(base.CurrencyString)) << what;
      EXPECT_EQ(fs.NegCurrFormat, base.NegCurrFormat) << what;
    }
  }
}

// The same through the engine: sections walked with a locale block, rendered under one
// machine's settings and then another's, each time as that machine writes them.
TEST(LocaleBlock, WalkedSectionsFollowTheMachineBetweenCalls) {
  TFormatSettings dashes = UsSettings();
  dashes.DateSeparator = u'-';
  const struct {
    const TFormatSettings settings;
    const char16_t* format;
    double value;
    const char* text;
  } cases[] = {
      {UsSettings(), u"[$-407]#,##0.00 \"x\"", 1234.5, "1,234.50 x"},
      {GermanSettings(), u"[$-407]#,##0.00 \"x\"", 1234.5, "1.234,50 x"},
      {UsSettings(), u"[$-407]#,##0.00 \"x\"", 1234.5, "1,234.50 x"},
      {UsSettings(), u"[$-407]mmmm dd/mm", 45366, "M\u00E4rz 15/03"},
      {dashes, u"[$-407]mmmm dd/mm", 45366, "M\u00E4rz 15-03"},
      {GermanSettings(), u"[$-409]mmmm dd/mm", 45366, "March 15.03"},
      {UsSettings(), u"[$-409]mmmm dd/mm", 45366, "March 15/03"},
  };
  for (const auto& c : cases) {
    TVevoZedFormatSettings settings(u"en_US", c.settings);
    TCurrentSettingsScope scope(settings);
    EXPECT_EQ(U8(nf::FormatValue(TCellValue(c.value), c.format, nullptr)), c.text) << U8(c.format);
  }
}

class GermanMachine : public ::testing::Test {
 protected:
  TVevoZedFormatSettings FSettings{u"de_DE", GermanSettings()};
  TCurrentSettingsScope FScope{FSettings};
};

TEST_F(GermanMachine, LocaleBlockChangesNamesNotSeparators) {
  // 45366 is 15 March 2024.
  EXPECT_EQ(U8(nf::FormatValue(TCellValue(45366.0), u"[$-409]mmmm", nullptr)), "March");
  EXPECT_EQ(U8(nf::FormatValue(TCellValue(1234.5), u"[$-409]#,##0.00", nullptr)), "1.234,50");
}

// What a text about to be read as a number implies: the conditions of sections read
// their numbers through it ("[>=50%]").
TEST(TextToNumberChecks, PercentCurrencyExponent) {
  TFormatSettings fs = GermanSettings();
  fs.CurrencyString = u"\u20AC";
  const struct {
    const char16_t* text;
    bool percent, currency, exp;
    const char16_t* stripped;
  } cases[] = {
      {u"50%", true, false, false, u"50"},         {u"%50", true, false, false, u"50"},
      {u" 50% ", true, false, false, u"50"},       {u"5%0", false, false, false, u"5%0"},
      {u"1e3", false, false, true, u"1e3"},         {u"e3", false, false, false, u"e3"},
      {u"\u20AC 5", false, true, false, u"\u20AC 5"}, {u"5 \u20AC", false, true, false, u"5 \u20AC"},
      {u"5 \u20ACx", false, false, false, u"5 \u20ACx"}, {u"12 \u20AC ", false, true, false, u"12 \u20AC "},
      {u"-\u20AC5", false, true, false, u"-\u20AC5"}, {u"(5\u20AC)", false, true, false, u"(5\u20AC)"},
      {u"%5\u20AC", true, false, false, u"5\u20AC"}, {u"5%\u20AC", false, true, false, u"5%\u20AC"},
  };
  for (const auto& c : cases) {
    u16 stripped;
    const TNumberFormat f = TNumberFormat::Create(c.text, fs, stripped);
    EXPECT_EQ(f.HasPercent, c.percent) << U8(c.text);
    EXPECT_EQ(f.HasCurrency, c.currency) << U8(c.text);
    EXPECT_EQ(f.HasExp, c.exp) << U8(c.text);
    EXPECT_EQ(U8(stripped), U8(c.stripped)) << U8(c.text);
  }
}

// The shared general format rounds to the 15 digits a spreadsheet keeps before its own
// precision, half away from zero.
TEST(FloatToStrGeneral, RoundsTo15DigitsFirst) {
  const TFormatSettings inv = TFormatSettings::Invariant();
  EXPECT_EQ(U8(VadMath::FloatToStrGeneral(3, 0, inv, 1.005)), "1.01");
  EXPECT_EQ(U8(VadMath::FloatToStrGeneral(3, 0, inv, 2.675)), "2.68");
  EXPECT_EQ(U8(VadMath::FloatToStrGeneral(3, 0, inv, -2.675)), "-2.68");
  EXPECT_EQ(U8(VadMath::FloatToStrGeneral(10, 0, inv, std::nextafter(1.0000000005, 0.0))), "1.000000001");
  EXPECT_EQ(U8(VadMath::FloatToStrGeneral(2, 0, inv, 0.125)), "0.13");
  EXPECT_EQ(U8(VadMath::FloatToStrGeneral(2, 0, inv, 0.995)), "1");
  EXPECT_EQ(U8(VadMath::FloatToStrGeneral(15, 0, inv, 0.1 + 0.2)), "0.3");
  EXPECT_EQ(U8(VadMath::FloatToStrGeneral(17, 0, inv, 0.1 + 0.2)), "0.30000000000000004");
}

}  // namespace
}  // namespace moravex
