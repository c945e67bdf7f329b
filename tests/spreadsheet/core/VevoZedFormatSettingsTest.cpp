/*
 * Checks the objects that wrap a format record: the machine locale name against ICU's locale list,
 * the shared invariant object, the current object that reads the live platform record and gives
 * way to a thread scope, the copy an object keeps of its record, the comparer's equality and hash,
 * and the currency layout that locale records gain. Where a test changes ICU's default locale or
 * the current settings, it puts them back by the end of the test, through a saved value or a scope
 * object, so later tests see the machine's settings again.
 */
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <cstring>
#include <string>

#include "TestSettings.h"
#include "platform/FormatSettings.h"
#include "platform/TextUtils.h"
#include "spreadsheet/core/VevoZedFormatSettings.h"

namespace moravex {
namespace {

// The machine's locale name is kept when ICU's list of locale objects holds it: the answer
// is checked against that list for names it holds, names it lacks and aliases that ICU
// rewrites when it makes the default locale.
TEST(FormatSettingsObjects, MachineLocaleNameAnswersAsTheListOfLocaleObjects) {
  // Saved so the default locale can be set back after the loop, since MachineLocaleName reads it
  // in other tests too.
  const icu::Locale saved = icu::Locale::getDefault();
  // The list mixes plain locales, one with a variant, script-bearing ones, an unknown xx_YY,
  // legacy aliases and a keyword, so the test covers names the list holds, names it lacks, and
  // names that change on the way in.
  for (const char* name : {"en_US", "de_DE", "en_US_POSIX", "sr_Latn_RS", "zh_Hant_TW", "xx_YY", "de__PHONEBOOK",
                           "iw_IL", "no_NO_NY", "en_US@calendar=japanese"}) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(name), status);
    ASSERT_TRUE(U_SUCCESS(status)) << name;
    // The name looked up is the one ICU reports after setting the default, not the one passed in.
    const char* shown = icu::Locale::getDefault().getName();
    int32_t count = 0;
    const icu::Locale* all = icu::Locale::getAvailableLocales(count);
    std::string expected;
    // The loop stops at the first match; when nothing matches, expected stays empty, so
    // MachineLocaleName must answer an empty name for such locales.
    for (int32_t i = 0; i < count && expected.empty(); ++i)
      if (std::strcmp(all[i].getName(), shown) == 0) expected = shown;
    EXPECT_EQ(Utf16ToUtf8(MachineLocaleName()), expected) << name;
  }
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(saved, status);
}

TEST(FormatSettingsObjects, InvariantRecord) {
  const TVevoZedFormatSettings& inv = TVevoZedFormatSettings::Invariant();
  // Both calls give the same address, so every caller shares one invariant object.
  EXPECT_EQ(&inv, &TVevoZedFormatSettings::Invariant());
  EXPECT_EQ(inv.LocaleName(), u"");
  const TFormatSettings& r = inv.ActiveRecord();
  EXPECT_EQ(r.DecimalSeparator, u'.');
  EXPECT_EQ(r.ThousandSeparator, u',');
  EXPECT_EQ(r.ListSeparator, u',');
  EXPECT_EQ(r.DateSeparator, u'/');
  EXPECT_EQ(r.TimeSeparator, u':');
  EXPECT_EQ(r.CurrencyString, u"\u00A4");
  EXPECT_EQ(r.ShortDateFormat, u"MM/dd/yyyy");
  EXPECT_EQ(r.LongDateFormat, u"dddd, dd MMMMM yyyy HH:mm:ss");
  EXPECT_EQ(r.ShortTimeFormat, u"HH:mm");
  EXPECT_EQ(r.LongTimeFormat, u"HH:mm:ss");
  EXPECT_EQ(r.CurrencyDecimals, 2);
  EXPECT_EQ(r.TwoDigitYearCenturyWindow, 50);
  // Arrays are 0-based: index 11 is the twelfth month, and index 0 is the first day, Sunday.
  EXPECT_EQ(r.ShortMonthNames[11], u"Dec");
  EXPECT_EQ(r.LongDayNames[0], u"Sunday");
  // The invariant record does not follow the machine's settings.
  TFormatSettingsScope scope(testing::GermanSettings());
  // The German scope lasts to the end of the test, yet the invariant decimal separator stays '.'.
  EXPECT_EQ(TVevoZedFormatSettings::Invariant().ActiveRecord().DecimalSeparator, u'.');
}

