// The date helper's state (locale, separators, orders, month names), finding dates in free
// text, and the memory of short texts.

#include "DateHelperFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/NumberText.h"
#include "statement/DateHelper.h"
#include "statement/DateHelperCaches.h"
#include "statement/DateHelperShape.h"
#include "statement/DateHelperState.h"
#include "statement/MatchHelper.h"

namespace moravex {
namespace {

using testing::GermanSettings;

// Adds no members of its own; the instantiation below runs each test once on US settings and once
// on German settings, each time on the fixture's fixed clock and after a helper reset.
class DateHelperStateTest : public DateHelperTest {};

// Checks what the helper holds straight after Reset: the preferred order comes from the locale's
// short date format, the confirmed order starts equal to it, and both years come from the fixed
// clock.
TEST_P(DateHelperStateTest, StartsFromTheLocaleAndClock) {
  const bool us = GetParam() == Locale::Us;
  EXPECT_EQ(TDateHelper::PreferredDateFormat(), us ? u"m/d/y" : u"d/m/y");
  EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), TDateHelper::PreferredDateFormat());
  EXPECT_EQ(TDateHelper::CurrentYear(), 2026);
  EXPECT_EQ(TDateHelper::DefaultYear, 2026);
  EXPECT_TRUE(TDateHelper::IsDotConsideredAsSeparator());
  EXPECT_FALSE(TDateHelper::RescanNeeded());

  // A year-first locale starts month-first.
  TFormatSettings fs = GermanSettings();
  fs.ShortDateFormat = u"yyyy-MM-dd";
  TFormatSettingsScope iso(fs);
  // Reset has to follow the new scope, because the expectation below depends on Reset reading the
  // settings now in force rather than those used in SetUp.
  TDateHelper::Reset();
  EXPECT_EQ(TDateHelper::PreferredDateFormat(), u"m/d/y");
}

TEST_P(DateHelperStateTest, SeparatorsFollowLocaleAndDotFlag) {
  const bool us = GetParam() == Locale::Us;
  using List = std::vector<u16>;
  // The locale's own separator comes first ("/" for US, "." for German), then the rest in a fixed
  // order with the apostrophe last.
  const List withDot = us ? List{u"/", u"-", u".", u"'"} : List{u".", u"/", u"-", u"'"};
  EXPECT_EQ(TDateHelper::GetDateSeparators().Items(), withDot);
  // Turning the flag off drops the dot from the US list only.
  TDateHelper::ConsiderDotAsSeparator(false);
  // The locale's own separator stays even when it is the dot.
  const List withoutDot = us ? List{u"/", u"-", u"'"} : List{u".", u"/", u"-", u"'"};
  EXPECT_EQ(TDateHelper::GetDateSeparators().Items(), withoutDot);
}

TEST_P(DateHelperStateTest, OrderIndexesAndNames) {
  struct {
    const char16_t* arg;
    int index;
  } const indexes[] = {{u"m/d/y", 0}, {u"D/M/Y", 1}, {u"yyyy-MM-dd", 2}, {u"Q", -1}, {u" d", -1}};
  for (const auto& c : indexes) EXPECT_EQ(TDateHelper::GetDateFormatIndex(c.arg), c.index) << Utf16ToUtf8(c.arg);
  // The empty format takes the index of the locale's preferred order.
  EXPECT_EQ(TDateHelper::GetDateFormatIndex(u""), GetParam() == Locale::Us ? 0 : 1);

  // Out-of-range indexes are treated differently on each side: -3 yields the first order, while 3
  // yields an empty string.
  EXPECT_EQ(TDateHelper::GetDateFormatByIndex(-3), u"m/d/y");
  EXPECT_EQ(TDateHelper::GetDateFormatByIndex(2), u"y/m/d");
  EXPECT_EQ(TDateHelper::GetDateFormatByIndex(3), u"");
  TStringList other({u"a", u"b"});
  // A list passed in is used instead of the built-in orders.
  EXPECT_EQ(TDateHelper::GetDateFormatByIndex(1, &other), u"b");

  // Setting a preferred format reduces it to the three-letter order and sets the confirmed order
  // too; text with no recognisable order falls back to month-first.
  TDateHelper::SetPreferredDateFormat(u"dd.MM.yyyy");
  EXPECT_EQ(TDateHelper::PreferredDateFormat(), u"d/m/y");
  EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), u"d/m/y");
  TDateHelper::SetPreferredDateFormat(u"nonsense");
  EXPECT_EQ(TDateHelper::PreferredDateFormat(), u"m/d/y");
}

