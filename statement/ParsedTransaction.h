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
// Everything here runs on the GUI thread; the registries are unguarded.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/DateTime.h"
#include "platform/TextUtils.h"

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
  const TParsedTransactionList* Split() const { return FSplit.get(); }
  int SplitCount() const { return FSplit ? static_cast<int>(FSplit->size()) : 0; }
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

  void SetTouched() { FTouched = true; }
  void SetNotTouched() { FTouched = false; }
  bool isTouched() const { return FTouched; }

  // Stored properties.
  int Row() const { return FRow; }
  int Id() const { return FId; }
  const u16& RawDate() const { return FRawDate; }
  TDate Date() const { return FDate; }
  TDate SettleDate() const { return FSettleDate; }
  TDate TradeDate() const { return FTradeDate; }
  TDate InitiatedDate() const { return FInitiatedDate; }
  int TransactionType() const { return FTransactionType; }  // 0 none, 1 debit, 2 credit
  double AmountIn() const { return FAmountIn; }
  double AmountOut() const { return FAmountOut; }
  int Category() const { return FCategory; }
  double Rate() const { return FRate; }
  const u16& RawClass() const { return FRawClass; }
  const u16& ParentClass() const { return FParentClass; }
  const u16& IIFType() const { return FIIFType; }
  const u16& RawJustCategory() const { return FRawJustCategory; }
  const u16& RawTag() const { return FRawTag; }
  const u16& RawMemo() const { return FRawMemo; }
  const u16& Memo() const { return FMemo; }
  const u16& Payee() const { return FPayee; }
  const u16& RawName() const { return FRawName; }
  const u16& NameType() const { return FNameType; }
  const u16& Reference() const { return FReference; }
  const u16& Reference2() const { return FReference2; }
  const u16& CheckNum() const { return FCheckNum; }
  const u16& TransType() const { return FTransType; }
  int AlreadyAdded() const { return FAlreadyAdded; }
  TParsedAccount* Account() const { return FAccount; }
  double Balance() const { return FBalance; }
  const u16& Address() const { return FAddress; }
  const u16& Address2() const { return FAddress2; }
  const u16& Cleared() const { return FCleared; }
  const u16& Reimbursed() const { return FReimbursed; }
  const u16& InvestmentAction() const { return FInvestmentAction; }
  const u16& RawInvestmentAction() const { return FRawInvestmentAction; }
  const u16& SecurityName() const { return FSecurityName; }
  const u16& SecurityID() const { return FSecurityID; }
  const u16& Ticker() const { return FTicker; }
  const u16& SecurityType() const { return FSecurityType; }
  double Quantity() const { return FQuantity; }
  double Commission() const { return FCommission; }
  double AmountTransferred() const { return FAmountTransferred; }
  bool SplitPart() const { return FSplitPart; }
  bool SplitParent() const { return FSplitParent; }
  double Fees() const { return FFees; }
  double Markup() const { return FMarkup; }
  const u16& OptionSellType() const { return FOptionSellType; }
  const u16& OptionBuyType() const { return FOptionBuyType; }
  bool IsAdjustment() const { return FIsAdjustment; }
  const u16& Entry() const { return FEntry; }
  bool Billable() const { return FBillable; }
  const u16& MappedPayee() const { return FMappedPayee; }
  const u16& InvItem() const { return FInvItem; }
  const u16& MappedCategory() const { return FMappedCategory; }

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
  void SetRawCategory(u16v v);
  void SetRawTag(u16v v);
  void SetAddress(u16v v);
  void SetAddress2(u16v v);
  void SetCheckNum(u16v v);
  void SetCurrency(u16v v);
  void SetMappedPayee(u16v v);
  void SetNameType(u16v v);
  void SetRawMemo(u16v v);
  void SetRawName(u16v v);
  void SetReference(u16v v);
  void SetReference2(u16v v);
  void SetAmount(double v);
  void SetAmountIn(double v);
  void SetAmountOut(double v);
  void SetDate(TDate v);
  void SetRawInvestmentAction(u16v v) { FRawInvestmentAction = v; }
  void SetRow(int v) { FRow = v; SetTouched(); }
  void SetId(int v) { FId = v; SetTouched(); }
  void SetRawDate(u16v v) { FRawDate = v; SetTouched(); }
  void SetSettleDate(TDate v) { FSettleDate = v; SetTouched(); }
  void SetTradeDate(TDate v) { FTradeDate = v; SetTouched(); }
  void SetInitiatedDate(TDate v) { FInitiatedDate = v; SetTouched(); }
  void SetTransactionType(int v) { FTransactionType = v; SetTouched(); }
  void SetRate(double v) { FRate = v; SetTouched(); }
  void SetCategory(int v) { FCategory = v; SetTouched(); }
  void SetRawClass(u16v v) { FRawClass = v; SetTouched(); }
  void SetParentClass(u16v v) { FParentClass = v; SetTouched(); }
  void SetIIFType(u16v v) { FIIFType = v; SetTouched(); }
  void SetInvItem(u16v v) { FInvItem = v; SetTouched(); }
  void SetMappedCategory(u16v v) { FMappedCategory = v; SetTouched(); }
  void SetAlreadyAdded(int v) { FAlreadyAdded = v; SetTouched(); }
  void SetTransType(u16v v) { FTransType = v; SetTouched(); }
  void SetOptionSellType(u16v v) { FOptionSellType = v; SetTouched(); }
  void SetOptionBuyType(u16v v) { FOptionBuyType = v; SetTouched(); }
  void SetEntry(u16v v) { FEntry = v; SetTouched(); }
  void SetIsAdjustment(bool v) { FIsAdjustment = v; SetTouched(); }
  void SetBillable(bool v) { FBillable = v; SetTouched(); }
  void SetCleared(u16v v) { FCleared = v; SetTouched(); }
  void SetReimbursed(u16v v) { FReimbursed = v; SetTouched(); }
  void SetInvestmentAction(u16v v) { FInvestmentAction = v; SetTouched(); }
  void SetSecurityName(u16v v) { FSecurityName = v; SetTouched(); }
  void SetSecurityID(u16v v) { FSecurityID = v; SetTouched(); }
  void SetTicker(u16v v) { FTicker = v; SetTouched(); }
  void SetSecurityType(u16v v) { FSecurityType = v; SetTouched(); }
  void SetPrice(double v) { FPrice = v; SetTouched(); }
  void SetQuantity(double v) { FQuantity = v; SetTouched(); }
  void SetCommission(double v) { FCommission = v; SetTouched(); }
  void SetAmountTransferred(double v) { FAmountTransferred = v; SetTouched(); }
  void SetSplitPart(bool v) { FSplitPart = v; SetTouched(); }
  void SetSplitParent(bool v) { FSplitParent = v; SetTouched(); }
  void SetSplitAmount(double v) { FSplitAmount = v; SetTouched(); }
  void SetFees(double v) { FFees = v; SetTouched(); }
  void SetMarkup(double v) { FMarkup = v; SetTouched(); }
  void SetBalance(double v) { FBalance = v; SetTouched(); }

 private:
  friend class TParsedAccount;

  int FRow = 0;
  int FId = 0;
  u16 FRawDate;
  TDate FDate = 0;
  TDate FSettleDate = 0;
  TDate FTradeDate = 0;
  TDate FInitiatedDate = 0;
  int FTransactionType = 0;
  double FAmountIn = 0;
  double FAmountOut = 0;
  int FCategory = 0;
  double FRate = 1.0;
  u16 FRawClass;
  u16 FParentClass;
  u16 FIIFType;
  u16 FRawJustCategory;
  u16 FRawTag;
  u16 FRawMemo;
  u16 FMemo;
  u16 FPayee;
  u16 FRawName;
  u16 FNameType;
  u16 FReference;
  u16 FReference2;
  u16 FCheckNum;
  u16 FTransType;
  int FAlreadyAdded = 0;
  TParsedAccount* FAccount = nullptr;
  double FBalance = 0;
  u16 FAddress;
  u16 FAddress2;
  u16 FCleared;
  u16 FReimbursed;
  u16 FInvestmentAction;
  u16 FRawInvestmentAction;
  u16 FSecurityName;
  u16 FSecurityID;
  u16 FTicker;
  u16 FSecurityType;
  double FPrice = 0;
  double FQuantity = 0;
  double FCommission = 0;
  double FAmountTransferred = 0;
  bool FTouched = false;
  std::unique_ptr<TParsedTransactionList> FSplit;
  bool FSplitPart = false;
  bool FSplitParent = false;
  double FSplitAmount = 0;
  double FFees = 0;
  double FMarkup = 0;
  u16 FOptionSellType;
  u16 FOptionBuyType;
  bool FIsAdjustment = false;
  u16 FEntry;
  bool FBillable = false;
  bool FHasCategory = false;
  bool FHasMemo = false;
  bool FHasAmount = false;
  u16 FMappedPayee;
  u16 FInvItem;
  u16 FCurrency;
  u16 FMappedCategory;
  // The account that owns this transaction (AdoptTransaction), else null.
  TParsedAccount* FOwnerAccount = nullptr;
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
  TDate GetMinDate() const { return FMinDate; }
  TDate GetMaxDate() const { return FMaxDate; }
  TDate MinDate() const { return FMinDate; }
  TDate MaxDate() const { return FMaxDate; }
  bool HasTransactions() const { return !FTransactions.empty(); }
  const std::vector<TParsedTransaction*>& Transactions() const { return FTransactions; }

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

  TDate FMinDate = 0;
  TDate FMaxDate = 0;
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
  std::vector<TParsedTransaction*> FTransactions;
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
  bool FRangeExact = true;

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
  void Clear() { FItems.clear(); }

 private:
  std::vector<std::pair<u16, std::unique_ptr<TSecurity>>> FItems;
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
