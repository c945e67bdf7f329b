#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <span>

#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/NumberText.h"
#include "statement/DateHelper.h"
#include "statement/MatchHelper.h"
#include "statement/ParsedTransaction.h"
#include "statement/ParserCommons.h"
#include "statement/PayeeWords.h"
#include "bench/BankStatement.h"
#include "bench/GermanStatement.h"
#include "TestSettings.h"

namespace moravex {
namespace {

using testing::GermanSettings;
using testing::UsSettings;

// Payees are derived the same way whatever the machine's conventions; the memos below only
// hold dates that read in either day-month order.
class ParserCommonsTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    SetFixedClock(TFixedClock{EncodeDate(2024, 6, 15) + 0.5, 0});
    FScope = std::make_unique<TFormatSettingsScope>(GetParam() ? GermanSettings() : UsSettings());
    TDateHelper::Reset();
  }
  void TearDown() override {
    FScope.reset();
    SetFixedClock(std::nullopt);
    TDateHelper::Reset();
  }

 private:
  std::unique_ptr<TFormatSettingsScope> FScope;
};

using TextCase = std::pair<u16, u16>;

TEST_P(ParserCommonsTest, CleanupMemoForPayeeDropsPhrasesAndDates) {
  const TextCase cases[] = {
      {u"01/02/2024 SHELL OIL", u"SHELL OIL"},
      {u"Debit Card Purchase at TESCO STORES 03/02/2024", u"TESCO STORES"},
      {u"BILL PAYMENT TO #ACME^ ", u"ACME"},
      {u"bill payment to Acme", u"Acme"},
      {u"1/2/24 SHELL", u"1/2/24 SHELL"},           // too short to be taken for a leading date
      {u"11/11/11 SHELL OIL", u"SHELL OIL"},         // a date whose only digits are 1s
      {u"12345678 SHELL", u"12345678 SHELL"},       // a number, not a date
      {u"SHELL OIL 99/99/2024", u"SHELL OIL 99/99/2024"},
  };
  for (const auto& [memo, expected] : cases) EXPECT_EQ(CleanupMemoForPayee(memo), expected) << Utf16ToUtf8(memo);
}

TEST_P(ParserCommonsTest, CleanupPayee) {
  const TextCase cases[] = {
      {u"POS PURCHASE 1234 WALMART #5678 DALLAS TX", u"WALMART DALLAS TX"},
      // A phrase that ends the text is kept by the phrase pass; PURCHASE goes later.
      {u"POS PURCHASE", u"POS"},
      // Removing every word would leave nothing; the text before that stage comes back.
      {u"DEBIT CARD", u"DEBIT CARD"},
      {u"PURCHASES AND RETURNS", u"PURCHASES AND RETURNS"},
      {u"STORE PURCHASE AT CORNER SHOP", u"CORNER SHOP"},
      // Times with an AM/PM letter and letter-prefixed numbers belong to the phrase's tail.
      {u"VISA DEBIT PURCHASE 10:30A AMAZON", u"AMAZON"},
      {u"CARD PURCHASE X1234 AT TARGET", u"TARGET"},
      // Number runs after the first word.
      {u"SHELL OIL 12345678 HOUSTON", u"SHELL OIL HOUSTON"},
      {u"STORE 12 MAIN", u"STORE 12 MAIN"},
      {u"SHOP 12X34 A", u"SHOP A"},
      {u"STORE 12", u"STORE"},
      {u"7-ELEVEN 1234", u"7-ELEVEN"},
      {u"BEST BUY 00012345, MIAMI", u"BEST BUY MIAMI"},
      // A slash is part of a run: it makes one long enough, and one that ends the text.
      {u"SHOP 12/ A/", u"SHOP A"},
      {u"- ACME - ", u"ACME"},
      {u"AMAZON\u2022MKTPLACE", u"AMAZON-MKTPLACE"},
      {u"", u""},
      {u"#", u"#"},
      // Letters beyond ASCII keep their case; a removal may join the halves of a pair.
      {u"Caf\u00E9 DEBIT CARD 1234 BERLIN", u"Caf\u00E9 BERLIN"},
      {u"STRA\u00DFE POS PURCHASE 12/03/2024", u"STRA\u00DFE POS"},
      {u"\xD801" u"DEBIT\xDC28 SHOP", u"\xD801\xDC28 SHOP"},
      {u"CARD 7731 LAKESIDE DINER SPRINGFIELD", u"7731 LAKESIDE DINER SPRINGFIELD"},
      // A removal can make a word that a later one removes, once or in many places.
      {u"DE*BIT SHOP", u"SHOP"},
      {u"*A*B*C*D*E*F*G*H*I DE*BIT", u"ABCDEFGHI"},
      // Words are found where they stand after the phrase pass trimmed the text.
      {u"POS PURCHASE 12 SHOP DEBIT X", u"SHOP X"},
  };
  for (const auto& [memo, expected] : cases) {
    u16 payee = u"stale";
    CleanupPayee(memo, payee);
    EXPECT_EQ(payee, expected) << Utf16ToUtf8(memo);
  }
}

