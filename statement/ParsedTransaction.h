// The statement model: every input, CSV text, workbook or OFX file, becomes
// TParsedTransaction objects (one statement line each) attached to TParsedAccount objects,
// plus TSecurity entries for the investment securities that lines name.
//
// Ownership (one owner for every object, so nothing is freed twice or left dangling):
//
// * Accounts are made only through TParsedAccount::Create, which enters them in the
//   program-wide account registry. The registry owns them until TParsedAccount::Destroy,
//   ClearRegistry or the end of the program (which destroys the last account first). That
//   is what lets an account, and the identifiers and type the user mapped for it, carry
//   over from one loaded file to the next.
// * A transaction is owned by whoever made it: normally a TParsedTransactionList (the
//   scan's output list, the main window's list), a split part by its parent transaction.
//   Attaching it to an account (AddTransaction, AssignAccount, SwitchAccount, the account
//   constructor) only makes the account refer to it. The link is kept consistent on both
//   sides: a transaction is in an account's list exactly when its Account() is that account.
// * A transaction that is destroyed first removes itself from its account.
// * An account that is destroyed first detaches every transaction still attached (their
//   Account() becomes null) and frees only the transactions it owns: those handed to it with
//   AdoptTransaction, for readers that keep transactions nowhere but in their account. It
//   never frees a transaction that a list or a parent owns, so destroying the list and the
//   accounts in either order is safe. An adopted transaction belongs to the account it is
//   attached to: moving it to another account moves the ownership with it.
// * An account's parent is referred to, not owned; destroying the parent clears the link in
//   every account that named it.
// * The security registry (Securities) is made on first use, owns its securities and is
//   freed at program end (before the accounts) or by ClearSecurities.
//
// Memory: a statement may hold a million lines, so a transaction keeps inline only what a
// bank line has. The texts that many lines lack take a pointer's room until first set, and
// the investment, split, class, address and other rare fields live in an extension made
// when one of them is first given a value (reading an absent one gives the empty text or
// 0). A memo equal to the raw memo, and a mapped payee equal to the payee, share its text.
// The references the text getters return stay valid while the transaction lives; they
// give the field's value as of the call, so read them before changing the transaction. The
// texts rows share (the raw date, memo and payee, and the memo and mapped payee that are one
// of them) are kept a byte a character where they can be, and come as copies of their own.
//
// Everything here runs on the GUI thread; the registries are unguarded.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/DateTime.h"
#include "platform/TextUtils.h"
#include "statement/SharedText.h"

namespace moravex {

class TParsedTransaction;
class TParsedAccount;

// An owning list of transactions.
using TParsedTransactionList = std::vector<std::unique_ptr<TParsedTransaction>>;

// A change notifier registered by a view; called with the account as sender.
using TNotifyEvent = std::function<void(TParsedAccount* Sender)>;

// Account type bytes.
constexpr uint8_t ACCOUNT_TYPE_UNKNOWN = 0;
constexpr uint8_t ACCOUNT_TYPE_CHEQUING = 1;
constexpr uint8_t ACCOUNT_TYPE_CREDITCARD = 2;
constexpr uint8_t ACCOUNT_TYPE_CASH = 3;
constexpr uint8_t ACCOUNT_TYPE_INVESTMENT = 4;
constexpr uint8_t ACCOUNT_TYPE_ASSET = 5;
constexpr uint8_t ACCOUNT_TYPE_LIABILITY = 6;
constexpr uint8_t ACCOUNT_TYPE_CREDITLINE = 7;
constexpr uint8_t ACCOUNT_TYPE_SAVING = 8;

class TParsedTransaction {
 public:
  // Every number 0, every text empty, every flag false, no account, Rate 1.0.
  TParsedTransaction();
  // As above, then attached to AAccount when it is given.
  explicit TParsedTransaction(TParsedAccount* AAccount);
  // As above, then AssignAccount(ALabel, AFileName).
  TParsedTransaction(u16v ALabel, u16v AFileName);
  // Frees the split parts, then removes the transaction from its account.
  ~TParsedTransaction();
  TParsedTransaction(const TParsedTransaction&) = delete;
  TParsedTransaction& operator=(const TParsedTransaction&) = delete;

  // Attaches the transaction to the first registered account whose AccountLabel equals
  // ALabel (case-sensitive); a new account with file name AFileName is made when none does.
  // Marks the transaction touched and returns the account.
  TParsedAccount* AssignAccount(u16v ALabel, u16v AFileName);
  // Moves the transaction to A (nothing for null A, which returns null); marks touched.
  TParsedAccount* SwitchAccount(TParsedAccount* A);

