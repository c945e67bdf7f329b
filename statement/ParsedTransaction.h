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
// give the field's value as of the call, so read them before changing the transaction.
//
// Everything here runs on the GUI thread; the registries are unguarded.
#pragma once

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
  int Row() const { return FRow; }
  int Id() const { return FId; }
  const u16& RawDate() const { return Text(FRawDate); }
  TDate Date() const { return FDate; }
  TDate SettleDate() const { return FExt ? FExt->SettleDate : 0; }
  TDate TradeDate() const { return FExt ? FExt->TradeDate : 0; }
  TDate InitiatedDate() const { return FInitiatedDate; }
  int TransactionType() const { return FTransactionType; }  // 0 none, 1 debit, 2 credit
  double AmountIn() const { return FAmountIn; }
  double AmountOut() const { return FAmountOut; }
  int Category() const { return FCategory; }
  double Rate() const { return FRate; }
  const u16& RawClass() const { return ExtText(&TExtension::RawClass); }
  const u16& ParentClass() const { return ExtText(&TExtension::ParentClass); }
  const u16& IIFType() const { return ExtText(&TExtension::IIFType); }
  const u16& RawJustCategory() const { return FRawJustCategory.Get(); }
  const u16& RawTag() const { return ExtText(&TExtension::RawTag); }
  const u16& RawMemo() const { return Text(FRawMemo); }
  const u16& Memo() const { return FMemoIsRawMemo ? RawMemo() : FMemo.Get(); }
  const u16& Payee() const { return Text(FPayee); }
  const u16& RawName() const { return FRawName.Get(); }
  const u16& NameType() const { return ExtText(&TExtension::NameType); }
  const u16& Reference() const { return FReference.Get(); }
  const u16& Reference2() const { return ExtText(&TExtension::Reference2); }
  const u16& CheckNum() const { return FCheckNum.Get(); }
  const u16& TransType() const { return FTransType.Get(); }
  int AlreadyAdded() const { return FExt ? FExt->AlreadyAdded : 0; }
  TParsedAccount* Account() const { return FAccount; }
  double Balance() const { return FBalance; }
  const u16& Address() const { return ExtText(&TExtension::Address); }
  const u16& Address2() const { return ExtText(&TExtension::Address2); }
  const u16& Cleared() const { return ExtText(&TExtension::Cleared); }
  const u16& Reimbursed() const { return ExtText(&TExtension::Reimbursed); }
  const u16& InvestmentAction() const { return ExtText(&TExtension::InvestmentAction); }
  const u16& RawInvestmentAction() const { return ExtText(&TExtension::RawInvestmentAction); }
  const u16& SecurityName() const { return ExtText(&TExtension::SecurityName); }
  const u16& SecurityID() const { return ExtText(&TExtension::SecurityID); }
  const u16& Ticker() const { return ExtText(&TExtension::Ticker); }
  const u16& SecurityType() const { return ExtText(&TExtension::SecurityType); }
  double Quantity() const { return FExt ? FExt->Quantity : 0; }
  double Commission() const { return FExt ? FExt->Commission : 0; }
  double AmountTransferred() const { return FExt ? FExt->AmountTransferred : 0; }
  bool SplitPart() const { return FSplitPart; }
  bool SplitParent() const { return FSplitParent; }
  double Fees() const { return FExt ? FExt->Fees : 0; }
  double Markup() const { return FExt ? FExt->Markup : 0; }
  const u16& OptionSellType() const { return ExtText(&TExtension::OptionSellType); }
  const u16& OptionBuyType() const { return ExtText(&TExtension::OptionBuyType); }
  bool IsAdjustment() const { return FIsAdjustment; }
  const u16& Entry() const { return ExtText(&TExtension::Entry); }
  bool Billable() const { return FBillable; }
  const u16& MappedPayee() const { return FMappedPayeeIsPayee ? Payee() : FMappedPayee.Get(); }
  const u16& InvItem() const { return ExtText(&TExtension::InvItem); }
  const u16& MappedCategory() const { return ExtText(&TExtension::MappedCategory); }

  // Derived properties.
  double Amount() const { return FAmountIn - FAmountOut; }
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
  void SetPayee(u16v v);
  // SetPayee with a text shared with other rows, which must be as SetPayee would store it
  // (CleanupText leaves it unchanged).
  void SetCleanPayee(TSharedText v);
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
  void SetRawInvestmentAction(u16v v) { SetExtText(&TExtension::RawInvestmentAction, v); }
  void SetRow(int v) { FRow = v; SetTouched(); }
  void SetId(int v) { FId = v; SetTouched(); }
  void SetRawDate(u16v v) { SetRawDate(MakeSharedText(v)); }
  // The same with a text shared with other rows.
  void SetRawDate(TSharedText v) {
    FRawDate = std::move(v);
    SetTouched();
  }
  void SetSettleDate(TDate v) { SetExtNumber(&TExtension::SettleDate, v); SetTouched(); }
  void SetTradeDate(TDate v) { SetExtNumber(&TExtension::TradeDate, v); SetTouched(); }
  void SetInitiatedDate(TDate v) { FInitiatedDate = v; SetTouched(); }
  void SetTransactionType(int v) { FTransactionType = v; SetTouched(); }
  void SetRate(double v) { FRate = v; SetTouched(); }
  void SetCategory(int v) { FCategory = v; SetTouched(); }
  void SetRawClass(u16v v) { SetExtText(&TExtension::RawClass, v); SetTouched(); }
  void SetParentClass(u16v v) { SetExtText(&TExtension::ParentClass, v); SetTouched(); }
  void SetIIFType(u16v v) { SetExtText(&TExtension::IIFType, v); SetTouched(); }
  void SetInvItem(u16v v) { SetExtText(&TExtension::InvItem, v); SetTouched(); }
  void SetMappedCategory(u16v v) { SetExtText(&TExtension::MappedCategory, v); SetTouched(); }
  void SetAlreadyAdded(int v) {
    if (v != 0 || FExt) Ext().AlreadyAdded = v;
    SetTouched();
  }
  void SetTransType(u16v v) { FTransType.Set(v); SetTouched(); }
  void SetOptionSellType(u16v v) { SetExtText(&TExtension::OptionSellType, v); SetTouched(); }
  void SetOptionBuyType(u16v v) { SetExtText(&TExtension::OptionBuyType, v); SetTouched(); }
  void SetEntry(u16v v) { SetExtText(&TExtension::Entry, v); SetTouched(); }
  void SetIsAdjustment(bool v) { FIsAdjustment = v; SetTouched(); }
  void SetBillable(bool v) { FBillable = v; SetTouched(); }
  void SetCleared(u16v v) { SetExtText(&TExtension::Cleared, v); SetTouched(); }
  void SetReimbursed(u16v v) { SetExtText(&TExtension::Reimbursed, v); SetTouched(); }
  void SetInvestmentAction(u16v v) { SetExtText(&TExtension::InvestmentAction, v); SetTouched(); }
  void SetSecurityName(u16v v) { SetExtText(&TExtension::SecurityName, v); SetTouched(); }
  void SetSecurityID(u16v v) { SetExtText(&TExtension::SecurityID, v); SetTouched(); }
  void SetTicker(u16v v) { SetExtText(&TExtension::Ticker, v); SetTouched(); }
  void SetSecurityType(u16v v) { SetExtText(&TExtension::SecurityType, v); SetTouched(); }
  void SetPrice(double v) { SetExtNumber(&TExtension::Price, v); SetTouched(); }
  void SetQuantity(double v) { SetExtNumber(&TExtension::Quantity, v); SetTouched(); }
  void SetCommission(double v) { SetExtNumber(&TExtension::Commission, v); SetTouched(); }
  void SetAmountTransferred(double v) {
    SetExtNumber(&TExtension::AmountTransferred, v);
    SetTouched();
  }
  void SetSplitPart(bool v) { FSplitPart = v; SetTouched(); }
  void SetSplitParent(bool v) { FSplitParent = v; SetTouched(); }
  void SetSplitAmount(double v) { SetExtNumber(&TExtension::SplitAmount, v); SetTouched(); }
  void SetFees(double v) { SetExtNumber(&TExtension::Fees, v); SetTouched(); }
  void SetMarkup(double v) { SetExtNumber(&TExtension::Markup, v); SetTouched(); }
  void SetBalance(double v) { FBalance = v; SetTouched(); }

 private:
  friend class TParsedAccount;

  // A text that takes a pointer's room until it is first given a non-empty value. Once
  // made, its text lives as long as its owner, so references to it stay valid.
  class TLazyText {
   public:
    const u16& Get() const { return FText ? *FText : Empty(); }
    void Set(u16v v) {
      if (FText)
        *FText = v;
      else if (!v.empty())
        FText = std::make_unique<u16>(v);
    }
    void Set(u16&& v) {
      if (FText)
        *FText = std::move(v);
      else if (!v.empty())
        FText = std::make_unique<u16>(std::move(v));
    }
    static const u16& Empty();

   private:
    std::unique_ptr<u16> FText;
  };

  // The fields that a bank line seldom has, made on the first non-default value.
  struct TExtension {
    TDate SettleDate = 0;
    TDate TradeDate = 0;
    double Price = 0;
    double Quantity = 0;
    double Commission = 0;
    double AmountTransferred = 0;
    double SplitAmount = 0;
    double Fees = 0;
    double Markup = 0;
    int AlreadyAdded = 0;
    u16 RawClass;
    u16 ParentClass;
    u16 IIFType;
    u16 RawTag;
    u16 NameType;
    u16 Reference2;
    u16 Address;
    u16 Address2;
    u16 Cleared;
    u16 Reimbursed;
    u16 InvestmentAction;
    u16 RawInvestmentAction;
    u16 SecurityName;
    u16 SecurityID;
    u16 Ticker;
    u16 SecurityType;
    u16 OptionSellType;
    u16 OptionBuyType;
    u16 Entry;
    u16 InvItem;
    u16 Currency;
    u16 MappedCategory;
    std::unique_ptr<TParsedTransactionList> Split;
  };

  TExtension& Ext() {
    if (!FExt) FExt = std::make_unique<TExtension>();
    return *FExt;
  }
  static const u16& Text(const TSharedText& v) { return v ? *v : TLazyText::Empty(); }
  const u16& ExtText(u16 TExtension::*field) const {
    return FExt ? (*FExt).*field : TLazyText::Empty();
  }
  // An empty text needs no extension; once there is one, every value is stored.
  void SetExtText(u16 TExtension::*field, u16v v) {
    if (!v.empty() || FExt) Ext().*field = v;
  }
  void SetExtText(u16 TExtension::*field, u16&& v) {
    if (!v.empty() || FExt) Ext().*field = std::move(v);
  }
  // Likewise +0, the default; -0 and NaN are stored as given.
  void SetExtNumber(double TExtension::*field, double v) {
    if (v != 0 || std::signbit(v) || FExt) Ext().*field = v;
  }
  // The payee changes while the mapped payee keeps the value it had.
  void KeepMappedPayee();
  // The raw memo changes while the memo keeps the value it had.
  void KeepMemo();
  // Stores the memo without marking the transaction (EnhanceMemo writes it so).
  void StoreMemo(u16&& v);

  int FRow = 0;
  int FId = 0;
  int FTransactionType = 0;
  int FCategory = 0;
  TDate FDate = 0;
  TDate FInitiatedDate = 0;
  double FAmountIn = 0;
  double FAmountOut = 0;
  double FRate = 1.0;
  double FBalance = 0;
  TParsedAccount* FAccount = nullptr;
  // The account that owns this transaction (AdoptTransaction), else null.
  TParsedAccount* FOwnerAccount = nullptr;
  // Where the transaction stands in its account's list (see TParsedAccount).
  size_t FAccountIndex = 0;
  std::unique_ptr<TExtension> FExt;
  TSharedText FRawDate;
  TSharedText FRawMemo;
  TSharedText FPayee;
  TLazyText FMemo;         // unused while FMemoIsRawMemo
  TLazyText FMappedPayee;  // unused while FMappedPayeeIsPayee
  TLazyText FRawJustCategory;
  TLazyText FRawName;
  TLazyText FReference;
  TLazyText FCheckNum;
  TLazyText FTransType;
  bool FMemoIsRawMemo = false;
  bool FMappedPayeeIsPayee = false;
  bool FTouched = false;
  bool FSplitPart = false;
  bool FSplitParent = false;
  bool FIsAdjustment = false;
  bool FBillable = false;
  bool FHasCategory = false;
  bool FHasMemo = false;
  bool FHasAmount = false;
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