TEST_P(ParserCommonsTest, CleanupPayeeNeverSplitsSurrogatePairs) {
  u16 payee;
  CleanupPayee(u"CAF\u00C9 \U0001F600 1234", payee);
  EXPECT_EQ(payee, u"CAF\u00C9 \U0001F600");
}

// The payee rule as it reads: every removal a fresh case-insensitive replacement over the
// whole text, every phrase looked for in the text upper-cased afresh. The oracle for the
// clean-up's shortcuts (one upper-cased copy kept in step, words ruled out before a search).
u16 PayeeByTheRule(u16v memo) {
  using payee_words::kLastWords, payee_words::kMemoWords, payee_words::kPayeePhrases,
      payee_words::kPayeeWords;
  const auto letter = [](char16_t c) {
    return (c < 0x80 && std::isalpha(c)) || (c >= 0x80 && UpperCase(u16v(&c, 1)) != LowerCase(u16v(&c, 1)));
  };
  const auto tail = [&letter](u16v s, size_t i, size_t start) {
    const char16_t c = s[i];
    if (IsDigit(c) || u16v(u" #,-./:").find(c) != u16v::npos) return true;
    if (i == start) return false;
    const bool nextSpace = i + 1 < s.size() && s[i + 1] == u' ';
    const bool nextDigit = i + 1 < s.size() && IsDigit(s[i + 1]);
    if (u16v(u"APap").find(c) != u16v::npos && s[i - 1] != u' ' && nextSpace) return true;
    return letter(c) && s[i - 1] == u' ' && nextDigit;
  };

  u16 work = CleanupText(memo);
  for (u16v w : kMemoWords) work = ReplaceAllText(work, w, u"");
  work = Trim(ReplaceAll(work, u"#", u" "));
  if (const size_t sp = work.find(u' '); sp != u16::npos && sp >= 8 && TDateHelper::IsDate(work.substr(0, sp)))
    work.erase(0, sp + 1);
  if (memo.size() > 11 && work.size() >= 11 && work[work.size() - 11] == u' ' &&
      TDateHelper::IsDate(u16v(work).substr(work.size() - 10)))
    work.resize(work.size() - 11);
  work = Trim(work);
  if (work.empty()) return u16(memo);
  u16 fallback = StartsWith(UpperCase(memo), u"LOAN PAYMENT NO") ? u16(memo) : work;

  for (u16v f : kPayeePhrases) {
    const size_t p = UpperCase(work).find(f);
    if (p == u16::npos) continue;
    size_t i = p + f.size();
    while (i < work.size() && tail(work, i, p + f.size())) ++i;
    if (i == p + f.size()) continue;
    if (u16v(work).substr(i, 3) == u"AT ") i += 3;
    work.replace(p, i - p, u" ");
  }
  work = Trim(work);
  if (work.empty()) work = fallback;
  fallback = work;

  for (u16v w : kPayeeWords) work = ReplaceAllText(work, w, u"");
  // PURCHASE goes, unless the text reads PURCHASES; then the words after it.
  if (!TMatchHelper::Match(work, u"\"PURCHASES\"", false, false)) work = ReplaceAllText(work, kLastWords[0], u"");
  for (u16v w : std::span(kLastWords).subspan(1)) work = ReplaceAllText(work, w, u"");
  work = Trim(work);
  if (work.empty()) work = fallback;
  fallback = work;

  if (StartsWith(work, u"AT ")) work.erase(0, 3);
  if (StartsWith(work, u",")) work.erase(0, 1);
  // Number runs after the first word: from a digit, "-" or "/" to the last such before the
  // next space or comma, at least three long, or anything long when it ends the text.
  const auto runChar = [](char16_t c) { return IsDigit(c) || c == u'-' || c == u'/'; };
  size_t i = work.find_first_of(u" ,");
  for (; i != u16::npos && i < work.size(); ++i) {
    if (!runChar(work[i])) continue;
    size_t last = i, k = i;
    while (k < work.size() && work[k] != u' ' && work[k] != u',') {
      if (runChar(work[k])) last = k;
      ++k;
    }
    if (k < work.size() ? last - i + 1 >= 3 : last + 1 == work.size()) {
      work.erase(i, last - i + 1);
      --i;
    } else {
      i = k - 1;
    }
  }
  work = Trim(ReplaceAll(work, u",", u" "));
  while (StartsWith(work, u"-")) work.erase(0, 1);
  while (work.find(u"  ") != u16::npos) work = ReplaceAll(work, u"  ", u" ");
  work = Trim(work);
  if (EndsWith(work, u"-")) work.pop_back();
  work = Trim(work);
  return work.empty() ? fallback : work;
}

