#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>

#include "statement/MatchHelper.h"
#include "statement/utils_cmd.h"

namespace moravex {
namespace {

constexpr char16_t kDateTitles[] = u"\"DATE\",\"DATUM\",\"FECHA\"";

enum class Mode { Exact, StartsWith, Contains };

struct MatchCase {
  const char* name;
  const char16_t* value;
  const char16_t* phrases;
  Mode mode;
  const char16_t* extra;
  bool expected;
};

class MatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchTest, Hits) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(TMatchHelper::Match(c.value, c.phrases, c.mode == Mode::Exact, c.mode == Mode::StartsWith,
                                c.extra),
            c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MatchTest,
    ::testing::Values(
        MatchCase{"ColonGoesBeforeExactTest", u"Date:", kDateTitles, Mode::Exact, u"", true},
        MatchCase{"ContainsFindsInnerWord", u"Posting Date", kDateTitles, Mode::Contains, u"", true},
        MatchCase{"StartsWithNeedsFirstCharacter", u"Posting Date", kDateTitles, Mode::StartsWith, u"", false},
        MatchCase{"StartsWithAtFront", u"Datum Buchung", kDateTitles, Mode::StartsWith, u"", true},
        MatchCase{"ExactRejectsLongerText", u"Posting Date", kDateTitles, Mode::Exact, u"", false},
        MatchCase{"DotAndBlankGoFromValue", u"Trans. Date", u"TRANSDATE", Mode::Exact, u"", true},
        MatchCase{"BlankGoesFromPhrase", u"Trans. Date", u"\"TRANS DATE\"", Mode::Exact, u"", true},
        MatchCase{"PhraseListIsUpperCased", u"DATE", u"\"date\"", Mode::Exact, u"", true},
        MatchCase{"PaymentSIsNotPayments", u"Payment (s)", u"PAYMENTS", Mode::Exact, u"", false},
        MatchCase{"PaymentSKeepsItsMark", u"Payment (s)", u"PAYMENT_S", Mode::Exact, u"", true},
        MatchCase{"ShortTextKeepsPlainForm", u"Pmt s", u"PMTS", Mode::Exact, u"", true},
        MatchCase{"EmptyTextContainsNothing", u"", kDateTitles, Mode::Contains, u"", false},
        MatchCase{"PunctuationOnlyContainsNothing", u"(-/.)", kDateTitles, Mode::Contains, u"", false},
        MatchCase{"EmptyTextStartsWithNothing", u"", kDateTitles, Mode::StartsWith, u"", false},
        // The removed characters are not removed from phrases, so such a phrase never hits.
        MatchCase{"PhraseWithRemovedCharacterNeverHits", u"A-B", u"\"A-B\"", Mode::Contains, u"", false},
        MatchCase{"QuotedPhraseKeepsComma", u"Debt,Loan", u"\"DEBT,LOAN\",\"X\"", Mode::Exact, u"", true},
        MatchCase{"CurrencySignsIgnored", u"Amount (\u20AC)", u"AMOUNT", Mode::Exact, u"", true},
        MatchCase{"ExtraPhraseHits", u"Valuta", kDateTitles, Mode::Exact, u"valuta", true},
        // The extra phrase keeps its blanks, so it cannot equal a normalised text.
        MatchCase{"ExtraPhraseKeepsBlanks", u"Val uta", kDateTitles, Mode::Exact, u"VAL UTA", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Phrase tables are remembered by where their text lies; a table rewritten in the same
// place must be read again, not taken from memory.
TEST(MatchPhraseCacheTest, TableRewrittenInPlaceIsReadAgain) {
  u16 table = u"\"ALPHA\",\"BETA\"";
  const char16_t* const where = table.data();
  ASSERT_TRUE(TMatchHelper::Match(u"alpha", table, true, false));
  const u16v other = u"\"GAMMA\",\"DELT\"";
  ASSERT_EQ(other.size(), table.size());
  std::copy(other.begin(), other.end(), table.begin());
  ASSERT_EQ(table.data(), where);
  EXPECT_FALSE(TMatchHelper::Match(u"alpha", table, true, false));
  EXPECT_TRUE(TMatchHelper::Match(u"Gamma", table, true, false));
}

// "Payment (s)" keeps its mark in text with letters beyond ASCII too.
TEST(MatchPaymentMarkTest, AnyText) {
  EXPECT_FALSE(TMatchHelper::Match(u"Payment (s) \u00E9", u"PAYMENTS", false, true));
  EXPECT_TRUE(TMatchHelper::Match(u"Payment (s) \u00E9", u"PAYMENT_S", false, true));
  EXPECT_TRUE(TMatchHelper::Match(u"PAYMENT S paYment s", u"\"PAYMENT_SPAYMENT_S\"", true, false));
}

// The text a phrase is compared with, as the rule reads: the ignored characters removed one
// after the other, "payment s" made "payment_s" without regard to case when more than five
// units are left, the spaces removed, the text upper-cased.
u16 NormalisedByTheRule(u16v value) {
  u16 t(value);
  for (char16_t c : u16v(u"():/$\u20AC\u00A3\u00A5\u00C2\u2122\u00AE*&\\|.=-#'`")) t = ReplaceAll(t, u16v(&c, 1), u"");
  if (t.size() > 5) t = StringReplace(t, u"payment s", u"payment_s", true, true);
  return UpperCase(ReplaceAll(t, u" ", u""));
}

// Every pairing of pieces that meet the one-pass normalisation: "payment s" in any case, cut
// by a removed character or by a second blank, beside another, its S written as the long s;
// letters that upper-case beyond their form; halves of a surrogate pair that a removed blank
// makes neighbours. A phrase equal to the text as the rule normalises it must match exactly.
TEST(MatchNormalisationTest, FollowsTheRule) {
  const u16v pieces[] = {u"payment", u"PAYMENT", u"Pay", u"ment", u" ", u"s", u"S", u"\u017F", u"(",
                         u".", u"\u00C2", u"\u00E2", u"\xD801", u"\xDC28", u"x", u"\u00E9", u"_"};
  for (u16v a : pieces)
    for (u16v b : pieces)
      for (u16v c : pieces)
        for (u16v d : {u16v(u""), u16v(u" s"), u16v(u"payment s")}) {
          const u16 value = u16(a) + u16(b) + u16(c) + u16(d);
          const u16 normal = NormalisedByTheRule(value);
          if (normal.empty()) continue;  // an empty phrase is never found
          ASSERT_TRUE(TMatchHelper::Match(value, u"\"" + normal + u"\"", true, false)) << Utf16ToUtf8(value);
        }
}

// Match reads a Latin-1 text against letter-and-digit phrases without building the
// normalised copy. Random texts of letters in both cases, removed characters, blanks, Latin-1
// letters whose capitals lie past ASCII and units past Latin-1, with a phrase written in mixed
// case, cut by blanks and removed characters, put at every place: each mode must decide as
// the rule's normalised text does.
TEST(MatchNormalisationTest, LatinTextDecidesAsTheNormalisedText) {
  struct Table {
    const char16_t* phrases;
    const char16_t* written;  // a phrase of the table as a statement may write it
  };
  const Table tables[] = {{u"\"OPENING BALANCE\"", u"Opening (Bal-ance)"},
                          {u"\"TOTAL\",\"SUM 2\"", u"s.u M 2"},
                          {u"\"AB\",\"PAYMENTS\"", u"Payments"},
                          {u"\"NET\"", u"n\u00C2E t"}};
  const u16v pieces[] = {u"a", u"B", u"n", u"E", u"o", u"t", u"s", u"2", u" ", u"(", u".", u"-",
                         u"\u00C2", u"\u00E9", u"\u00DF", u"\u00FF", u"\u00B5", u"\u0131", u"\u017F",
                         u"payment s", u"_"};
  std::mt19937 random(57);
  const Mode modes[] = {Mode::Exact, Mode::StartsWith, Mode::Contains};
  for (const Table& table : tables) {
    TStringList phrases;
    phrases.SetCommaText(table.phrases);
    for (int round = 0; round < 300; ++round) {
      u16 text;
      const size_t length = random() % 12;
      for (size_t k = 0; k < length; ++k) text += pieces[random() % std::size(pieces)];
      for (size_t at = 0; at <= text.size() + 1; ++at) {
        u16 value = text;
        if (at <= text.size()) value.insert(at, table.written);
        const u16 normal = NormalisedByTheRule(value);
        for (Mode mode : modes) {
          bool expected = false;
          for (const u16& phrase : phrases) {
            const u16 p = UpperCase(ReplaceAll(phrase, u" ", u""));
            expected |= mode == Mode::Exact        ? normal == p
                        : mode == Mode::StartsWith ? u16v(normal).starts_with(p)
                                                   : normal.find(p) != u16::npos;
          }
          ASSERT_EQ(TMatchHelper::Match(value, table.phrases, mode == Mode::Exact,
                                        mode == Mode::StartsWith),
                    expected)
              << Utf16ToUtf8(value) << " against " << Utf16ToUtf8(table.phrases) << " mode "
              << static_cast<int>(mode);
        }
      }
    }
    // The phrase as the whole text, and the whole text with removed units around it.
    const u16 whole = u16(u"(").append(table.written) + u" .";
    EXPECT_TRUE(TMatchHelper::Match(whole, table.phrases, true, false)) << Utf16ToUtf8(whole);
  }
}

// Every Latin-1 unit past ASCII, capitals such as "\u00C9" among them, standing where a phrase
// has an ASCII letter: Match without the normalised copy must decide as the normalised text
// does, which folds none of them to that letter.
TEST(MatchNormalisationTest, EveryLatin1UnitDecidesAsTheNormalisedText) {
  const Mode modes[] = {Mode::Exact, Mode::StartsWith, Mode::Contains};
  for (char16_t unit = 0x80; unit <= 0xFF; ++unit) {
    const u16 value = u16(u"n").append(1, unit) + u"t";
    const u16 normal = NormalisedByTheRule(value);
    for (char16_t letter = u'A'; letter <= u'Z'; ++letter) {
      const u16 phrase = u16(u"N").append(1, letter) + u"T";
      for (Mode mode : modes) {
        const bool expected = mode == Mode::Contains ? normal.find(phrase) != u16::npos
                              : mode == Mode::Exact  ? normal == phrase
                                                     : u16v(normal).starts_with(phrase);
        ASSERT_EQ(TMatchHelper::Match(value, u"\"" + phrase + u"\"", mode == Mode::Exact,
                                      mode == Mode::StartsWith),
                  expected)
            << "U+" << std::hex << static_cast<int>(unit) << " against " << Utf16ToUtf8(phrase)
            << " mode " << static_cast<int>(mode);
      }
    }
  }
}

// A text of hundreds of units is matched from its start when it has to equal or begin with a
// phrase, not normalised whole. With a phrase written at every place near the start, pieces
// that cut it or sit where the start is cut (a surrogate pair whose capital differs, a
// "payment s", removed units) and a long tail of units past Latin-1, of removed units only or
// of letters, each mode must still decide as the rule's normalised text does.
TEST(MatchNormalisationTest, ALongTextDecidesByItsStartAsTheNormalisedText) {
  struct Table {
    const char16_t* phrases;
    const char16_t* written;
  };
  const Table tables[] = {{u"\"OPENING BALANCE\",\"OPEN\"", u"Opening (Bal-ance)"},
                          {u"\"PAYMENT_S\",\"AB\"", u"payment s"},
                          {u"\"\U00010400X\"", u"\U00010428x"}};
  const u16v pieces[] = {u"a", u"B", u"s", u" ", u"(", u".", u"\u0436", u"\U00010428", u"payment s", u"x"};
  const u16 tails[] = {u16(300, u' '), u16(300, u'\u0436'), u16(150, u'(') + u16(150, u'b'),
                       u16(300, u'.') + u"\u0436"};
  std::mt19937 random(3);
  for (const Table& table : tables) {
    TStringList phrases;
    phrases.SetCommaText(table.phrases);
    for (int round = 0; round < 200; ++round) {
      u16 head;
      const size_t length = random() % 8;
      for (size_t k = 0; k < length; ++k) head += pieces[random() % std::size(pieces)];
      for (size_t at = 0; at <= head.size() + 1; ++at)
        for (const u16& tail : tails) {
          u16 value = head;
          if (at <= head.size()) value.insert(at, table.written);
          value += tail;
          const u16 normal = NormalisedByTheRule(value);
          for (const bool exact : {true, false}) {
            bool expected = false;
            for (const u16& phrase : phrases) {
              const u16 p = UpperCase(ReplaceAll(phrase, u" ", u""));
              expected |= exact ? normal == p : u16v(normal).starts_with(p);
            }
            ASSERT_EQ(TMatchHelper::Match(value, table.phrases, exact, !exact), expected)
                << Utf16ToUtf8(value.substr(0, 40)) << " exact " << exact;
          }
        }
    }
  }
}

TEST(MatchExtraPhraseTest, NotKeptInTheCachedPhraseList) {
  ASSERT_TRUE(TMatchHelper::Match(u"Valuta", kDateTitles, true, false, u"VALUTA"));
  EXPECT_FALSE(TMatchHelper::Match(u"Valuta", kDateTitles, true, false));
  EXPECT_TRUE(TMatchHelper::Match(u"Fecha", kDateTitles, true, false, u"FECHA"));
}

TEST(MatchListTest, ClaimsOneTitlePerCallAndSkipsNumberedDuplicates) {
  const TStringList titles({u"Date", u"Amount", u"Amount #2"});
  TStringList claimed;
  EXPECT_EQ(TMatchHelper::MatchList(titles, u"AMOUNT", true, false, u"", &claimed, u"", false, false), 1);
  EXPECT_EQ(claimed.Items(), std::vector<u16>{u"AMOUNT"});
  EXPECT_EQ(TMatchHelper::MatchList(titles, u"AMOUNT", true, false, u"", &claimed, u"", false, false), 2);
  EXPECT_EQ(claimed.Items(), (std::vector<u16>{u"AMOUNT", u"AMOUNT #2"}));
  EXPECT_EQ(TMatchHelper::MatchList(titles, u"AMOUNT", true, false, u"", &claimed, u"", false, false), -1);
  EXPECT_EQ(claimed.Count(), 2);
}

TEST(MatchListTest, DryCallLeavesExclusionListAlone) {
  const TStringList titles({u"Date", u"Amount"});
  TStringList claimed;
  EXPECT_EQ(TMatchHelper::MatchList(titles, u"AMOUNT", true, false, u"", &claimed, u"", false, true), 1);
  EXPECT_EQ(TMatchHelper::MatchList(titles, u"AMOUNT", true, false, u"", &claimed, u"", false, true), 1);
  EXPECT_TRUE(claimed.Empty());
  EXPECT_EQ(TMatchHelper::MatchList(titles, u"AMOUNT", true, false, u"", nullptr, u"", false, false), 1);
}

TEST(MatchListTest, NonNumericSuffixIsTestedAsWritten) {
  const TStringList titles({u"Amount #X"});
  EXPECT_EQ(TMatchHelper::MatchList(titles, u"AMOUNT", true, false, u"", nullptr, u"", false, false), -1);
  EXPECT_EQ(TMatchHelper::MatchList(titles, u"AMOUNT", false, true, u"", nullptr, u"", false, false), 0);
}

TEST(MatchListTest, NegativeListDisqualifies) {
  const TStringList titles({u"Balance Amount", u"Amount Balance", u"Amount"});
  // Contains mode: both titles with BALANCE are out.
  EXPECT_EQ(TMatchHelper::MatchList(titles, u"AMOUNT", false, false, u"", nullptr, u"BALANCE", false, false), 2);
  // Begins-with mode: only the title that starts with BALANCE is out.
  EXPECT_EQ(TMatchHelper::MatchList(titles, u"AMOUNT", false, false, u"", nullptr, u"BALANCE", true, false), 1);
}

TEST(UtilsCmdTest, FNV1aHashOfUtf8Bytes) {
  const std::pair<u16, u16> cases[] = {
      {u"", u"2166136261"},
      {u"a", u"3826002220"},
      {u"\u00E9", u"513665217"},                  // two UTF-8 bytes
      {u"Z\u00FCrich \u20AC5", u"2247168335"},
      {u"\U0001F600", u"866293256"},              // a surrogate pair hashes as one character
  };
  for (const auto& [text, hash] : cases) EXPECT_EQ(FNV1aHash(text), hash) << Utf16ToUtf8(text);
}

TEST(UtilsCmdTest, FixSpaceTurnsNoBreakSpacesIntoSpaces) {
  EXPECT_EQ(FixSpace(u"1\u00A0234,56"), u"1 234,56");
  // A UTF-8 no-break space read as windows-1252 is one space, not "A-circumflex space".
  EXPECT_EQ(FixSpace(u"1\u00C2\u00A0234"), u"1 234");
  // U+C2A0 is a Hangul syllable; Korean text keeps it.
  EXPECT_EQ(FixSpace(u"\uC2A0\uB9C8"), u"\uC2A0\uB9C8");
}

// Ignores names exactly the units Match drops from the text it is given: "A", the unit, "B"
// equals the phrase AB when the unit is dropped (a blank is dropped too, but not by Ignores).
TEST(MatchIgnoresTest, ExactlyTheUnitsMatchDrops) {
  for (char32_t c = 1; c < 0x2200; ++c) {
    const char16_t unit = static_cast<char16_t>(c);
    if (unit >= 0xD800 && unit < 0xE000) continue;
    const u16 value = u16(u"A") + unit + u"B";
    const bool dropped = TMatchHelper::Match(value, u"\"AB\"", true, false);
    EXPECT_EQ(TMatchHelper::Ignores(unit), dropped && unit != u' ') << static_cast<unsigned>(c);
  }
}

}  // namespace
}  // namespace moravex