TEST_P(DateHelperStateTest, NormalizeDateFormatQuotesLiterals) {
  // Each separator between format letters is wrapped in double quotes so it reads as a literal;
  // already quoted text and the empty string come back unchanged.
  EXPECT_EQ(TDateHelper::NormalizeDateFormat(u"MM/DD/YYYY"), u"MM\"/\"DD\"/\"YYYY");
  EXPECT_EQ(TDateHelper::NormalizeDateFormat(u"dd.MM.yyyy"), u"dd\".\"MM\".\"yyyy");
  EXPECT_EQ(TDateHelper::NormalizeDateFormat(u"d\"x\"m"), u"d\"x\"m");
  EXPECT_EQ(TDateHelper::NormalizeDateFormat(u""), u"");
}

TEST_P(DateHelperStateTest, MonthNames) {
  const bool us = GetParam() == Locale::Us;
  struct {
    const char* text;
    int us, german;
  } const cases[] = {
      {"SEPT", 9, 9},   {"MA", 0, 0},        {"mar", 3, 3},      {"dic", 12, 12},
      {"Okt", 0, 10},   {"Dez", 0, 12},      {" june ", 6, 6},   {"agosto", 8, 8},
      {"f\xC5\xBDvr", 2, 2}, {"Januarx", 0, 0}, {"", 0, 0},
  };
  for (const auto& c : cases) {
    // LocateMonth gives 1 to 12, or 0 for no match, and HasMonth must be true exactly when that is
    // above zero; "MA" fits more than one month, "Okt" and "Dez" count only under German settings,
    // and an extra trailing letter as in "Januarx" fails.
    EXPECT_EQ(TDateHelper::LocateMonth(U(c.text)), us ? c.us : c.german) << c.text;
    EXPECT_EQ(TDateHelper::HasMonth(U(c.text)), (us ? c.us : c.german) > 0) << c.text;
  }

  // The English name replaces the first occurrence of each word, whatever its case; the
  // rest of the text keeps its case.
  const std::pair<u16, u16> translations[] = {
      {u"15 DE ENERO", u"15 DE January"},
      {u"janvier juin juillet", u"January June July"},
      {u"MARZO marzo", u"March mar"},
      {u"Marzo, marzo y mars", u"March, mar y March"},
      {u"Mei mai MYE", u"May May May"},
      {u"1 Januar 2 Februar", u"1 January 2 February"},
      {u"Januarie", u"January"},
      {u"f\u00C9VRIER", u"February"},
      {u"ao\u00FB ao\u017Et", u"Aug Aug"},
      {u"juinjuini", u"JuneJune"},
      {u"DIC dic", u"Dec dic"},
      {u"Oktober Dezember M\u00E4rz", u"October December March"},
      {u"12/31/2020", u"12/31/2020"},
  };
  for (const auto& [text, english] : translations)
    EXPECT_EQ(TDateHelper::MonthToEnglish(text), english) << Utf16ToUtf8(text);
  // English names pass through untouched, including upper case: "1 FEBRUARY" keeps its case.
  EXPECT_EQ(TDateHelper::MonthToEnglish(u"15 Januar 2021"), u"15 January 2021");
  EXPECT_EQ(TDateHelper::MonthToEnglish(u"15 January 2021"), u"15 January 2021");
  EXPECT_EQ(TDateHelper::MonthToEnglish(u"1 FEBRUARY"), u"1 FEBRUARY");
  EXPECT_EQ(TDateHelper::MonthToEnglish(U("3 d\xC3\xA9" "cembre")), u"3 December");
}

