#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ProgramState.h"
#include "TestSettings.h"
#include "TestText.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "statement/CSVDetect.h"
#include "statement/CSVParser.h"
#include "statement/DateHelper.h"
#include "statement/ParserCommons.h"
#include "statement/applog.h"

namespace moravex {
namespace {

// Today is 15 March 2026.
const TDate kToday = EncodeDate(2026, 3, 15);

std::string Day(TDate d) { return Utf16ToUtf8(FormatDateTime(u"yyyy-mm-dd", d)); }
using testing::U8;

class ScanCSVTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FScope = std::make_unique<TFormatSettingsScope>(testing::UsSettings());
    SetFixedClock(TFixedClock{kToday + 0.4, 0});
    testing::ResetProgramState();
  }
  void TearDown() override {
    applog::SetLogList(nullptr);
    FList.clear();
    SetFixedClock(std::nullopt);
    FScope.reset();
    testing::ResetProgramState();
  }
  static void ClearModel() {
    TParsedAccount::ClearRegistry();
    ClearSecurities();
  }

  // A comma-separated table with a header on line 1, read month first.
  static TCSVConfig Layout() {
    TCSVConfig c;
    GetNewCSVConfig(c);
    c.CFieldSeparator = u',';
    c.CDateFormat = u"m/d/y";
    c.StartLine = 1;
    c.CHasHeader = true;
    return c;
  }

  // Layout() with the rows' dates and amounts in the "Date" and "Amount" columns.
  static TCSVConfig DatedLayout() {
    TCSVConfig c = Layout();
    c.DateField = u"Date";
    c.AmountField = u"Amount";
    return c;
  }

  int Scan(u16v text, const TCSVConfig& c, u16v label = u"test.csv") {
    TStringList lines;
    lines.SetText(text);
    return ScanCSV(lines, c, nullptr, &FList, {}, {}, label);
  }

  TParsedTransaction& At(size_t i) { return *FList.at(i); }

  std::unique_ptr<TFormatSettingsScope> FScope;
  TParsedTransactionList FList;
};

// ---------------------------------------------------------------------------------------
// Amounts and the transaction-type column

// A row's fields past the last title are split but not kept; they still teach the date
// recogniser, and a closing "Total:" among them still ends a table under a title block.
TEST_F(ScanCSVTest, FieldsPastTheLastTitleStillTeachDatesAndEndTheTable) {
  ASSERT_EQ(Scan(u"Date,Amount\n01/02/2024,1.00,x,25/12/2024\n", DatedLayout()), 1);
  EXPECT_EQ(Day(At(0).Date()), "2024-02-01") << "the untitled day-first date was not seen";

  FList.clear();
  ClearModel();
  TCSVConfig c = DatedLayout();
  c.StartLine = 3;
  const u16v text = u"Statement\n\nDate,Amount\n01/05/2024,2.00\n01/06/2024,3.00,,Total: 5.00\n";
  ASSERT_EQ(Scan(text, c), 1);
  EXPECT_EQ(At(0).Amount(), 2.00);
}

TEST_F(ScanCSVTest, TypeColumnGivesDirectionOfUnsignedAmount) {
  struct Case {
    const char16_t* type;
    const char16_t* amount;
    int transactionType;
    double in, out;
  } cases[] = {
      {u"DEBIT", u"12.50", 1, 0, 12.5},
      {u"debit", u"12.50", 1, 0, 12.5},  // markers are tested upper-cased
      {u"CREDIT", u"-12.50", 2, 12.5, 0},
      {u"DR", u"3", 1, 0, 3},
      {u"CR", u"3", 2, 3, 0},
      {u"495", u"8.00", 1, 0, 8},  // numeric codes from 400 up are debits
      {u"150", u"8.00", 2, 8, 0},
      {u"0", u"8.00", 1, 0, 8},
      {u"1", u"8.00", 2, 8, 0},
      {u"POS", u"-8.00", 2, 8, 0},       // any other text counts as a credit
      {u"\"DR,DB\"", u"8.00", 2, 8, 0},  // a value holding a comma is no single marker
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.type));
    FList.clear();
    ClearModel();
    TCSVConfig conf = DatedLayout();
    conf.ColumnTypeField = u"Type";
    ASSERT_EQ(Scan(u"Date,Type,Amount\n01/05/2024," + u16(c.type) + u"," + c.amount, conf), 1);
    EXPECT_EQ(At(0).TransactionType(), c.transactionType);
    EXPECT_DOUBLE_EQ(At(0).AmountIn(), c.in);
    EXPECT_DOUBLE_EQ(At(0).AmountOut(), c.out);
  }
}

