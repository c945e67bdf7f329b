#include "statement/ParsedTransaction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ProgramState.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"

namespace moravex {
namespace {

// Every test starts and ends with empty registries, so accounts made by one test are never
// found by the next.
class ParsedModelTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() { testing::ResetProgramState(); }

  // What the scan does for a row with account columns: attach by label, then store the
  // row's account fields on the account it got.
  static TParsedTransaction* AddRow(TParsedTransactionList& list, u16v name, u16v id,
                                    u16v file = u"a.csv") {
    list.push_back(std::make_unique<TParsedTransaction>());
    TParsedTransaction* t = list.back().get();
    TParsedAccount* a = t->AssignAccount(TParsedAccount::GetAccountLabel(name, id, u""), file);
    a->SetAccountName(name);
    a->SetAccountID(id);
    return t;
  }

  static bool Lists(const TParsedAccount* a, const TParsedTransaction* t) {
    const auto& v = a->Transactions();
    return std::find(v.begin(), v.end(), t) != v.end();
  }
};

const TDate kMar1 = EncodeDate(2024, 3, 1);
const TDate kMar2 = EncodeDate(2024, 3, 2);
const TDate kMar3 = EncodeDate(2024, 3, 3);
const TDate kMar5 = EncodeDate(2024, 3, 5);
const TDate kMar9 = EncodeDate(2024, 3, 9);

// ---------------------------------------------------------------------------------------
// Labels and kinds

TEST_F(ParsedModelTest, AccountLabelTakesFirstRuleThatApplies) {
  struct Case {
    const char16_t *name, *id, *type, *label;
  } cases[] = {
      {u"Visa", u"1234", u"CREDITCARD", u"Visa:1234"},
      {u"", u"1234", u"CREDITCARD", u"1234"},
      {u"Visa", u"", u"CREDITCARD", u"Visa"},
      {u"", u"", u"CREDITCARD", u"CREDITCARD"},
      {u"", u"", u"", u"Default"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.label));
    EXPECT_EQ(TParsedAccount::GetAccountLabel(c.name, c.id, c.type), c.label);
  }
}

TEST_F(ParsedModelTest, AccountTypeFromTextFollowsGroupOrder) {
  struct Case {
    const char16_t* text;
    int type;
  } cases[] = {
      {u"Visa Platinum", 2},   {u"Business Checking", 1}, {u"Creditline", 7},
      {u"Credit Line", 0},     {u"Debit Card", 1},        {u"Asset", 0},
      {u"BANKCARD", 1},        {u"Savings", 8},           {u"petty cash", 3},
      {u"INVSTMT", 4},         {u"MasterCard", 2},        {u"American Express", 2},
      {u"cheque chequing", 1}, {u"", 0},                  {u"credit card", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.text));
    EXPECT_EQ(TParsedAccount::GetAccountType(c.text), c.type);
  }
}

TEST_F(ParsedModelTest, AccountTypeNames) {
  const char16_t* names[] = {u"UNKNOWN", u"CHEQUING",  u"CREDITCARD", u"CASH",  u"INVESTMENT",
                             u"ASSET",   u"LIABILITY", u"CREDITLINE", u"SAVING"};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(TParsedAccount::GetAccountRawType(i), names[i]);
  EXPECT_EQ(TParsedAccount::GetAccountRawType(9), u"UNKNOWN");
  EXPECT_EQ(TParsedAccount::GetAccountRawType(255), u"UNKNOWN");
  EXPECT_EQ(TParsedAccount::GetAccountRawType(-1), u"UNKNOWN");
}

TEST_F(ParsedModelTest, AccountIdentifiersAndFinalValues) {
  TParsedAccount* a = TParsedAccount::Create(u"a.csv");
  EXPECT_EQ(a->GetAccountID(), u"");
  a->SetSubAccountID(u"77");
  EXPECT_EQ(a->GetAccountID(), u"77");
  a->SetAccountID(u"77");
  EXPECT_EQ(a->GetAccountID(), u"77");
  a->SetAccountID(u"1234");
  EXPECT_EQ(a->GetAccountID(), u"1234-77");

  a->SetAccountName(u"Visa gold");
  EXPECT_EQ(a->QBJAccountName(), u"VISA GOLD#1234");
  a->SetAccountRawType(u"Visa");
  a->SetAccountType(2);
  EXPECT_EQ(a->FinalAccountName(), u"Visa gold");
  EXPECT_EQ(a->FinalAccountID(), u"1234");
  EXPECT_EQ(a->FinalAccountType(), 2);
  a->SetTargetAccountName(u"Card");
  a->SetTargetAccountID(u"999");
  a->SetTargetAccountRawType(u"SAVINGS");
  EXPECT_EQ(a->FinalAccountName(), u"Card");
  EXPECT_EQ(a->FinalAccountID(), u"999");
  EXPECT_EQ(a->FinalAccountRawType(), u"SAVINGS");
  EXPECT_EQ(a->FinalAccountType(), 8);
}

// ---------------------------------------------------------------------------------------
// Matching transactions to registered accounts

TEST_F(ParsedModelTest, RowsShareTheAccountWhoseLabelEqualsTheirs) {
  TParsedTransactionList list;
  TParsedTransaction* t1 = AddRow(list, u"Visa", u"1234");
  TParsedTransaction* t2 = AddRow(list, u"Visa", u"1234");
  TParsedTransaction* t3 = AddRow(list, u"", u"1234");
  TParsedTransaction* t4 = AddRow(list, u"visa", u"1234");  // labels are case-sensitive

  EXPECT_EQ(t1->Account(), t2->Account());
  EXPECT_EQ(t1->Account()->AccountLabel(), u"Visa:1234");
  EXPECT_NE(t3->Account(), t1->Account());
  EXPECT_EQ(t3->Account()->AccountLabel(), u"1234");
  EXPECT_NE(t4->Account(), t1->Account());
  EXPECT_EQ(TParsedAccount::RegistryCount(), 3);
  EXPECT_EQ(t1->Account()->Transactions().size(), 2u);
  EXPECT_TRUE(t1->isTouched());
}

