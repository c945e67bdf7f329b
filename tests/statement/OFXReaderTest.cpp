/*
 * Tests the OFX reader. They cover a round trip of the writer's own files, two download fixtures
 * (SGML and XML), statement and record rules on small texts, malformed and binary input, date and
 * entity parsing, Intuit ID injection, the choice lists, and the writer's per-program variants.
 * Each reading registers accounts in TParsedAccount's registry, which is shared state across the
 * whole process. Tests therefore collect the accounts in registry order with Registered() and
 * reduce each transaction to a TLine for comparison. Reset() or ClearRegistry() must run between
 * readings, or accounts from the earlier reading stay in the list and shift every index.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "OFXTestFixture.h"
#include "TestSettings.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Encoding.h"
#include "platform/File.h"
#include "platform/FormatSettings.h"
#include "platform/NumberText.h"
#include "platform/StringList.h"
#include "statement/AmountHelper.h"
#include "statement/DateHelper.h"
#include "statement/OFXParser.h"
#include "statement/ParsedTransaction.h"

namespace moravex {
namespace {

using testing::GermanSettings;
using testing::WriteOFXFile;
using testing::UsSettings;

// The fixed clock's reading. The PeachTree variant's expected "<DTSERVER>20240310" comes from this
// date.
const TDateTime kNow = EncodeDate(2024, 3, 10) + EncodeTime(9, 0, 0, 0);
// Recognised dates carry 13:00.
const TDate kJan10 = EncodeDate(2024, 1, 10) + EncodeTime(13, 0, 0, 0);
const TDate kJan12 = EncodeDate(2024, 1, 12) + EncodeTime(13, 0, 0, 0);
const TDate kJul10 = EncodeDate(2024, 7, 10) + EncodeTime(13, 0, 0, 0);

// Time parts default to zero, so At(2024, 3, 4) is 4 March at 00:00. Fixture dates without a time,
// and OFXStrToDate results, compare exactly against it.
TDateTime At(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0) {
  return EncodeDate(y, m, d) + EncodeTime(h, n, s, ms);
}

// ParseFile takes a UTF-16 path, so the fixture directory and the file name are joined as UTF-8
// first and then converted.
u16 Fixture(const char* name) { return Utf8ToUtf16(std::string(MORAVEX_FIXTURES) + "/ofx/" + name); }

// What one read transaction carries that a statement line is about.
struct TLine {
  // Compared with ==, so a posting date with any time part differs from a date-only value.
  TDateTime Date;
  double Amount;
  // FitId is filled from Reference() and Name from Payee(), the fields the reader fills from a
  // record.
  u16 FitId, Name, Memo, CheckNum;
  // The defaulted comparison checks all six fields, so a mismatch in any of them fails the vector
  // comparisons below.
  bool operator==(const TLine&) const = default;
};

// Lets gtest print mismatching lines as readable text. Date is printed as the raw TDateTime
// number.
std::ostream& operator<<(std::ostream& os, const TLine& l) {
  return os << "{" << l.Date << ", " << l.Amount << ", " << Utf16ToUtf8(l.FitId) << ", "
            << Utf16ToUtf8(l.Name) << ", " << Utf16ToUtf8(l.Memo) << ", " << Utf16ToUtf8(l.CheckNum) << "}";
}

TLine LineOf(const TParsedTransaction* t) {
  return {t->Date(), t->Amount(), t->Reference(), t->Payee(), t->Memo(), t->CheckNum()};
}

// Keeps the account's own transaction order, so comparisons with expected vectors check order as
// well as content.
std::vector<TLine> LinesOf(const TParsedAccount* a) {
  std::vector<TLine> r;
  for (const TParsedTransaction* t : a->Transactions()) r.push_back(LineOf(t));
  return r;
}

// Accounts come back in registry index order. The tests rely on this being the order in which the
// file's statements were read.
std::vector<TParsedAccount*> Registered() {
  std::vector<TParsedAccount*> r;
  for (int i = 0; i < TParsedAccount::RegistryCount(); ++i) r.push_back(TParsedAccount::RegistryItem(i));
  return r;
}

// SetText splits the text at line breaks. A body written without breaks stays one long line.
TStringList LinesFromText(u16v text) {
  TStringList l;
  l.SetText(text);
  return l;
}

// Every test starts with US settings, a clock fixed at 10 March 2024 09:00 in a zone at UTC-5,
// empty registries and the writer's start-up settings.
class OFXReaderTest : public ::testing::Test {
 protected:
  // The US settings scope lives as long as the test object, so it is already in force when SetUp
  // runs and stays in force until after TearDown.
  OFXReaderTest() : FSettings(UsSettings()) {}

  // The clock is fixed before the reset, so every writer date and clock-made identifier in the
  // test comes from 10 March 2024 09:00 at offset -300 minutes.
  void SetUp() override {
    SetFixedClock(TFixedClock{kNow, -300});
    Reset();
  }
  // FList, the rows the helpers added, is emptied before the registries are reset. Passing
  // std::nullopt removes the fixed clock.
  void TearDown() override {
    FList.clear();
    Reset();
    SetFixedClock(std::nullopt);
  }
  // Static so that loops over cases can call it between readings. It also clears the forced
  // decimal mark, so a mark one reading sets cannot reach the next.
  static void Reset() {
    testing::ResetProgramState();
    TAmountHelper::ForcedDecimalMark().clear();
  }

  static TParsedAccount* Account(uint8_t type, u16v id) { return testing::MakeAccount(type, id); }

  // The memo goes into both Memo and RawMemo, and the reference is set even when empty. The row is
  // added to FList through AddRow.
  TParsedTransaction* Txn(TParsedAccount* a, TDate date, double amount, u16v payee, u16v memo, u16v ref) {
    TParsedTransaction* t = testing::AddRow(FList, a, date, amount, payee);
    t->SetMemo(memo);
    t->SetRawMemo(memo);
    t->SetReference(ref);
    return t;
  }

  // Passes no progress callback and no per-transaction callback. It returns the number of
  // transactions kept.
  static int Read(const TStringList& lines, u16v fileName = u"download.qfx") {
    return TOFXParser::ParseStrings(lines, fileName, nullptr, nullptr);
  }

  TFormatSettingsScope FSettings;
  TParsedTransactionList FList;
};

// ---------------------------------------------------------------------------------------
// Round trip: every file the writer makes reads back with nothing lost.

TEST_F(OFXReaderTest, WrittenFileReadsBackWithNothingLost) {
  // Typed identifiers with markup characters are escaped on the way out.
  TOFXParser::SetDefaultBankID(u"12<3&4");
  // The ids come back as the writer wrote them: "1234-56" reads as "123456", while "77" and "4111"
  // are padded with zeros to "000077" and "004111".
  TParsedAccount* checking = Account(ACCOUNT_TYPE_CHEQUING, u"1234-56");
  checking->SetBalance(-1234.5);
  TParsedAccount* savings = Account(ACCOUNT_TYPE_SAVING, u"77");
  // A lower-case currency reads back upper-cased as "EUR".
  savings->SetCurrency(u"eur");
  TParsedAccount* card = Account(ACCOUNT_TYPE_CREDITCARD, u"4111");
  TParsedAccount* invest = Account(ACCOUNT_TYPE_INVESTMENT, u"9001");

  // The reference reads back as "A&B1", with the angle brackets gone and the ampersand restored.
  // Reference2 "R&D" is appended to the memo, giving "Groceries R&D".
  TParsedTransaction* t1 = Txn(checking, kJan10, -12.5, u"Corner Shop", u"Groceries", u"A&B<1>");
  t1->SetReference2(u"R&D");
  t1->SetCheckNum(u"101");
  // "&lt;" typed by the user must come back as typed, not as "<".
  Txn(checking, kJan12, 100, u"Salary", u"Payroll", u"S&1")->SetReference2(u"&lt;x&gt;");
  Txn(savings, kJul10, -0.5, u"Fee", u"", u"S-1");
  Txn(card, kJan12, -3, u"Coffee", u"Latte", u"X&Y");
  // A split line with parts 10, 0 and -3 reads back as the 10 and -3 parts only, each as a record
  // of its own with payee "Shop- GROSS /" and memo "Order 5 - GROSS /". The parent's 7 and the
  // zero part are absent. The count is 2 + 1 + 3 + 1 = 7.
  TParsedTransaction* split = Txn(card, kJan10, 7, u"Shop", u"Order 5", u"");
  for (auto [category, amount, ref] : {std::tuple{u"GROSS", 10.0, u"P-1"}, std::tuple{u"ZERO", 0.0, u"P-0"},
                                       std::tuple{u"FEE", -3.0, u"P-2"}}) {
    auto part = std::make_unique<TParsedTransaction>();
    part->SetRawCategory(category);
    part->SetSplitAmount(amount);
    part->SetReference(ref);
    split->AddSplitTransaction(std::move(part));
  }
  Txn(invest, kJan12, -250, u"Buy Orchard", u"10 sh", u"I-1");

  TSecurityList securities;
  // A security whose name and ticker hold markup characters, to check that both come back
  // unescaped. It is read back under the key "INTERNAL:1".
  securities.AddObject(u"A", std::make_unique<TSecurity>(TSecurity{u"1", u"INTERNAL", u"Acme & Sons <Class A>", u"AC&M"}));

  // The Intuit ID also holds markup characters. The registry is cleared afterwards so the reading
  // starts with none of the model's accounts.
  const TStringList file = WriteOFXFile({checking, savings, card, invest}, u"30<0&", &securities);
  TParsedAccount::ClearRegistry();

  struct Expected {
    u16 id, rawType, currency, bankId;
    uint8_t type;
    std::vector<TLine> lines;
  };
  // Only the bank and savings accounts carry the default bank ID. The card and investment accounts
  // read back with an empty one.
  const std::vector<Expected> expected = {
      {u"123456", u"CHECKING", u"USD", u"12<3&4", ACCOUNT_TYPE_CHEQUING,
       {{kJan10, -12.5, u"A&B1", u"Corner Shop", u"Groceries R&D", u"101"},
        {kJan12, 100, u"S&1", u"Salary", u"Payroll &lt;x&gt;", u""}}},
      {u"000077", u"SAVINGS", u"EUR", u"12<3&4", ACCOUNT_TYPE_SAVING, {{kJul10, -0.5, u"S-1", u"Fee", u"", u""}}},
      {u"004111", u"CREDITCARD", u"USD", u"", ACCOUNT_TYPE_CREDITCARD,
       {{kJan12, -3, u"X&Y", u"Coffee", u"Latte", u""},
        {kJan10, 10, u"P-1", u"Shop- GROSS /", u"Order 5 - GROSS /", u""},
        {kJan10, -3, u"P-2", u"Shop- FEE /", u"Order 5 - FEE /", u""}}},
      {u"009001", u"INVESTMENT", u"USD", u"", ACCOUNT_TYPE_INVESTMENT,
       {{kJan12, -250, u"I-1", u"Buy Orchard", u"10 sh", u""}}},
  };

  // The reader follows the user's locale for its numbers; what it reads must not.
  for (const TFormatSettings& settings : {UsSettings(), GermanSettings()}) {
    SCOPED_TRACE(::testing::Message() << "decimal separator " << char(settings.DecimalSeparator));
    TFormatSettingsScope scope(settings);
    // Reset on each pass, so both locales start the date helper in the same state.
    TDateHelper::Reset();
    // Seven records: two checking, one savings, three card lines (one plain, two split parts) and
    // one investment line.
    EXPECT_EQ(Read(file, u"/home/user/Downloads/roundtrip.qfx"), 7);

    const auto accounts = Registered();
    ASSERT_EQ(accounts.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      const TParsedAccount* a = accounts[i];
      const Expected& e = expected[i];
      SCOPED_TRACE(Utf16ToUtf8(e.id));
      EXPECT_EQ(a->AccountID(), e.id);
      EXPECT_EQ(a->AccountType(), e.type);
      EXPECT_EQ(a->AccountRawType(), e.rawType);
      EXPECT_EQ(a->Currency(), e.currency);
      EXPECT_EQ(a->BankID(), e.bankId);
      EXPECT_EQ(a->IntuBID(), u"30<0&");
      // Only the file name is kept, not the directory path it was read from.
      EXPECT_EQ(a->FileName(), u"roundtrip.qfx");
      EXPECT_EQ(LinesOf(a), e.lines);
    }
    // The ledger balance carries over into the balance after each line.
    EXPECT_DOUBLE_EQ(accounts[0]->Balance(), -1234.5);
    EXPECT_DOUBLE_EQ(accounts[0]->Transactions().back()->Balance(), -1234.5);
    // The ledger balance is the balance after the last line, -1234.5. The earlier line's balance
    // takes off the later +100: -1234.5 - 100 = -1334.5.
    EXPECT_DOUBLE_EQ(accounts[0]->Transactions().front()->Balance(), -1334.5);

    // Row numbers run from 1 across every account in reading order, not per account.
    int row = 0;
    for (const TParsedAccount* a : accounts)
      for (const TParsedTransaction* t : a->Transactions()) EXPECT_EQ(t->Row(), ++row);

    const int sec = Securities().IndexOf(u"INTERNAL:1");
    ASSERT_GE(sec, 0);
    EXPECT_EQ(Securities().Objects(sec)->Name, u"Acme & Sons <Class A>");
    EXPECT_EQ(Securities().Objects(sec)->Ticker, u"AC&M");

    // Cleared so that the second pass registers four accounts again rather than adding four more.
    TParsedAccount::ClearRegistry();
    ClearSecurities();
  }
}

// ---------------------------------------------------------------------------------------
// Downloads shaped like a real bank's (fixtures/ofx, written by make_ofx.py there)

TEST_F(OFXReaderTest, SgmlBankDownloadInAWesternCodePage) {
  std::vector<TParsedTransaction*> handed;
  // Six kept: four checking lines and two card lines. Every one of them is also passed to the
  // callback.
  const int kept = TOFXParser::ParseFile(Fixture("lantern-ridge-bank.qfx"), nullptr,
                                         [&](TParsedTransaction* t) { handed.push_back(t); });
  EXPECT_EQ(kept, 6);

  // The savings statement without transactions leaves no account, and the account a
  // transfer goes to is not taken for the statement's own.
  const auto accounts = Registered();
  ASSERT_EQ(accounts.size(), 2u);
  const TParsedAccount* checking = accounts[0];
  EXPECT_EQ(checking->AccountID(), u"55501234");
  EXPECT_EQ(checking->BankID(), u"021987654");
  EXPECT_EQ(checking->AccountType(), ACCOUNT_TYPE_CHEQUING);
  EXPECT_EQ(checking->AccountRawType(), u"CHECKING");
  EXPECT_EQ(checking->Currency(), u"USD");
  EXPECT_EQ(checking->FileName(), u"lantern-ridge-bank.qfx");
  // The sign-on block names the institution of every statement.
  EXPECT_EQ(checking->IntuBID(), u"61842");
  EXPECT_EQ(checking->FinancialOrganization(), u"Lantern Ridge Bank");
  EXPECT_EQ(checking->FinancialOrganizationID(), u"7731");
  EXPECT_EQ(checking->RawBalance(), u"1655.55");  // the ledger balance, not the available one
  const std::vector<TLine> checkingLines = {
      {At(2024, 3, 4), -45.2, u"2024030401", u"Brightleaf Grocers", u"Card 1234 Caf\u00e9 corner", u""},
      {At(2024, 3, 2, 12), -300, u"2024030201", u"Dunmore Property Mgmt", u"", u"1045"},
      {At(2024, 3, 1), -150, u"2024030101", u"Transfer to savings", u"Online transfer", u""},
      {At(2024, 2, 28), 2150.75, u"2024022801", u"Pemberton & Hale Payroll", u"Salary <Feb>", u""},
  };
  EXPECT_EQ(LinesOf(checking), checkingLines);
  const auto& ct = checking->Transactions();
  // The second checking line carries check number 1045 and reads with transaction type CHECK.
  EXPECT_EQ(ct[1]->TransType(), u"CHECK");
  // This line is dated 1 March, but its initiated date is 29 February.
  EXPECT_EQ(ct[2]->InitiatedDate(), At(2024, 2, 29));
  EXPECT_EQ(ct[3]->Reference2(), u"88");
  // Newest first: the ledger balance is the balance after the first line.
  const double balances[] = {1655.55, 1700.75, 2000.75, 2150.75};
  // Each older line's balance is the newer one minus the newer line's amount. For example, 1655.55
  // - (-45.2) = 1700.75, then 1700.75 - (-300) = 2000.75, then 2000.75 - (-150) = 2150.75.
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(ct[i]->Balance(), balances[i], 1e-9) << i;

  const TParsedAccount* card = accounts[1];
  EXPECT_EQ(card->AccountID(), u"4000123412341234");
  EXPECT_EQ(card->AccountType(), ACCOUNT_TYPE_CREDITCARD);
  // The raw balance text keeps its sign and both decimals.
  EXPECT_EQ(card->RawBalance(), u"-812.40");
  const std::vector<TLine> cardLines = {
      {At(2024, 3, 3), -12.99, u"C-0303-1", u"Streamwell Media", u"", u""},
      {At(2024, 3, 1), 500, u"C-0301-1", u"Payment received", u"Thank you", u""},
  };
  EXPECT_EQ(LinesOf(card), cardLines);

  std::vector<TParsedTransaction*> all(ct.begin(), ct.end());
  all.insert(all.end(), card->Transactions().begin(), card->Transactions().end());
  // The callback saw the same transaction objects in the same order: the checking lines first,
  // then the card's.
  EXPECT_EQ(handed, all);
}

TEST_F(OFXReaderTest, XmlInvestmentDownload) {
  // Four kept: three investment lines and one card line.
  EXPECT_EQ(TOFXParser::ParseFile(Fixture("lantern-ridge-invest.ofx"), nullptr, nullptr), 4);
  const auto accounts = Registered();
  ASSERT_EQ(accounts.size(), 2u);

  const TParsedAccount* invest = accounts[0];
  EXPECT_EQ(invest->AccountID(), u"IRA-7781");
  EXPECT_EQ(invest->AccountType(), ACCOUNT_TYPE_INVESTMENT);
  EXPECT_EQ(invest->FinancialOrganization(), u"Lantern Ridge Investments");
  ASSERT_EQ(invest->Transactions().size(), 3u);
  const TParsedTransaction* buy = invest->Transactions()[0];
  EXPECT_EQ(buy->InvestmentAction(), u"BUYSTOCK");
  EXPECT_EQ(buy->Reference(), u"B-1");
  EXPECT_EQ(buy->Memo(), u"Buy Orchard & Vale");
  EXPECT_EQ(buy->Date(), At(2024, 3, 6));  // settled before traded in the order of preference
  EXPECT_EQ(buy->TradeDate(), At(2024, 3, 4));
  EXPECT_EQ(buy->SettleDate(), At(2024, 3, 6));
  // The total already includes units times price plus commission: -(10 × 41.25 + 4.95) = -417.45.
  EXPECT_DOUBLE_EQ(buy->Amount(), -417.45);
  EXPECT_DOUBLE_EQ(buy->Quantity(), 10);
  EXPECT_DOUBLE_EQ(buy->Price(), 41.25);
  EXPECT_DOUBLE_EQ(buy->Commission(), 4.95);
  EXPECT_EQ(buy->SecurityID(), u"123456789");
  EXPECT_EQ(buy->SecurityType(), u"CUSIP");
  // The security list after the statement still names the security of every line.
  EXPECT_EQ(buy->SecurityName(), u"Orchard & Vale Holdings <Class B>");
  EXPECT_EQ(buy->Ticker(), u"ORVL");

  const TParsedTransaction* income = invest->Transactions()[1];
  EXPECT_EQ(income->InvestmentAction(), u"INCOME");
  EXPECT_DOUBLE_EQ(income->Amount(), 12.3);
  EXPECT_EQ(income->Date(), At(2024, 3, 1));
  const TParsedTransaction* cash = invest->Transactions()[2];
  // A plain cash line in an investment statement has no investment action.
  EXPECT_EQ(cash->InvestmentAction(), u"");
  EXPECT_EQ(LineOf(cash), (TLine{At(2024, 2, 29), 1000, u"T-1", u"Contribution", u"", u""}));

  const TParsedAccount* card = accounts[1];
  EXPECT_EQ(card->Currency(), u"EUR");
  ASSERT_EQ(card->Transactions().size(), 1u);
  // An XML record keeps its time down to the millisecond: 09:30:00.250.
  EXPECT_EQ(LineOf(card->Transactions()[0]),
            (TLine{At(2024, 3, 2, 9, 30, 0, 250), -8.4, u"E&1", u"Caf\u00e9 Lumi\u00e8re", u"Table <4> &amp; more", u""}));
}

// ---------------------------------------------------------------------------------------
// Statement and record rules, on small texts

// Each account read as "type id/sub: amounts".
std::vector<std::string> Summary() {
  std::vector<std::string> r;
  for (const TParsedAccount* a : Registered()) {
    // Amounts are formatted with FloatToStr under the test's US settings, so -1 prints as "-1".
    std::string s = std::to_string(a->AccountType()) + " " + Utf16ToUtf8(a->AccountID()) + "/" +
                    Utf16ToUtf8(a->SubAccountID()) + ":";
    for (const TParsedTransaction* t : a->Transactions())
      s.append(" ").append(Utf16ToUtf8(FloatToStr(t->Amount())));
    r.push_back(s);
  }
  return r;
}

TEST_F(OFXReaderTest, StatementAndRecordRules) {
  struct Case {
    const char* what;
    const char16_t* body;
    int kept;
    std::vector<std::string> accounts;
  } cases[] = {
      {"records outside a statement are not read",
       u"<OFX><STMTTRN><TRNAMT>1</STMTTRN><STMTRS><ACCTID>7<STMTTRN><TRNAMT>2</STMTTRN></STMTRS></OFX>", 1,
       {"1 7/: 2"}},
      {"nothing before the OFX tag is read",
       u"<STMTRS><STMTTRN><TRNAMT>1</STMTTRN>\n<OFX><STMTRS><STMTTRN><TRNAMT>2</STMTTRN></STMTRS>", 1, {"1 /: 2"}},
      {"a statement opened again ends the open one",
       u"<OFX><CCSTMTRS><ACCTID>1<STMTTRN><TRNAMT>-1<CCSTMTRS><ACCTID>2<STMTTRN><TRNAMT>-2", 1, {"2 1/: -1"}},
      {"a transaction list without its statement",
       u"<OFX><BANKTRANLIST><STMTTRN><TRNAMT>3</STMTTRN></BANKTRANLIST><INVTRANLIST><STMTTRN><TRNAMT>4</STMTTRN>"
       u"</INVTRANLIST></OFX>",
       2, {"1 /: 3 4"}},
      {"a transaction list inside a statement does not end it",
       u"<OFX><INVSTMTRS><ACCTID>9<INVTRANLIST><SELLMF><TOTAL>5</SELLMF></INVTRANLIST></INVSTMTRS>", 1,
       {"4 9/: 5"}},
      {"an investment list with no statement opens one",
       u"<OFX><INVTRANLIST><BUYMF><TOTAL>-6</BUYMF></INVTRANLIST>", 1, {"4 /: -6"}},
      {"a part of an investment tag does not end the record",
       u"<OFX><INVSTMTRS><BUYSTOCK><TOTAL>-7<BUY><UNITS>2</BUYSTOCK></INVSTMTRS>", 1, {"4 /: -7"}},
      {"an empty record is no transaction",
       u"<OFX><STMTRS><STMTTRN></STMTTRN><STMTTRN><TRNAMT></TRNAMT></STMTTRN></STMTRS>", 0, {}},
      {"a record that the text cuts off is not kept",
       u"<OFX><STMTRS><STMTTRN><TRNAMT>1</STMTTRN><STMTTRN><TRNAMT>-99", 1, {"1 /: 1"}},
      {"every card of a card statement gets its account",
       u"<OFX><CCSTMTRS><CCACCTFROM><ACCTID>500</CCACCTFROM>"
       u"<STMTTRN><TRNAMT>-1<CCACCTTO><ACCTID>11</CCACCTTO></STMTTRN>"
       u"<STMTTRN><TRNAMT>-2<CCACCTTO><ACCTID>22</CCACCTTO></STMTTRN>"
       u"<STMTTRN><TRNAMT>-3<CCACCTTO><ACCTID>11</CCACCTTO></STMTTRN></CCSTMTRS>",
       3, {"2 500/11: -1 -3", "2 500/22: -2"}},
      {"ACCTTYPE gives the account's type",
       u"<OFX><STMTRS><ACCTTYPE>CREDITLINE<STMTTRN><TRNAMT>1</STMTTRN></STMTRS>", 1, {"7 /: 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty registry. Otherwise the accounts of earlier cases would head
    // Summary().
    Reset();
    // For example, in "a statement opened again", the second CCSTMTRS ends the first, which keeps
    // its -1. The -2 record that the text cuts off is dropped, so one record is kept and the
    // summary is "2 1/: -1".
    EXPECT_EQ(Read(LinesFromText(c.body)), c.kept);
    EXPECT_EQ(Summary(), c.accounts);
  }
}

TEST_F(OFXReaderTest, RecordDatesInOrderOfPreference) {
  // A posting date that does not read leaves the line dated by the next one that does.
  EXPECT_EQ(Read(LinesFromText(u"<OFX><STMTRS><STMTTRN><DTPOSTED>n/a<DTUSER>20240105<DTTRADE>20240103<TRNAMT>1"
                               u"</STMTTRN></STMTRS>")),
            1);
  // at() fails the test cleanly when the reading registered nothing, rather than indexing past the
  // end.
  const TParsedTransaction* t = Registered().at(0)->Transactions().at(0);
  // DTPOSTED "n/a" does not read, so DTUSER 5 January dates the line and also fills the initiated
  // and settle dates. The trade date keeps its own DTTRADE value.
  EXPECT_EQ(t->Date(), At(2024, 1, 5));
  EXPECT_EQ(t->InitiatedDate(), At(2024, 1, 5));
  EXPECT_EQ(t->SettleDate(), At(2024, 1, 5));
  EXPECT_EQ(t->TradeDate(), At(2024, 1, 3));
}

TEST_F(OFXReaderTest, CallbacksReportAndCanStopTheReading) {
  const TStringList lines = LinesFromText(
      u"<OFX><STMTRS><STMTTRN><TRNAMT>1</STMTTRN><STMTTRN><TRNAMT>2</STMTTRN>"
      u"<STMTTRN><TRNAMT>3</STMTTRN></STMTRS></OFX>");
  std::vector<std::pair<int, int>> calls;
  std::vector<double> handed;
  const auto view = [&](TParsedTransaction* t) { handed.push_back(t->Amount()); };
  // The progress callback returns true to go on reading. The first call it gets is (0, 0) and the
  // last is (2, 0).
  EXPECT_EQ(TOFXParser::ParseStrings(lines, u"", [&](int m, int p) { calls.emplace_back(m, p); return true; }, view), 3);
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls.front(), std::make_pair(0, 0));
  EXPECT_EQ(calls.back(), std::make_pair(2, 0));
  EXPECT_EQ(handed, (std::vector<double>{1, 2, 3}));

  // Stopped while reading the second record: the first is complete and is still handed out.
  Reset();
  handed.clear();
  int tags = 0;
  bool ended = false;
  // Returns false on the seventh call with 1, which stops the reading. A call with 2 still comes
  // afterwards, which sets ended.
  const auto stop = [&](int m, int) {
    if (m == 2) ended = true;
    return m != 1 || ++tags < 7;
  };
  // Only the first record, complete before the stop, is kept and passed to the callback.
  EXPECT_EQ(TOFXParser::ParseStrings(lines, u"", stop, view), 1);
  EXPECT_EQ(handed, (std::vector<double>{1}));
  EXPECT_TRUE(ended);
}

// ---------------------------------------------------------------------------------------
// Malformed input: an empty or partial result, never a crash or a hang

TEST_F(OFXReaderTest, TruncatedFileKeepsOnlyCompleteRecords) {
  TStringList file;
  // The fixture is decoded as ANSI text so the cuts below fall on characters, not bytes.
  file.SetText(DecodeText(ReadFileBytes(std::filesystem::path(Utf16ToUtf8(Fixture("lantern-ridge-bank.qfx")))), CP_ANSI));
  const u16 text = file.Text();
  Read(file);
  std::vector<TLine> full;
  std::vector<u16> balances;
  for (const TParsedAccount* a : Registered()) {
    for (const TLine& l : LinesOf(a)) full.push_back(l);
    balances.push_back(a->RawBalance());
  }
  ASSERT_EQ(full.size(), 6u);

  // Cuts the text at every length from zero upward. Each prefix must read to a leading run of the
  // full reading's lines and nothing else.
  for (size_t cut = 0; cut < text.size(); ++cut) {
    Reset();
    const int kept = Read(LinesFromText(u16v(text).substr(0, cut)));
    std::vector<TLine> read;
    for (const TParsedAccount* a : Registered()) {
      for (const TLine& l : LinesOf(a)) read.push_back(l);
      // A balance is either all there or not there.
      EXPECT_TRUE(a->RawBalance().empty() || a->RawBalance() == balances[0] || a->RawBalance() == balances[1])
          << cut << ": " << Utf16ToUtf8(a->RawBalance());
    }
    // The count the reader returns must equal the lines actually registered for every cut.
    ASSERT_EQ(kept, static_cast<int>(read.size())) << cut;
    ASSERT_LE(read.size(), full.size()) << cut;
    for (size_t i = 0; i < read.size(); ++i) ASSERT_EQ(read[i], full[i]) << "cut at " << cut;
  }
}

TEST_F(OFXReaderTest, MalformedTextGivesAnEmptyOrPartialResult) {
  const size_t big = 5 * 1024 * 1024;
  // Appends whole copies until the text reaches total, so it may overshoot by less than one copy.
  // The reserve leaves room for that.
  auto repeat = [](u16v s, size_t total) {
    u16 r;
    r.reserve(total + s.size());
    while (r.size() < total) r += s;
    return r;
  };
  struct Case {
    const char* what;
    u16 text;
    int kept;
  } cases[] = {
      {"no OFX tag", u"<STMTRS><STMTTRN><TRNAMT>1</STMTTRN>", 0},
      {"tags never closed", u"<OFX><STMTRS><STMTTRN><TRNAMT>1<STMTTRN><TRNAMT>2<STMTTRN", 1},
      {"a < with no >", u"<OFX><STMTRS><STMTTRN><TRNAMT>1</STMTTRN><STMTTRN><TRNAMT>2</STMTTRN<NAME", 1},
      {"only <", u"<OFX><", 0},
      {"empty tags", u"<OFX><><></><STMTRS><><STMTTRN><>x</STMTTRN>", 0},
      {"control characters", u"<OFX><STMTRS><STMTTRN><TRNAMT>" + u16(u"\0\x01\x02", 3) + u"-4</STMTTRN>", 1},
      {"a 5 MB line of text", u"<OFX>" + u16(big, u'x'), 0},
      {"a 5 MB line of <", u"<OFX>" + u16(big, u'<'), 0},
      {"a 5 MB line of >", u"<OFX>" + u16(big, u'>'), 0},
      {"a 5 MB line of tags", u"<OFX><STMTRS>" + repeat(u"<a>", big), 0},
      {"a 5 MB value", u"<OFX><STMTRS><STMTTRN><TRNAMT>1<DESC>" + u16(big, u'v') + u"</STMTTRN>", 1},
      // A kept record or name costs more per character than skipped text; a fifth and a
      // tenth of the size show the same bounded reading.
      {"a line of empty records", u"<OFX><STMTRS>" + repeat(u"<STMTTRN>", big / 5), 0},
      {"a long name", u"<OFX><STMTRS><STMTTRN><TRNAMT>1<NAME>" + u16(big / 10, u'n') + u"</STMTTRN>", 1},
  };
  // Each case is added as one list item, so even the 5 MB texts reach the reader as a single line.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    TStringList lines;
    lines.Add(c.text);
    EXPECT_EQ(Read(lines), c.kept);
  }
}

TEST_F(OFXReaderTest, BinaryFileDoesNotBreakTheReader) {
  // Bytes of every value, with OFX tags strewn in so that the reading gets past its start.
  std::string bytes = "<OFX><STMTRS>";
  // A linear congruential sequence. Byte x >> 16 gives values across the whole byte range, and
  // every 997th step inserts a record start and an amount.
  uint32_t x = 12345;
  for (int i = 0; i < 200000; ++i) {
    x = x * 1103515245u + 12345u;
    bytes.push_back(static_cast<char>(x >> 16));
    if (i % 997 == 0) bytes += "<STMTTRN><TRNAMT>1<";
  }
  const testing::TTempFolder folder("moravex-ofxreader");
  const auto path = folder / "noise.ofx";
  WriteFileAtomic(path, bytes);
  int kept = -1;
  // The noise must read without an exception. Whatever it keeps is a count of zero or more.
  EXPECT_NO_THROW(kept = TOFXParser::ParseFile(Utf8ToUtf16(path.string()), nullptr, nullptr));
  std::filesystem::remove(path);
  EXPECT_GE(kept, 0);
  // Once the file is removed, reading the same path throws EFileError instead of returning a
  // count.
  EXPECT_THROW(TOFXParser::ParseFile(Utf8ToUtf16(path.string()), nullptr, nullptr), EFileError);
}

// ---------------------------------------------------------------------------------------
// Dates and entities

TEST_F(OFXReaderTest, OFXStrToDate) {
  struct Case {
    const char16_t* text;
    TDateTime expected;
  } cases[] = {
      {u"20201231130000.000[-5:EST]", At(2020, 12, 31, 13)},  // the zone is not applied
      {u"20201231", At(2020, 12, 31)},
      {u"202012311305", At(2020, 12, 31, 13, 5)},
      {u"20201231130000.25", At(2020, 12, 31, 13, 0, 0, 250)},
      {u"20201231130000.9999[0:GMT]", At(2020, 12, 31, 13, 0, 0, 999)},
      {u"20200229", At(2020, 2, 29)},
      {u"2020", 0},
      {u"", 0},
      {u"20210229", 0},
      {u"20201301", 0},
      {u"20201231250000", 0},
      {u"2020-12-31", 0},
      {u"20201231130000.x", At(2020, 12, 31, 13)},
      {u"20201231130000.5e3", 0},
      {u"[20201231]", 0},
  };
  // Dates are read the same under both decimal separators. For example, ".25" is 250 ms, ".9999"
  // is cut to 999 ms rather than rounded up, a "." followed by a letter is ignored, and ".5e3"
  // fails the whole date with 0.
  for (const TFormatSettings& settings : {UsSettings(), GermanSettings()}) {
    TFormatSettingsScope scope(settings);
    for (const Case& c : cases)
      EXPECT_EQ(TOFXParser::OFXStrToDate(c.text), c.expected) << Utf16ToUtf8(c.text) << " "
                                                               << char(settings.DecimalSeparator);
  }
}

TEST_F(OFXReaderTest, ConvertSpecialCharactersUndoesTheWritersEscaping) {
  for (u16v s : {u16v(u"a&b<c>"), u16v(u"&amp;lt;"), u16v(u"&lt;&gt;&amp;"), u16v(u"&&<<>>;"), u16v(u"x&")})
    EXPECT_EQ(TOFXParser::ConvertSpecialCharacters(TOFXParser::EscapeOFXString(s)), s) << Utf16ToUtf8(s);
  // Entity names are matched in any case ("&LT;", "&Gt;", "&AMP;"). "&amp" without its semicolon,
  // "&quot;" and a lone "&" are left as written.
  EXPECT_EQ(TOFXParser::ConvertSpecialCharacters(u"&LT;&Gt;&AMP;&amp&quot;&"), u"<>&&amp&quot;&");
}

// ---------------------------------------------------------------------------------------
// InjectIntuitID

TEST_F(OFXReaderTest, InjectIntuitID) {
  struct Case {
    const char* what;
    std::vector<u16> lines;
    const char16_t* bid;
    bool force;
    bool found;
    std::vector<u16> expected;
  } cases[] = {
      {"no OFX part", {u"<SONRS>", u"<INTU.BID>1"}, u"99", true, false, {u"<SONRS>", u"<INTU.BID>1"}},
      {"inserted after SONRS",
       {u"OFXHEADER:100", u"<OFX>", u"<SIGNONMSGSRSV1><sonrs>", u"</SONRS>"}, u"3000", false, true,
       {u"OFXHEADER:100", u"<OFX>", u"<SIGNONMSGSRSV1><sonrs><INTU.BID>3000", u"</SONRS>"}},
      {"an existing one replaced",
       {u"<OFX>", u"<SONRS>", u"<INTU.BID>1234</INTU.BID>", u"</SONRS>", u"<INTU.BID>keep"}, u"3&0", false, true,
       {u"<OFX>", u"<SONRS>", u"<INTU.BID>3&amp;0</INTU.BID>", u"</SONRS>", u"<INTU.BID>keep"}},
      {"an XML file keeps the element closed",
       {u"<?xml version=\"1.0\"?>", u"<OFX><SIGNONMSGSRSV1><SONRS><STATUS>"}, u"3000", false, true,
       {u"<?xml version=\"1.0\"?>", u"<OFX><SIGNONMSGSRSV1><SONRS><INTU.BID>3000</INTU.BID><STATUS>"}},
      {"currency forced on every statement",
       {u"<OFX>", u"<SONRS>", u"<INTU.BID>1", u"</SONRS>", u"<CURDEF>USD", u"<CURDEF>USD</CURDEF><CURDEF>CAD"},
       u"", true, true,
       {u"<OFX>", u"<SONRS>", u"<INTU.BID>1", u"</SONRS>", u"<CURDEF>EUR", u"<CURDEF>EUR</CURDEF><CURDEF>EUR"}},
      {"no sign-on", {u"<OFX>", u"<CURDEF>USD"}, u"7", true, false, {u"<OFX>", u"<CURDEF>EUR"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TStringList list{c.lines};
    // The return value says whether a sign-on block was found inside the OFX part. Only the
    // INTU.BID inside SONRS is replaced, and the ID is escaped ("3&0" becomes "3&amp;0"). An empty
    // ID leaves the existing one alone, while forcing a currency rewrites every CURDEF even when
    // no sign-on was found. Text before <OFX> is left untouched.
    EXPECT_EQ(TOFXParser::InjectIntuitID(list, c.bid, c.force, u"EUR"), c.found);
    EXPECT_EQ(list.Items(), c.expected);
  }

  // The result still reads: the identifier reaches every account.
  TParsedAccount* a = Account(ACCOUNT_TYPE_CHEQUING, u"1");
  Txn(a, kJan10, -1, u"x", u"", u"1");
  TStringList file = WriteOFXFile({a}, u"");
  TParsedAccount::ClearRegistry();
  // Injecting into the writer's own file, which was written with an empty Intuit ID. The ID and
  // the currency must then reach the account that is read.
  EXPECT_TRUE(TOFXParser::InjectIntuitID(file, u"4321", true, u"CAD"));
  EXPECT_EQ(Read(file), 1);
  EXPECT_EQ(Registered().at(0)->IntuBID(), u"4321");
  EXPECT_EQ(Registered().at(0)->Currency(), u"CAD");
}

// ---------------------------------------------------------------------------------------
// Choice lists

TEST_F(OFXReaderTest, ChoiceLists) {
  TStringList list{std::vector<u16>{u"old"}};
  // Replaces the list's "old" entry. The result holds 176 currencies, with the seven common ones
  // first.
  TOFXParser::FillCurrencies(list);
  ASSERT_EQ(list.Count(), 176);
  EXPECT_EQ((std::vector<u16>(list.begin(), list.begin() + 7)),
            (std::vector<u16>{u"USD", u"GBP", u"EUR", u"AUD", u"CAD", u"NZD", u"BRL"}));
  EXPECT_EQ(list[7], u"AED");
  EXPECT_EQ(list[175], u"ETH");

  TOFXParser::FillOFXEncoding(list);
  EXPECT_EQ(list.Items(), (std::vector<u16>{u"Western", u"UTF8", u"Polish", u"Hebrew", u"Japanese"}));

  TOFXParser::FillOFXVersions(list);
  EXPECT_EQ(list.Items(), (std::vector<u16>{u"Regular OFX", u"QB Online", u"YNAB", u"iBank", u"Ariett",
                                            u"MS Money 99", u"GoDaddy Outright", u"PeachTree",
                                            u"Dom\u00EDnio Cont\u00E1bil", u"Xero", u"Simply Accounting"}));
  // The positions name each variant's index in the filled list, as the setters below take them.
  const TOFXVersionPositions& o = TOFXParser::OFXVersions();
  EXPECT_EQ((std::vector<int>{o.RegularOFX, o.YNAB, o.MSMoney99, o.PeachTree, o.DominioContabil, o.Xero,
                              o.SimplyAccounting}),
            (std::vector<int>{0, 2, 5, 7, 8, 9, 10}));

  TOFXParser::FillQFXVersions(list);
  EXPECT_EQ(list.Items(), (std::vector<u16>{u"Quicken 2018", u"Quicken 2017", u"Quicken 2016", u"Quicken 2015",
                                            u"YNAB", u"As regular QFX"}));
  const TQFXVersionPositions& q = TOFXParser::QFXVersions();
  EXPECT_EQ((std::vector<int>{q.Quicken2018, q.Quicken2015, q.YNAB, q.RegularQFX}), (std::vector<int>{0, 3, 4, 5}));

  // The QIF targets are there from the start.
  EXPECT_EQ(QIFTargetPosition(u"Quicken 2018+ Win"), 0);
  EXPECT_EQ(QIFTargetPosition(u"Quicken French before 2015-16"), 16);
  // "Quicken 2018" is a QFX name, not a QIF target, so it has no position.
  EXPECT_EQ(QIFTargetPosition(u"Quicken 2018"), -1);
  // Replaces the list's six QFX entries with the 17 QIF targets, in the order QIFTargetPosition
  // gives.
  AddQIFTargets(&list);
  ASSERT_EQ(list.Count(), 17);
  EXPECT_EQ(list[9], u"YNAB");
  // With no list, it still makes the positions available, so YNAB is found at 9.
  AddQIFTargets(nullptr);
  EXPECT_EQ(QIFTargetPosition(u"YNAB"), 9);
}

// ---------------------------------------------------------------------------------------
// Writer variants of the target programs

TEST_F(OFXReaderTest, WriterVariantsOfTheTargetPrograms) {
  TStringList names;
  TOFXParser::FillOFXVersions(names);
  TOFXParser::FillQFXVersions(names);
  const TOFXVersionPositions& o = TOFXParser::OFXVersions();
  const TQFXVersionPositions& q = TOFXParser::QFXVersions();
  // Forty characters, so the variants that cut names at 32 show "<NAME>" followed by the first 32
  // characters.
  const u16 name40 = u"Northwind Hardware and Garden Supply Co.";  // 40 characters

  struct Case {
    const char* what;
    int ofx, qfx;
    std::vector<u16> present, absent;
    int repeatNames;  // records that name "Repeat"
  } cases[] = {
      {"none selected", 0, -3,
       {u"<MESSAGE>OK", u"<LANGUAGE>ENG", u"<DTPOSTED>20240110130000.000[-5]", u"<TRNTYPE>CHECK", u"<CHECKNUM>101",
        u"<NAME>" + name40.substr(0, 32)},
       {}, 2},
      {"PeachTree", o.PeachTree, -3, {u"<DTPOSTED>20240110", u"<DTSERVER>20240310"}, {}, 2},
      {"MS Money 99", o.MSMoney99, -3, {u"<DTPOSTED>20240110130000", u"<DTSTART>20240110130000"}, {}, 2},
      // A name that repeats the start of its memo is left out.
      {"Dominio Contabil", o.DominioContabil, -3,
       {u"<LANGUAGE>POR", u"<DTPOSTED>20240110130000[-5]", u"<CHECKNUM>2024011042", u"<CHECKNUM>2024011243",
        u"<NAME>" + name40.substr(0, 32)},
       {u"<MESSAGE>OK", u"<CHECKNUM>101", u"<LANGUAGE>ENG"}, 1},
      {"Xero", o.Xero, -3, {u"<TRNTYPE>DEBIT", u"<CHECKNUM>101"}, {u"<TRNTYPE>CHECK"}, 2},
      {"YNAB as OFX", o.YNAB, -3, {u"<NAME>" + name40}, {}, 2},
      {"YNAB as QFX", 0, q.YNAB, {u"<NAME>" + name40}, {}, 2},
      {"Quicken 2016", 0, q.Quicken2016, {u"<NAME>" + name40}, {}, 2},
      {"regular QFX", 0, q.RegularQFX, {u"<NAME>" + name40.substr(0, 32)}, {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    TOFXParser::SetOFXVersion(c.ofx);
    TOFXParser::SetQFXVersion(c.qfx);
    TParsedAccount* a = Account(ACCOUNT_TYPE_CHEQUING, u"1");
    // Row 42 feeds the Dominio variant's check number: the date 20240110 followed by the row gives
    // "<CHECKNUM>2024011042", and row 43 gives 2024011243.
    TParsedTransaction* t = Txn(a, kJan10, -12.5, name40, u"Hardware", u"F1");
    t->SetCheckNum(u"101");
    t->SetRow(42);
    // A name that only repeats the start of its memo.
    Txn(a, kJan12, -1, u"Repeat", u"Repeat purchase", u"F2")->SetRow(43);
    Txn(a, kJan12, -1, u"Repeat", u"Other", u"F3")->SetRow(44);
    const TStringList file = WriteOFXFile({a}, u"");
    for (const u16& line : c.present)
      EXPECT_GE(file.IndexOf(line), 0) << Utf16ToUtf8(line) << "\n" << Utf16ToUtf8(file.Text());
    for (const u16& line : c.absent) EXPECT_LT(file.IndexOf(line), 0) << Utf16ToUtf8(line);
    // Counts exact lines. Two records normally name "Repeat", but under Dominio Contabil the
    // record whose memo starts with "Repeat" loses its name, leaving one.
    EXPECT_EQ(std::count(file.begin(), file.end(), u"<NAME>Repeat"), c.repeatNames);

    // Whatever the variant, the file reads back with the same lines.
    TParsedAccount::ClearRegistry();
    // All three records read back under every variant, whatever the writer leaves out.
    EXPECT_EQ(Read(file), 3);
    ASSERT_EQ(Registered().size(), 1u);
    const auto& read = Registered()[0]->Transactions();
    // Only the day is compared, because some variants, PeachTree among them, write dates without a
    // time.
    EXPECT_EQ(DateOf(read[0]->Date()), DateOf(kJan10));
    EXPECT_DOUBLE_EQ(read[0]->Amount(), -12.5);
    EXPECT_EQ(read[2]->Payee(), u"Repeat");
  }
}

}  // namespace
}  // namespace moravex