TEST_F(ScanCSVTest, AmountColumnsOfEachLayout) {
  struct Case {
    const char* what;
    const char16_t* amountField;
    const char16_t* inField;
    const char16_t* outField;
    const char16_t* in;
    const char16_t* out;
    double amountIn, amountOut;
  } cases[] = {
      {"money out written negative", u"", u"In", u"Out", u"", u"-12.50", 0, 12.5},
      {"both sides on one row", u"", u"In", u"Out", u"12.00", u"3.00", 12, 3},
      {"money in only", u"", u"In", u"", u"(4.00)", u"9.00", 4, 0},
      {"text that is no amount", u"", u"In", u"Out", u"n/a", u"", 0, 0},
      {"one title for both sides is signed", u"", u"In", u"IN", u"-7.25", u"", 0, 7.25},
      {"single signed column", u"In", u"", u"", u"-7.25", u"", 0, 7.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FList.clear();
    ClearModel();
    TCSVConfig conf = Layout();
    conf.DateField = u"Date";
    conf.AmountField = c.amountField;
    conf.AmountInField = c.inField;
    conf.AmountOutField = c.outField;
    ASSERT_EQ(Scan(u"Date,In,Out\n01/05/2024," + u16(c.in) + u"," + c.out, conf), 1);
    EXPECT_DOUBLE_EQ(At(0).AmountIn(), c.amountIn);
    EXPECT_DOUBLE_EQ(At(0).AmountOut(), c.amountOut);
  }
}

TEST_F(ScanCSVTest, CreditOnlyTypeColumnTurnsUnmarkedRowsIntoMoneyOut) {
  TCSVConfig plain = DatedLayout();
  plain.MemoField = u"Memo";
  // An earlier file of the same batch, without a type column.
  ASSERT_EQ(
      Scan(u"Date,Memo,Amount\n01/02/2024,Refund,5.00\n01/03/2024,Fee,-2.00", plain, u"first.csv"),
      2);

  TCSVConfig typed = plain;
  typed.ColumnTypeField = u"Type";
  ASSERT_EQ(Scan(u"Date,Memo,Amount,Type\n"
                 u"01/04/2024,Salary,100.00,CR\n"
                 u"01/05/2024,Rent,40.00,\n"
                 u"01/06/2024,Card,-3.00,",
                 typed, u"second.csv"),
            3);

  EXPECT_DOUBLE_EQ(At(2).Amount(), 100);  // marked as a credit
  EXPECT_DOUBLE_EQ(At(3).Amount(), -40);  // unmarked: money out
  EXPECT_DOUBLE_EQ(At(4).Amount(), -3);   // already money out: stays money out
  // The first file's rows have no type text either, and keep their amounts.
  EXPECT_DOUBLE_EQ(At(0).Amount(), 5);
  EXPECT_DOUBLE_EQ(At(1).Amount(), -2);
}

TEST_F(ScanCSVTest, TypeColumnWithDebitMarkersChangesNoUnmarkedRow) {
  TCSVConfig c = DatedLayout();
  c.ColumnTypeField = u"Type";
  ASSERT_EQ(
      Scan(u"Date,Amount,Type\n01/04/2024,100.00,CR\n01/05/2024,40.00,DR\n01/06/2024,7.00,", c), 3);
  EXPECT_DOUBLE_EQ(At(0).Amount(), 100);
  EXPECT_DOUBLE_EQ(At(1).Amount(), -40);
  EXPECT_DOUBLE_EQ(At(2).Amount(), 7);
}

// Detected and scanned as the window does it: a column whose values are only part of a
// debit or credit marker ("TO" of "CRÉDITO") is no type column, and the amounts keep their
// signs; taken for one, "TO" counted as a credit and turned the payment into money in.
TEST_F(ScanCSVTest, PartOfAMarkerGivesNoDirection) {
  TStringList lines;
  lines.SetText(u"01/02/2024,PAGO ALQUILER,-450.00,TO\n01/03/2024,NOMINA,1500.00,TO");
  TCSVConfig c;
  DetectCSVConfig(lines, u"m/d/y", c);
  EXPECT_EQ(U8(c.ColumnTypeField), "");
  ASSERT_EQ(ScanCSV(lines, c, nullptr, &FList, {}, {}, u"test.csv"), 2);
  EXPECT_DOUBLE_EQ(At(0).Amount(), -450);
  EXPECT_DOUBLE_EQ(At(1).Amount(), 1500);
}

// ---------------------------------------------------------------------------------------
// Texts of a row

TEST_F(ScanCSVTest, CheckNumberFromCheckNameAndMemoColumns) {
  struct Case {
    const char16_t* check;
    const char16_t* name;
    const char16_t* memo;
    const char* expected;
  } cases[] = {
      {u"0", u"", u"", ""},
      {u"Check 1234", u"", u"", "1234"},
      {u"'5521'", u"", u"", "5521"},
      {u"N/A", u"CHECK 5678 ACME", u"", "5678"},
      {u"", u"", u"CHECK NO. 4321 PAID", "4321"},
      {u"77", u"", u"CHECK NO. 4321 PAID", "77"},  // the column wins over the memo
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.check) + "|" + U8(c.memo));
    FList.clear();
    ClearModel();
    TCSVConfig conf = DatedLayout();
    conf.CheckField = u"Check";
    conf.NameField = u"Name";
    conf.MemoField = u"Memo";
    ASSERT_EQ(Scan(u"Date,Check,Name,Memo,Amount\n01/05/2024," + u16(c.check) + u"," + c.name +
                       u"," + c.memo + u",-1.00",
                   conf),
              1);
    EXPECT_EQ(U8(At(0).CheckNum()), c.expected);
  }
}

