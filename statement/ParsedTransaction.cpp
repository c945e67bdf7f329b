#include "statement/ParsedTransaction.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstddef>
#include <cstring>

#include "platform/BulkMemory.h"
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

namespace {

// The pools of transactions and of their side records (the rare fields' extension, its text
// nodes): a statement makes a transaction a row, and a bank line with a reference an
// extension and a text node besides. Made at first use and never destroyed (see
// TSharedSlotPool). Only the GUI thread makes and frees transactions, like every other
// program-wide state of the model.
TSharedSlotPool& TransactionPool() {
  static TSharedSlotPool pool(sizeof(TParsedTransaction), alignof(TParsedTransaction));
  return pool;
}

// SlotBytes: the same at every call (the larger of the side records).
TSharedSlotPool& SidePool(size_t SlotBytes) {
  static TSharedSlotPool pool(SlotBytes, alignof(std::max_align_t));
  return pool;
}

}  // namespace

// A million-row statement holds a million of these: a byte more is a megabyte more.
static_assert(sizeof(void*) != 8 || sizeof(TParsedTransaction) <= 72,
              "a transaction outgrew its 72 bytes");

void* TParsedTransaction::operator new(size_t Bytes) {
  if (Bytes != sizeof(TParsedTransaction)) return ::operator new(Bytes);
  return TransactionPool().Allocate();
}

void TParsedTransaction::operator delete(void* P, size_t Bytes) noexcept {
  if (!P) return;
  if (Bytes != sizeof(TParsedTransaction)) return ::operator delete(P);
  TransactionPool().Free(P);
}

void* TParsedTransaction::NewSide(size_t Bytes) {
  if (Bytes > kSideSlotBytes) return ::operator new(Bytes);
  return SidePool(kSideSlotBytes).Allocate();
}

void TParsedTransaction::DeleteSide(void* P, size_t Bytes) noexcept {
  if (!P) return;
  if (Bytes > kSideSlotBytes) return ::operator delete(P);
  SidePool(kSideSlotBytes).Free(P);
}

const u16& TParsedTransaction::EmptyText() {
  static const u16 empty;
  return empty;
}

TParsedTransaction::TTextNode* TParsedTransaction::FindText(TTextField Field) const {
  if (!FExt) return nullptr;
  for (TTextNode* node = FExt->Texts.get(); node; node = node->Next.get())
    if (node->Field == Field) return node;
  return nullptr;
}

void TParsedTransaction::SetExtText(TTextField Field, u16&& v) {
  if (TTextNode* node = FindText(Field)) {
    node->Text = std::move(v);
  } else if (!v.empty()) {
    TExtension& e = Ext();
    e.Texts.reset(new TTextNode{std::move(e.Texts), Field, std::move(v)});
  }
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
  if (TParsedAccount* a = Account()) a->RemoveTransaction(this);
}

TParsedAccount* TParsedTransaction::AssignAccount(u16v ALabel, u16v AFileName) {
  TParsedAccount* found = TParsedAccount::FindByLabel(ALabel);
  if (!found) found = TParsedAccount::Create(AFileName);
  if (found != Account()) {
    if (Account()) Account()->RemoveTransaction(this);
    found->AddTransaction(this);
  }
  SetTouched();
  return found;
}

TParsedAccount* TParsedTransaction::SwitchAccount(TParsedAccount* A) {
  if (!A) return nullptr;
  if (A != Account()) {
    if (Account()) Account()->RemoveTransaction(this);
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
  const u16 oldPayee(Payee());
  const u16 oldMemo(Memo());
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
    FPayee.SetText(MakeSharedText(payee));
  }
  if (memo != oldMemo) StoreMemo(std::move(memo));
}

void TParsedTransaction::KeepMappedPayee() {
  if (!FMappedPayeeIsPayee) return;
  SetExtText(TTextField::MappedPayee, Payee());
  FMappedPayeeIsPayee = false;
}

void TParsedTransaction::KeepMemo() {
  if (!FMemoIsRawMemo) return;
  SetExtText(TTextField::Memo, RawMemo());
  FMemoIsRawMemo = false;
}

void TParsedTransaction::StoreMemo(u16&& v) {
  // The scan sets the memo to the raw memo: one text serves both.
  if (!v.empty() && FRawMemo.Equals(v)) {
    SetExtText(TTextField::Memo, u16());
    FMemoIsRawMemo = true;
  } else {
    SetExtText(TTextField::Memo, std::move(v));
    FMemoIsRawMemo = false;
  }
}