// The abbreviation test decides what the keyword matcher decides on the translated text,
// and answers repeated questions from memory with the same answer.
TEST_P(DateHelperStateTest, MonthAbbreviationAgreesWithTheMatcher) {
  // Mixes abbreviations in several languages with punctuation, inner spaces, empty and blank texts
  // and lone surrogates, so the agreement is checked on texts the matcher rejects as well as on
  // texts it accepts.
  const u16 texts[] = {
      u"JAN",   u"jan",    u"Jan.",   u"(Feb)",  u"Mei",     u"mai",        u"maio",
      u"marzo", u"Maart",  u"abr",    u"a b r",  u"d\u00E9c", u"De-c",      u"DEC 1",
      u"juil",  u"Juin",   u"Juni",   u"JANUARY", u"\u017Fep", u"\u0131an", u"J\u00A0AN",
      u"",      u"  ",     u"#$*",    u"S\xD801" u"EP", u"\xD801\xDC28" u"JAN", u"Sept",
  };
  // In the second round every text has been asked before, so the answers come from memory and must
  // still equal the matcher's.
  for (int round = 0; round < 2; ++round) {
    for (const u16& text : texts) {
      const bool matcher = TMatchHelper::Match(TDateHelper::MonthToEnglish(text),
                                               u"JAN,FEB,MAR,APR,MAY,JUN,JUL,AUG,SEP,OCT,NOV,DEC",
                                               true, false);
      EXPECT_EQ(TDateHelper::IsMonthAbbreviation(text), matcher) << Utf16ToUtf8(text);
    }
  }
  // Pinned cases, so that an error shared by helper and matcher still shows.
  EXPECT_TRUE(TDateHelper::IsMonthAbbreviation(u"(Feb)"));
  EXPECT_TRUE(TDateHelper::IsMonthAbbreviation(u"\u017Fep"));
  EXPECT_FALSE(TDateHelper::IsMonthAbbreviation(u"Maart"));
}

// A German statement writes its month names in German.
TEST_P(DateHelperStateTest, LocaleMonthNameInDate) {
  TDate date = 0;
  // "Okt" is a German short month name; under US settings it is unknown and the conversion fails.
  const bool ok = TDateHelper::ConvertDate(u"15 Okt 2021", date, u"d/m/y", 0);
  if (GetParam() == Locale::Us) {
    EXPECT_FALSE(ok);
  } else {
    ASSERT_TRUE(ok);
    int y = 0, m = 0, d = 0;
    DecodeDate(date, y, m, d);
    // Packing the date as yyyymmdd checks all three parts in one comparison: 2021, 10, 15 gives
    // 20211015.
    EXPECT_EQ(y * 10000 + m * 100 + d, 20211015);
  }
}

TEST_P(DateHelperStateTest, FindDateInFreeText) {
  struct {
    const char16_t* text;
    int ymd;  // 0: none
  } const cases[] = {
      {u"Statement period ending 12/31/2020", 20201231},
      {u"Closing date Dec 31, 2020", 20201231},
      {u"Fecha dic 31 2020", 20201231},
      {u"Ending 12/31", 0},  // a date without a year is not enough here
      {u"nothing here", 0},
      {u"", 0},
  };
  for (const auto& c : cases) {
    // Starting from -1 shows that a failed search sets the output to 0.
    TDate date = -1;
    const bool ok = TDateHelper::FindDate(c.text, date);
    EXPECT_EQ(ok, c.ymd != 0) << Utf16ToUtf8(c.text);
    if (ok) {
      int y = 0, m = 0, d = 0;
      DecodeDate(date, y, m, d);
      EXPECT_EQ(y * 10000 + m * 100 + d, c.ymd) << Utf16ToUtf8(c.text);
    } else {
      EXPECT_EQ(date, 0);
    }
  }
}

