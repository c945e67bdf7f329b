// TParsedAccount, the account of the statement model; declared with the rest of the model in
// ParsedTransaction.h.
#include "statement/ParsedTransaction.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <utility>

#include "platform/FormatSettings.h"
#include "platform/NumberText.h"
#include "statement/ParsedRegistries.h"

namespace moravex {

using model_registries::Registries;
using model_registries::TRegistries;

namespace {

// Milliseconds of a clock that only goes forward; only its text appears in an account's
// list identifier, to keep identifiers of different runs apart.
int64_t TickCountMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

TParsedAccount::TParsedAccount(u16v AFileName) : FFileName(AFileName) {}

TParsedAccount* TParsedAccount::Create(u16v AFileName) {
  auto& accounts = Registries().Accounts;
  accounts.push_back(std::unique_ptr<TParsedAccount>(new TParsedAccount(AFileName)));
  TParsedAccount* a = accounts.back().get();
  // Built by appending: GCC 12 at -O2 takes a literal put before a temporary string for an
  // overlapping copy and warns (-Wrestrict), which it is not.
  u16 id = u"A";
  id += IntToStr(static_cast<int64_t>(accounts.size()));
  id += u'-';
  id += IntToStr(TickCountMs());
  a->FListID = std::move(id);
  return a;
}

void TParsedAccount::Destroy(TParsedAccount* A) {
  if (!A || !TRegistries::Alive) return;
  auto& accounts = Registries().Accounts;
  auto it = std::find_if(accounts.begin(), accounts.end(),
                         [A](const std::unique_ptr<TParsedAccount>& p) { return p.get() == A; });
  if (it == accounts.end()) return;  // not ours to free (already destroyed)
  std::unique_ptr<TParsedAccount> owned = std::move(*it);
  accounts.erase(it);
  owned.reset();
}

void TParsedAccount::ClearRegistry() { Registries().DestroyAllAccounts(); }

int TParsedAccount::RegistryCount() { return static_cast<int>(Registries().Accounts.size()); }

TParsedAccount* TParsedAccount::RegistryItem(int i) {
  const auto& accounts = Registries().Accounts;
  if (i < 0 || i >= static_cast<int>(accounts.size())) return nullptr;
  return accounts[static_cast<size_t>(i)].get();
}

TParsedAccount* TParsedAccount::FindByLabel(u16v ALabel) {
  for (const auto& a : Registries().Accounts)
    if (a->AccountLabel() == ALabel) return a.get();
  return nullptr;
}

TParsedAccount::~TParsedAccount() {
  // The transactions that a list or a parent owns outlive the account, unattached; the
  // ones handed to the account go with it.
  for (TParsedTransaction* t : FTransactions)
    if (t) t->Detach();
  FTransactions.clear();
  FHoles = FLead = FBase = 0;
  FOwned.clear();

  if (TRegistries::Alive) {
    auto& accounts = Registries().Accounts;
    for (auto it = accounts.begin(); it != accounts.end(); ++it) {
      if (it->get() == this) {
        // Destroyed without going through Destroy: the entry must not free us again.
        (void)it->release();
        accounts.erase(it);
        break;
      }
    }
    for (const auto& a : accounts)
      if (a->FParentAccount == this) a->FParentAccount = nullptr;
  }

  for (const TNotifyEvent& n : FNotifiers)
    if (n) n(this);
}

void TParsedTransaction::SetAccountIndex(size_t v) {
  if (FAccountIndex != kAside && v <= TParsedAccount::MostIndexInBits) {
    FAccountIndex = v;
  } else {
    FAccountIndex = kAside;
    ExtNumbers().AccountIndex = static_cast<uint32_t>(v);
  }
}

bool TParsedAccount::DetachTransaction(TParsedTransaction* T) {
  // A transaction stands in one list at most, at the index it keeps.
  const size_t at = T->AccountIndex();
  if (at < FBase) return false;
  const size_t i = at - FBase;
  if (i >= FTransactions.size() || FTransactions[i] != T) return false;
  FTransactions[i] = nullptr;
  ++FHoles;
  if (i == FLead)
    while (FLead < FTransactions.size() && FTransactions[FLead] == nullptr) ++FLead;
  while (!FTransactions.empty() && FTransactions.back() == nullptr) {
    FTransactions.pop_back();
    --FHoles;
  }
  if (FTransactions.empty()) {
    FLead = 0;
    FBase = 0;
  }
  // Holes are closed once they are half of the list, which keeps the list within twice
  // its transactions at a constant cost per removal. Those in front go by moving the list
  // up, without renumbering the transactions.
  if (FLead > 16 && FLead * 2 > FTransactions.size()) DropLeadingHoles();
  const size_t inner = FHoles - FLead;
  if (inner > 16 && inner * 2 > FTransactions.size()) Compact();
  if (T->Account() == this) T->Detach();
  return true;
}

void TParsedAccount::DropLeadingHoles() const {
  const auto lead = static_cast<std::ptrdiff_t>(FLead);
  FTransactions.erase(FTransactions.begin(), FTransactions.begin() + lead);
  FBase += FLead;
  FHoles -= FLead;
  FLead = 0;
}

void TParsedAccount::Compact() const {
  if (FHoles == FLead) {
    DropLeadingHoles();
    return;
  }
  Renumber();
}

void TParsedAccount::Renumber() const {
  size_t w = 0;
  for (TParsedTransaction* t : FTransactions) {
    if (!t) continue;
    t->SetAccountIndex(w);
    FTransactions[w++] = t;
  }
  FTransactions.resize(w);
  FHoles = 0;
  FLead = 0;
  FBase = 0;
}

void TParsedAccount::ComputeRange() const {
  FMinDate = 0;
  FMaxDate = 0;
  for (const TParsedTransaction* t : FTransactions) {
    if (!t || t->FDate == 0) continue;
    if (t->FDate < FMinDate || FMinDate == 0) FMinDate = t->FDate;
    if (t->FDate > FMaxDate) FMaxDate = t->FDate;
  }
  FRangeExact = true;
  FRangePending = false;
}

void TParsedAccount::AddTransaction(TParsedTransaction* T) {
  if (!T || T->Account() == this) return;
  // A transaction listed by two accounts would leave a dangling pointer in one of them.
  if (TParsedAccount* from = T->Account()) from->RemoveTransaction(T);
  // An adopted transaction belongs to the account it is attached to.
  TParsedAccount* owner = T->Owner();
  if (owner && owner != this) {
    auto it =
        std::find_if(owner->FOwned.begin(), owner->FOwned.end(),
                     [T](const std::unique_ptr<TParsedTransaction>& p) { return p.get() == T; });
    if (it != owner->FOwned.end()) {
      FOwned.push_back(std::move(*it));
      owner->FOwned.erase(it);
    } else {
      T->FAdopted = false;  // not in its owner's list: whoever holds it frees it
    }
  }
  // A transaction keeps its index in 32 bits: an account that has taken four billion
  // transactions without its list ever emptying numbers them afresh from 0.
  if (FBase + FTransactions.size() > MostAccountIndex) Renumber();
  T->SetAccountIndex(FBase + FTransactions.size());
  FTransactions.push_back(T);
  T->AttachTo(this);
  // A range left to compute covers T as well once it is computed.
  if (!FRangePending) UpdateMinMaxDateForTransaction(T);
}

TParsedTransaction* TParsedAccount::AdoptTransaction(std::unique_ptr<TParsedTransaction> T) {
  if (!T) return nullptr;
  TParsedTransaction* t = T.get();
  AddTransaction(t);
  t->FAdopted = true;
  FOwned.push_back(std::move(T));
  return t;
}

void TParsedAccount::RemoveTransaction(TParsedTransaction* T) {
  if (!T) return;
  const TDate d = T->FDate;
  if (!DetachTransaction(T)) return;
  if (!HasTransactions()) {
    // The range stays as it was, which no longer matches an empty list. One left to
    // compute is the range of T alone, the last transaction there was.
    if (FRangePending) {
      FMinDate = d;
      FMaxDate = d;
      FRangePending = false;
    }
    FRangeExact = false;
    return;
  }
  // A range left to compute is the one of the transactions that remain.
  if (FRangePending) return;
  // A date strictly inside an exact range cannot be on its edge, so the rebuilt range would
  // be the same.
  if (FRangeExact && (d == 0 || (d > FMinDate && d < FMaxDate))) return;
  // The range is rebuilt from the rest when it is next needed: freeing a long list removes
  // edge after edge, and must not walk the list once per transaction.
  FRangePending = true;
}

void TParsedAccount::UpdateMinMaxDateForTransaction(const TParsedTransaction* T) {
  if (!T) return;
  SettleRange();
  const TDate d = T->FDate;
  if (d == 0) return;
  if (d < FMinDate || FMinDate == 0) FMinDate = d;
  if (d > FMaxDate) FMaxDate = d;
}

void TParsedAccount::RefreshMinMaxDate() { ComputeRange(); }

u16 TParsedAccount::GetAccountLabel(u16v Name, u16v ID, u16v RawType) {
  if (!Name.empty() && !ID.empty()) return u16(Name) + u":" + u16(ID);
  if (!ID.empty()) return u16(ID);
  if (!Name.empty()) return u16(Name);
  if (!RawType.empty()) return u16(RawType);
  return u"Default";
}

u16 TParsedAccount::AccountLabel() const {
  return GetAccountLabel(FAccountName, FAccountID, FAccountRawType);
}

uint8_t TParsedAccount::GetAccountType(u16v RawText) {
  struct TWord {
    const char16_t* Word;
    uint8_t Type;
  };
  // Tested in this order, the first hit deciding: "DEBIT CARD" is a bank account and
  // "SAVINGS" a savings account.
  static const TWord kWords[] = {
      {u"DEBIT", ACCOUNT_TYPE_CHEQUING},         {u"BANK", ACCOUNT_TYPE_CHEQUING},
      {u"CREDITUNION", ACCOUNT_TYPE_CHEQUING},   {u"CHECKING", ACCOUNT_TYPE_CHEQUING},
      {u"CHEQUING", ACCOUNT_TYPE_CHEQUING},      {u"CASH", ACCOUNT_TYPE_CASH},
      {u"CREDITLINE", ACCOUNT_TYPE_CREDITLINE},  {u"SAVING", ACCOUNT_TYPE_SAVING},
      {u"INVESTMENT", ACCOUNT_TYPE_INVESTMENT},  {u"INVST", ACCOUNT_TYPE_INVESTMENT},
      {u"VISA", ACCOUNT_TYPE_CREDITCARD},        {u"MASTER", ACCOUNT_TYPE_CREDITCARD},
      {u"AMERICAN EXPRESS", ACCOUNT_TYPE_CREDITCARD}, {u"CREDITCARD", ACCOUNT_TYPE_CREDITCARD},
      {u"CREDIT CARD", ACCOUNT_TYPE_CREDITCARD}, {u"CCARD", ACCOUNT_TYPE_CREDITCARD},
  };
  const u16 s = UpperCase(RawText);
  for (const TWord& w : kWords)
    if (Contains(s, w.Word)) return w.Type;
  return ACCOUNT_TYPE_UNKNOWN;
}

u16 TParsedAccount::GetAccountRawType(int Type) {
  static const char16_t* const kNames[] = {u"UNKNOWN", u"CHEQUING",  u"CREDITCARD",
                                           u"CASH",    u"INVESTMENT", u"ASSET",
                                           u"LIABILITY", u"CREDITLINE", u"SAVING"};
  if (Type < 0 || Type > 8) return u"UNKNOWN";
  return kNames[Type];
}

u16 TParsedAccount::GetAccountID() const {
  if (FAccountID.empty()) return FSubAccountID;
  if (!FSubAccountID.empty() && FSubAccountID != FAccountID)
    return FAccountID + u"-" + FSubAccountID;
  return FAccountID;
}

u16 TParsedAccount::FinalAccountName() const {
  return FTargetAccountName.empty() ? FAccountName : FTargetAccountName;
}

u16 TParsedAccount::FinalAccountID() const {
  return FTargetAccountID.empty() ? FAccountID : FTargetAccountID;
}

u16 TParsedAccount::FinalAccountRawType() const {
  return FTargetAccountRawType.empty() ? FAccountRawType : FTargetAccountRawType;
}

uint8_t TParsedAccount::FinalAccountType() const {
  return FTargetAccountRawType.empty() ? FAccountType : GetAccountType(FTargetAccountRawType);
}

u16 TParsedAccount::QBJAccountName() const {
  u16 r;
  if (!FAccountName.empty() && !FAccountID.empty())
    r = FAccountName + u"#" + FAccountID;
  else if (!FAccountName.empty())
    r = FAccountName;
  else
    r = FAccountID;
  return UpperCase(r);
}

void TParsedAccount::AddViewNotify(TNotifyEvent N) { FNotifiers.push_back(std::move(N)); }

TParsedAccount* TParsedAccount::AssignParentAccount(u16v ALabel, u16v AFileName) {
  TParsedAccount* found = FindByLabel(ALabel);
  if (!found) found = Create(AFileName);
  if (found != FParentAccount) FParentAccount = found;
  return found;
}

void TParsedAccount::ApplyBalance(bool AForward, bool ASubtract) {
  double b = 0;
  if (TryStrToFloat(FRawBalance, b, FormatSettings()))
    FBalance = b;
  else
    b = FBalance;
  Compact();
  if (AForward) {
    for (TParsedTransaction* t : FTransactions) {
      t->SetBalance(b);
      const double delta = t->Amount() * t->Rate();
      b = ASubtract ? b - delta : b + delta;
    }
  } else {
    for (auto it = FTransactions.rbegin(); it != FTransactions.rend(); ++it) {
      TParsedTransaction* t = *it;
      t->SetBalance(b);
      b = ASubtract ? b + t->Amount() : b - t->Amount();
    }
  }
}

void TParsedAccount::PopulateSecurities() {
  if (!SecuritiesExist()) return;
  Compact();
  for (TParsedTransaction* t : FTransactions) t->PopulateSecurityById();
}

}  // namespace moravex