int TParsedTransaction::NeedReverse() const {
  const u16 text = UpperCase(Memo() + Payee());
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
    SetExtText(TTextField::SecurityID, u16());
    SetExtText(TTextField::SecurityType, u16());
    return;
  }
  const TSecurityList& list = Securities();
  const int i = list.IndexOf(Trim(UpperCase(SecurityName())));
  if (i < 0) return;
  const TSecurity* sec = list.Objects(i);
  SetExtText(TTextField::SecurityID, sec->ID);
  SetExtText(TTextField::SecurityType, sec->TypeID);
  SetExtText(TTextField::Ticker, sec->Ticker);
}

void TParsedTransaction::PopulateSecurityById() {
  if (!SecuritiesExist() || SecurityID().empty()) return;
  const TSecurityList& list = Securities();
  const int i = list.IndexOf(SecurityType() + u":" + SecurityID());
  if (i < 0) return;
  const TSecurity* sec = list.Objects(i);
  SetExtText(TTextField::SecurityName, sec->Name);
  SetExtText(TTextField::Ticker, sec->Ticker);
}

void TParsedTransaction::DestroyButKeepAccount(std::unique_ptr<TParsedTransaction> T) {
  if (!T) return;
  // Leaving the transaction in the account's list would leave a dangling pointer there;
  // what "keep" preserves is the account's date range.
  if (TParsedAccount* a = T->Account()) {
    // The range kept is the one of the list with T still in it.
    a->SettleRange();
    if (a->DetachTransaction(T.get())) a->FRangeExact = false;
  }
  T->Detach();
  T.reset();
}

u16 TParsedTransaction::RawCategory() const {
  return RawJustCategory() + u" /" + Trim(RawTag());
}

u16 TParsedTransaction::ClassTag() const { return RawClass().empty() ? RawTag() : RawClass(); }

u16 TParsedTransaction::Notes() const { return Trim(Memo() + u" " + Reference2()); }

u16 TParsedTransaction::NotesWithoutCategory() const {
  const u16 memo = Memo();
  const u16 payee = Payee();
  if (memo.empty()) return payee;
  if (payee.empty()) return memo;
  return memo + u": " + payee;
}

u16 TParsedTransaction::Description() const { return FPayee ? Payee() : Memo(); }

u16 TParsedTransaction::DescriptionOriginal() const { return Description(); }

u16 TParsedTransaction::Currency() const {
  const u16& currency = ExtText(TTextField::Currency);
  if (!currency.empty()) return currency;
  return Account() ? Account()->Currency() : u16();
}

double TParsedTransaction::Price() const {
  const double price = Numbers() ? Numbers()->Price : 0;
  if (price != 0) return price;
  const double amount = Amount();
  const double quantity = Quantity();
  if (quantity == 0 || amount == 0) return 0;
  const double p = (std::fabs(amount) - std::fabs(Commission())) / std::fabs(quantity);
  return RoundHalfEven(p * 10000) / 10000;
}

double TParsedTransaction::SplitAmount() const {
  if (FSplitParent) return 0;
  if (FSplitPart) return Numbers() ? Numbers()->SplitAmount : 0;
  return Amount();
}

double TParsedTransaction::OutputAmount() const { return FSplitPart ? SplitAmount() : Amount(); }

u16 TParsedTransaction::AccountName() const { return Account() ? Account()->AccountName() : u16(); }
u16 TParsedTransaction::AccountRawType() const {
  return Account() ? Account()->AccountRawType() : u16();
}
u16 TParsedTransaction::BankID() const { return Account() ? Account()->BankID() : u16(); }
u16 TParsedTransaction::BranchID() const { return Account() ? Account()->BranchID() : u16(); }
u16 TParsedTransaction::FileName() const { return Account() ? Account()->FileName() : u16(); }
u16 TParsedTransaction::IntuBID() const { return Account() ? Account()->IntuBID() : u16(); }
u16 TParsedTransaction::FinancialOrganization() const {
  return Account() ? Account()->FinancialOrganization() : u16();
}
u16 TParsedTransaction::FinancialOrganizationID() const {
  return Account() ? Account()->FinancialOrganizationID() : u16();
}
u16 TParsedTransaction::AccountID() const { return Account() ? Account()->GetAccountID() : u16(); }
uint8_t TParsedTransaction::AccountType() const { return Account() ? Account()->AccountType() : 0; }
double TParsedTransaction::AccountBalance() const { return Account() ? Account()->Balance() : 0; }
int TParsedTransaction::AccountOrderId() const { return Account() ? Account()->OrderID() : 0; }

u16 TParsedTransaction::ParentAccountName() const {
  const TParsedAccount* p = Account() ? Account()->ParentAccount() : nullptr;
  return p ? p->AccountName() : u16();
}
u16 TParsedTransaction::ParentAccountID() const {
  const TParsedAccount* p = Account() ? Account()->ParentAccount() : nullptr;
  return p ? p->AccountID() : u16();
}
u16 TParsedTransaction::ParentAccountType() const {
  const TParsedAccount* p = Account() ? Account()->ParentAccount() : nullptr;
  return p ? p->AccountRawType() : u16();
}