TEST_P(DateHelperStateTest, FindDateRange) {
  // Fixing month-first makes "12/01/2020" read as 1 December under both locales.
  TDateHelper::SetPreferredDateFormat(u"m/d/y");
  struct {
    const char16_t* text;
    int from, to;  // 0/0: no range
  } const cases[] = {
      {u"From 12/01/2020 to 12/31/2020", 20201201, 20201231},
      {u"12/01/2020 - 12/31/2020", 20201201, 20201231},
      {u"12/01/2020 thru 12/31/2020", 20201201, 20201231},
      {u"Period to 12/31/2020", 20201231, 20201231},  // "to" needs one date only
      {u"12/01/2020 - later", 0, 0},                   // "-" needs both
      {u"nothing", 0, 0},
  };
  auto ymd = [](TDate v) {
    int y = 0, m = 0, d = 0;
    DecodeDate(v, y, m, d);
    return y * 10000 + m * 100 + d;
  };
  for (const auto& c : cases) {
    TDate d1 = -1, d2 = -1;
    // A lone date after "to" becomes both ends of the range; a failure sets both outputs to 0.
    const bool ok = TDateHelper::FindDateRange(c.text, d1, d2);
    EXPECT_EQ(ok, c.from != 0) << Utf16ToUtf8(c.text);
    if (ok) {
      EXPECT_EQ(ymd(d1), c.from) << Utf16ToUtf8(c.text);
      EXPECT_EQ(ymd(d2), c.to) << Utf16ToUtf8(c.text);
    } else {
      EXPECT_EQ(d1, 0) << Utf16ToUtf8(c.text);
      EXPECT_EQ(d2, 0) << Utf16ToUtf8(c.text);
    }
  }
}

TEST_P(DateHelperStateTest, TwoDatesTogether) {
  // Starting both outputs at "x" shows that a success overwrites each of them.
  u16 d1 = u"x", d2 = u"x";
  ASSERT_TRUE(TDateHelper::TwoDatesTogether(u"15 Jan 20 Feb", d1, d2));
  EXPECT_EQ(d1, u"15 Jan");
  EXPECT_EQ(d2, u"20 Feb");
  // Month-first pairs, a missing second month and an unknown month word all fail.
  EXPECT_FALSE(TDateHelper::TwoDatesTogether(u"Jan 15 Feb 20", d1, d2));
  EXPECT_FALSE(TDateHelper::TwoDatesTogether(u"15 Jan 20", d1, d2));
  EXPECT_FALSE(TDateHelper::TwoDatesTogether(u"15 Jan 20 Xyz", d1, d2));
}

// LocaleName appends "Us" or "German" to each generated test name.
INSTANTIATE_TEST_SUITE_P(Records, DateHelperStateTest, ::testing::Values(Locale::Us, Locale::German),
                         LocaleName);

// The abbreviation memory holds 256 answers whatever the input: a text whose slot another
// text took is worked out again, never given the other text's answer.
TEST(DateHelperMemoTest, ShortTextMemoIsBoundedAndKeepsTextsApart) {
  // The memo is exercised on its own, with a counting callback in place of the month test.
  date_recogniser::TShortTextMemo memo;
  int calls = 0;
  // The answer depends only on the last unit, so handing one text another text's stored answer
  // would be wrong for roughly half the texts.
  const auto evenEnd = [&calls](u16v s) {
    ++calls;
    return !s.empty() && s.back() % 2 == 0;
  };
  std::vector<u16> texts;
  // The texts "T0" to "T999" are far more than the 256 slots.
  for (int i = 0; i < 1000; ++i) texts.push_back(u"T" + IntToStr(i));
  for (int round = 0; round < 2; ++round)
    for (const u16& t : texts) EXPECT_EQ(memo.Answer(t, evenEnd), t.back() % 2 == 0);
  // At most 256 of the 1000 texts can still be held, so the second round recomputes at least 744
  // of them: 1000 + 744 = 1744.
  EXPECT_GE(calls, 2000 - 256);  // the second round found at most one text per slot

  // A text asked again at once is answered from memory; the empty text and texts longer
  // than 15 units are never kept.
  const struct {
    u16 text;
    int calls;
  } cases[] = {{u"Jan", 1}, {u"", 2}, {u"fifteen units..", 1}, {u"sixteen units...", 2}};
  for (const auto& c : cases) {
    // The counter is reset and each text is asked twice in a row, so 1 means the second call was
    // answered from memory and 2 means it was worked out again.
    calls = 0;
    memo.Answer(c.text, evenEnd);
    memo.Answer(c.text, evenEnd);
    EXPECT_EQ(calls, c.calls) << Utf16ToUtf8(c.text);
  }
}

}  // namespace
}  // namespace moravex