  // Takes S as a split part: marks this a split parent and S a split part, appends S to
  // Split (made on first use) and returns its index. Null S returns -1 and does nothing.
  int AddSplitTransaction(std::unique_ptr<TParsedTransaction> S);
  // SplitAmount / RawCategory of the i-th split part (0-based); 0 / empty when outside.
  double GetSplitAmounts(int i) const;
  u16 GetSplitCategory(int i) const;
  // The split parts; null until the first part is added.
  const TParsedTransactionList* Split() const { return FExt ? FExt->Split.get() : nullptr; }
  int SplitCount() const { return Split() ? static_cast<int>(Split()->size()) : 0; }
  // The i-th split part, or null when outside the list.
  TParsedTransaction* SplitItem(int i) const;

  bool HasAmount() const { return FHasAmount; }
  bool HasCategory() const { return FHasCategory; }
  bool HasMemo() const { return FHasMemo; }
  bool HasCategoryOrMemo() const { return FHasCategory || FHasMemo; }

  // Moves bank boiler-plate ("POS PURCHASE" and the like) out of the payee (OFX reader).
  void EnhanceMemo();
  // A vote for reversing the sign of the whole statement: 1, -1 or 0.
  int NeedReverse() const;

  void RegisterSecurityByName();
  void PopulateSecurityByName();
  void PopulateSecurityById();

  // Frees T after taking it out of its account's list without rebuilding that account's
  // date range. Null T does nothing.
  static void DestroyButKeepAccount(std::unique_ptr<TParsedTransaction> T);

  // A statement brings transactions by the million: each is carved from a pool of large
  // blocks rather than taken from the heap one by one, which spares the allocator's search
  // among the small texts freed around it and the page faults of a heap grown page by page.
  // The pool's memory goes back to the system when the last transaction is freed.
  static void* operator new(size_t Bytes);
  static void operator delete(void* P, size_t Bytes) noexcept;

  void SetTouched() { FTouched = true; }
  void SetNotTouched() { FTouched = false; }
  bool isTouched() const { return FTouched; }

  // Stored properties.
  int Row() const { return FRow != kAside ? static_cast<int>(FRow) : Numbers()->Row; }
  int Id() const { return Numbers() ? Numbers()->Id : 0; }
  u16 RawDate() const { return FRawDate.Text(); }
  // Whether a date text was read from the file for this row (a row of a file without a date
  // column has none, and is dated today).
  bool HasRawDate() const { return FRawDate.Size() != 0; }
  TDate Date() const { return FDate; }
  TDate SettleDate() const { return Numbers() ? Numbers()->SettleDate : 0; }
  TDate TradeDate() const { return Numbers() ? Numbers()->TradeDate : 0; }
  TDate InitiatedDate() const {
    if (FInitiatedIsDate) return FDate;
    return FExt ? FExt->InitiatedDate : 0;
  }
  // 0 none, 1 debit, 2 credit.
  int TransactionType() const {
    return FTransactionType != kTypeAside ? static_cast<int>(FTransactionType) : Numbers()->TransactionType;
  }
  double AmountIn() const { return FAmountIsOut ? OtherAmount() : FAmount; }
  double AmountOut() const { return FAmountIsOut ? FAmount : OtherAmount(); }
  int Category() const { return Numbers() ? Numbers()->Category : 0; }
  double Rate() const { return Numbers() ? Numbers()->Rate : 1.0; }
  const u16& RawClass() const { return ExtText(TTextField::RawClass); }
  const u16& ParentClass() const { return ExtText(TTextField::ParentClass); }
  const u16& IIFType() const { return ExtText(TTextField::IIFType); }
  const u16& RawJustCategory() const { return ExtText(TTextField::RawJustCategory); }
  const u16& RawTag() const { return ExtText(TTextField::RawTag); }
  u16 RawMemo() const { return FRawMemo.Text(); }
  u16 Memo() const { return FMemoIsRawMemo ? RawMemo() : ExtText(TTextField::Memo); }
  u16 Payee() const { return FPayee.Text(FRawMemo); }
  const u16& RawName() const { return ExtText(TTextField::RawName); }
  const u16& NameType() const { return ExtText(TTextField::NameType); }
  const u16& Reference() const { return ExtText(TTextField::Reference); }
  const u16& Reference2() const { return ExtText(TTextField::Reference2); }
  const u16& CheckNum() const { return ExtText(TTextField::CheckNum); }
  const u16& TransType() const { return ExtText(TTextField::TransType); }
  int AlreadyAdded() const { return Numbers() ? Numbers()->AlreadyAdded : 0; }
  TParsedAccount* Account() const { return FDetached ? nullptr : FAccount; }
  double Balance() const { return FBalance; }
  const u16& Address() const { return ExtText(TTextField::Address); }
  const u16& Address2() const { return ExtText(TTextField::Address2); }
  const u16& Cleared() const { return ExtText(TTextField::Cleared); }
  const u16& Reimbursed() const { return ExtText(TTextField::Reimbursed); }
  const u16& InvestmentAction() const { return ExtText(TTextField::InvestmentAction); }
  const u16& RawInvestmentAction() const { return ExtText(TTextField::RawInvestmentAction); }
  const u16& SecurityName() const { return ExtText(TTextField::SecurityName); }
  const u16& SecurityID() const { return ExtText(TTextField::SecurityID); }
  const u16& Ticker() const { return ExtText(TTextField::Ticker); }
  const u16& SecurityType() const { return ExtText(TTextField::SecurityType); }
  double Quantity() const { return Numbers() ? Numbers()->Quantity : 0; }
  double Commission() const { return Numbers() ? Numbers()->Commission : 0; }
  double AmountTransferred() const { return Numbers() ? Numbers()->AmountTransferred : 0; }
  bool SplitPart() const { return FSplitPart; }
  bool SplitParent() const { return FSplitParent; }
  double Fees() const { return Numbers() ? Numbers()->Fees : 0; }
  double Markup() const { return Numbers() ? Numbers()->Markup : 0; }
  const u16& OptionSellType() const { return ExtText(TTextField::OptionSellType); }
  const u16& OptionBuyType() const { return ExtText(TTextField::OptionBuyType); }
  bool IsAdjustment() const { return FIsAdjustment; }
  const u16& Entry() const { return ExtText(TTextField::Entry); }
  bool Billable() const { return FBillable; }
  u16 MappedPayee() const { return FMappedPayeeIsPayee ? Payee() : ExtText(TTextField::MappedPayee); }
  // Memo() and MappedPayee() handed to Use as TSharedText::Visit hands them, without the copy
  // the getters make: the writer reads both for every line of a statement. Use must not keep
  // the payee's view: a payee held as several pieces of its memo is joined in a room that goes
  // when Use returns.
  template <class F>
  decltype(auto) VisitMemo(F&& Use) const {
    if (FMemoIsRawMemo) return FRawMemo.Visit(Use);
    return Use(u16v(ExtText(TTextField::Memo)));
  }
  template <class F>
  decltype(auto) VisitMappedPayee(F&& Use) const {
    if (FMappedPayeeIsPayee) return FPayee.Visit(FRawMemo, Use);
    return Use(u16v(ExtText(TTextField::MappedPayee)));
  }
  const u16& InvItem() const { return ExtText(TTextField::InvItem); }
  const u16& MappedCategory() const { return ExtText(TTextField::MappedCategory); }