void TParsedTransaction::SetMemo(u16v v) {
  // The raw memo was cleaned up when it was set, so a text that reads as it is one the
  // clean-up leaves alone: it is enough to say that the two are one.
  if (FRawMemo.Equals(v)) {
    SetMemoToRawMemo();
    return;
  }
  StoreMemo(CleanupText(v));
  FHasMemo = true;
  SetTouched();
}

void TParsedTransaction::SetMemoToRawMemo() {
  SetExtText(TTextField::Memo, u16());
  FMemoIsRawMemo = static_cast<bool>(FRawMemo);
  FHasMemo = true;
  SetTouched();
}

void TParsedTransaction::SetPayee(u16v v) {
  const u16 clean = CleanupText(v);
  if (!SetCleanPayeeInRawMemo(clean)) SetCleanPayee(MakeSharedText(clean));
}

namespace {

// How many units a and b have alike from their start, at most Most: eight at a time, as the
// pieces of a payee run for a word or more.
size_t CommonPrefix(const unsigned char* a, const unsigned char* b, size_t Most) {
  size_t n = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; n + 8 <= Most; n += 8) {
      uint64_t x, y;
      std::memcpy(&x, a + n, sizeof x);
      std::memcpy(&y, b + n, sizeof y);
      if (x != y) return n + static_cast<size_t>(std::countr_zero(x ^ y)) / 8;
    }
  }
  while (n < Most && a[n] == b[n]) ++n;
  return n;
}

// Pieces of Memo, in the memo's order, that read Text one after the other, at most Most of
// them: the count, or 0 when Text is not so made. Any pieces that read Text would do, so each
// is the first place past the last piece that reads on for kGoodPiece units (or the rest of
// Text), else the longest found: one look along the memo for most payees.
constexpr size_t kGoodPiece = 3;

size_t PiecesOf(std::basic_string_view<unsigned char> Memo, std::basic_string_view<unsigned char> Text,
                TSharedTextOrPiece::TPiece* Pieces, size_t Most) {
  size_t count = 0;
  size_t from = 0;  // in Memo, past the last piece
  for (size_t done = 0; done < Text.size();) {
    if (count == Most) return 0;
    TSharedTextOrPiece::TPiece best;
    const size_t left = Text.size() - done;
    for (size_t at = from; at < Memo.size(); ++at) {
      const void* found = std::memchr(Memo.data() + at, Text[done], Memo.size() - at);
      if (!found) break;
      at = static_cast<size_t>(static_cast<const unsigned char*>(found) - Memo.data());
      const size_t length =
          1 + CommonPrefix(Memo.data() + at + 1, Text.data() + done + 1, std::min(left, Memo.size() - at) - 1);
      if (length > best.Length) best = {at, length};
      if (length >= std::min<size_t>(left, kGoodPiece)) break;
    }
    if (best.Length == 0) return 0;
    Pieces[count++] = best;
    from = best.Start + best.Length;
    done += best.Length;
  }
  return count;
}

}  // namespace

bool TParsedTransaction::SetCleanPayeeInRawMemo(u16v v, size_t MostPieces) {
  if (v.empty()) return false;
  // The pieces are visited in the raw memo's form, which must be the one a text of its own
  // would take: a byte a unit exactly when every unit is below U+0100 (the writer relies on
  // it). Pieces of a memo kept a byte a unit are; one of a memo kept in UTF-16 units must
  // hold a unit from U+0100 up, and is taken only whole.
  TSharedTextOrPiece::TPiece pieces[TSharedTextOrPiece::kMostPieces];
  const size_t most = std::clamp<size_t>(MostPieces, 1, TSharedTextOrPiece::kMostPieces);
  const size_t count = FRawMemo.Visit([&](auto memo) -> size_t {
    if constexpr (sizeof(memo[0]) == sizeof(char16_t)) {
      if (std::all_of(v.begin(), v.end(), [](char16_t c) { return c < 0x100; })) return 0;
      pieces[0] = {memo.find(v), v.size()};
      return pieces[0].Start == u16v::npos ? 0 : 1;
    } else {
      // A unit from U+0100 up equals no byte, so a payee holding one is not found.
      if (v.size() > memo.size()) return 0;
      thread_local std::basic_string<unsigned char> narrow;
      narrow.resize(v.size());
      if (!NarrowInto(v, narrow.data())) return 0;
      const size_t last = memo.size() - v.size();
      for (size_t at = 0; at <= last; ++at) {
        const void* first = std::memchr(memo.data() + at, narrow[0], last - at + 1);
        if (!first) break;
        at = static_cast<size_t>(static_cast<const unsigned char*>(first) - memo.data());
        if (std::memcmp(narrow.data() + 1, memo.data() + at + 1, narrow.size() - 1) == 0) {
          pieces[0] = {at, v.size()};
          return 1;
        }
      }
      return most > 1 ? PiecesOf(memo, narrow, pieces, most) : 0;
    }
  });
  if (count == 1 && TSharedTextOrPiece::Fits(pieces[0].Start, pieces[0].Length))
    FPayee.SetPiece(pieces[0].Start, pieces[0].Length);
  else if (TSharedTextOrPiece::Fit(pieces, count))
    FPayee.SetPieces(pieces, count);
  else
    return false;
  NameThePayeeMapped();
  return true;
}

