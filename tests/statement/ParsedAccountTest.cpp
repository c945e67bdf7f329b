// Accounts: their labels, kinds and identifiers, and which account a row joins.
#include "ParsedModelFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace moravex {
namespace {

// ---------------------------------------------------------------------------------------
// Labels and kinds

TEST_F(ParsedModelTest, AccountLabelTakesFirstRuleThatApplies) {
  // The cases show the order the label rule tries: name and id joined by a colon when both are
  // given, else the id alone, else the name alone, else the type, and "Default" when all three are
  // empty; for example "", "", "CREDITCARD" gives "CREDITCARD".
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
    // Each failure is tagged with its expected label, converted to UTF-8, so the failing case can
    // be told apart in the output.
    SCOPED_TRACE(Utf16ToUtf8(c.label));
    EXPECT_EQ(TParsedAccount::GetAccountLabel(c.name, c.id, c.type), c.label);
  }
}

// Text matching words of several groups takes the type of the group tried first: "Debit Card"
// gives 1 rather than 2, and "Creditline" gives 7 while "Credit Line" gives 0; upper and lower
// case match alike, as "petty cash" and "BANKCARD" show.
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
    // Empty text and text matching no group both give 0, and "Asset" gives 0 even though 5 is
    // named ASSET, so the text rules are not the inverse of the type names.
    EXPECT_EQ(TParsedAccount::GetAccountType(c.text), c.type);
  }
}

TEST_F(ParsedModelTest, AccountTypeNames) {
  const char16_t* names[] = {u"UNKNOWN", u"CHEQUING",  u"CREDITCARD", u"CASH",  u"INVESTMENT",
                             u"ASSET",   u"LIABILITY", u"CREDITLINE", u"SAVING"};
  // Types 0 to 8 map to these names in order; any other value, negative ones included, gives
  // "UNKNOWN".
  for (int i = 0; i < 9; ++i) EXPECT_EQ(TParsedAccount::GetAccountRawType(i), names[i]);
  EXPECT_EQ(TParsedAccount::GetAccountRawType(9), u"UNKNOWN");
  EXPECT_EQ(TParsedAccount::GetAccountRawType(255), u"UNKNOWN");
  EXPECT_EQ(TParsedAccount::GetAccountRawType(-1), u"UNKNOWN");
}

TEST_F(ParsedModelTest, AccountIdentifiersAndFinalValues) {
  // A freshly created account has an empty id, so GetAccountID starts out as "".
  TParsedAccount* a = TParsedAccount::Create(u"a.csv");
  EXPECT_EQ(a->GetAccountID(), u"");
  a->SetSubAccountID(u"77");
  // With only a sub-account id set, the combined id is that sub id alone.
  EXPECT_EQ(a->GetAccountID(), u"77");
  a->SetAccountID(u"77");
  // An account id equal to the sub id is not repeated, so the combined id stays "77".
  EXPECT_EQ(a->GetAccountID(), u"77");
  a->SetAccountID(u"1234");
  // A different account id comes first and the sub id follows after a hyphen, giving "1234-77".
  EXPECT_EQ(a->GetAccountID(), u"1234-77");

  a->SetAccountName(u"Visa gold");
  // The name is upper-cased and followed by '#' and the account id without the sub id, so "Visa
  // gold" and "1234" give "VISA GOLD#1234".
  EXPECT_EQ(a->QBJAccountName(), u"VISA GOLD#1234");
  a->SetAccountRawType(u"Visa");
  a->SetAccountType(2);
  EXPECT_EQ(a->FinalAccountName(), u"Visa gold");
  // With no target values set, the final values fall back to the account's own ones; the final id
  // is "1234", not the combined "1234-77".
  EXPECT_EQ(a->FinalAccountID(), u"1234");
  EXPECT_EQ(a->FinalAccountType(), 2);
  a->SetTargetAccountName(u"Card");
  a->SetTargetAccountID(u"999");
  a->SetTargetAccountRawType(u"SAVINGS");
  // Once target values are set they win, and the final type is derived from the target raw type:
  // "SAVINGS" gives 8, the same type that "Savings" text gives.
  EXPECT_EQ(a->FinalAccountName(), u"Card");
  EXPECT_EQ(a->FinalAccountID(), u"999");
  EXPECT_EQ(a->FinalAccountRawType(), u"SAVINGS");
  EXPECT_EQ(a->FinalAccountType(), 8);
}

// ---------------------------------------------------------------------------------------
// Matching transactions to registered accounts

