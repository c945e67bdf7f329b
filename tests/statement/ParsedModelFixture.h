// The fixture of the statement model's tests: every test starts and ends with empty
// registries, and a few dates and helpers that several of them share.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "ProgramState.h"
#include "platform/DateTime.h"
#include "statement/ParsedTransaction.h"

namespace moravex {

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

inline const TDate kMar1 = EncodeDate(2024, 3, 1);
inline const TDate kMar2 = EncodeDate(2024, 3, 2);
inline const TDate kMar3 = EncodeDate(2024, 3, 3);
inline const TDate kMar5 = EncodeDate(2024, 3, 5);
inline const TDate kMar9 = EncodeDate(2024, 3, 9);

}  // namespace moravex
