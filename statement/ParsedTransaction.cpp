#include "statement/ParsedTransaction.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/FormatSettings.h"
#include "platform/NumberText.h"
#include "statement/MatchHelper.h"
#include "statement/ParserCommons.h"

namespace moravex {

namespace {

// Bank boiler-plate that some OFX files put in the payee instead of the merchant's name.
constexpr char16_t kMemoPhrases[] =
    u"\"DEBIT PURCHASE\",\"DEBIT CARD PURCHASE\",\"Mobile Purchase Sign Based\","
    u"\"DEBIT PIN PURCHASE\",\"POS PURCHASE\",\"BILL PAYMENT\",\"ACH ELECTRONIC CREDIT\","
    u"\"OTHER DECREASE\",\"INCOMING WIRE TRANSFER\"";
// Small card payments at these merchants are money out on every statement.
constexpr char16_t kSmallPurchaseMerchants[] = u"\"STARBUCKS\",\"DONALDS\",\"SHELL\",\"EXXO\"";
constexpr char16_t kPaymentThanks[] = u"\"PAYMENTTHANK\"";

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

TRegistries& Registries() {
  static TRegistries registries;
  return registries;
}

// Milliseconds of a clock that only goes forward; only its text appears in an account's
// list identifier, to keep identifiers of different runs apart.
int64_t TickCountMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Rounds to the nearest integer, halves to the even neighbour.
double RoundHalfEven(double x) {
  double r = std::floor(x);
  double diff = x - r;
  if (diff > 0.5) return r + 1;
  if (diff < 0.5) return r;
  return std::fmod(r, 2.0) == 0 ? r : r + 1;
}

u16 CollapseDoubleSpaces(u16v s) {
  // Each pass shortens the text, so this ends.
  u16 r(s);
  while (r.find(u"  ") != u16::npos) r = ReplaceAll(r, u"  ", u" ");
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TParsedTransaction

const u16& TParsedTransaction::TLazyText::Empty() {
  static const u16 empty;
  return empty;
}

TParsedTransaction::TParsedTransaction() = default;

TParsedTransaction::TParsedTransaction(TParsedAccount* AAccount) {
  if (AAccount) AAccount->AddTransaction(this);
}

TParsedTransaction::TParsedTransaction(u16v ALabel, u16v AFileName) {
  AssignAccount(ALabel, AFileName);
}

TParsedTransaction::~TParsedTransaction() {
  // Split parts first: one of them may be attached to an account too.
  if (FExt) FExt->Split.reset();
  if (FAccount) FAccount->RemoveTransaction(this);
}

TParsedAccount* TParsedTransaction::AssignAccount(u16v ALabel, u16v AFileName) {
  TParsedAccount* found = TParsedAccount::FindByLabel(ALabel);
  if (!found) found = TParsedAccount::Create(AFileName);
  if (found != FAccount) {
    if (FAccount) FAccount->RemoveTransaction(this);
    found->AddTransaction(this);
  }
  SetTouched();
  return found;
}

TParsedAccount* TParsedTransaction::SwitchAccount(TParsedAccount* A) {
  if (!A) return nullptr;
  if (A != FAccount) {
    if (FAccount) FAccount->RemoveTransaction(this);
    A->AddTransaction(this);
  }
  SetTouched();
  return A;
}

int TParsedTransaction::AddSplitTransaction(std::unique_ptr<TParsedTransaction> S) {
  if (!S) return -1;
  SetSplitParent(true);
  S->SetSplitPart(true);
  TExtension& e = Ext();
  if (!e.Split) e.Split = std::make_unique<TParsedTransactionList>();
  e.Split->push_back(std::move(S));
  return static_cast<int>(e.Split->size()) - 1;
}

TParsedTransaction* TParsedTransaction::SplitItem(int i) const {
  const TParsedTransactionList* split = Split();
  if (!split || i < 0 || i >= static_cast<int>(split->size())) return nullptr;
  return (*split)[static_cast<size_t>(i)].get();
}

double TParsedTransaction::GetSplitAmounts(int i) const {
  const TParsedTransaction* s = SplitItem(i);
  return s ? s->SplitAmount() : 0;
}

u16 TParsedTransaction::GetSplitCategory(int i) const {
  const TParsedTransaction* s = SplitItem(i);
  return s ? s->RawCategory() : u16();
}

void TParsedTransaction::EnhanceMemo() {
  const u16 oldPayee = FPayee;
  const u16 oldMemo = Memo();
  u16 payee = oldPayee;
  u16 memo = oldMemo;
  if (TMatchHelper::Match(oldPayee, kMemoPhrases, true, false)) {
    payee = oldMemo;
  } else if (TMatchHelper::Match(oldPayee, kMemoPhrases, false, true) && !oldMemo.empty() &&
             oldMemo != oldPayee) {
    memo = oldMemo + u" " + oldPayee;
    payee = oldMemo;
  } else if (oldPayee != oldMemo && TMatchHelper::Match(oldMemo, kMemoPhrases, false, true)) {
    memo = oldPayee + u" " + oldMemo;
  }
  payee = CollapseDoubleSpaces(payee);
  memo = CollapseDoubleSpaces(memo);
  if (payee != oldPayee) {
    KeepMappedPayee();
    FPayee = std::move(payee);
  }
  if (memo != oldMemo) StoreMemo(std::move(memo));
}

void TParsedTransaction::KeepMappedPayee() {
  if (!FMappedPayeeIsPayee) return;
  FMappedPayee.Set(u16v(FPayee));
  FMappedPayeeIsPayee = false;
}

void TParsedTransaction::KeepMemo() {
  if (!FMemoIsRawMemo) return;
  FMemo.Set(u16v(FRawMemo));
  FMemoIsRawMemo = false;
}

void TParsedTransaction::StoreMemo(u16&& v) {
  // The scan sets the memo to the raw memo: one text serves both.
  if (!v.empty() && v == FRawMemo) {
    FMemo.Set(u16());
    FMemoIsRawMemo = true;
  } else {
    FMemo.Set(std::move(v));
    FMemoIsRawMemo = false;
  }
}

int TParsedTransaction::NeedReverse() const {
  const u16 text = UpperCase(Memo() + FPayee);
  const double amount = Amount();
  int vote = 0;
  if (amount != 0 && std::fabs(amount) < 200 &&
      TMatchHelper::Match(text, kSmallPurchaseMerchants, false, false))
    vote = amount > 0 ? 1 : -1;
  if (TMatchHelper::Match(text, kPaymentThanks, false, false)) vote = amount < 0 ? 1 : -1;
  return vote;
}

void TParsedTransaction::RegisterSecurityByName() {
  const u16 key = Trim(UpperCase(SecurityName()));
  if (key.empty()) return;
  TSecurityList& list = Securities();
  int i = list.IndexOf(key);
  TSecurity* sec = nullptr;
  if (i < 0) {
    auto s = std::make_unique<TSecurity>();
    s->TypeID = u"INTERNAL";
    s->Name = SecurityName();
    if (!Ticker().empty()) s->Ticker = Ticker();
    sec = s.get();
    i = list.AddObject(key, std::move(s));
    sec->ID = IntToStr(i + 1);
  } else {
    sec = list.Objects(i);
    if (!Ticker().empty())
      sec->Ticker = Ticker();
    else
      SetTicker(sec->Ticker);
  }
  SetSecurityID(sec->ID);
  SetSecurityType(sec->TypeID);
}

void TParsedTransaction::PopulateSecurityByName() {
  if (!SecuritiesExist()) return;
  if (SecurityName().empty()) {
    if (FExt) {
      FExt->SecurityID.clear();
      FExt->SecurityType.clear();
    }
    return;
  }
  const TSecurityList& list = Securities();
  const int i = list.IndexOf(Trim(UpperCase(SecurityName())));
  if (i < 0) return;
  const TSecurity* sec = list.Objects(i);
  SetExtText(&TExtension::SecurityID, sec->ID);
  SetExtText(&TExtension::SecurityType, sec->TypeID);
  SetExtText(&TExtension::Ticker, sec->Ticker);
}

void TParsedTransaction::PopulateSecurityById() {
  if (!SecuritiesExist() || SecurityID().empty()) return;
  const TSecurityList& list = Securities();
  const int i = list.IndexOf(SecurityType() + u":" + SecurityID());
  if (i < 0) return;
  const TSecurity* sec = list.Objects(i);
  SetExtText(&TExtension::SecurityName, sec->Name);
  SetExtText(&TExtension::Ticker, sec->Ticker);
}

void TParsedTransaction::DestroyButKeepAccount(std::unique_ptr<TParsedTransaction> T) {
  if (!T) return;
  // Leaving the transaction in the account's list would leave a dangling pointer there;
  // what "keep" preserves is the account's date range.
  if (TParsedAccount* a = T->FAccount) {
    // The range kept is the one of the list with T still in it.
    a->SettleRange();
    if (a->DetachTransaction(T.get())) a->FRangeExact = false;
  }
  T->FAccount = nullptr;
  T.reset();
}

u16 TParsedTransaction::RawCategory() const {
  return RawJustCategory() + u" /" + Trim(RawTag());
}

u16 TParsedTransaction::ClassTag() const { return RawClass().empty() ? RawTag() : RawClass(); }

u16 TParsedTransaction::Notes() const { return Trim(Memo() + u" " + Reference2()); }

u16 TParsedTransaction::NotesWithoutCategory() const {
  const u16& memo = Memo();
  if (memo.empty()) return FPayee;
  if (FPayee.empty()) return memo;
  return memo + u": " + FPayee;
}

u16 TParsedTransaction::Description() const { return FPayee.empty() ? Memo() : FPayee; }

u16 TParsedTransaction::DescriptionOriginal() const { return Description(); }

u16 TParsedTransaction::Currency() const {
  const u16& currency = ExtText(&TExtension::Currency);
  if (!currency.empty()) return currency;
  return FAccount ? FAccount->Currency() : u16();
}

double TParsedTransaction::Price() const {
  const double price = FExt ? FExt->Price : 0;
  if (price != 0) return price;
  const double amount = Amount();
  const double quantity = Quantity();
  if (quantity == 0 || amount == 0) return 0;
  const double p = (std::fabs(amount) - std::fabs(Commission())) / std::fabs(quantity);
  return RoundHalfEven(p * 10000) / 10000;
}

double TParsedTransaction::SplitAmount() const {
  if (FSplitParent) return 0;
  if (FSplitPart) return FExt ? FExt->SplitAmount : 0;
  return Amount();
}

double TParsedTransaction::OutputAmount() const { return FSplitPart ? SplitAmount() : Amount(); }

u16 TParsedTransaction::AccountName() const { return FAccount ? FAccount->AccountName() : u16(); }
u16 TParsedTransaction::AccountRawType() const {
  return FAccount ? FAccount->AccountRawType() : u16();
}
u16 TParsedTransaction::BankID() const { return FAccount ? FAccount->BankID() : u16(); }
u16 TParsedTransaction::BranchID() const { return FAccount ? FAccount->BranchID() : u16(); }
u16 TParsedTransaction::FileName() const { return FAccount ? FAccount->FileName() : u16(); }
u16 TParsedTransaction::IntuBID() const { return FAccount ? FAccount->IntuBID() : u16(); }
u16 TParsedTransaction::FinancialOrganization() const {
  return FAccount ? FAccount->FinancialOrganization() : u16();
}
u16 TParsedTransaction::FinancialOrganizationID() const {
  return FAccount ? FAccount->FinancialOrganizationID() : u16();
}
u16 TParsedTransaction::AccountID() const { return FAccount ? FAccount->GetAccountID() : u16(); }
uint8_t TParsedTransaction::AccountType() const { return FAccount ? FAccount->AccountType() : 0; }
double TParsedTransaction::AccountBalance() const { return FAccount ? FAccount->Balance() : 0; }
int TParsedTransaction::AccountOrderId() const { return FAccount ? FAccount->OrderID() : 0; }

u16 TParsedTransaction::ParentAccountName() const {
  const TParsedAccount* p = FAccount ? FAccount->ParentAccount() : nullptr;
  return p ? p->AccountName() : u16();
}
u16 TParsedTransaction::ParentAccountID() const {
  const TParsedAccount* p = FAccount ? FAccount->ParentAccount() : nullptr;
  return p ? p->AccountID() : u16();
}
u16 TParsedTransaction::ParentAccountType() const {
  const TParsedAccount* p = FAccount ? FAccount->ParentAccount() : nullptr;
  return p ? p->AccountRawType() : u16();
}

void TParsedTransaction::SetMemo(u16v v) {
  // The scan and the payee fill set the memo to the raw memo, which was cleaned up when it
  // was set: when the clean-up changes nothing, it is enough to say that the two are one.
  const bool isRawMemo = v.data() == FRawMemo.data() && v.size() == FRawMemo.size();
  const auto unchanged = [](u16v text) {
    char16_t any = 0;
    for (char16_t c : text) any |= c;
    if (any < 0x80) return true;  // ASCII, the usual memo: nothing to clean up
    return std::none_of(text.begin(), text.end(),
                        [](char16_t c) { return c == u'\u00B7' || c == u'\u2022' || c == u'\u2018'; });
  };
  if (isRawMemo && unchanged(v)) {
    FMemo.Set(u16());
    FMemoIsRawMemo = !v.empty();
  } else {
    StoreMemo(CleanupText(v));
  }
  FHasMemo = true;
  SetTouched();
}

void TParsedTransaction::SetPayee(u16v v) {
  FPayee = CleanupText(v);
  // The mapped payee is the payee until it is mapped: one text serves both.
  FMappedPayee.Set(u16());
  FMappedPayeeIsPayee = true;
  SetTouched();
}

void TParsedTransaction::SetRawCategory(u16v v) {
  FRawJustCategory.Set(CleanupText(v));
  FHasCategory = true;
  SetTouched();
}

void TParsedTransaction::SetRawTag(u16v v) {
  // Tags typed as "a, b" or "a ,b" are stored as "a /b".
  u16 t = CleanupText(v);
  t = ReplaceAll(t, u" , ", u",");
  t = ReplaceAll(t, u", ", u",");
  t = ReplaceAll(t, u" ,", u",");
  t = ReplaceAll(t, u",", u" /");
  SetExtText(&TExtension::RawTag, std::move(t));
  SetTouched();
}

void TParsedTransaction::SetAddress(u16v v) {
  SetExtText(&TExtension::Address, CleanupText(v));
  SetTouched();
}
void TParsedTransaction::SetAddress2(u16v v) {
  SetExtText(&TExtension::Address2, CleanupText(v));
  SetTouched();
}
void TParsedTransaction::SetCheckNum(u16v v) {
  FCheckNum.Set(CleanupText(v));
  SetTouched();
}
void TParsedTransaction::SetCurrency(u16v v) {
  SetExtText(&TExtension::Currency, CleanupText(v));
  SetTouched();
}
void TParsedTransaction::SetMappedPayee(u16v v) {
  FMappedPayee.Set(CleanupText(v));
  FMappedPayeeIsPayee = false;
  SetTouched();
}
void TParsedTransaction::SetNameType(u16v v) {
  SetExtText(&TExtension::NameType, CleanupText(v));
  SetTouched();
}
void TParsedTransaction::SetRawMemo(u16v v) {
  u16 raw = CleanupText(v);
  if (raw != FRawMemo) {
    KeepMemo();
    FRawMemo = std::move(raw);
  }
  SetTouched();
}
void TParsedTransaction::SetRawName(u16v v) {
  FRawName.Set(CleanupText(v));
  SetTouched();
}
void TParsedTransaction::SetReference(u16v v) {
  FReference.Set(CleanupText(v));
  SetTouched();
}
void TParsedTransaction::SetReference2(u16v v) {
  SetExtText(&TExtension::Reference2, CleanupText(v));
  SetTouched();
}

void TParsedTransaction::SetAmount(double v) {
  FAmountIn = 0;
  FAmountOut = 0;
  if (v > 0)
    FAmountIn = v;
  else
    FAmountOut = -v;
  FHasAmount = true;
  SetTouched();
}

void TParsedTransaction::SetAmountIn(double v) {
  FAmountIn = v;
  FHasAmount = true;
  SetTouched();
}

void TParsedTransaction::SetAmountOut(double v) {
  FAmountOut = v;
  FHasAmount = true;
  SetTouched();
}

void TParsedTransaction::SetDate(TDate v) {
  // A range left to compute is the one of the dates before this change.
  if (FAccount) FAccount->SettleRange();
  const TDate old = FDate;
  FDate = v;
  if (FInitiatedDate == 0) FInitiatedDate = v;
  if (FAccount) {
    // Re-dating only widens the range; an old date on its edge may no longer be there.
    if (old != 0 && old != v) FAccount->FRangeExact = false;
    FAccount->UpdateMinMaxDateForTransaction(this);
  }
  SetTouched();
}

// ---------------------------------------------------------------------------------------
// TParsedAccount

TParsedAccount::TParsedAccount(u16v AFileName) : FFileName(AFileName) {}

TParsedAccount* TParsedAccount::Create(u16v AFileName) {
  auto& accounts = Registries().Accounts;
  accounts.push_back(std::unique_ptr<TParsedAccount>(new TParsedAccount(AFileName)));
  TParsedAccount* a = accounts.back().get();
  a->FListID = u"A" + IntToStr(static_cast<int64_t>(accounts.size())) + u"-" + IntToStr(TickCountMs());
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
    if (t) t->FAccount = nullptr;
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

bool TParsedAccount::DetachTransaction(TParsedTransaction* T) {
  // A transaction stands in one list at most, at the index it keeps.
  if (T->FAccountIndex < FBase) return false;
  const size_t i = T->FAccountIndex - FBase;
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
  if (T->FAccount == this) T->FAccount = nullptr;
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
  size_t w = 0;
  for (TParsedTransaction* t : FTransactions) {
    if (!t) continue;
    t->FAccountIndex = w;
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
  if (!T || T->FAccount == this) return;
  // A transaction listed by two accounts would leave a dangling pointer in one of them.
  if (T->FAccount) T->FAccount->RemoveTransaction(T);
  TParsedAccount* owner = T->FOwnerAccount;
  if (owner && owner != this) {
    auto it = std::find_if(owner->FOwned.begin(), owner->FOwned.end(),
                           [T](const std::unique_ptr<TParsedTransaction>& p) { return p.get() == T; });
    if (it != owner->FOwned.end()) {
      FOwned.push_back(std::move(*it));
      owner->FOwned.erase(it);
      T->FOwnerAccount = this;
    }
  }
  T->FAccountIndex = FBase + FTransactions.size();
  FTransactions.push_back(T);
  T->FAccount = this;
  // A range left to compute covers T as well once it is computed.
  if (!FRangePending) UpdateMinMaxDateForTransaction(T);
}

TParsedTransaction* TParsedAccount::AdoptTransaction(std::unique_ptr<TParsedTransaction> T) {
  if (!T) return nullptr;
  TParsedTransaction* t = T.get();
  AddTransaction(t);
  t->FOwnerAccount = this;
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

// ---------------------------------------------------------------------------------------
// Security registry

int TSecurityList::IndexOf(u16v Key) const {
  const auto it = FIndex.find(CaseFold(Key));
  return it == FIndex.end() ? -1 : it->second;
}

int TSecurityList::AddObject(u16 Key, std::unique_ptr<TSecurity> S) {
  const int i = static_cast<int>(FItems.size());
  FIndex.emplace(CaseFold(Key), i);  // an equal key added before keeps its position
  FItems.emplace_back(std::move(Key), std::move(S));
  return i;
}

TSecurityList& Securities() {
  auto& r = Registries();
  if (!r.SecurityList) r.SecurityList = std::make_unique<TSecurityList>();
  return *r.SecurityList;
}

bool SecuritiesExist() { return Registries().SecurityList != nullptr; }

void ClearSecurities() { Registries().SecurityList.reset(); }

void RegisterSecurityLookup(u16v ID, u16v TypeID, u16v Name, u16v Ticker) {
  const u16 type = TypeID.empty() ? u16(u"INTERNAL") : u16(TypeID);
  const u16 key = UpperCase(type) + u":" + u16(ID);
  TSecurityList& list = Securities();
  int i = list.IndexOf(key);
  if (i < 0) {
    auto s = std::make_unique<TSecurity>();
    s->ID = IntToStr(list.Count());
    s->TypeID = type;
    i = list.AddObject(key, std::move(s));
  }
  TSecurity* sec = list.Objects(i);
  sec->Name = Name;
  sec->Ticker = Ticker;
}

}  // namespace moravex