// Every pairing of pieces that meet the clean-up's shortcuts: words of each list whole, cut
// short and in other cases, removals that join pieces into a word of a later list, the marks
// of a phrase's tail, numbers, letters beyond ASCII (the sharp s and the dotless i upper-case
// to ASCII letters) and a surrogate pair, whose halves a removal may join or part.
TEST_P(ParserCommonsTest, CleanupPayeeFollowsTheRule) {
  const u16v pieces[] = {u"DEBIT", u"Card", u"PURCHASE", u"purchases", u"POS PURCHASE", u"CARD PURCH",
                         u"DE*BIT", u"*", u"^", u"AT ", u"REF", u"NO.", u"#", u"XXXX", u"XX",
                         u"Bill Payment to", u"ONLINE TRANSFER", u"DDA WITHDRAW", u" AUT",
                         u"1234", u"12/03/2024", u" 10:30A", u" X12", u"-", u",", u"  ", u"7-ELEVEN",
                         u"Stra\u00DFe", u"\u0131\u017F", u"\U0001F600", u"\xD801", u"\xDC28", u")))",
                         // A phrase whose letters beyond ASCII upper-case to ASCII ones.
                         u"V\u0131\u017FA DDA PUR",
                         u"LOAN PAYMENT NO", u"JAN", u"USD", u"WIRE FROM", u"AT#",
                         // Removals that make a word whose first units cross the cut, up to
                         // seven units after its start: a removed mark, a phrase made a blank.
                         u"DIREC*T DEBIT", u"CHECKCA*RD", u"PAYMENTREF 1 TO", u"POSREF 1 DEBIT",
                         // Numbers, commas and dashes for the last steps.
                         u" 12X34,", u"-,-", u" 1-2 ", u"9",
                         // PURCHASES read past blanks and marks, or parted by them.
                         u"PURCHASE S", u"PUR-CHA$SES", u"PAYMENT S", u"PURCHAS"};
  // What may follow a pairing: nothing, a word cut by a blank, a date the memo's clean-up
  // drops, a word that a removal joins to the pairing, a merchant's name.
  const u16v tails[] = {u"", u" ", u" 12/03/2024", u"CARD", u" AT ", u" SHOP"};
  u16 payee;
  for (u16v a : pieces)
    for (u16v b : pieces)
      for (u16v c : tails) {
        const u16 memo = u16(a) + u16(b) + u16(c);
        CleanupPayee(memo, payee);
        ASSERT_EQ(payee, PayeeByTheRule(memo)) << Utf16ToUtf8(memo);
      }
}

