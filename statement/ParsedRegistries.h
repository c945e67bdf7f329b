// The program-wide registries of the statement model, shared by the account and security
// units: the accounts made by TParsedAccount::Create and the security list. Not part of the
// model's interface; callers go through TParsedAccount and Securities().
#pragma once

#include <memory>
#include <vector>

#include "statement/ParsedTransaction.h"

namespace moravex::model_registries {

// Both registries live for the whole program. The securities go first at the end, then
// the accounts, the last one first, as the accounts' own destructors expect.
struct TRegistries {
  // False once the program's end has freed the registries; a static object destroyed after
  // that must not reach them.
  static inline bool Alive = true;
  std::vector<std::unique_ptr<TParsedAccount>> Accounts;
  std::unique_ptr<TSecurityList> SecurityList;

  ~TRegistries() {
    SecurityList.reset();
    DestroyAllAccounts();
    Alive = false;
  }

  void DestroyAllAccounts() {
    while (!Accounts.empty()) {
      std::unique_ptr<TParsedAccount> last = std::move(Accounts.back());
      Accounts.pop_back();
      last.reset();
    }
  }
};

inline TRegistries& Registries() {
  static TRegistries registries;
  return registries;
}

}  // namespace moravex::model_registries
