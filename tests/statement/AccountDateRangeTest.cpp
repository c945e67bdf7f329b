// An account's date range as transactions join and leave it, and its balance spread over them.
#include "ParsedModelFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/FormatSettings.h"

namespace moravex {
namespace {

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