TEST_F(ParsedModelTest, DefaultAccountCarriesOverToTheNextFile) {
  TParsedTransactionList first;
  first.push_back(std::make_unique<TParsedTransaction>(u"Default", u"first.csv"));
  TParsedAccount* a = first.back()->Account();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->FileName(), u"first.csv");
  EXPECT_EQ(a->AccountLabel(), u"Default");
  a->SetTargetAccountID(u"10000001");
  first.clear();  // the window clears its grid before the next file
  EXPECT_FALSE(a->HasTransactions());

  TParsedTransactionList second;
  second.push_back(std::make_unique<TParsedTransaction>(u"Default", u"second.csv"));
  EXPECT_EQ(second.back()->Account(), a);
  EXPECT_EQ(second.back()->Account()->TargetAccountID(), u"10000001");
  EXPECT_EQ(second.back()->FileName(), u"first.csv");
  EXPECT_EQ(TParsedAccount::RegistryCount(), 1);
}

TEST_F(ParsedModelTest, ListIdCountsRegisteredAccounts) {
  TParsedAccount* a = TParsedAccount::Create(u"a.csv");
  TParsedAccount* b = TParsedAccount::Create(u"a.csv");
  EXPECT_TRUE(StartsWith(a->ListID(), u"A1-")) << Utf16ToUtf8(a->ListID());
  EXPECT_TRUE(StartsWith(b->ListID(), u"A2-")) << Utf16ToUtf8(b->ListID());
  EXPECT_GT(a->ListID().size(), 3u);
  EXPECT_EQ(TParsedAccount::RegistryItem(0), a);
  EXPECT_EQ(TParsedAccount::RegistryItem(1), b);
  EXPECT_EQ(TParsedAccount::RegistryItem(2), nullptr);
}

TEST_F(ParsedModelTest, MovingKeepsBothSidesOfTheLinkInStep) {
  TParsedAccount* a = TParsedAccount::Create(u"a.csv");
  TParsedAccount* b = TParsedAccount::Create(u"b.csv");
  auto t = std::make_unique<TParsedTransaction>(a);
  EXPECT_EQ(t->Account(), a);
  EXPECT_FALSE(t->isTouched());

  EXPECT_EQ(t->SwitchAccount(nullptr), nullptr);
  EXPECT_EQ(t->Account(), a);
  EXPECT_EQ(t->SwitchAccount(b), b);
  EXPECT_FALSE(Lists(a, t.get()));
  EXPECT_TRUE(Lists(b, t.get()));

  // Attaching directly to another account moves it as well, so no account keeps a pointer
  // to it after it is freed.
  a->AddTransaction(t.get());
  a->AddTransaction(t.get());
  EXPECT_EQ(a->Transactions().size(), 1u);
  EXPECT_FALSE(b->HasTransactions());

  // A removed transaction forgets its account, so destroying the account and then the
  // transaction touches nothing freed.
  a->RemoveTransaction(t.get());
  EXPECT_EQ(t->Account(), nullptr);
  TParsedAccount::Destroy(a);
  t.reset();
  EXPECT_EQ(TParsedAccount::RegistryCount(), 1);
}

// ---------------------------------------------------------------------------------------
// Date ranges and balances

TEST_F(ParsedModelTest, DateRangeWidensAndIsRebuiltOnRemoval) {
  TParsedAccount* a = TParsedAccount::Create(u"a.csv");
  TParsedTransactionList list;
  auto add = [&](TDate d) {
    list.push_back(std::make_unique<TParsedTransaction>());
    list.back()->SetDate(d);
    a->AddTransaction(list.back().get());
    return list.back().get();
  };
  TParsedTransaction* t1 = add(kMar1);
  TParsedTransaction* t3 = add(kMar3);
  TParsedTransaction* t5 = add(kMar5);
  TParsedTransaction* undated = add(0);
  EXPECT_EQ(a->MinDate(), kMar1);
  EXPECT_EQ(a->MaxDate(), kMar5);

  a->RemoveTransaction(undated);
  EXPECT_EQ(a->MinDate(), kMar1);
  EXPECT_EQ(a->MaxDate(), kMar5);
  a->RemoveTransaction(t1);  // an edge: rebuilt from the rest
  EXPECT_EQ(a->MinDate(), kMar3);
  a->AddTransaction(t1);

  // Re-dating only widens; the removal of an inner transaction then rebuilds the range from
  // what is really there (Mar 1, Mar 2).
  t5->SetDate(kMar2);
  EXPECT_EQ(a->MaxDate(), kMar5);
  EXPECT_EQ(t5->InitiatedDate(), kMar5);
  a->RemoveTransaction(t3);
  EXPECT_EQ(a->MinDate(), kMar1);
  EXPECT_EQ(a->MaxDate(), kMar2);

  a->RemoveTransaction(t1);
  EXPECT_EQ(a->MinDate(), kMar2);
  EXPECT_EQ(a->MaxDate(), kMar2);

  // The last transaction's removal leaves the range as it was...
  a->RemoveTransaction(t5);
  EXPECT_FALSE(a->HasTransactions());
  EXPECT_EQ(a->MinDate(), kMar2);
  EXPECT_EQ(a->MaxDate(), kMar2);
  // ...and a later one widens it from there.
  TParsedTransaction* t9 = add(kMar9);
  EXPECT_EQ(a->MinDate(), kMar2);
  EXPECT_EQ(a->MaxDate(), kMar9);
  // The stale start goes at the next removal, even of a transaction dated inside.
  a->RemoveTransaction(add(kMar5));
  EXPECT_EQ(a->MinDate(), kMar9);
  EXPECT_TRUE(Lists(a, t9));
}