void TParsedTransaction::SetCleanPayee(TSharedText v) {
  FPayee.SetText(std::move(v));
  NameThePayeeMapped();
}

void TParsedTransaction::NameThePayeeMapped() {
  // The mapped payee is the payee until it is mapped: one text serves both.
  SetExtText(TTextField::MappedPayee, u16());
  FMappedPayeeIsPayee = true;
  SetTouched();
}

void TParsedTransaction::SetRawCategory(u16v v) {
  SetExtText(TTextField::RawJustCategory, CleanupText(v));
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
  SetExtText(TTextField::RawTag, std::move(t));
  SetTouched();
}

void TParsedTransaction::SetAddress(u16v v) {
  SetExtText(TTextField::Address, CleanupText(v));
  SetTouched();
}
void TParsedTransaction::SetAddress2(u16v v) {
  SetExtText(TTextField::Address2, CleanupText(v));
  SetTouched();
}
void TParsedTransaction::SetCheckNum(u16v v) {
  SetExtText(TTextField::CheckNum, CleanupText(v));
  SetTouched();
}
void TParsedTransaction::SetCurrency(u16v v) {
  SetExtText(TTextField::Currency, CleanupText(v));
  SetTouched();
}
void TParsedTransaction::SetMappedPayee(u16v v) {
  SetExtText(TTextField::MappedPayee, CleanupText(v));
  FMappedPayeeIsPayee = false;
  SetTouched();
}
void TParsedTransaction::SetNameType(u16v v) {
  SetExtText(TTextField::NameType, CleanupText(v));
  SetTouched();
}
void TParsedTransaction::SetRawMemo(u16v v) { SetCleanRawMemo(MakeSharedText(CleanupText(v))); }
void TParsedTransaction::SetCleanRawMemo(TSharedText v) {
  if (!v.Equals(FRawMemo)) {
    KeepMemo();
    KeepPayee();
    FRawMemo = std::move(v);
  }
  SetTouched();
}
void TParsedTransaction::SetRawName(u16v v) {
  SetExtText(TTextField::RawName, CleanupText(v));
  SetTouched();
}
void TParsedTransaction::SetReference(u16v v) {
  SetExtText(TTextField::Reference, CleanupText(v));
  SetTouched();
}
void TParsedTransaction::SetReference2(u16v v) {
  SetExtText(TTextField::Reference2, CleanupText(v));
  SetTouched();
}

void TParsedTransaction::StoreAmounts(double In, double Out) {
  // Only +0 may go unstored: -0 and NaN read back as given.
  const auto plusZero = [](double v) { return v == 0 && !std::signbit(v); };
  FAmountIsOut = plusZero(In) && !plusZero(Out);
  FAmount = FAmountIsOut ? Out : In;
  SetExtNumber(&TExtNumbers::OtherAmount, FAmountIsOut ? In : Out);
  FHasAmount = true;
  SetTouched();
}

void TParsedTransaction::SetAmount(double v) {
  if (v > 0)
    StoreAmounts(v, 0);
  else
    StoreAmounts(0, -v);
}

void TParsedTransaction::SetAmountIn(double v) { StoreAmounts(v, AmountOut()); }

void TParsedTransaction::SetAmountOut(double v) { StoreAmounts(AmountIn(), v); }

void TParsedTransaction::SetDate(TDate v) {
  // A range left to compute is the one of the dates before this change.
  TParsedAccount* const a = Account();
  if (a) a->SettleRange();
  const TDate old = FDate;
  // The first dating (an initiated date still 0) sets the initiated date too.
  if (InitiatedDate() == 0) {
    if (FExt) FExt->InitiatedDate = 0;
    FInitiatedIsDate = true;
  } else if (FInitiatedIsDate && !(old == v)) {
    Ext().InitiatedDate = old;
    FInitiatedIsDate = false;
  }
  FDate = v;
  if (a) {
    // Re-dating only widens the range; an old date on its edge may no longer be there.
    if (old != 0 && old != v) a->FRangeExact = false;
    a->UpdateMinMaxDateForTransaction(this);
  }
  SetTouched();
}

}  // namespace moravex
