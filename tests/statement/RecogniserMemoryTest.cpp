// What the date recogniser and the payee clean-up remember between calls: texts refused as
// dates, payees of memos met before, and the date the scan has read from a row before it
// fills the row. Each must give what working it out afresh gives, including what the date
// recogniser learns about the file's day-month order.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ProgramState.h"
#include "TestSettings.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/TextUtils.h"
#include "statement/CSVParser.h"
#include "statement/DateHelper.h"
#include "statement/ParserCommons.h"

namespace moravex {
namespace {

// Today is 15 March 2026.
class RecogniserMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FScope = std::make_unique<TFormatSettingsScope>(testing::UsSettings());
    SetFixedClock(TFixedClock{EncodeDate(2026, 3, 15) + 0.4, 0});
    TDateHelper::Reset();
  }
  void TearDown() override {
    FList.clear();
    SetFixedClock(std::nullopt);
    FScope.reset();
    testing::ResetProgramState();
  }

  static bool IsDate(u16v text, int yearToUse) {
    TDate d = 0;
    return TDateHelper::ConvertDate(text, d, u"", yearToUse);
  }

  std::unique_ptr<TFormatSettingsScope> FScope;
  TParsedTransactionList FList;
};

// Each text is refused in the first state and is a date in the second: a refusal must not
// outlive the state it was given in.
TEST_F(RecogniserMemoryTest, RefusalsLastOnlyWhileTheStateDoes) {
  TFormatSettings xyzJanuary = testing::UsSettings();
  xyzJanuary.ShortMonthNames[0] = u"Xyz";
  std::unique_ptr<TFormatSettingsScope> monthNames;
  const int defaultYear = TDateHelper::DefaultYear;
  struct Case {
    const char* what;
    const char16_t* text;
    int refusedWith, dateWith;  // year given to the two calls
    std::function<void()> before, change;
  } cases[] = {
      {"month names of the settings", u"5 Xyz 2015", 0, 0, [] {},
       [&] { monthNames = std::make_unique<TFormatSettingsScope>(xyzJanuary); }},
      {"dot as date separator", u"5.Jan.2015", 0, 0, [] { TDateHelper::ConsiderDotAsSeparator(false); },
       [] { TDateHelper::ConsiderDotAsSeparator(true); }},
      {"year given by the caller", u"Jan 5", -1, 2020, [] {}, [] {}},
      {"year of dates without one", u"Jan 5", 0, 0, [] { TDateHelper::DefaultYear = 0; },
       [] { TDateHelper::DefaultYear = 2020; }},
      {"window of two-digit years", u"5 Jan 45", 0, 0, [] { TDateHelper::SetCurrentYear(2000); },
       [] { TDateHelper::SetCurrentYear(2026); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.before();
    EXPECT_FALSE(IsDate(c.text, c.refusedWith));
    EXPECT_FALSE(IsDate(c.text, c.refusedWith));  // refused again from memory
    c.change();
    EXPECT_TRUE(IsDate(c.text, c.dateWith));
    monthNames.reset();
    TDateHelper::DefaultYear = defaultYear;
    TDateHelper::Reset();
  }
}

// The memos come back, in both forms a stored text is read in; among them some of one length
// and alike in front, and one that begins another, which a memory keyed loosely would mix
// up, and one that CleanupPayee gives back whole, bullet and all, which the payee must not
// keep.
TEST_F(RecogniserMemoryTest, PayeeCleanerGivesWhatCleanupPayeeGives) {
  const u16 memos[] = {u"POS PURCHASE MAPLE STREET GROCERY #1234", u"CHECK 1001", u"CHECK 1002", u"",
                       u"CHECK 10", u"LOAN PAYMENT NO 5", u"01/02/2024 SHELL OIL", u"Caf\u00E9 \u2022 bar",
                       u"\u2022", u"ACME 12 SHOP", u"ACME 12 STOP", u"On\u2022line Banking bill payment to",
                       u"LOAN PAYMENT NO \u2022 1"};
  TPayeeCleaner cleaner;
  for (int round = 0; round < 3; ++round) {
    for (const u16& memo : memos) {
      u16 expected;
      CleanupPayee(memo, expected);
      expected = CleanupText(expected);
      EXPECT_EQ(cleaner.Payee(memo), expected) << Utf16ToUtf8(memo) << " round " << round;
      std::basic_string<unsigned char> bytes(memo.begin(), memo.end());
      if (std::all_of(memo.begin(), memo.end(), [](char16_t c) { return c < 0x100; })) {
        EXPECT_EQ(cleaner.Payee(std::basic_string_view<unsigned char>(bytes)), expected)
            << Utf16ToUtf8(memo) << " round " << round << " as bytes";
      }
    }
  }
}

// A memo ending in a day-first date proves that order; meeting the memo again must teach
// the recogniser again, as a fresh clean-up does.
TEST_F(RecogniserMemoryTest, PayeeCleanerTeachesTheDateOrderEveryTime) {
  TPayeeCleaner cleaner;
  for (int round = 0; round < 2; ++round) {
    TDateHelper::SetPreferredDateFormat(u"m/d/y");
    ASSERT_EQ(TDateHelper::ConfirmedDateFormat(), u"m/d/y");
    EXPECT_EQ(cleaner.Payee(u"TESCO STORES 13/02/2024"), u"TESCO STORES");
    EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), u"d/m/y") << "round " << round;
  }
}