  // Derived properties.
  double Amount() const { return AmountIn() - AmountOut(); }
  // RawJustCategory + " /" + trimmed RawTag (the " /" stands also without tags).
  u16 RawCategory() const;
  u16 ClassTag() const;
  u16 Notes() const;
  u16 NotesWithoutCategory() const;
  u16 Description() const;
  u16 DescriptionOriginal() const;
  // The transaction's own currency, else its account's.
  u16 Currency() const;
  // The stored price, else one computed from amount, commission and quantity.
  double Price() const;
  // 0 for a split parent, the stored split amount for a split part, else Amount.
  double SplitAmount() const;
  double OutputAmount() const;
  // Fields of the account (empty / 0 without one).
  u16 AccountName() const;
  u16 AccountRawType() const;
  u16 BankID() const;
  u16 BranchID() const;
  u16 FileName() const;
  u16 IntuBID() const;
  u16 FinancialOrganization() const;
  u16 FinancialOrganizationID() const;
  u16 AccountID() const;  // the account's GetAccountID
  uint8_t AccountType() const;
  double AccountBalance() const;
  int AccountOrderId() const;
  u16 ParentAccountName() const;
  u16 ParentAccountID() const;
  u16 ParentAccountType() const;

  // Setters; each marks the transaction touched except SetRawInvestmentAction.
  void SetMemo(u16v v);
  // SetMemo(RawMemo()) without the copy: the memo becomes the raw memo.
  void SetMemoToRawMemo();
  void SetPayee(u16v v);
  // SetPayee with a text shared with other rows, which must be as SetPayee would store it
  // (CleanupText leaves it unchanged).
  void SetCleanPayee(TSharedText v);
  // SetCleanPayee(v) kept as a piece of the raw memo, when v is one (true); false changes
  // nothing. v must be as SetPayee would store it. With MostPieces above 1, v may also be
  // kept as up to that many (and TSharedTextOrPiece::kMostPieces) pieces of a raw memo kept a
  // byte a unit, read one after the other: a payee made by dropping words and marks from
  // the memo.
  bool SetCleanPayeeInRawMemo(u16v v, size_t MostPieces = 1);
  void SetRawCategory(u16v v);
  void SetRawTag(u16v v);
  void SetAddress(u16v v);
  void SetAddress2(u16v v);
  void SetCheckNum(u16v v);
  void SetCurrency(u16v v);
  void SetMappedPayee(u16v v);
  void SetNameType(u16v v);
  void SetRawMemo(u16v v);
  // SetRawMemo with a text shared with other rows, which must be as SetRawMemo would store
  // it (CleanupText leaves it unchanged).
  void SetCleanRawMemo(TSharedText v);
  void SetRawName(u16v v);
  void SetReference(u16v v);
  void SetReference2(u16v v);
  void SetAmount(double v);
  void SetAmountIn(double v);
  void SetAmountOut(double v);
  void SetDate(TDate v);
  void SetRawInvestmentAction(u16v v) { SetExtText(TTextField::RawInvestmentAction, v); }
  void SetRow(int v) {
    if (FitsBits(FRow, kAside, v)) {
      FRow = static_cast<uint64_t>(v);
    } else {
      FRow = kAside;
      ExtNumbers().Row = v;
    }
    SetTouched();
  }
  void SetId(int v) {
    if (v != 0 || Numbers()) ExtNumbers().Id = v;
    SetTouched();
  }
  void SetRawDate(u16v v) { SetRawDate(MakeSharedText(v)); }
  // The same with a text shared with other rows.
  void SetRawDate(TSharedText v) {
    FRawDate = std::move(v);
    SetTouched();
  }
  void SetSettleDate(TDate v) { SetExtNumber(&TExtNumbers::SettleDate, v); SetTouched(); }
  void SetTradeDate(TDate v) { SetExtNumber(&TExtNumbers::TradeDate, v); SetTouched(); }
  void SetInitiatedDate(TDate v) {
    FInitiatedIsDate = false;
    if (v != 0 || std::signbit(v) || FExt) Ext().InitiatedDate = v;
    SetTouched();
  }
  void SetTransactionType(int v) {
    if (FitsBits(FTransactionType, kTypeAside, v)) {
      FTransactionType = static_cast<uint64_t>(v);
    } else {
      FTransactionType = kTypeAside;
      ExtNumbers().TransactionType = v;
    }
    SetTouched();
  }
  void SetRate(double v) {
    // 1.0 is the default: a rate of 1 needs no extension.
    if (v != 1.0 || Numbers()) ExtNumbers().Rate = v;
    SetTouched();
  }
  void SetCategory(int v) {
    // Only split parts number their category.
    if (v != 0 || Numbers()) ExtNumbers().Category = v;
    SetTouched();
  }
  void SetRawClass(u16v v) { SetExtText(TTextField::RawClass, v); SetTouched(); }
  void SetParentClass(u16v v) { SetExtText(TTextField::ParentClass, v); SetTouched(); }
  void SetIIFType(u16v v) { SetExtText(TTextField::IIFType, v); SetTouched(); }
  void SetInvItem(u16v v) { SetExtText(TTextField::InvItem, v); SetTouched(); }
  void SetMappedCategory(u16v v) { SetExtText(TTextField::MappedCategory, v); SetTouched(); }
  void SetAlreadyAdded(int v) {
    if (v != 0 || Numbers()) ExtNumbers().AlreadyAdded = v;
    SetTouched();
  }
  void SetTransType(u16v v) { SetExtText(TTextField::TransType, v); SetTouched(); }
  void SetOptionSellType(u16v v) { SetExtText(TTextField::OptionSellType, v); SetTouched(); }
  void SetOptionBuyType(u16v v) { SetExtText(TTextField::OptionBuyType, v); SetTouched(); }
  void SetEntry(u16v v) { SetExtText(TTextField::Entry, v); SetTouched(); }
  void SetIsAdjustment(bool v) { FIsAdjustment = v; SetTouched(); }
  void SetBillable(bool v) { FBillable = v; SetTouched(); }
  void SetCleared(u16v v) { SetExtText(TTextField::Cleared, v); SetTouched(); }
  void SetReimbursed(u16v v) { SetExtText(TTextField::Reimbursed, v); SetTouched(); }
  void SetInvestmentAction(u16v v) { SetExtText(TTextField::InvestmentAction, v); SetTouched(); }
  void SetSecurityName(u16v v) { SetExtText(TTextField::SecurityName, v); SetTouched(); }
  void SetSecurityID(u16v v) { SetExtText(TTextField::SecurityID, v); SetTouched(); }
  void SetTicker(u16v v) { SetExtText(TTextField::Ticker, v); SetTouched(); }
  void SetSecurityType(u16v v) { SetExtText(TTextField::SecurityType, v); SetTouched(); }
  void SetPrice(double v) { SetExtNumber(&TExtNumbers::Price, v); SetTouched(); }
  void SetQuantity(double v) { SetExtNumber(&TExtNumbers::Quantity, v); SetTouched(); }
  void SetCommission(double v) { SetExtNumber(&TExtNumbers::Commission, v); SetTouched(); }
  void SetAmountTransferred(double v) {
    SetExtNumber(&TExtNumbers::AmountTransferred, v);
    SetTouched();
  }
  void SetSplitPart(bool v) { FSplitPart = v; SetTouched(); }
  void SetSplitParent(bool v) { FSplitParent = v; SetTouched(); }
  void SetSplitAmount(double v) { SetExtNumber(&TExtNumbers::SplitAmount, v); SetTouched(); }
  void SetFees(double v) { SetExtNumber(&TExtNumbers::Fees, v); SetTouched(); }
  void SetMarkup(double v) { SetExtNumber(&TExtNumbers::Markup, v); SetTouched(); }
  void SetBalance(double v) { FBalance = v; SetTouched(); }