TEST(FormatSettingsObjects, CurrentIsLiveOnThePlatformRecord) {
  const TVevoZedFormatSettings& cur = TVevoZedFormatSettings::Current();
  // The current object's record is the platform record itself, compared by address, so a scope's
  // change shows at once without rebuilding anything.
  EXPECT_EQ(&cur.ActiveRecord(), &FormatSettings());
  EXPECT_EQ(cur.LocaleName(), MachineLocaleName());
  {
    TFormatSettingsScope scope(testing::GermanSettings());
    EXPECT_EQ(TVevoZedFormatSettings::Current().ActiveRecord().DecimalSeparator, u',');
    TFormatSettings copy;
    // CurrentCulture fills a separate record from the same live settings, so it also sees the
    // German short date.
    TRegionalSettings::CurrentCulture(copy);
    EXPECT_EQ(copy.ShortDateFormat, u"dd.MM.yyyy");
  }
  TFormatSettingsScope scope(testing::UsSettings());
  EXPECT_EQ(TVevoZedFormatSettings::Current().ActiveRecord().DecimalSeparator, u'.');
  TFormatSettings inv;
  TRegionalSettings::InvariantCulture(inv);
  EXPECT_EQ(inv.ShortDateFormat, u"MM/dd/yyyy");
}

TEST(FormatSettingsObjects, ThreadScopeOverridesCurrent) {
  // A caller-built object, used below as the thread's current one.
  TVevoZedFormatSettings german(u"de_DE", testing::GermanSettings());
  const TVevoZedFormatSettings* machine = &TVevoZedFormatSettings::Current();
  {
    // Until this block ends, Current answers german on this thread.
    TCurrentSettingsScope scope(german);
    EXPECT_EQ(&TVevoZedFormatSettings::Current(), &german);
    // Get(true) gives the current object and Get(false) the invariant one.
    EXPECT_EQ(&TVevoZedFormatSettings::Get(true), &german);
    EXPECT_EQ(&TVevoZedFormatSettings::Get(false), &TVevoZedFormatSettings::Invariant());
  }
  // Compared by address: the scope's end brings back the very object seen before it.
  EXPECT_EQ(&TVevoZedFormatSettings::Current(), machine);
}

TEST(FormatSettingsObjects, OwnRecordIsACopy) {
  TFormatSettings rec = testing::GermanSettings();
  TVevoZedFormatSettings own(u"de_DE", rec);
  // Changing the source record after construction does not reach the object, because it holds its
  // own copy.
  rec.DecimalSeparator = u'.';
  EXPECT_EQ(own.ActiveRecord().DecimalSeparator, u',');
  EXPECT_STREQ(own.LocaleID().getLanguage(), "de");
}

TEST(FFSComparer, EqualityAndHash) {
  TFormatSettings rec;
  TVevoZedFormatSettings::CreateInvariantFormat(rec);
  TVevoZedFormatSettings a(u"de_DE", rec), b(u"de_DE", rec);
  // Two separately built objects with the same name and record are equal, so equality goes by
  // content, not by address.
  EXPECT_TRUE(TFFSComparer::Equals(&a, &b));
  EXPECT_EQ(TFFSComparer::GetHashCode(&a), TFFSComparer::GetHashCode(&b));

  // Month names take part in equality but not in the hash.
  TFormatSettings months = rec;
  months.LongMonthNames[2] = u"M\u00E4rz";
  TVevoZedFormatSettings c(u"de_DE", months);
  EXPECT_FALSE(TFFSComparer::Equals(&a, &c));
  // Unequal objects with equal hashes are allowed, because the hash reads only some of the fields.
  EXPECT_EQ(TFFSComparer::GetHashCode(&a), TFFSComparer::GetHashCode(&c));

  TFormatSettings sep = rec;
  sep.DecimalSeparator = u',';
  TVevoZedFormatSettings d(u"de_DE", sep), e(u"fr_FR", rec);
  EXPECT_FALSE(TFFSComparer::Equals(&a, &d));
  // The decimal separator counts in both equality and the hash.
  EXPECT_NE(TFFSComparer::GetHashCode(&a), TFFSComparer::GetHashCode(&d));
  // Only the locale name differs here, so the name takes part in equality.
  EXPECT_FALSE(TFFSComparer::Equals(&a, &e));
  EXPECT_FALSE(TFFSComparer::Equals(&a, nullptr));
  // Two nulls count as equal, a null and an object do not, and a null hashes to 0.
  EXPECT_TRUE(TFFSComparer::Equals(nullptr, nullptr));
  EXPECT_EQ(TFFSComparer::GetHashCode(nullptr), 0);
}

// Locale records gain the currency layout the spreadsheet side reads.
TEST(FormatSettingsObjects, CurrencyLayoutFromLocale) {
  TFormatSettings us = TFormatSettings::FromLocale("en_US");
  EXPECT_EQ(us.CurrencyFormat, 0);  // "$1"
  EXPECT_EQ(us.CurrencyDecimals, 2);
  TFormatSettings de = TFormatSettings::FromLocale("de_DE");
  EXPECT_EQ(de.CurrencyFormat, 3);  // "1 €"
  EXPECT_EQ(de.NegCurrFormat, 8);   // "-1 €"
  TFormatSettings jp = TFormatSettings::FromLocale("ja_JP");
  // The yen record carries no currency decimals, unlike the other two.
  EXPECT_EQ(jp.CurrencyDecimals, 0);
}

}  // namespace
}  // namespace moravex