// The descriptions real statements carry, as the benchmark's generators write them (US and
// German card lines, transfers, fees, with card numbers, codes, dates and times), and the
// same with pieces of them swapped, cut or joined, letter case changed and units past ASCII
// put in: the clean-up gives what the rule gives for every one, and the transaction that
// keeps its payee as pieces of the memo reads it back as derived.
TEST_P(ParserCommonsTest, CleanupPayeeFollowsTheRuleOnStatementDescriptions) {
  std::vector<u16> memos;
  bench::TBankStatementRows us(false), eu(true);
  bench::TGermanStatementRows de;
  for (int i = 0; i < 1000; ++i)
    for (const bench::TBankLine& line : {us.Next(i), eu.Next(i), de.Next(i)})
      memos.push_back(Utf8ToUtf16(line.Description));
  bench::TBankRandom random(65);
  const size_t generated = memos.size();
  constexpr char16_t kOdd[] = {u'*', u'#', u'/', u'-', u',', u' ', u'\u00DF', u'\u0131', u'\u2022', u'a', u'0'};
  for (int i = 0; i < 2000; ++i) {
    u16 memo = memos[random.Below(static_cast<uint32_t>(generated))];
    const u16v other = memos[random.Below(static_cast<uint32_t>(generated))];
    const size_t at = random.Below(static_cast<uint32_t>(memo.size() + 1));
    switch (random.Below(4)) {
      case 0:  // another description's tail joined on
        memo.insert(at, other.substr(random.Below(static_cast<uint32_t>(other.size() + 1))));
        break;
      case 1:  // cut short
        memo.resize(at);
        break;
      case 2:  // lower case from a place on
        for (size_t k = at; k < memo.size(); ++k) memo[k] = LowerCase(u16v(&memo[k], 1))[0];
        break;
      default:  // an odd unit put in
        memo.insert(memo.begin() + static_cast<std::ptrdiff_t>(at), kOdd[random.Below(std::size(kOdd))]);
        break;
    }
    memos.push_back(std::move(memo));
  }
  u16 payee;
  for (const u16& memo : memos) {
    CleanupPayee(memo, payee);
    ASSERT_EQ(payee, PayeeByTheRule(memo)) << Utf16ToUtf8(memo);
    TParsedTransaction row;
    row.SetRawMemo(memo);
    row.SetMemoToRawMemo();
    const u16 stored = CleanupText(payee);
    if (!row.SetCleanPayeeInRawMemo(stored, TSharedTextOrPiece::kMostPieces)) row.SetPayee(stored);
    ASSERT_EQ(row.Payee(), stored) << Utf16ToUtf8(memo);
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, ParserCommonsTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "DecimalComma" : "DecimalDot"; });

TEST(CleanupTextTest, BulletsAndQuote) {
  EXPECT_EQ(CleanupText(u"A\u2022B\u00B7C\u2018D"), u"A-B-C'D");
  // Each of the three alone among other units past ASCII, anywhere in a long text.
  for (const char16_t c : {u'\u2022', u'\u00B7', u'\u2018'}) {
    const char16_t clean = c == u'\u2018' ? u'\'' : u'-';
    for (size_t at = 0; at < 20; ++at) {
      u16 text(20, u'\u00E9'), expected(20, u'\u00E9');
      text[at] = c;
      expected[at] = clean;
      EXPECT_EQ(CleanupText(text), expected) << at;
    }
  }
  // Everything else, right quote and accents included, stays.
  EXPECT_EQ(CleanupText(u"Caf\u00E9 \u2019s #1 \U0001F600"), u"Caf\u00E9 \u2019s #1 \U0001F600");
}

TEST(CheckNumberTest, CleanUpCheck) {
  EXPECT_EQ(CleanUpCheck(u" *1234 T"), u"1234");
  EXPECT_EQ(CleanUpCheck(u"<567>|^\u2022"), u"567");
  EXPECT_EQ(CleanUpCheck(u"88 t"), u"88");
}