 private:
  friend class TParsedAccount;

  // The texts a bank line seldom has, each kept in a node of its own once first given a
  // non-empty value. A node never moves and lives as long as its transaction, so references
  // to its text stay valid; a few texts at most, so a walk of the chain finds one at once.
  enum class TTextField : uint8_t {
    Memo,         // unused while FMemoIsRawMemo
    MappedPayee,  // unused while FMappedPayeeIsPayee
    RawJustCategory,
    RawName,
    Reference,
    CheckNum,
    TransType,
    RawClass,
    ParentClass,
    IIFType,
    RawTag,
    NameType,
    Reference2,
    Address,
    Address2,
    Cleared,
    Reimbursed,
    InvestmentAction,
    RawInvestmentAction,
    SecurityName,
    SecurityID,
    Ticker,
    SecurityType,
    OptionSellType,
    OptionBuyType,
    Entry,
    InvItem,
    Currency,
    MappedCategory,
  };
  struct TTextNode {
    std::unique_ptr<TTextNode> Next;
    TTextField Field;
    u16 Text;

    static void* operator new(size_t Bytes) { return NewSide(Bytes); }
    static void operator delete(void* P, size_t Bytes) noexcept { DeleteSide(P, Bytes); }
  };

  // The numbers that a bank line seldom has, made on the first non-default value.
  struct TExtNumbers {
    TDate SettleDate = 0;
    TDate TradeDate = 0;
    double Rate = 1.0;
    double Price = 0;
    double Quantity = 0;
    double Commission = 0;
    double AmountTransferred = 0;
    double SplitAmount = 0;
    double Fees = 0;
    double Markup = 0;
    double OtherAmount = 0;  // see FAmount
    int AlreadyAdded = 0;
    int Id = 0;
    int Category = 0;
    // Those of FRow, FTransactionType and FAccountIndex that do not fit their bits.
    int Row = 0;
    int TransactionType = 0;
    uint32_t AccountIndex = 0;
  };
  // What a bank line seldom has, made when the first of it is given. The numbers take a
  // record of their own: the rows of a statement that have a check number, its only rare
  // field, then take three pointers and the number's node rather than room for every number.
  struct TExtension {
    std::unique_ptr<TExtNumbers> Numbers;
    std::unique_ptr<TTextNode> Texts;
    std::unique_ptr<TParsedTransactionList> Split;
    // Apart from the other numbers: the rows that a scan re-dates (their day-month order
    // proved the other one) keep the date first given, and need nothing else here.
    TDate InitiatedDate = 0;  // see FInitiatedIsDate