TEST_F(ParsedModelTest, RowsShareTheAccountWhoseLabelEqualsTheirs) {
  TParsedTransactionList list;
  // AddRow builds the label from name and id with an empty type, so these rows get the label
  // "Visa:1234".
  TParsedTransaction* t1 = AddRow(list, u"Visa", u"1234");
  TParsedTransaction* t2 = AddRow(list, u"Visa", u"1234");
  TParsedTransaction* t3 = AddRow(list, u"", u"1234");
  TParsedTransaction* t4 = AddRow(list, u"visa", u"1234");  // labels are case-sensitive

  // The second row with an equal label joins the account the first one registered instead of
  // making a new one.
  EXPECT_EQ(t1->Account(), t2->Account());
  EXPECT_EQ(t1->Account()->AccountLabel(), u"Visa:1234");
  EXPECT_NE(t3->Account(), t1->Account());
  EXPECT_EQ(t3->Account()->AccountLabel(), u"1234");
  EXPECT_NE(t4->Account(), t1->Account());
  // Three distinct labels ("Visa:1234", "1234", "visa:1234") give three registered accounts.
  EXPECT_EQ(TParsedAccount::RegistryCount(), 3);
  EXPECT_EQ(t1->Account()->Transactions().size(), 2u);
  // Attaching by label marks the row as touched, whereas constructing a row with an account leaves
  // it untouched.
  EXPECT_TRUE(t1->isTouched());
}

TEST_F(ParsedModelTest, DefaultAccountCarriesOverToTheNextFile) {
  TParsedTransactionList first;
  // Constructing with a label and a file name attaches the row to the registry's account for that
  // label, creating it with that file name when none exists.
  first.push_back(std::make_unique<TParsedTransaction>(u"Default", u"first.csv"));
  TParsedAccount* a = first.back()->Account();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->FileName(), u"first.csv");
  EXPECT_EQ(a->AccountLabel(), u"Default");
  a->SetTargetAccountID(u"10000001");
  // Freeing the rows detaches them from the account, but the account itself stays in the registry.
  first.clear();  // the window clears its grid before the next file
  EXPECT_FALSE(a->HasTransactions());

  TParsedTransactionList second;
  second.push_back(std::make_unique<TParsedTransaction>(u"Default", u"second.csv"));
  // The second file's row with the same label gets the same account, so its target id carries
  // over; the row's file name then reads the first file's name.
  EXPECT_EQ(second.back()->Account(), a);
  EXPECT_EQ(second.back()->Account()->TargetAccountID(), u"10000001");
  EXPECT_EQ(second.back()->FileName(), u"first.csv");
  EXPECT_EQ(TParsedAccount::RegistryCount(), 1);
}

TEST_F(ParsedModelTest, ListIdCountsRegisteredAccounts) {
  TParsedAccount* a = TParsedAccount::Create(u"a.csv");
  TParsedAccount* b = TParsedAccount::Create(u"a.csv");
  // ListID begins with "A", the account's 1-based place in the registry and a hyphen, and more
  // text follows.
  EXPECT_TRUE(StartsWith(a->ListID(), u"A1-")) << Utf16ToUtf8(a->ListID());
  EXPECT_TRUE(StartsWith(b->ListID(), u"A2-")) << Utf16ToUtf8(b->ListID());
  EXPECT_GT(a->ListID().size(), 3u);
  EXPECT_EQ(TParsedAccount::RegistryItem(0), a);
  EXPECT_EQ(TParsedAccount::RegistryItem(1), b);
  // Indexes past the last registered account give nullptr.
  EXPECT_EQ(TParsedAccount::RegistryItem(2), nullptr);
}

TEST_F(ParsedModelTest, MovingKeepsBothSidesOfTheLinkInStep) {
  TParsedAccount* a = TParsedAccount::Create(u"a.csv");
  TParsedAccount* b = TParsedAccount::Create(u"b.csv");
  auto t = std::make_unique<TParsedTransaction>(a);
  EXPECT_EQ(t->Account(), a);
  EXPECT_FALSE(t->isTouched());

  // Switching to nullptr is refused: it returns nullptr and the row keeps its account.
  EXPECT_EQ(t->SwitchAccount(nullptr), nullptr);
  EXPECT_EQ(t->Account(), a);
  EXPECT_EQ(t->SwitchAccount(b), b);
  // A switch updates both lists: the row leaves a's list and appears in b's.
  EXPECT_FALSE(Lists(a, t.get()));
  EXPECT_TRUE(Lists(b, t.get()));

  // Attaching directly to another account moves it as well, so no account keeps a pointer
  // to it after it is freed.
  a->AddTransaction(t.get());
  // Adding the same row a second time leaves a single entry in the list.
  a->AddTransaction(t.get());
  EXPECT_EQ(a->Transactions().size(), 1u);
  EXPECT_FALSE(b->HasTransactions());

  // A removed transaction forgets its account, so destroying the account and then the
  // transaction touches nothing freed.
  a->RemoveTransaction(t.get());
  EXPECT_EQ(t->Account(), nullptr);
  // After a is destroyed only b remains registered.
  TParsedAccount::Destroy(a);
  t.reset();
  EXPECT_EQ(TParsedAccount::RegistryCount(), 1);
}

}  // namespace
}  // namespace moravex