// A memo is searched for a check number only when it holds a check word. Every memo below is
// read by the scan as the search reads it on its own: words at every place of a memo longer
// than a few blocks of eight units, in every case, cut by marks and number words, next to
// units that look like their letters.
TEST_F(ScanCSVTest, CheckNumberOfAMemoIsTheSearchOfTheMemo) {
  std::vector<u16> memos;
  for (const u16 word : {u"CHECK", u"cheque", u"ChQ", u"cHk", u"CHEQ", u"CH", u"CHE", u"HK"})
    for (size_t at = 0; at <= 24; ++at) {
      u16 memo = u16(at, u'X') + u" " + word + u" 4521 ";
      memo += u16(24 - at, u'Y');
      memos.push_back(memo);
      memos.push_back(u16(at, u'A') + word);  // the word ends the memo
      memos.push_back(u16(at, u'C') + word + u"h 77");
      memos.push_back(u16(at, u'C') + word + u"#77");
    }
  for (const char16_t* memo :
       {u"CHECKCARD 0101 5", u"CHECK CARD 0101", u"CHECK NO. 123", u"CHECK#: 12", u"check nbr 7", u"CHECK NUMBER 5",
        u"CHECK NOTE 5", u"CHECK\t5", u"CHECK ŉO 5", u"CHECK -/ 9", u"CHK N0 5", u"CHECKNUMBERNO 5",
        u"CHEQUE BOOK 5", u"CHECK 0", u"CHECK 00 12", u"CHECK ONE 5", u"CHECK O 5", u"CHECK R 5", u"CHQ_5",
        u"CHK#1044", u"CH.ECK 1044", u"CHNOK 1044", u"CHECKNO 88", u"PAYMENT FOR CHECK 12", u"CHECK", u"KHECK 5",
        u"CHK 5", u"СHECK 5", u"ＣHECK 5", u"CħECK 5", u"ÇHECK 5", u"CHEСK 5", u"CHECK 5",
        u"ÿ CHK 5", u"Ā CHK 5", u"😀CHK 5", u"CCHHK 5", u"CHCHK 91"})
    memos.push_back(memo);

  u16 text = u"Date,Memo,Amount";
  for (const u16& memo : memos) text += u"\n01/05/2024," + memo + u",-1.00";
  TCSVConfig c = DatedLayout();
  c.MemoField = u"Memo";
  ASSERT_EQ(Scan(text, c), static_cast<int>(memos.size()));
  size_t found = 0;
  for (size_t k = 0; k < memos.size(); ++k) {
    u16 check;
    ExtractCheckFromMemo(memos[k], check);
    found += !check.empty();
    EXPECT_EQ(U8(At(k).CheckNum()), U8(CleanupText(check))) << U8(memos[k]);
  }
  EXPECT_GT(found, 100u);
}

// A memo is stored with its bullets and middle dots made dashes and its left single quote an
// apostrophe; an ASCII memo, which holds none of them, as it stands.
TEST_F(ScanCSVTest, MemosAreStoredCleanedUp) {
  const struct {
    const char16_t* memo;
    const char* stored;
  } cases[] = {
      {u"CAF\u00C9 \u2022 PARIS", "CAF\u00C9 - PARIS"}, {u"A\u00B7B", "A-B"}, {u"O\u2018BRIEN", "O'BRIEN"},
      {u"\u2022", "-"},  {u"PLAIN `~' MEMO", "PLAIN `~' MEMO"}, {u"\u00C0\u00C9", "\u00C0\u00C9"},
      {u"\u6771\u4EAC MART", "\u6771\u4EAC MART"},
  };
  std::vector<std::pair<u16, std::string>> memos;
  for (const auto& c : cases) memos.emplace_back(c.memo, c.stored);
  // One such unit at every place of memos up to twenty units, read in blocks of eight.
  for (size_t length = 1; length <= 20; ++length)
    for (size_t at = 0; at < length; ++at)
      for (const char16_t unit : {u'\u00B7', u'\u2018', u'\u0080'}) {
        u16 memo(length, u'A');
        memo[at] = unit;
        u16 stored = memo;
        stored[at] = unit == u'\u00B7' ? u'-' : unit == u'\u2018' ? u'\'' : unit;
        memos.emplace_back(memo, U8(stored));
      }
  u16 text = u"Date,Memo,Amount";
  for (const auto& m : memos) text += u"\n01/05/2024," + m.first + u",-1.00";
  TCSVConfig c = DatedLayout();
  c.MemoField = u"Memo";
  ASSERT_EQ(Scan(text, c), static_cast<int>(memos.size()));
  for (size_t k = 0; k < memos.size(); ++k) EXPECT_EQ(U8(At(k).RawMemo()), memos[k].second) << U8(memos[k].first);
}