    static void* operator new(size_t Bytes) { return NewSide(Bytes); }
    static void operator delete(void* P, size_t Bytes) noexcept { DeleteSide(P, Bytes); }
  };

  // A bank line with a reference makes an extension and a text node: both are carved from
  // one pool of equal slots, as the transactions are (see operator new), rather than taken
  // from the heap one by one.
  static constexpr size_t kSideSlotBytes = std::max(sizeof(TExtension), sizeof(TTextNode));
  static void* NewSide(size_t Bytes);
  static void DeleteSide(void* P, size_t Bytes) noexcept;

  TExtension& Ext() {
    if (!FExt) FExt = std::make_unique<TExtension>();
    return *FExt;
  }
  // The rare numbers, or null while every one has its default.
  const TExtNumbers* Numbers() const { return FExt ? FExt->Numbers.get() : nullptr; }
  TExtNumbers& ExtNumbers() {
    TExtension& e = Ext();
    if (!e.Numbers) e.Numbers = std::make_unique<TExtNumbers>();
    return *e.Numbers;
  }
  static const u16& EmptyText();
  // The node of Field, or null.
  TTextNode* FindText(TTextField Field) const;
  const u16& ExtText(TTextField Field) const {
    const TTextNode* node = FindText(Field);
    return node ? node->Text : EmptyText();
  }
  // An empty text needs no node; once there is one, every value is stored.
  void SetExtText(TTextField Field, u16v v) { SetExtText(Field, u16(v)); }
  void SetExtText(TTextField Field, u16&& v);
  // Likewise +0, the default; -0 and NaN are stored as given.
  void SetExtNumber(double TExtNumbers::*field, double v) {
    if (v != 0 || std::signbit(v) || Numbers()) ExtNumbers().*field = v;
  }
  double OtherAmount() const { return Numbers() ? Numbers()->OtherAmount : 0; }
  // Stores both sides of the amount (see FAmount).
  void StoreAmounts(double In, double Out);
  // The owning account of an adopted transaction, else null.
  TParsedAccount* Owner() const { return FAdopted ? FAccount : nullptr; }
  void AttachTo(TParsedAccount* A) {
    FAccount = A;
    FDetached = false;
  }
  // Leaves the account it is attached to; an adopted transaction keeps naming its owner.
  void Detach() {
    if (FAdopted)
      FDetached = true;
    else
      FAccount = nullptr;
  }
  // The payee changes while the mapped payee keeps the value it had.
  void KeepMappedPayee();
  // The raw memo changes while the memo keeps the value it had.
  void KeepMemo();
  // The mapped payee becomes the payee just set.
  void NameThePayeeMapped();
  // The raw memo changes while the payee keeps the value it had.
  void KeepPayee() {
    if (FPayee.IsPiece()) FPayee.SetText(FPayee.Own(FRawMemo));
  }
  // Stores the memo without marking the transaction (EnhanceMemo writes it so).
  void StoreMemo(u16&& v);

