#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "statement/DateHelper.h"
#include "statement/ParserCommons.h"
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
      {u"- ACME - ", u"ACME"},
      {u"AMAZON\u2022MKTPLACE", u"AMAZON-MKTPLACE"},
      {u"", u""},
      {u"#", u"#"},
      // Letters beyond ASCII keep their case; a removal may join the halves of a pair.
      {u"Caf\u00E9 DEBIT CARD 1234 BERLIN", u"Caf\u00E9 BERLIN"},
      {u"STRA\u00DFE POS PURCHASE 12/03/2024", u"STRA\u00DFE POS"},
      {u"\xD801" u"DEBIT\xDC28 SHOP", u"\xD801\xDC28 SHOP"},
      {u"CARD 7731 LAKESIDE DINER SPRINGFIELD", u"7731 LAKESIDE DINER SPRINGFIELD"},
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

INSTANTIATE_TEST_SUITE_P(Settings, ParserCommonsTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "DecimalComma" : "DecimalDot"; });

TEST(CleanupTextTest, BulletsAndQuote) {
  EXPECT_EQ(CleanupText(u"A\u2022B\u00B7C\u2018D"), u"A-B-C'D");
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

}  // namespace
}  // namespace moravex
