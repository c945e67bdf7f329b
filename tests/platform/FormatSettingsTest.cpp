/*
 * Checks the settings record used for number and date text. A default-built record carries English
 * (United States) separators, patterns and month and day names. FromLocale fills the record from
 * ICU locale data. TFormatSettingsScope installs a record as the process-wide settings and
 * restores the previous one when it leaves scope, including for nested scopes and edits made
 * inside them.
 */
#include "platform/FormatSettings.h"

#include <gtest/gtest.h>

namespace moravex {
namespace {

TEST(FormatSettingsTest, FreshRecordIsEnglishUnitedStates) {
  const TFormatSettings fs;
  EXPECT_EQ(fs.DecimalSeparator, u'.');
  EXPECT_EQ(fs.ThousandSeparator, u',');
  EXPECT_EQ(fs.DateSeparator, u'/');
  EXPECT_EQ(fs.ListSeparator, u',');
  EXPECT_EQ(fs.ShortDateFormat, u"M/d/yyyy");
  EXPECT_EQ(fs.ShortMonthNames[0], u"Jan");
  EXPECT_EQ(fs.LongMonthNames[11], u"December");
  EXPECT_EQ(fs.ShortDayNames[0], u"Sun");
  EXPECT_EQ(fs.LongDayNames[6], u"Saturday");
  // Invariant gives the same English names; month names are indexed from 0, so index 8 is
  // September.
  EXPECT_EQ(TFormatSettings::Invariant().LongMonthNames[8], u"September");
}

TEST(FormatSettingsTest, FromLocaleReadsIcuData) {
  struct Case {
    const char* locale;
    char16_t decimal, list, dateSep;
    u16 shortDate, march;
  } cases[] = {
      {"en_US", u'.', u',', u'/', u"M/d/yyyy", u"March"},
      {"de_DE", u',', u';', u'.', u"dd.MM.yyyy", u"März"},
      {"fr_FR", u',', u';', u'/', u"dd/MM/yyyy", u"mars"},
      {"en_GB", u'.', u',', u'/', u"dd/MM/yyyy", u"March"},
  };
  for (const auto& c : cases) {
    const TFormatSettings fs = TFormatSettings::FromLocale(c.locale);
    EXPECT_EQ(fs.DecimalSeparator, c.decimal) << c.locale;
    EXPECT_EQ(fs.ListSeparator, c.list) << c.locale;
    EXPECT_EQ(fs.DateSeparator, c.dateSep) << c.locale;
    EXPECT_EQ(fs.ShortDateFormat, c.shortDate) << c.locale;
    EXPECT_EQ(fs.LongMonthNames[2], c.march) << c.locale;
    EXPECT_EQ(fs.TimeSeparator, u':') << c.locale;
  }
  const TFormatSettings us = TFormatSettings::FromLocale("en_US");
  // The en_US short time picture is expected with its day-half marker written as AMPM, and the PM
  // text is held separately in TimePMString.
  EXPECT_EQ(us.ShortTimeFormat, u"h:mm AMPM");
  EXPECT_EQ(us.TimePMString, u"PM");
  EXPECT_EQ(TFormatSettings::FromLocale("de_DE").ThousandSeparator, u'.');
  // Arabic patterns carry right-to-left marks around the slashes; they are no separator.
  EXPECT_EQ(TFormatSettings::FromLocale("ar_EG").DateSeparator, u'/');
}

TEST(FormatSettingsTest, ScopeInstallsAndRestores) {
  TFormatSettings comma;
  comma.DecimalSeparator = u',';
  // Starting from the invariant record gives a known '.' that must come back once both scopes
  // below have closed.
  SetFormatSettings(TFormatSettings::Invariant());
  {
    TFormatSettingsScope outer(comma);
    EXPECT_EQ(FormatSettings().DecimalSeparator, u',');
    {
      TFormatSettingsScope inner(TFormatSettings::Invariant());
      // The setter changes only the record the inner scope installed, so leaving that scope brings
      // back the outer comma, not the '#'.
      SetDecimalSeparator(u'#');
      EXPECT_EQ(FormatSettings().DecimalSeparator, u'#');
    }
    EXPECT_EQ(FormatSettings().DecimalSeparator, u',');
  }
  EXPECT_EQ(FormatSettings().DecimalSeparator, u'.');
}

}  // namespace
}  // namespace moravex