// The row's date is read once while the row is typed, and that reading is used to fill the
// row. A later field that proves the other order must not make the scan skip the reading
// that proves the first order again: the file is day-first, as its date column shows.
TEST_F(RecogniserMemoryTest, LaterFieldOfTheRowDoesNotHaveTheLastWord) {
  TCSVConfig c;
  GetNewCSVConfig(c);
  c.CFieldSeparator = u',';
  c.CDateFormat = u"m/d/y";
  c.DateField = u"Date";
  c.MemoField = u"Memo";
  c.AmountField = u"Amount";
  for (const bool rowMethod : {false, true}) {
    SCOPED_TRACE(rowMethod ? "with a row method" : "without a row method");
    TDateHelper::Reset();
    FList.clear();
    TParsedAccount::ClearRegistry();
    TStringList lines;
    lines.SetText(u"Date,Memo,Amount\n13/01/2020,01/13/2020,5.00\n14/01/2020,01/14/2020,6.00\n");
    const TRowMethod method = [](int, const TStringList&, const TStringList&, const TCSVConfig&, u16v) {
      return true;
    };
    ASSERT_EQ(ScanCSV(lines, c, nullptr, &FList, {}, rowMethod ? method : TRowMethod{}, u"x.csv"), 2);
    EXPECT_EQ(TDateHelper::PreferredDateFormat(), u"d/m/y");
    EXPECT_EQ(FList[0]->Date(), EncodeDate(2020, 1, 13) + EncodeTime(13, 0, 0, 0));
    EXPECT_EQ(FList[1]->Date(), EncodeDate(2020, 1, 14) + EncodeTime(13, 0, 0, 0));
  }
}

// The answers of whole conversions are remembered: asked again, a text must get the date it
// got, and teach the recogniser the order it taught, in every order asked for.
TEST_F(RecogniserMemoryTest, RememberedConversionsGiveWhatWorkingThemOutGives) {
  const u16v texts[] = {u"13/01/2024", u"01/13/2024", u"2024-01-13",  u"13.01.2024", u"Jan 13, 2024",
                        u"13 Jan 24",  u"20240113",   u"01/02",       u"-94,65",     u"2.405,35",
                        u"-1.234,56",  u"12.31",      u"CHECK 1001",  u"31/02/2024", u"29/02/2023",
                        u"45/99/2024", u"13/01/24",   u"Mon 13/1/2025"};
  for (const u16v order : {u16v(u"m/d/y"), u16v(u"d/m/y"), u16v(u"y/m/d")}) {
    for (const u16v text : texts) {
      SCOPED_TRACE(Utf16ToUtf8(text) + " in " + Utf16ToUtf8(order));
      // A change of the recogniser's state forgets every remembered answer.
      TDateHelper::ConsiderDotAsSeparator(TDateHelper::IsDotConsideredAsSeparator());
      TDateHelper::SetPreferredDateFormat(order);
      TDate fresh = 0;
      const bool freshResult = TDateHelper::ConvertDate(text, fresh, order, 0);
      const u16 freshOrder = TDateHelper::ConfirmedDateFormat();
      TDateHelper::SetPreferredDateFormat(order);
      TDate again = 0;
      EXPECT_EQ(TDateHelper::ConvertDate(text, again, order, 0), freshResult);
      EXPECT_EQ(again, fresh);
      EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), freshOrder);
    }
  }
}

// Whether a date with a two-digit year proves its order depends on the clock: a remembered
// date must be tested against the clock of the moment, as a fresh conversion is.
TEST_F(RecogniserMemoryTest, RememberedDateProvesItsOrderByTheClockOfTheMoment) {
  TDate d = 0;
  TDateHelper::SetPreferredDateFormat(u"m/d/y");
  ASSERT_TRUE(TDateHelper::ConvertDate(u"13/01/24", d, u"m/d/y", 0));
  EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), u"d/m/y");  // 24 is a year of the last five

  SetFixedClock(TFixedClock{EncodeDate(2035, 3, 15) + 0.4, 0});
  TDateHelper::SetPreferredDateFormat(u"m/d/y");
  ASSERT_TRUE(TDateHelper::ConvertDate(u"13/01/24", d, u"m/d/y", 0));
  EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), u"m/d/y");  // in 2035 it is not
}

// The memory is bounded: texts beyond its room push earlier ones out, which are then worked
// out again to the same answer.
TEST_F(RecogniserMemoryTest, ConversionsPushedOutOfMemoryAreWorkedOutAgain) {
  std::vector<u16> texts;
  for (int day = 0; day < 20000; ++day) {
    int y = 0, m = 0, dd = 0;
    DecodeDate(EncodeDate(1990, 1, 1) + day, y, m, dd);
    texts.push_back(IntToStr(m) + u"-" + IntToStr(dd) + u"-" + IntToStr(y));
  }
  std::vector<TDate> first;
  for (const u16& t : texts) {
    TDate d = 0;
    ASSERT_TRUE(TDateHelper::ConvertDate(t, d, u"m/d/y", 0)) << Utf16ToUtf8(t);
    first.push_back(d);
  }
  for (size_t k = 0; k < texts.size(); ++k) {
    TDate d = 0;
    ASSERT_TRUE(TDateHelper::ConvertDate(texts[k], d, u"m/d/y", 0));
    EXPECT_EQ(d, first[k]) << Utf16ToUtf8(texts[k]);
  }
}

}  // namespace
}  // namespace moravex
