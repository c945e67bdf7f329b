// Who frees a transaction, in either order of destruction, and the account's list as they go.
#include "ParsedModelFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>
#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace moravex {
namespace {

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

// Removed from the account that adopted it, a transaction belongs to no account for all its
// account fields and dates, yet that account still owns it: attached again it is listed once,
// attached elsewhere it goes with its new account and outlives the one it left.
TEST_F(ParsedModelTest, DetachedAdoptedTransactionIsInNoAccountYetStaysOwned) {
  TParsedAccount* a = TParsedAccount::Create(u"a.ofx");
  a->SetAccountName(u"Checking");
  a->SetCurrency(u"USD");
  TParsedAccount* b = TParsedAccount::Create(u"b.ofx");
  TParsedTransaction* t = a->AdoptTransaction(std::make_unique<TParsedTransaction>());
  t->SetDate(kMar5);
  a->RemoveTransaction(t);
  EXPECT_EQ(t->Account(), nullptr);
  EXPECT_EQ(t->AccountName(), u"");
  EXPECT_EQ(t->Currency(), u"");
  t->SetDate(kMar9);  // widens no account's range
  EXPECT_EQ(a->GetMaxDate(), kMar5);
  EXPECT_FALSE(a->HasTransactions());

  a->AddTransaction(t);
  a->AddTransaction(t);
  EXPECT_EQ(a->Transactions(), std::vector<TParsedTransaction*>{t});
  EXPECT_EQ(a->GetMaxDate(), kMar9);
  a->RemoveTransaction(t);
  t->SwitchAccount(b);
  TParsedAccount::Destroy(a);
  t->SetMemo(u"alive");  // b owns it now
  EXPECT_EQ(t->Account(), b);
  EXPECT_EQ(b->Transactions(), std::vector<TParsedTransaction*>{t});
  EXPECT_EQ(t->Memo(), u"alive");
  TParsedAccount::Destroy(b);  // and frees it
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

// A transaction keeps its place in its account's list in a few bits of its own, and a place
// past them aside: a ring of transactions moved from the front of the list to its end, one
// at a time, takes places beyond those bits (lowered here) while the account keeps finding
// each of them for its removal.
TEST_F(ParsedModelTest, PlacesPastTheirBitsStillFindTheirTransactions) {
  const size_t saved = TParsedAccount::MostIndexInBits;
  TParsedAccount::MostIndexInBits = 50;
  TParsedAccount* a = TParsedAccount::Create(u"a.csv");
  std::vector<std::unique_ptr<TParsedTransaction>> ring;
  for (int i = 0; i < 20; ++i) ring.push_back(std::make_unique<TParsedTransaction>(a));
  std::vector<TParsedTransaction*> expected;
  for (const auto& t : ring) expected.push_back(t.get());
  const size_t moves = 1000;
  for (size_t k = 0; k < moves; ++k) {
    TParsedTransaction* t = ring[k % ring.size()].get();
    a->RemoveTransaction(t);
    a->AddTransaction(t);
  }
  std::rotate(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(moves % ring.size()), expected.end());
  EXPECT_EQ(a->Transactions(), expected);
  for (size_t i = 0; i < expected.size(); i += 2) {
    a->RemoveTransaction(expected[i]);
    EXPECT_EQ(expected[i]->Account(), nullptr) << i;
  }
  EXPECT_EQ(a->Transactions().size(), expected.size() / 2);
  ring.clear();
  EXPECT_FALSE(a->HasTransactions());
  TParsedAccount::MostIndexInBits = saved;
}

}  // namespace
}  // namespace moravex