  // Where the transaction stands in its account's list (see TParsedAccount).
  size_t AccountIndex() const { return FAccountIndex != kAside ? FAccountIndex : Numbers()->AccountIndex; }
  void SetAccountIndex(size_t v);

  // A statement holds a transaction per line, by the million: the fields are ordered so
  // that the record has no gaps, and the row, its place in the account's list, its type and
  // the flags share one word. A row or a place past 16 million (a negative row, a type other
  // than the three) is kept in the rare numbers, the field then reading kAside (kTypeAside):
  // once there it stays there, so a later small value needs no check whether the numbers
  // still hold a stale one.
  static constexpr uint32_t kAside = (uint32_t{1} << 24) - 1;
  static constexpr uint32_t kTypeAside = 3;
  // Whether v goes in the bits of a field that reads Field now and Aside when kept aside.
  static bool FitsBits(uint64_t Field, uint32_t Aside, int64_t v) { return Field != Aside && v >= 0 && v < Aside; }
  uint64_t FRow : 24 = 0;
  uint64_t FAccountIndex : 24 = 0;
  uint64_t FTransactionType : 2 = 0;
  bool FMemoIsRawMemo : 1 = false;
  bool FMappedPayeeIsPayee : 1 = false;
  bool FTouched : 1 = false;
  bool FSplitPart : 1 = false;
  bool FSplitParent : 1 = false;
  bool FIsAdjustment : 1 = false;
  bool FBillable : 1 = false;
  bool FHasCategory : 1 = false;
  bool FHasMemo : 1 = false;
  bool FHasAmount : 1 = false;
  // An account owns this transaction (AdoptTransaction): the one FAccount names.
  bool FAdopted : 1 = false;
  // Attached to no account while FAccount still names its owner (see FAccount).
  bool FDetached : 1 = false;
  // FAmount is the amount out (see FAmount).
  bool FAmountIsOut : 1 = false;
  // The initiated date is FDate: the first dating sets both, and they seldom part after.
  // Otherwise it is kept in the extension.
  bool FInitiatedIsDate : 1 = false;
  TDate FDate = 0;
  // A bank line has money in or money out, seldom both: FAmount holds the side FAmountIsOut
  // names, and the other side, unless it is +0, lives in the rare numbers (OtherAmount).
  double FAmount = 0;
  double FBalance = 0;
  // The account the transaction is attached to. An adopted transaction is owned by the
  // account it is attached to; detached, it stays owned by that account until it is attached
  // elsewhere, so FAccount keeps naming the owner with FDetached set. A million transactions
  // thus keep their owner in two bits rather than in a second pointer each.
  TParsedAccount* FAccount = nullptr;
  std::unique_ptr<TExtension> FExt;
  TSharedText FRawDate;
  TSharedText FRawMemo;
  // Mostly a piece of FRawMemo (see SetCleanPayeeInRawMemo); the raw memo changes only after
  // the payee has taken its piece as a text of its own (KeepPayee).
  TSharedTextOrPiece FPayee;
};

class TParsedAccount {
 public:
  // A new account with file name AFileName, entered in the registry, which owns it. Its
  // ListID is "A" + (accounts now registered) + "-" + (milliseconds of a steady clock).
  static TParsedAccount* Create(u16v AFileName);
  // Takes A out of the registry and frees it (see ~TParsedAccount). Null does nothing.
  static void Destroy(TParsedAccount* A);
  // Destroys every registered account, the last first, as the program's end does.
  static void ClearRegistry();
  static int RegistryCount();
  // The i-th registered account in order of creation, or null when outside.
  static TParsedAccount* RegistryItem(int i);
  // The first registered account whose AccountLabel equals ALabel exactly, or null.
  static TParsedAccount* FindByLabel(u16v ALabel);