TEST_F(ParsedModelTest, FreeingTransactionsRebuildsTheRangeOfTheRest) {
  TParsedAccount* a = TParsedAccount::Create(u"a.csv");
  TParsedTransactionList list;
  for (TDate d : {kMar5, kMar3, kMar1, kMar9, kMar2}) {
    list.push_back(std::make_unique<TParsedTransaction>(a));
    list.back()->SetDate(d);
  }
  list.erase(list.begin() + 3);  // Mar 9, an edge
  EXPECT_EQ(a->MinDate(), kMar1);
  EXPECT_EQ(a->MaxDate(), kMar5);
  list.erase(list.begin() + 1);  // Mar 3, inside
  EXPECT_EQ(a->MinDate(), kMar1);
  EXPECT_EQ(a->MaxDate(), kMar5);
  list.erase(list.begin());  // Mar 5, an edge
  EXPECT_EQ(a->MinDate(), kMar1);
  EXPECT_EQ(a->MaxDate(), kMar2);
}

TEST_F(ParsedModelTest, ApplyBalanceWalksForwardOrBackward) {
  TFormatSettings fs = TFormatSettings::Invariant();
  fs.DecimalSeparator = u',';
  TFormatSettingsScope scope(fs);

  struct Case {
    const char* name;
    const char16_t* raw;
    bool forward, subtract;
    double expected[3];
  } cases[] = {
      // Amounts 10, -4 (rate 2 on the second), 6.
      {"ForwardSubtract", u"100,5", true, true, {100.5, 90.5, 98.5}},
      {"ForwardAdd", u"100,5", true, false, {100.5, 110.5, 102.5}},
      {"BackwardSubtract", u"100,5", false, true, {102.5, 106.5, 100.5}},
      {"BackwardAdd", u"100,5", false, false, {98.5, 94.5, 100.5}},
      {"UnreadableRawKeepsBalance", u"n/a", true, true, {7, -3, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TParsedAccount::ClearRegistry();
    TParsedAccount* a = TParsedAccount::Create(u"a.ofx");
    a->SetRawBalance(c.raw);
    a->SetBalance(7);
    TParsedTransactionList list;
    for (double amount : {10.0, -4.0, 6.0}) {
      list.push_back(std::make_unique<TParsedTransaction>(a));
      list.back()->SetAmount(amount);
    }
    list[1]->SetRate(2);
    a->ApplyBalance(c.forward, c.subtract);
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(list[i]->Balance(), c.expected[i]) << i;
    EXPECT_DOUBLE_EQ(a->Balance(), c.raw == u16v(u"100,5") ? 100.5 : 7);
  }
}

// ---------------------------------------------------------------------------------------
// Transaction values

TEST_F(ParsedModelTest, AmountSetters) {
  struct Case {
    double value, in, out;
  } cases[] = {{-12.5, 0, 12.5}, {0, 0, 0}, {3.25, 3.25, 0}};
  for (const Case& c : cases) {
    TParsedTransaction t;
    t.SetAmountOut(99);
    t.SetAmount(c.value);
    EXPECT_EQ(t.AmountIn(), c.in) << c.value;
    EXPECT_EQ(t.AmountOut(), c.out) << c.value;
    EXPECT_TRUE(t.HasAmount());
  }
  TParsedTransaction t;
  EXPECT_FALSE(t.HasAmount());
  t.SetAmountIn(-2);  // stored as given
  t.SetAmountOut(5);
  EXPECT_EQ(t.Amount(), -7);
}

TEST_F(ParsedModelTest, CategoryAndTags) {
  struct Case {
    const char16_t *tag, *expected;
  } cases[] = {
      {nullptr, u"Food /"},
      {u"a, b", u"Food /a /b"},
      {u"a ,b", u"Food /a /b"},
      {u"a , b", u"Food /a /b"},
      {u"a,b,c", u"Food /a /b /c"},
      {u"  x  ", u"Food /x"},
  };
  for (const Case& c : cases) {
    TParsedTransaction t;
    t.SetRawCategory(u"Food");
    if (c.tag) t.SetRawTag(c.tag);
    EXPECT_EQ(t.RawCategory(), c.expected);
    EXPECT_TRUE(t.HasCategory());
    EXPECT_TRUE(t.HasCategoryOrMemo());
  }
}

TEST_F(ParsedModelTest, DerivedTexts) {
  TParsedAccount* a = TParsedAccount::Create(u"a.csv");
  a->SetCurrency(u"EUR");
  TParsedTransaction t;
  EXPECT_EQ(t.Currency(), u"");
  EXPECT_EQ(t.AccountName(), u"");
  EXPECT_EQ(t.AccountType(), 0);
  EXPECT_FALSE(t.HasCategoryOrMemo());

  t.SetPayee(u"ACME");
  t.SetMemo(u"card 1234");
  t.SetReference2(u"R-9");
  EXPECT_EQ(t.MappedPayee(), u"ACME");
  EXPECT_EQ(t.Description(), u"ACME");
  EXPECT_EQ(t.NotesWithoutCategory(), u"card 1234: ACME");
  EXPECT_EQ(t.Notes(), u"card 1234 R-9");
  EXPECT_TRUE(t.HasCategoryOrMemo());

  TParsedTransaction m;
  m.SetMemo(u"only memo");
  EXPECT_EQ(m.Description(), u"only memo");
  EXPECT_EQ(m.NotesWithoutCategory(), u"only memo");
  EXPECT_EQ(m.Notes(), u"only memo");
  m.SetRawTag(u"t1");
  EXPECT_EQ(m.ClassTag(), u"t1");
  m.SetRawClass(u"Business");
  EXPECT_EQ(m.ClassTag(), u"Business");

  t.SwitchAccount(a);
  EXPECT_EQ(t.Currency(), u"EUR");
  t.SetCurrency(u"USD");
  EXPECT_EQ(t.Currency(), u"USD");

  TParsedTransaction quiet;
  quiet.SetRawInvestmentAction(u"BUYSTOCK");
  EXPECT_FALSE(quiet.isTouched());
  quiet.SetBillable(false);
  EXPECT_TRUE(quiet.isTouched());
  quiet.SetNotTouched();
  EXPECT_FALSE(quiet.isTouched());
}

TEST_F(ParsedModelTest, PriceFromAmountCommissionAndQuantity) {
  struct Case {
    const char* name;
    double price, quantity, amount, commission, expected;
  } cases[] = {
      {"Computed", 0, 10, -1005, 5, 100.0},
      {"NoQuantity", 0, 0, -1005, 5, 0},
      {"NoAmount", 0, 10, 0, 5, 0},
      {"Stored", 7.5, 10, -1005, 5, 7.5},
      {"RoundedToFourDecimals", 0, -3, 2, 0, 0.6667},
      {"NegativeCommission", 0, 4, 100, -20, 20},
  };
  for (const Case& c : cases) {
    TParsedTransaction t;
    t.SetPrice(c.price);
    t.SetQuantity(c.quantity);
    t.SetAmount(c.amount);
    t.SetCommission(c.commission);
    EXPECT_DOUBLE_EQ(t.Price(), c.expected) << c.name;
  }
}

TEST_F(ParsedModelTest, EnhanceMemoMovesBoilerPlateOutOfThePayee) {
  struct Case {
    const char* name;
    const char16_t *payee, *memo, *newPayee, *newMemo;
  } cases[] = {
      {"PayeeIsPhrase", u"POS PURCHASE", u"COFFEE SHOP", u"COFFEE SHOP", u"COFFEE SHOP"},
      {"PayeeBeginsWithPhrase", u"POS PURCHASE 1234", u"COFFEE SHOP", u"COFFEE SHOP",
       u"COFFEE SHOP POS PURCHASE 1234"},
      {"PayeeBeginsWithPhraseNoMemo", u"POS PURCHASE 1234", u"", u"POS PURCHASE 1234", u""},
      {"MemoBeginsWithPhrase", u"ACME", u"Bill Payment 55", u"ACME", u"ACME Bill Payment 55"},
      {"NothingToDo", u"ACME", u"groceries", u"ACME", u"groceries"},
      {"DoubleSpacesCollapse", u"A  B    C", u"x   y", u"A B C", u"x y"},
  };
  for (const Case& c : cases) {
    TParsedTransaction t;
    t.SetPayee(c.payee);
    t.SetRawMemo(c.memo);
    t.SetMemo(c.memo);
    t.SetNotTouched();
    t.EnhanceMemo();
    EXPECT_EQ(t.Payee(), c.newPayee) << c.name;
    EXPECT_EQ(t.Memo(), c.newMemo) << c.name;
    // What was read stays as it was read.
    EXPECT_EQ(t.MappedPayee(), c.payee) << c.name;
    EXPECT_EQ(t.RawMemo(), c.memo) << c.name;
    EXPECT_FALSE(t.isTouched()) << c.name;
  }
}

// The memo is often the raw memo and the mapped payee the payee; each keeps its own value
// when the other changes.
TEST_F(ParsedModelTest, MemoAndMappedPayeeKeepTheirOwnValues) {
  TParsedTransaction t;
  t.SetRawMemo(u"CARD 1234 SHOP");
  t.SetMemo(t.RawMemo());
  t.SetRawMemo(u"other");
  EXPECT_EQ(t.Memo(), u"CARD 1234 SHOP");
  EXPECT_EQ(t.RawMemo(), u"other");
  t.SetMemo(u"other");
  t.SetRawMemo(u"third");
  EXPECT_EQ(t.Memo(), u"other");

  t.SetPayee(u"ACME");
  EXPECT_EQ(t.MappedPayee(), u"ACME");
  t.SetMappedPayee(u"Acme Inc");
  EXPECT_EQ(t.MappedPayee(), u"Acme Inc");
  EXPECT_EQ(t.Payee(), u"ACME");
  t.SetPayee(u"ACME 2");  // a new payee is its own mapping again
  EXPECT_EQ(t.MappedPayee(), u"ACME 2");
  t.SetMappedPayee(t.MappedPayee() + u" Ltd");
  EXPECT_EQ(t.MappedPayee(), u"ACME 2 Ltd");
}

// The rare fields read as unset until given a value, and keep every value given,
// the defaults and negative zero included.
// The rare texts share one chain per transaction and the flags one word: setting one must
// leave every other as it was, and a reference to a text must stay good while others are
// added after it.
TEST_F(ParsedModelTest, RareTextsAndFlagsKeepTheirOwnValues) {
  using T = TParsedTransaction;
  const struct {
    void (T::*Set)(u16v);
    const u16& (T::*Get)() const;
    u16v Value;
  } texts[] = {{&T::SetReference, &T::Reference, u"R1"},     {&T::SetCheckNum, &T::CheckNum, u"1001"},
               {&T::SetTransType, &T::TransType, u"DEBIT"},  {&T::SetRawName, &T::RawName, u"ACME"},
               {&T::SetAddress, &T::Address, u"1 MAIN ST"},  {&T::SetRawClass, &T::RawClass, u"HOME"},
               {&T::SetMappedCategory, &T::MappedCategory, u"FOOD"}};
  TParsedTransaction t;
  t.SetReference(u"R1");
  const u16& reference = t.Reference();
  for (const auto& text : texts) (t.*text.Set)(text.Value);
  t.SetReference(u"R2");
  EXPECT_EQ(reference, u"R2");
  for (const auto& text : texts) {
    if (text.Get != &T::Reference) {
      EXPECT_EQ((t.*text.Get)(), text.Value);
    }
  }
  EXPECT_EQ(t.Address2(), u"");
  t.SetCheckNum(u"");
  EXPECT_EQ(t.CheckNum(), u"");
  EXPECT_EQ(t.TransType(), u"DEBIT");

  EXPECT_EQ(t.Rate(), 1.0);
  t.SetRate(1.0);
  EXPECT_EQ(t.Rate(), 1.0);
  t.SetRate(0.5);
  EXPECT_EQ(t.Rate(), 0.5);

  struct TFlag {
    void (TParsedTransaction::*Set)(bool);
    bool (TParsedTransaction::*Get)() const;
  };
  const TFlag flags[] = {{&TParsedTransaction::SetSplitPart, &TParsedTransaction::SplitPart},
                         {&TParsedTransaction::SetSplitParent, &TParsedTransaction::SplitParent},
                         {&TParsedTransaction::SetIsAdjustment, &TParsedTransaction::IsAdjustment},
                         {&TParsedTransaction::SetBillable, &TParsedTransaction::Billable}};
  for (const TFlag& on : flags) {
    TParsedTransaction u;
    u.SetMemo(u"M");
    (u.*on.Set)(true);
    for (const TFlag& other : flags) EXPECT_EQ((u.*other.Get)(), &other == &on);
    EXPECT_TRUE(u.HasMemo());
    EXPECT_FALSE(u.HasCategory());
    EXPECT_FALSE(u.HasAmount());
    EXPECT_TRUE(u.isTouched());
  }
}

TEST_F(ParsedModelTest, RareFieldsReadAsUnsetUntilGiven) {
  TParsedTransaction t;
  EXPECT_EQ(t.Ticker(), u"");
  EXPECT_EQ(t.Quantity(), 0);
  EXPECT_EQ(t.SettleDate(), 0);
  EXPECT_EQ(t.AlreadyAdded(), 0);
  EXPECT_EQ(t.Split(), nullptr);
  EXPECT_EQ(t.SplitCount(), 0);
  EXPECT_EQ(t.Reference(), u"");
  t.SetTicker(u"");
  EXPECT_TRUE(t.isTouched());

  t.SetQuantity(-0.0);
  EXPECT_TRUE(std::signbit(t.Quantity()));
  t.SetFees(3);
  t.SetFees(0);
  EXPECT_EQ(t.Fees(), 0);
  t.SetTicker(u"ACME");
  t.SetTicker(u"");
  EXPECT_EQ(t.Ticker(), u"");
  t.SetReference(u"R1");
  t.SetReference(u"");
  EXPECT_EQ(t.Reference(), u"");
  t.SetCurrency(u"EUR");
  t.SetSettleDate(kMar2);
  t.SetAlreadyAdded(2);
  EXPECT_EQ(t.Currency(), u"EUR");
  EXPECT_EQ(t.SettleDate(), kMar2);
  EXPECT_EQ(t.AlreadyAdded(), 2);
}

TEST_F(ParsedModelTest, NeedReverseVotes) {
  struct Case {
    const char16_t* memo;
    double amount;
    int vote;
  } cases[] = {
      {u"STARBUCKS #123", 4.5, 1},   {u"Starbucks #123", -4.5, -1}, {u"STARBUCKS", 250, 0},
      {u"STARBUCKS", 0, 0},          {u"PAYMENT THANK YOU", -100, 1},
      {u"PAYMENT THANK YOU", 100, -1}, {u"GROCERIES", 5, 0},
  };
  for (const Case& c : cases) {
    TParsedTransaction t;
    t.SetMemo(c.memo);
    t.SetAmount(c.amount);
    EXPECT_EQ(t.NeedReverse(), c.vote) << Utf16ToUtf8(c.memo) << " " << c.amount;
  }
}

// ---------------------------------------------------------------------------------------
// Split parts

TEST_F(ParsedModelTest, SplitParts) {
  TParsedTransaction parent;
  parent.SetAmount(-30);
  EXPECT_EQ(parent.AddSplitTransaction(nullptr), -1);
  EXPECT_FALSE(parent.SplitParent());
  EXPECT_EQ(parent.Split(), nullptr);
  EXPECT_EQ(parent.SplitAmount(), -30);

  for (double v : {-10.0, -20.0}) {
    auto s = std::make_unique<TParsedTransaction>();
    s->SetRawCategory(v == -10.0 ? u"Split 1" : u"Split 2");
    s->SetSplitAmount(v);
    EXPECT_EQ(parent.AddSplitTransaction(std::move(s)), v == -10.0 ? 0 : 1);
  }
  ASSERT_NE(parent.Split(), nullptr);
  EXPECT_EQ(parent.SplitCount(), 2);
  EXPECT_TRUE(parent.SplitParent());
  EXPECT_TRUE(parent.SplitItem(0)->SplitPart());
  EXPECT_EQ(parent.SplitAmount(), 0);
  EXPECT_EQ(parent.OutputAmount(), -30);
  EXPECT_EQ(parent.GetSplitAmounts(1), -20);
  EXPECT_EQ(parent.SplitItem(1)->OutputAmount(), -20);
  EXPECT_EQ(parent.GetSplitCategory(0), u"Split 1 /");
  for (int outside : {-1, 2, 100}) {
    EXPECT_EQ(parent.GetSplitAmounts(outside), 0);
    EXPECT_EQ(parent.GetSplitCategory(outside), u"");
    EXPECT_EQ(parent.SplitItem(outside), nullptr);
  }
}

TEST_F(ParsedModelTest, FreeingAParentDetachesItsPartsFromTheirAccounts) {
  TParsedAccount* a = TParsedAccount::Create(u"a.csv");
  {
    TParsedTransaction parent(a);
    auto s = std::make_unique<TParsedTransaction>();
    s->SwitchAccount(a);
    parent.AddSplitTransaction(std::move(s));
    EXPECT_EQ(a->Transactions().size(), 2u);
  }
  EXPECT_FALSE(a->HasTransactions());
}

// ---------------------------------------------------------------------------------------
// Securities

TEST_F(ParsedModelTest, SecuritiesRegisteredByName) {
  TParsedTransaction t1, t2, t3, t4;
  t1.SetSecurityName(u"Acme Corp");
  t1.RegisterSecurityByName();
  t2.SetSecurityName(u"ACME CORP ");
  t2.SetTicker(u"ACM");
  t2.RegisterSecurityByName();
  t3.SetSecurityName(u"acme corp");
  t3.RegisterSecurityByName();
  t4.SetSecurityName(u"Beta Fund");
  t4.RegisterSecurityByName();

  TSecurityList& s = Securities();
  ASSERT_EQ(s.Count(), 2);
  EXPECT_EQ(s.Keys(0), u"ACME CORP");
  EXPECT_EQ(s.Objects(0)->ID, u"1");
  EXPECT_EQ(s.Objects(0)->Name, u"Acme Corp");
  EXPECT_EQ(s.Objects(0)->TypeID, u"INTERNAL");
  EXPECT_EQ(s.Objects(0)->Ticker, u"ACM");
  EXPECT_EQ(s.Objects(1)->ID, u"2");
  for (TParsedTransaction* t : {&t1, &t2, &t3}) {
    EXPECT_EQ(t->SecurityID(), u"1");
    EXPECT_EQ(t->SecurityType(), u"INTERNAL");
  }
  EXPECT_EQ(t1.Ticker(), u"");   // registered before the ticker was known
  EXPECT_EQ(t3.Ticker(), u"ACM");  // takes the registered ticker
  EXPECT_EQ(t4.SecurityID(), u"2");

  TParsedTransaction blank;
  blank.SetSecurityName(u"   ");
  blank.RegisterSecurityByName();
  EXPECT_EQ(Securities().Count(), 2);
  EXPECT_EQ(blank.SecurityID(), u"");

  t1.PopulateSecurityByName();
  EXPECT_EQ(t1.Ticker(), u"ACM");
  blank.SetSecurityID(u"9");
  blank.SetSecurityName(u"");
  blank.PopulateSecurityByName();
  EXPECT_EQ(blank.SecurityID(), u"");
}

TEST_F(ParsedModelTest, SecuritiesLookedUpByTypeAndId) {
  TParsedAccount* a = TParsedAccount::Create(u"a.ofx");
  TParsedTransaction t(a);
  t.SetSecurityType(u"CUSIP");
  t.SetSecurityID(u"123456789");
  t.SetSecurityName(u"before");
  t.SetNotTouched();

  // Nothing happens before the registry is made.
  a->PopulateSecurities();
  t.PopulateSecurityById();
  t.PopulateSecurityByName();
  EXPECT_FALSE(SecuritiesExist());
  EXPECT_EQ(t.SecurityName(), u"before");

  RegisterSecurityLookup(u"000", u"", u"Internal", u"");
  RegisterSecurityLookup(u"123456789", u"cusip", u"Acme Corp", u"ACM");
  RegisterSecurityLookup(u"123456789", u"CUSIP", u"Acme Corporation", u"ACME");
  ASSERT_EQ(Securities().Count(), 2);
  EXPECT_EQ(Securities().Keys(0), u"INTERNAL:000");
  EXPECT_EQ(Securities().Objects(1)->ID, u"1");
  EXPECT_EQ(Securities().Objects(1)->TypeID, u"cusip");

  a->PopulateSecurities();
  EXPECT_EQ(t.SecurityName(), u"Acme Corporation");
  EXPECT_EQ(t.Ticker(), u"ACME");
  EXPECT_FALSE(t.isTouched());
}

// The registry is looked up once per investment row and per security of an OFX file, so
// it is a hash index over case-folded keys; it must still answer as a case-insensitive
// search of the list would: first equal key wins, and Clear forgets the index too.
TEST_F(ParsedModelTest, SecurityListIndexActsAsCaseInsensitiveSearch) {
  TSecurityList list;
  EXPECT_EQ(list.AddObject(u"CUSIP:1", std::make_unique<TSecurity>()), 0);
  EXPECT_EQ(list.AddObject(u"\u00C9COLE FUND", std::make_unique<TSecurity>()), 1);
  EXPECT_EQ(list.AddObject(u"cusip:1", std::make_unique<TSecurity>()), 2);  // a later equal key
  EXPECT_EQ(list.AddObject(u"\u212A FUND", std::make_unique<TSecurity>()), 3);
  EXPECT_EQ(list.IndexOf(u"Cusip:1"), 0);
  EXPECT_EQ(list.IndexOf(u"\u00E9cole fund"), 1);
  EXPECT_EQ(list.IndexOf(u"k fund"), 3);
  EXPECT_EQ(list.IndexOf(u"CUSIP:10"), -1);
  list.Clear();
  EXPECT_EQ(list.IndexOf(u"CUSIP:1"), -1);
  EXPECT_EQ(list.AddObject(u"CUSIP:2", std::make_unique<TSecurity>()), 0);
  EXPECT_EQ(list.IndexOf(u"cusip:2"), 0);

  // Many securities, as a large OFX security list gives: each found again by its key.
  for (int i = 0; i < 3000; ++i) RegisterSecurityLookup(IntToStr(i), u"CUSIP", u"S" + IntToStr(i), u"");
  ASSERT_EQ(Securities().Count(), 3000);
  for (int i = 0; i < 3000; i += 7) {
    const int at = Securities().IndexOf(u"cusip:" + IntToStr(i));
    ASSERT_EQ(at, i);
    EXPECT_EQ(Securities().Objects(at)->Name, u"S" + IntToStr(i));
  }
}

// ---------------------------------------------------------------------------------------
// Ownership and destruction order

TEST_F(ParsedModelTest, ListFreedBeforeTheAccounts) {
  TParsedTransactionList list;
  AddRow(list, u"Visa", u"1");
  AddRow(list, u"Visa", u"1");
  AddRow(list, u"Bank", u"2");
  TParsedAccount* visa = list[0]->Account();
  list.clear();
  EXPECT_FALSE(visa->HasTransactions());
  EXPECT_EQ(TParsedAccount::RegistryCount(), 2);
  TParsedAccount::ClearRegistry();
  EXPECT_EQ(TParsedAccount::RegistryCount(), 0);
}

TEST_F(ParsedModelTest, AccountsFreedBeforeTheList) {
  TParsedTransactionList list;
  AddRow(list, u"Visa", u"1");
  AddRow(list, u"Bank", u"2");
  list[1]->SetMemo(u"kept");
  TParsedAccount::ClearRegistry();
  // The list still owns its transactions; they only lost their account.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->Account(), nullptr);
  EXPECT_EQ(list[1]->AccountName(), u"");
  EXPECT_EQ(list[1]->Memo(), u"kept");
  // A new account of the same label is a fresh one; reattaching works.
  EXPECT_NE(list[1]->AssignAccount(u"Bank:2", u"b.csv"), nullptr);
  list.clear();
}

TEST_F(ParsedModelTest, AdoptedTransactionsGoWithTheirAccount) {
  TParsedAccount* a = TParsedAccount::Create(u"a.ofx");
  TParsedAccount* witness = TParsedAccount::Create(u"w.ofx");
  auto t = std::make_unique<TParsedTransaction>();
  // A split part attached elsewhere shows when its parent is freed.
  auto part = std::make_unique<TParsedTransaction>();
  part->SwitchAccount(witness);
  t->AddSplitTransaction(std::move(part));
  TParsedTransaction* adopted = a->AdoptTransaction(std::move(t));
  EXPECT_EQ(adopted->Account(), a);
  EXPECT_TRUE(witness->HasTransactions());

  TParsedAccount::Destroy(a);
  EXPECT_FALSE(witness->HasTransactions());
  EXPECT_EQ(TParsedAccount::RegistryCount(), 1);
}

TEST_F(ParsedModelTest, AdoptedTransactionFollowsItsAccountWhenMoved) {
  TParsedAccount* a = TParsedAccount::Create(u"a.ofx");
  TParsedAccount* b = TParsedAccount::Create(u"b.ofx");
  TParsedTransaction* t = a->AdoptTransaction(std::make_unique<TParsedTransaction>());
  t->SwitchAccount(b);
  TParsedAccount::Destroy(a);
  // Still alive: b owns it now.
  t->SetMemo(u"alive");
  EXPECT_EQ(b->Transactions().size(), 1u);
  EXPECT_EQ(t->Memo(), u"alive");

  // Removed and not attached elsewhere, it stays with b until b goes.
  b->RemoveTransaction(t);
  EXPECT_EQ(t->Account(), nullptr);
  TParsedAccount::Destroy(b);
  EXPECT_EQ(TParsedAccount::RegistryCount(), 0);
}

TEST_F(ParsedModelTest, DestroyingAnAccountClearsParentLinksAndNotifies) {
  TParsedAccount* child = TParsedAccount::Create(u"a.csv");
  child->SetAccountName(u"Child");
  TParsedAccount* parent = child->AssignParentAccount(u"Default", u"p.csv");
  EXPECT_NE(parent, child);  // the child is labelled "Child", so a new one is made
  EXPECT_EQ(parent->FileName(), u"p.csv");
  parent->SetAccountName(u"Parent");
  parent->SetAccountID(u"P1");
  EXPECT_EQ(child->AssignParentAccount(u"Parent:P1", u"x.csv"), parent);
  EXPECT_EQ(TParsedAccount::RegistryCount(), 2);

  TParsedTransaction t(child);
  EXPECT_EQ(t.ParentAccountName(), u"Parent");
  EXPECT_EQ(t.ParentAccountID(), u"P1");

  std::vector<TParsedAccount*> seen;
  parent->AddViewNotify([&](TParsedAccount* s) { seen.push_back(s); });
  parent->AddViewNotify([&](TParsedAccount* s) {
    seen.push_back(s);
    // By then the account has left the registry.
    EXPECT_EQ(TParsedAccount::RegistryCount(), 1);
  });
  TParsedAccount::Destroy(parent);
  EXPECT_EQ(seen, (std::vector<TParsedAccount*>{parent, parent}));
  EXPECT_EQ(child->ParentAccount(), nullptr);
  EXPECT_EQ(t.ParentAccountName(), u"");
}

// Detaching leaves holes in the account's list that are closed later, in front, in the
// middle or at the end. Whatever the pattern, the list read keeps the order in which the
// remaining transactions were attached.
// Run once as it is and once with the index a transaction keeps of its place capped low, so
// that the account renumbers its list again and again on the way.
class RemovalOrderTest : public ParsedModelTest, public ::testing::WithParamInterface<size_t> {
 protected:
  void SetUp() override {
    ParsedModelTest::SetUp();
    FSaved = TParsedAccount::MostAccountIndex;
    TParsedAccount::MostAccountIndex = GetParam();
  }
  void TearDown() override {
    TParsedAccount::MostAccountIndex = FSaved;
    ParsedModelTest::TearDown();
  }

 private:
  size_t FSaved = 0;
};

INSTANTIATE_TEST_SUITE_P(IndexLimits, RemovalOrderTest, ::testing::Values(size_t{UINT32_MAX}, size_t{37}));

TEST_P(RemovalOrderTest, RemovalsKeepTheOrderOfTheRest) {
  TParsedAccount* a = TParsedAccount::Create(u"a.csv");
  TParsedTransactionList owned;
  std::vector<TParsedTransaction*> expected;
  auto add = [&] {
    owned.push_back(std::make_unique<TParsedTransaction>(a));
    expected.push_back(owned.back().get());
  };
  auto remove = [&](size_t i) {
    TParsedTransaction* t = expected[i];
    expected.erase(expected.begin() + static_cast<ptrdiff_t>(i));
    a->RemoveTransaction(t);
    ASSERT_EQ(t->Account(), nullptr);
    a->RemoveTransaction(t);  // no longer there: nothing happens
  };
  uint32_t seed = 7;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  for (int i = 0; i < 200; ++i) add();
  for (int round = 0; round < 40; ++round) {
    // Runs from the front, from the back and from anywhere, with attachments between.
    const uint32_t kind = next(4);
    for (uint32_t k = 0, n = 1 + next(40); k < n && !expected.empty(); ++k) {
      if (kind == 0) remove(0);
      if (kind == 1) remove(expected.size() - 1);
      if (kind == 2) remove(next(static_cast<uint32_t>(expected.size())));
      if (kind == 3) add();
      ASSERT_EQ(a->HasTransactions(), !expected.empty());
    }
    if (round % 3 == 0) {
      ASSERT_EQ(a->Transactions(), expected) << round;
    }
    // A detached transaction attached again goes to the end.
    if (round % 5 == 0 && !expected.empty()) {
      TParsedTransaction* t = expected.front();
      remove(0);
      a->AddTransaction(t);
      expected.push_back(t);
    }
  }
  EXPECT_EQ(a->Transactions(), expected);
  // Freeing what is left, the list's own order: the account ends empty and usable.
  owned.clear();
  EXPECT_FALSE(a->HasTransactions());
  EXPECT_TRUE(a->Transactions().empty());
  add();
  EXPECT_EQ(a->Transactions(), expected);
}

// A removal from the edge of the range has it rebuilt from the rest; that range is the
// one of the dates the transactions had at the removal, whatever comes after it.
TEST_F(ParsedModelTest, RangeRebuiltAfterRemovalUsesTheDatesOfThatMoment) {
  struct Case {
    const char* name;
    void (*after)(TParsedAccount* a, TParsedTransaction* t1, TParsedTransaction* t5,
                  TParsedTransaction* t3);
    TDate min, max;
  } cases[] = {
      // Rebuilt to Mar 3 - Mar 5, then widened by the new date.
      {"Redated", [](TParsedAccount*, TParsedTransaction*, TParsedTransaction*,
                     TParsedTransaction* t3) { t3->SetDate(kMar9); },
       kMar3, kMar9},
      {"FreedKeepingTheRange", [](TParsedAccount*, TParsedTransaction*, TParsedTransaction* t5,
                                  TParsedTransaction*) {
         TParsedTransaction::DestroyButKeepAccount(std::unique_ptr<TParsedTransaction>(t5));
       },
       kMar3, kMar5},
      {"Widened", [](TParsedAccount* a, TParsedTransaction*, TParsedTransaction*,
                     TParsedTransaction*) {
         auto t = std::make_unique<TParsedTransaction>();
         t->SetDate(kMar9);
         a->AdoptTransaction(std::move(t));
       },
       kMar3, kMar9},
      // The last removal leaves the range of the last transaction alone.
      {"AllRemoved", [](TParsedAccount* a, TParsedTransaction*, TParsedTransaction* t5,
                        TParsedTransaction* t3) {
         a->RemoveTransaction(t3);
         a->RemoveTransaction(t5);
       },
       kMar5, kMar5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TParsedAccount::ClearRegistry();
    TParsedAccount* a = TParsedAccount::Create(u"a.csv");
    TParsedTransactionList list;
    for (TDate d : {kMar1, kMar5, kMar3}) {
      list.push_back(std::make_unique<TParsedTransaction>(a));
      list.back()->SetDate(d);
    }
    a->RemoveTransaction(list[0].get());  // Mar 1, an edge
    TParsedTransaction* t5 = list[1].get();
    if (std::string(c.name) == "FreedKeepingTheRange") (void)list[1].release();
    c.after(a, list[0].get(), t5, list[2].get());
    EXPECT_EQ(a->MinDate(), c.min);
    EXPECT_EQ(a->MaxDate(), c.max);
  }
}

TEST_F(ParsedModelTest, DestroyButKeepAccountLeavesTheRangeAlone) {
  TParsedAccount* a = TParsedAccount::Create(u"a.csv");
  TParsedTransactionList list;
  for (TDate d : {kMar1, kMar5}) {
    list.push_back(std::make_unique<TParsedTransaction>(a));
    list.back()->SetDate(d);
  }
  TParsedTransaction::DestroyButKeepAccount(std::move(list[1]));
  TParsedTransaction::DestroyButKeepAccount(nullptr);
  EXPECT_EQ(a->Transactions().size(), 1u);
  EXPECT_EQ(a->MaxDate(), kMar5);
}

}  // namespace
}  // namespace moravex