// The check-number shortcut above rests on this: the only units that upper-case to a letter
// of the check words or of the number words, to a digit, a mark the search blanks or a unit
// up to a space, are those ASCII units themselves (the letters in one case or the other).
TEST(CheckWordCaseTest, OnlyTheAsciiUnitsUpperCaseToTheUnitsTheCheckSearchReads) {
  const u16v read = u"CHEQUKNMBRO0123456789.,#:-/";
  const u16v lower = u"chequknmbro";
  for (char32_t c = 0; c < 0x110000; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    u16 one;
    if (c < 0x10000) {
      one += static_cast<char16_t>(c);
    } else {
      one += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      one += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
    const u16 upper = UpperCase(one);
    const auto unit = static_cast<char16_t>(c);
    const bool ascii = c < 0x80 && (c <= 0x20 || read.find(unit) != u16v::npos || lower.find(unit) != u16v::npos);
    const bool gives = std::any_of(upper.begin(), upper.end(),
                                   [&](char16_t u) { return u <= u' ' || read.find(u) != u16v::npos; });
    ASSERT_EQ(gives, ascii) << "U+" << std::hex << static_cast<uint32_t>(c);
  }
}

TEST_F(ScanCSVTest, NumberedDescriptionColumnsFormOneMemo) {
  TCSVConfig c = DatedLayout();
  c.MemoField = u"Description1";
  ASSERT_EQ(Scan(u"Date,Description1,Description2,Description3,Amount\n"
                 u"01/05/2024,DIRECT DEBIT,HOLLOWAY GYM,JAN,-39.00\n"
                 u"01/06/2024,CARD,,FLORIST,-5.00",
                 c),
            2);
  EXPECT_EQ(U8(At(0).RawMemo()), "DIRECT DEBIT HOLLOWAY GYM JAN");
  EXPECT_EQ(U8(At(0).Memo()), "DIRECT DEBIT HOLLOWAY GYM JAN");
  EXPECT_EQ(U8(At(1).RawMemo()), "CARD FLORIST");  // an empty part adds no blank

  // Generated titles are not a split description.
  FList.clear();
  TCSVConfig g = Layout();
  g.CHasHeader = false;
  g.StartLine = 0;
  g.DateField = u"Field3";
  g.MemoField = u"Field1";
  g.AmountField = u"Field4";
  ASSERT_EQ(Scan(u"SHOP,TOWN,01/05/2024,-1.00", g), 1);
  EXPECT_EQ(U8(At(0).RawMemo()), "SHOP");
}

TEST_F(ScanCSVTest, PlainTextColumnsAndReferences) {
  TCSVConfig c = DatedLayout();
  c.CategoryField = u"Category";
  c.TagField = u"Tags";
  c.ClassField = u"Class";
  c.ReferenceField = u"Ref";
  c.Reference2Field = u"Ref2";
  c.ClearedField = u"Cleared";
  c.BalanceField = u"Balance";
  ASSERT_EQ(Scan(u"Date,Amount,Category,Tags,Class,Ref,Ref2,Cleared,Balance\n"
                 u"01/05/2024,-1.00,Food,\"a, b\",Home,R-1,,*,\"1,234.50\"",
                 c),
            1);
  const TParsedTransaction& t = At(0);
  EXPECT_EQ(U8(t.RawCategory()), "Food /a /b");
  EXPECT_EQ(U8(t.RawClass()), "Home");
  EXPECT_EQ(U8(t.Reference()), "R-1");
  EXPECT_EQ(U8(t.Reference2()), "");
  EXPECT_EQ(U8(t.Cleared()), "*");
  EXPECT_DOUBLE_EQ(t.Balance(), 1234.5);
}

// Each text role is read from its own column wherever the header puts it, and a row that
// stops short leaves the roles of its missing columns empty.
TEST_F(ScanCSVTest, EveryTextRoleReadsItsOwnColumn) {
  using TGet = const u16& (TParsedTransaction::*)() const;
  const struct {
    u16 TCSVConfig::*Field;
    const char16_t* Title;
    TGet Get;
  } roles[] = {
      {&TCSVConfig::ReimbursedField, u"Reimb", &TParsedTransaction::Reimbursed},
      {&TCSVConfig::InvestmentActionField, u"Action", &TParsedTransaction::InvestmentAction},
      {&TCSVConfig::ParentClassField, u"Parent", &TParsedTransaction::ParentClass},
      {&TCSVConfig::ClassField, u"Class", &TParsedTransaction::RawClass},
      {&TCSVConfig::IIFTypeField, u"IIF", &TParsedTransaction::IIFType},
      {&TCSVConfig::InvItemFIeld, u"Item", &TParsedTransaction::InvItem},
      {&TCSVConfig::AddressField, u"Address", &TParsedTransaction::Address},
      {&TCSVConfig::ClearedField, u"Cleared", &TParsedTransaction::Cleared},
  };
  TCSVConfig c = DatedLayout();
  u16 header = u"Date,Amount";
  u16 full = u"01/05/2024,-1.00";
  for (const auto& role : roles) {
    c.*role.Field = role.Title;
    header += u16(u",") + role.Title;
    full += u16(u",v") + role.Title;
  }
  // The second row stops after the first three roles.
  ASSERT_EQ(Scan(header + u"\n" + full + u"\n01/06/2024,-2.00,a,b,c", c), 2);
  for (size_t k = 0; k < std::size(roles); ++k) {
    SCOPED_TRACE(U8(roles[k].Title));
    EXPECT_EQ((At(0).*roles[k].Get)(), u"v" + u16(roles[k].Title));
    EXPECT_EQ((At(1).*roles[k].Get)(), k < 3 ? u16(1, static_cast<char16_t>(u'a' + k)) : u16());
  }
}

// ---------------------------------------------------------------------------------------
// Accounts

TEST_F(ScanCSVTest, AccountColumnsPickAndDescribeTheAccount) {
  TCSVConfig c = DatedLayout();
  c.AccountField = u"Account";
  c.AccountIDField = u"Number";
  c.AccountTypeField = u"Kind";
  c.CurrencyField = u"Ccy";
  c.BankIDField = u"Bank";
  ASSERT_EQ(Scan(u"Date,Amount,Account,Number,Kind,Ccy,Bank\n"
                 u"01/05/2024,-1.00,Visa,1234,,840,B1\n"
                 u"01/06/2024,-2.00,Visa,1234,,EUR,B2\n"
                 u"01/07/2024,-3.00,,1234,Savings,USD,\n",
                 c, u"cards.csv"),
            3);
  TParsedAccount* visa = At(0).Account();
  ASSERT_NE(visa, nullptr);
  EXPECT_EQ(At(1).Account(), visa);
  EXPECT_EQ(U8(visa->AccountLabel()), "Visa:1234");
  EXPECT_EQ(visa->AccountType(), ACCOUNT_TYPE_CREDITCARD);  // no type text: read from the name
  EXPECT_EQ(U8(visa->Currency()), "EUR");  // the last row decides; 840 names no code
  EXPECT_EQ(U8(visa->BankID()), "B2");
  EXPECT_EQ(U8(visa->FileName()), "cards.csv");
  // The number alone is another label, so another account.
  TParsedAccount* savings = At(2).Account();
  ASSERT_NE(savings, nullptr);
  EXPECT_NE(savings, visa);
  EXPECT_EQ(U8(savings->AccountLabel()), "1234");
  EXPECT_EQ(savings->AccountType(), ACCOUNT_TYPE_SAVING);
  EXPECT_EQ(visa->Transactions().size(), 2u);
}

TEST_F(ScanCSVTest, RowsWithoutAccountColumnsShareTheDefaultAccountAcrossFiles) {
  TCSVConfig c = DatedLayout();
  ASSERT_EQ(Scan(u"Date,Amount\n01/05/2024,-1.00", c, u"a.csv"), 1);
  TParsedAccount* first = At(0).Account();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(U8(first->AccountLabel()), "Default");
  first->SetTargetAccountID(u"mapped");
  ASSERT_EQ(Scan(u"Date,Amount\n01/06/2024,-2.00", c, u"b.csv"), 1);
  EXPECT_EQ(At(1).Account(), first);
  EXPECT_EQ(U8(At(1).Account()->TargetAccountID()), "mapped");
  EXPECT_EQ(TParsedAccount::RegistryCount(), 1);
}

// Rows without account columns go to the first account labelled "Default", however the
// rows around them name theirs; a row method may rename or free that account between rows,
// and the next row then finds the account that carries the label by then.
TEST_F(ScanCSVTest, RowsWithoutAccountColumnsFindTheDefaultAccountOfTheirTime) {
  TCSVConfig c = DatedLayout();
  c.AccountField = u"Account";
  c.AccountTypeField = u"Type";
  ASSERT_EQ(Scan(u"Date,Amount,Account,Type\n01/05/2024,-1.00,,\n01/05/2024,-2.00,Main,\n"
                 u"01/05/2024,-3.00,,\n01/05/2024,-4.00,Default,\n01/05/2024,-5.00,,Default",
                 c),
            5);
  TParsedAccount* fallback = At(0).Account();
  EXPECT_NE(At(1).Account(), fallback);
  for (size_t k : {2u, 3u, 4u}) EXPECT_EQ(At(k).Account(), fallback) << k;

  struct TCase {
    const char* Name;
    std::function<void(TParsedAccount*)> Change;
  };
  for (const TCase& k : {TCase{"renamed", [](TParsedAccount* a) { a->SetAccountName(u"Renamed"); }},
                         TCase{"freed", [](TParsedAccount*) { TParsedAccount::ClearRegistry(); }}}) {
    SCOPED_TRACE(k.Name);
    FList.clear();
    ClearModel();
    TStringList lines;
    lines.SetText(u"Date,Amount\n01/05/2024,-1.00\n01/06/2024,-2.00\n01/07/2024,-3.00");
    TParsedAccount* first = nullptr;
    const TRowMethod change = [&](int Row, const TStringList&, const TStringList&, const TCSVConfig&, u16v) {
      if (Row == 2) {
        first = FList.at(0)->Account();
        k.Change(first);
      }
      return true;
    };
    ASSERT_EQ(ScanCSV(lines, DatedLayout(), nullptr, &FList, {}, change, u"test.csv"), 3);
    TParsedAccount* later = At(1).Account();
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(U8(later->AccountLabel()), "Default");
    EXPECT_EQ(At(2).Account(), later);
    EXPECT_EQ(TParsedAccount::RegistryItem(TParsedAccount::RegistryCount() - 1), later);
    if (std::string(k.Name) == "renamed") {
      EXPECT_NE(later, first);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Which rows become transactions

TEST_F(ScanCSVTest, DatesAndDroppedRows) {
  TCSVConfig c = DatedLayout();
  c.MemoField = u"Memo";
  ASSERT_EQ(Scan(u"Date,Memo,Amount\n"
                 u"01/05/2024,kept,-1.00\n"
                 u"someday,no date and no amount,\n"
                 u"someday,no date but an amount,-2.00\n",
                 c),
            2);
  EXPECT_EQ(Day(At(0).Date()), "2024-01-05");
  EXPECT_EQ(U8(At(1).RawMemo()), "no date but an amount");
  EXPECT_EQ(At(1).Date(), 0);
  EXPECT_EQ(U8(At(1).RawDate()), "someday");

  // Without a date column every row is dated today.
  FList.clear();
  TCSVConfig undated = Layout();
  undated.MemoField = u"Memo";
  ASSERT_EQ(Scan(u"Memo,Note\nanything,x", undated), 1);
  EXPECT_EQ(Day(At(0).Date()), Day(kToday));
}

TEST_F(ScanCSVTest, BalanceRowWithoutDateAndAmountIsDropped) {
  TCSVConfig c = DatedLayout();
  c.MemoField = u"Memo";
  c.QuantityField = u"Units";
  c.BalanceField = u"Balance";
  ASSERT_EQ(Scan(u"Date,Memo,Units,Amount,Balance\n"
                 u",Opening Balance,150,,1000.00\n"         // holdings, no date, no amount
                 u"01/02/2024,Opening Balance,,,1000.00\n"  // dated: a transaction
                 u",Bought units,10,,\n",                   // not a balance phrase
                 c),
            2);
  EXPECT_EQ(Day(At(0).Date()), "2024-01-02");
  EXPECT_EQ(U8(At(1).RawMemo()), "Bought units");
}

TEST_F(ScanCSVTest, ClosingTotalLineEndsTableBelowTitleBlock) {
  TCSVConfig c = Layout();
  c.DateField = u"Date";
  c.AmountOutField = u"Debit";
  c.AmountInField = u"Credit";
  const u16 table =
      u"Date,Memo,Debit,Credit\n"
      u"01/02/2024,Coffee,4.00,\n"
      u"Total:,,4.00,\n";
  // The table starts on line 3, below two title lines: the total line is not read.
  c.StartLine = 3;
  EXPECT_EQ(Scan(u"Harbor Bank\nChecking\n" + table, c), 1);
  // A table that starts on line 1 reads the same line like any row.
  FList.clear();
  c.StartLine = 1;
  EXPECT_EQ(Scan(table, c), 2);
  EXPECT_DOUBLE_EQ(At(1).AmountOut(), 4);
}

TEST_F(ScanCSVTest, RowMethodSeesEveryReadRowAndNoSkippedLine) {
  TCSVConfig c = DatedLayout();
  TStringList lines;
  lines.SetText(
      u"\n  \nDate,Amount\n01/02/2024,-1.00\nno separator here\n , \n"
      u"not a date,\n01/03/2024,-2.00");
  TStringList header;
  std::vector<u16> headerSeen;
  std::vector<int> rows;
  std::vector<int> fieldCounts;
  const int n = ScanCSV(
      lines, c, &header, &FList, [&](const TStringList& h) { headerSeen = h.Items(); },
      [&](int row, const TStringList&, const TStringList& fields, const TCSVConfig&, u16v label) {
        rows.push_back(row);
        fieldCounts.push_back(fields.Count());
        EXPECT_EQ(label, u"file.csv");
        return true;
      },
      u"file.csv");
  EXPECT_EQ(n, 2);
  // Leading blank lines are gone; the indexes count in what is left.
  EXPECT_EQ(U8(lines[0]), "Date,Amount");
  EXPECT_EQ(header.Items(), (std::vector<u16>{u"Date", u"Amount"}));
  EXPECT_EQ(headerSeen, header.Items());
  // The dropped row ("not a date") is offered too; the blank and separator-free lines are not.
  EXPECT_EQ(rows, (std::vector<int>{1, 4, 5}));
  EXPECT_EQ(fieldCounts, (std::vector<int>{2, 2, 2}));
  EXPECT_EQ(FList.at(0)->Row(), 1);
  EXPECT_EQ(FList.at(1)->Row(), 2);
}

// A row handed to RowToTransaction is read as the scan reads a row: each field trimmed.
TEST_F(ScanCSVTest, RowToTransactionReadsTrimmedFields) {
  TCSVConfig c = DatedLayout();
  c.MemoField = u"Memo";
  c.NameField = u"Name";
  TStringList header;
  for (const char16_t* title : {u"Date", u"Memo", u"Name", u"Amount"}) header.Add(title);
  TStringList fields;
  for (const char16_t* field : {u" 01/05/2024\t", u"  COFFEE SHOP ", u"\tJOE ", u" -4.50  "}) fields.Add(field);
  FList.push_back(std::make_unique<TParsedTransaction>());
  TParsedTransaction& t = At(0);
  ASSERT_TRUE(RowToTransaction(0, header, fields, c, u"test.csv", t));
  EXPECT_EQ(Day(t.Date()), "2024-01-05");
  EXPECT_EQ(U8(t.RawDate()), "01/05/2024");
  EXPECT_EQ(U8(t.RawMemo()), "COFFEE SHOP");
  EXPECT_EQ(U8(t.RawName()), "JOE");
  EXPECT_DOUBLE_EQ(t.Amount(), -4.5);
}

// A row method may change the very lines being scanned: the row it was handed is the row read.
TEST_F(ScanCSVTest, ARowMethodChangingTheLinesLeavesItsRowAsHanded) {
  TCSVConfig c = DatedLayout();
  c.MemoField = u"Memo";
  TStringList lines;
  lines.SetText(u"Date,Memo,Amount\n01/02/2024,A MEMO LONG ENOUGH TO LIVE APART,-1.00\n01/03/2024,\"ANOTHER, QUOTED\",-2.00");
  const TRowMethod change = [&lines](int row, const TStringList&, const TStringList&, const TCSVConfig&, u16v) {
    lines.Items()[static_cast<size_t>(row)] = u"12/31/1999,A CHANGED LINE, LONGER THAN ANY LINE OF THE FILE,-9.00";
    return true;
  };
  ASSERT_EQ(ScanCSV(lines, c, nullptr, &FList, {}, change, u"test.csv"), 2);
  EXPECT_EQ(U8(At(0).RawMemo()), "A MEMO LONG ENOUGH TO LIVE APART");
  EXPECT_EQ(Day(At(0).Date()), "2024-01-02");
  EXPECT_DOUBLE_EQ(At(0).Amount(), -1);
  EXPECT_EQ(U8(At(1).RawMemo()), "ANOTHER, QUOTED");
  EXPECT_EQ(Day(At(1).Date()), "2024-01-03");
  EXPECT_DOUBLE_EQ(At(1).Amount(), -2);
}

// The kept lines of a loaded file are scanned from a block: a title block above the table, a
// header row shorter than the rows, a table without header, all must give the
// rows, titles and row indexes that the same lines give as a list, texts beyond ASCII included.
TEST_F(ScanCSVTest, BlockOfLinesScansAsTheListDoes) {
  const u16 titled =
      u"Bank of Nowhere\nAccount 12\nDate,Memo,Amount\n01/02/2024,Caf\u00E9 \u20AC \U0001F600,-1.00\n"
      u"no separator here\n01/03/2024,SHOP,-2.00,extra\nTotal: 2";
  struct Case {
    const char* what;
    int startLine;
    bool hasHeader;
  } cases[] = {{"title block", 3, true}, {"no header", 4, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TCSVConfig c = Layout();
    c.StartLine = k.startLine;
    c.CHasHeader = k.hasHeader;
    c.DateField = k.hasHeader ? u"Date" : u"Field1";
    c.MemoField = k.hasHeader ? u"Memo" : u"Field2";
    c.AmountField = k.hasHeader ? u"Amount" : u"Field3";
    struct Result {
      int Count = 0;
      std::vector<u16> Header;
      std::vector<int> Rows;
      std::vector<std::string> Got;
    } results[2];
    for (int asBlock = 0; asBlock < 2; ++asBlock) {
      FList.clear();
      ClearModel();
      TStringList lines;
      lines.SetText(titled);
      TStringList header;
      Result& r = results[asBlock];
      const TRowMethod rowMethod = [&](int row, const TStringList&, const TStringList&, const TCSVConfig&, u16v) {
        r.Rows.push_back(row);
        return true;
      };
      r.Count = asBlock ? ScanCSV(TLineBlock(lines), c, &header, &FList, {}, rowMethod, u"x.csv")
                        : ScanCSV(lines, c, &header, &FList, {}, rowMethod, u"x.csv");
      r.Header = header.Items();
      for (const auto& t : FList) r.Got.push_back(Day(t->Date()) + " " + U8(t->RawMemo()) + " " + std::to_string(t->Amount()));
    }
    EXPECT_GT(results[0].Count, 0);
    EXPECT_EQ(results[1].Count, results[0].Count);
    EXPECT_EQ(results[1].Header, results[0].Header);
    EXPECT_EQ(results[1].Rows, results[0].Rows);
    EXPECT_EQ(results[1].Got, results[0].Got);
  }
}

TEST_F(ScanCSVTest, WithoutOutputListOnlyTheMethodsRun) {
  TCSVConfig c = DatedLayout();
  TStringList lines;
  lines.SetText(u"Date,Amount\n01/02/2024,-1.00\n01/03/2024,-2.00");
  int calls = 0;
  EXPECT_EQ(ScanCSV(
                lines, c, nullptr, nullptr, {},
                [&](int, const TStringList&, const TStringList&, const TCSVConfig&, u16v) {
                  return ++calls > 0;
                },
                u"x.csv"),
            0);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(TParsedAccount::RegistryCount(), 0);
}

TEST_F(ScanCSVTest, ErrorInRowMethodReachesCallerAndKeepsEarlierRows) {
  TCSVConfig c = DatedLayout();
  TStringList lines;
  lines.SetText(u"Date,Amount\n01/02/2024,-1.00\n01/03/2024,-2.00\n01/04/2024,-3.00");
  EXPECT_THROW(
      ScanCSV(
          lines, c, nullptr, &FList, {},
          [](int row, const TStringList&, const TStringList&, const TCSVConfig&, u16v) -> bool {
            if (row == 2) throw std::runtime_error("stop");
            return true;
          },
          u"x.csv"),
      std::runtime_error);
  ASSERT_EQ(FList.size(), 1u);
  EXPECT_DOUBLE_EQ(At(0).Amount(), -1);
  ASSERT_NE(At(0).Account(), nullptr);
  EXPECT_EQ(At(0).Account()->Transactions().size(), 1u);
}

TEST_F(ScanCSVTest, RowNumbersCountInTheWholeOutputList) {
  TCSVConfig c = DatedLayout();
  ASSERT_EQ(Scan(u"Date,Amount\n01/02/2024,-1.00\n01/03/2024,-2.00", c), 2);
  ASSERT_EQ(Scan(u"Date,Amount\n01/04/2024,-3.00", c), 1);
  EXPECT_EQ(At(2).Row(), 3);
}

// ---------------------------------------------------------------------------------------
// Dates

TEST_F(ScanCSVTest, RowsProvingDayFirstAreReadAgainInThatOrder) {
  TCSVConfig c = DatedLayout();
  c.AccountField = u"Account";
  // An earlier file of the batch, read month first: 2 January.
  ASSERT_EQ(Scan(u"Date,Amount,Account\n01/02/2024,-1.00,Main", c, u"first.csv"), 1);
  ASSERT_EQ(Day(At(0).Date()), "2024-01-02");

  // 13/04 only reads day first, which proves the order of 03/04 as well.
  ASSERT_EQ(Scan(u"Date,Amount,Account\n03/04/2024,-2.00,Other\n13/04/2024,-3.00,Other\n"
                 u"someday,-4.00,Other",
                 c, u"second.csv"),
            3);
  EXPECT_EQ(U8(TDateHelper::PreferredDateFormat()), "d/m/y");
  EXPECT_EQ(Day(At(1).Date()), "2024-04-03");
  EXPECT_EQ(Day(At(2).Date()), "2024-04-13");
  EXPECT_EQ(At(3).Date(), 0);
  // The earlier file keeps its dates.
  EXPECT_EQ(Day(At(0).Date()), "2024-01-02");
  // The account's range covers the dates as read again, not 4 March as first misread.
  TParsedAccount* other = At(1).Account();
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(Day(other->MinDate()), "2024-04-03");
  EXPECT_EQ(Day(other->MaxDate()), "2024-04-13");
}

// The rows are compared with the order the user asked for, not with the machine's own:
// a file that proves another order is read again in it whichever order the locale prefers.
TEST_F(ScanCSVTest, RowsProvingAnotherOrderThanTheChosenOneAreReadAgain) {
  struct Case {
    const char* name;
    bool dayFirstLocale;
    const char16_t* chosen;
    const char16_t* text;
    const char* first;
    const char* second;
  };
  const Case cases[] = {
      {"day-first file, month-first chosen, day-first locale", true, u"m/d/y",
       u"Date,Amount\n02/01/2024,-1.00\n13/01/2024,-2.00", "2024-01-02", "2024-01-13"},
      {"month-first file, day-first chosen, month-first locale", false, u"d/m/y",
       u"Date,Amount\n01/02/2024,-1.00\n01/13/2024,-2.00", "2024-01-02", "2024-01-13"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TFormatSettings fs = testing::UsSettings();
    if (k.dayFirstLocale) fs.ShortDateFormat = u"dd/MM/yyyy";
    TFormatSettingsScope scope(fs);
    TDateHelper::Reset();
    FList.clear();
    TCSVConfig c = DatedLayout();
    c.CDateFormat = k.chosen;
    ASSERT_EQ(Scan(k.text, c), 2);
    EXPECT_EQ(Day(At(0).Date()), k.first);
    EXPECT_EQ(Day(At(1).Date()), k.second);
  }
}

TEST_F(ScanCSVTest, DotIsADateSeparatorAgainAtEveryScan) {
  TDateHelper::ConsiderDotAsSeparator(false);  // as an earlier file with 01/02/2024 leaves it
  TCSVConfig c = Layout();
  c.CFieldSeparator = u';';
  c.CDateFormat = u"d/m/y";
  c.DateField = u"Datum";
  c.AmountField = u"Bedrag";
  ASSERT_EQ(Scan(u"Datum;Bedrag\n31.12.2023;-5,00", c), 1);
  EXPECT_EQ(Day(At(0).Date()), "2023-12-31");
}

// ---------------------------------------------------------------------------------------
// Splits and investments

TEST_F(ScanCSVTest, SplitColumnsBecomePartsOwnedByTheRow) {
  TCSVConfig c = Layout();
  c.DateField = u"Date";
  c.NameField = u"Name";
  c.AmountField = u"Net";
  c.Split1Field = u"Gross";
  c.Split2Field = u"Fee";
  ASSERT_EQ(Scan(u"Date,Name,Gross,Fee,Net\n01/10/2024,Blue Heron,120.00,-3.78,116.22", c), 1);
  const TParsedTransaction& t = At(0);
  EXPECT_TRUE(t.SplitParent());
  ASSERT_EQ(t.SplitCount(), 2);
  const TParsedTransaction* gross = t.SplitItem(0);
  const TParsedTransaction* fee = t.SplitItem(1);
  EXPECT_EQ(gross->Category(), 1);
  EXPECT_EQ(U8(gross->RawJustCategory()), "Gross");
  EXPECT_EQ(U8(gross->RawName()), "Blue Heron");
  EXPECT_DOUBLE_EQ(gross->SplitAmount(), 120);
  EXPECT_EQ(gross->Date(), t.Date());
  EXPECT_EQ(fee->Category(), 2);
  EXPECT_DOUBLE_EQ(fee->SplitAmount(), -3.78);
  EXPECT_EQ(fee->Date(), 0);  // only the first part takes the date
  EXPECT_EQ(gross->Account(), nullptr);
}

TEST_F(ScanCSVTest, InvestmentRowsGetSecurityActionAndPrice) {
  struct Case {
    const char* what;
    const char16_t* security;
    const char16_t* type;
    const char16_t* action;
    const char16_t* memo;
    const char16_t* amount;
    const char* expectedSecurity;
    const char* expectedAction;
    double price;
  } cases[] = {
      {"action from the type column", u"NRTH", u"Purchase", u"", u"", u"-1005.00", "NRTH", "BUY",
       100},
      {"action column spelled Sold", u"NRTH", u"", u"Sold", u"", u"995.00", "NRTH", "SELL", 99},
      {"action from the amount's sign", u"NRTH", u"", u"", u"", u"-1005.00", "NRTH", "SELL", 100},
      {"security from the memo", u"", u"", u"", u"ACME CORP CL A COMMON", u"-1005.00", "ACME CORP",
       "SELL", 100},
      {"a fragment of BUY is no action", u"", u"Y", u"", u"", u"-1005.00", "", "", 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FList.clear();
    ClearModel();
    TCSVConfig conf = DatedLayout();
    conf.SecurityNameField = u"Symbol";
    conf.ColumnTypeField = u"Type";
    conf.InvestmentActionField = u"Action";
    conf.MemoField = u"Memo";
    conf.QuantityField = u"Qty";
    conf.CommissionField = u"Fee";
    ASSERT_EQ(Scan(u"Date,Symbol,Type,Action,Memo,Qty,Fee,Amount\n01/11/2024," + u16(c.security) +
                       u"," + c.type + u"," + c.action + u"," + c.memo + u",-10,5.00," + c.amount,
                   conf),
              1);
    const TParsedTransaction& t = At(0);
    EXPECT_EQ(U8(t.SecurityName()), c.expectedSecurity);
    EXPECT_EQ(U8(t.InvestmentAction()), c.expectedAction);
    EXPECT_DOUBLE_EQ(t.Quantity(), 10);
    EXPECT_DOUBLE_EQ(t.Price(), c.price);
  }
}

// ---------------------------------------------------------------------------------------
// Diagnostic trace

TEST_F(ScanCSVTest, TraceGoesToTheInstalledListOnly) {
  TFormatSettings fs = testing::UsSettings();
  fs.LongTimeFormat = u"hh:nn:ss";  // the trace's time stamps
  TFormatSettingsScope scope(fs);
  TCSVConfig c = DatedLayout();
  ASSERT_EQ(Scan(u"Date,Amount\n01/02/2024,-1.00", c), 1);  // nothing installed: no effect

  TStringList trace;
  applog::SetLogList(&trace);
  ASSERT_EQ(Scan(u"Date,Amount\n01/03/2024,-1.00\n01/04/2024,-2.00", c), 2);
  applog::SetLogList(nullptr);
  ASSERT_EQ(trace.Count(), 2);
  // The fixed clock reads 09:36:00.
  EXPECT_EQ(U8(trace[0]), "09:36:00:2024-01-03 01/03/2024");
  EXPECT_EQ(U8(trace[1]), "09:36:00:2024-01-04 01/04/2024");
}

}  // namespace
}  // namespace moravex