  // Detaches the transactions still attached and frees those the account owns, leaves the
  // registry, clears itself as parent of other accounts, then calls every notifier.
  ~TParsedAccount();
  TParsedAccount(const TParsedAccount&) = delete;
  TParsedAccount& operator=(const TParsedAccount&) = delete;

  // Attaches T (moving it from another account when it is attached to one) and widens the
  // date range for it. A transaction already attached here changes nothing.
  void AddTransaction(TParsedTransaction* T);
  // Attaches T and takes ownership of it; returns T.
  TParsedTransaction* AdoptTransaction(std::unique_ptr<TParsedTransaction> T);
  // Detaches T (its Account() becomes null); when transactions remain the date range is
  // rebuilt from them, while the last one's removal leaves the range as it was. An
  // adopted T stays owned by this account until it is attached elsewhere.
  void RemoveTransaction(TParsedTransaction* T);
  void UpdateMinMaxDateForTransaction(const TParsedTransaction* T);
  void RefreshMinMaxDate();
  TDate GetMinDate() const { return MinDate(); }
  TDate GetMaxDate() const { return MaxDate(); }
  TDate MinDate() const {
    SettleRange();
    return FMinDate;
  }
  TDate MaxDate() const {
    SettleRange();
    return FMaxDate;
  }
  bool HasTransactions() const { return FTransactions.size() > FHoles; }
  // The attached transactions in the order they were attached. The list is current as of
  // the call: take it again after attaching or detaching transactions.
  const std::vector<TParsedTransaction*>& Transactions() const {
    if (FHoles > 0) Compact();
    return FTransactions;
  }

  // The largest index a transaction keeps of its place in an account's list (it has 32 bits);
  // tests lower it to reach the renumbering.
  static inline size_t MostAccountIndex = UINT32_MAX;
  // The largest index a transaction keeps in the bits of its word (24 bits, one value of which
  // marks an index kept aside); tests lower it to reach the indexes kept aside.
  static constexpr size_t DefaultMostIndexInBits = (size_t{1} << 24) - 2;
  // An index equal to the marker would read as kept aside, where nothing was kept.
  static_assert(DefaultMostIndexInBits < TParsedTransaction::kAside,
                "the largest index in bits is below the marker");
  static inline size_t MostIndexInBits = DefaultMostIndexInBits;

  static u16 GetAccountLabel(u16v Name, u16v ID, u16v RawType);
  u16 AccountLabel() const;
  static uint8_t GetAccountType(u16v RawText);
  static u16 GetAccountRawType(int Type);
  u16 GetAccountID() const;
  u16 FinalAccountName() const;
  u16 FinalAccountID() const;
  u16 FinalAccountRawType() const;
  uint8_t FinalAccountType() const;
  u16 QBJAccountName() const;

  void AddViewNotify(TNotifyEvent N);
  TParsedAccount* AssignParentAccount(u16v ALabel, u16v AFileName);
  // Spreads the balance over the attached transactions (OFX reader).
  void ApplyBalance(bool AForward, bool ASubtract);
  void PopulateSecurities();

  const u16& AccountName() const { return FAccountName; }
  const u16& BankID() const { return FBankID; }
  const u16& BranchID() const { return FBranchID; }
  const u16& AccountID() const { return FAccountID; }
  const u16& SubAccountID() const { return FSubAccountID; }
  const u16& AccountRawType() const { return FAccountRawType; }
  uint8_t AccountType() const { return FAccountType; }
  const u16& Currency() const { return FCurrency; }
  const u16& RawBalance() const { return FRawBalance; }
  double Balance() const { return FBalance; }
  const u16& FileName() const { return FFileName; }
  const u16& IntuBID() const { return FIntuBID; }
  const u16& FinancialOrganization() const { return FFinancialOrganization; }
  const u16& FinancialOrganizationID() const { return FFinancialOrganizationID; }
  const u16& TargetAccountName() const { return FTargetAccountName; }
  const u16& TargetAccountID() const { return FTargetAccountID; }
  const u16& TargetAccountRawType() const { return FTargetAccountRawType; }
  const u16& ListID() const { return FListID; }
  int OrderID() const { return FOrderID; }
  TParsedAccount* ParentAccount() const { return FParentAccount; }