TEST(CheckNumberTest, ExtractCheckFromMemo) {
  const TextCase cases[] = {
      {u"CHECK NO. 1234", u"1234"},
      {u"CHQ#00567", u"00567"},
      {u"Cheque number: 881 paid", u"881"},
      {u"PAYMENT FOR CHECK 12", u""},
      {u"CHECKING TRANSFER", u""},
      {u"CHECK 0", u""},
      {u"CHECK", u""},
      {u"", u""},
      // A failed word shortens the text that the next word searches.
      {u"CHECKING 55 CHQ 77", u"77"},
      // An amount after the word is not a check number (it would read as hexadecimal).
      {u"CHECK $100.00", u""},
      {u"CHK 12345678901234", u""},  // beyond a check number's range
  };
  for (const auto& [memo, expected] : cases) {
    u16 check = u"stale";
    ExtractCheckFromMemo(memo, check);
    EXPECT_EQ(check, expected) << Utf16ToUtf8(memo);
  }
}

// The check-number rule as it reads, one rewrite after the other over the upper-cased memo:
// the oracle for the one-pass rewrite and the early rejections of ExtractCheckFromMemo.
u16 CheckByTheRule(u16v memo) {
  u16 s = UpperCase(memo);
  if (s.find(u" FOR CHE") != u16::npos) return u"";
  for (u16v w : {u16v(u"NUMBER"), u16v(u"NBR"), u16v(u"NUM"), u16v(u"NO")}) s = ReplaceAll(s, w, u" ");
  for (char16_t c : u16v(u".,#:-/")) s = ReplaceAll(s, u16v(&c, 1), u" ");
  u16 check;
  for (u16v word : {u16v(u"CHECK"), u16v(u"CHEQUE"), u16v(u"CHQ"), u16v(u"CHK")}) {
    const size_t p = s.find(word);
    if (p == u16::npos) continue;
    s = Trim(u16v(s).substr(p + word.size()));
    check = s.substr(0, s.find(u' '));
    int32_t n = 0;
    if (!check.empty() && std::all_of(check.begin(), check.end(), IsDigit) && TryStrToInt(check, n) && n != 0)
      break;
    check.clear();
  }
  return CleanUpCheck(check);
}

TEST(CheckNumberTest, ExtractCheckFromMemoFollowsTheRule) {
  // Every pairing of the pieces the rule looks at: check words in any case, the number
  // words (NUMBER holds NUM, NO and NBR begin alike), the marks made blanks, and letters
  // that upper-case to the ASCII I and S.
  const u16v pieces[] = {u"CHECK", u"cheque", u"ChQ", u"chk", u"CH", u"CHE", u"PURCHASE", u"NUMBER",
                         u"NUMNO", u"NBR", u"No.", u"N", u" FOR CHE", u"#", u":", u"-/", u",",
                         u" ", u"12", u"0", u"007", u"\u0131\u017F", u"\u00E9", u"\U0001F600", u"$5"};
  u16 check;
  for (u16v a : pieces)
    for (u16v b : pieces)
      for (u16v c : pieces) {
        const u16 memo = u16(a) + u16(b) + u16(c) + u" 42";
        ExtractCheckFromMemo(memo, check);
        EXPECT_EQ(check, CheckByTheRule(memo)) << Utf16ToUtf8(memo);
      }
  // A check word at every place of a long memo, which is searched many places at once.
  for (size_t n = 0; n < 40; ++n) {
    const u16 memo = u16(n, u'x') + u"cHk 7" + u16(n % 3, u' ');
    ExtractCheckFromMemo(memo, check);
    EXPECT_EQ(check, u"7") << n;
  }
}

// ExtractCheckFromMemo looks for the start of a check word in the memo itself, with ASCII
// letters folded, on the grounds that nothing outside ASCII upper-cases to an ASCII letter
// but I and S.
TEST(CheckNumberTest, OnlyIAndSComeFromBeyondAscii) {
  // Every code point, and each half of a pair alone.
  for (char32_t cp = 0x80; cp <= 0x10FFFF; ++cp) {
    const u16 one = cp < 0x10000 ? u16(1, static_cast<char16_t>(cp))
                                 : u16{static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)),
                                       static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF))};
    for (char16_t u : UpperCase(one)) ASSERT_TRUE(u >= 0x80 || u == u'I' || u == u'S') << static_cast<uint32_t>(cp);
  }
}

}  // namespace
}  // namespace moravex