  void SetAccountName(u16v v) { FAccountName = v; }
  void SetBankID(u16v v) { FBankID = v; }
  void SetBranchID(u16v v) { FBranchID = v; }
  void SetAccountID(u16v v) { FAccountID = v; }
  void SetSubAccountID(u16v v) { FSubAccountID = v; }
  void SetAccountRawType(u16v v) { FAccountRawType = v; }
  void SetAccountType(uint8_t v) { FAccountType = v; }
  void SetCurrency(u16v v) { FCurrency = v; }
  void SetRawBalance(u16v v) { FRawBalance = v; }
  void SetBalance(double v) { FBalance = v; }
  void SetFileName(u16v v) { FFileName = v; }
  void SetIntuBID(u16v v) { FIntuBID = v; }
  void SetFinancialOrganization(u16v v) { FFinancialOrganization = v; }
  void SetFinancialOrganizationID(u16v v) { FFinancialOrganizationID = v; }
  void SetTargetAccountName(u16v v) { FTargetAccountName = v; }
  void SetTargetAccountID(u16v v) { FTargetAccountID = v; }
  void SetTargetAccountRawType(u16v v) { FTargetAccountRawType = v; }
  void SetOrderID(int v) { FOrderID = v; }

 private:
  explicit TParsedAccount(u16v AFileName);
  // Takes T out of the list without touching the date range; true when it was there.
  bool DetachTransaction(TParsedTransaction* T);
  // Closes the holes that detaching left in the list, keeping the order.
  void Compact() const;
  // Closes every hole and numbers the transactions from 0.
  void Renumber() const;
  void DropLeadingHoles() const;
  // Computes the date range that a removal left pending (see FRangePending).
  void SettleRange() const {
    if (FRangePending) ComputeRange();
  }
  void ComputeRange() const;

  mutable TDate FMinDate = 0;
  mutable TDate FMaxDate = 0;
  u16 FAccountName;
  u16 FBankID;
  u16 FBranchID;
  u16 FAccountID;
  u16 FSubAccountID;
  u16 FAccountRawType;
  uint8_t FAccountType = 0;
  u16 FCurrency;
  u16 FRawBalance;
  double FBalance = 0;
  // The attached transactions, in order. Detaching one leaves a null hole in its place (each
  // transaction knows its index, so it is found at once); holes at the end are dropped at
  // once, the others when the list is next read or when they make up half of it. Freeing a
  // long list therefore costs a constant time per transaction, whatever the order.
  mutable std::vector<TParsedTransaction*> FTransactions;
  mutable size_t FHoles = 0;  // null entries in FTransactions
  mutable size_t FLead = 0;   // of which at its start
  // A transaction's FAccountIndex less FBase is its place in FTransactions: dropping the
  // holes at the start moves the list up by raising FBase instead of renumbering.
  mutable size_t FBase = 0;
  u16 FFileName;
  u16 FIntuBID;
  u16 FFinancialOrganization;
  u16 FFinancialOrganizationID;
  u16 FTargetAccountName;
  u16 FTargetAccountID;
  u16 FTargetAccountRawType;
  std::vector<TNotifyEvent> FNotifiers;
  u16 FListID;
  int FOrderID = 0;
  TParsedAccount* FParentAccount = nullptr;
  // Transactions handed over with AdoptTransaction.
  TParsedTransactionList FOwned;
  // True while the range is exactly what RefreshMinMaxDate would give, so that removing a
  // transaction dated strictly inside it need not walk the whole list again.
  mutable bool FRangeExact = true;
  // True when a removal called for RefreshMinMaxDate: the range is then, by definition, the
  // one of the transactions attached now, and is computed when it is next needed (read,
  // re-dating, DestroyButKeepAccount). Until then further attachments and removals keep it
  // so, and cost nothing; the last removal sets the range of that last transaction.
  mutable bool FRangePending = false;

  friend class TParsedTransaction;
};

// An investment security.
struct TSecurity {
  u16 ID;
  u16 TypeID;
  u16 Name;
  u16 Ticker;
};

// The security registry: keys (looked up without regard to case) to owned securities, in
// order of registration.
class TSecurityList {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  const u16& Keys(int i) const { return FItems.at(static_cast<size_t>(i)).first; }
  TSecurity* Objects(int i) const { return FItems.at(static_cast<size_t>(i)).second.get(); }
  // Index of the first key equal to Key without regard to case, else -1.
  int IndexOf(u16v Key) const;
  int AddObject(u16 Key, std::unique_ptr<TSecurity> S);
  void Clear() {
    FItems.clear();
    FIndex.clear();
  }

 private:
  std::vector<std::pair<u16, std::unique_ptr<TSecurity>>> FItems;
  // Case-folded key -> position of its first entry. An OFX file or an investment statement
  // can name thousands of securities; a walk of the list per lookup made reading them
  // quadratic.
  std::unordered_map<u16, int> FIndex;
};

// The security registry, made on the first call.
TSecurityList& Securities();
// Whether the registry has been made (some lookups do nothing before that).
bool SecuritiesExist();
// Frees the registry and its securities; the next Securities() call makes a new one.
void ClearSecurities();
// Registers (or updates) a security read from an OFX security list.
void RegisterSecurityLookup(u16v ID, u16v TypeID, u16v Name, u16v Ticker);

}  // namespace moravex
