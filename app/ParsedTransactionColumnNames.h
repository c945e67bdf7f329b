// Titles of the columns a parsed transaction can be shown in. The grid shows some of them
// (TParsedTransactionView::Header); the column attributes and the cell texts know more, so
// that other views of a transaction can use the same names.
//
// The titles are also the labels of the column-role rows and are compared exactly, so they
// must never be reworded in one place only.
#pragma once

namespace moravex {

// Each title is a UTF-16 array, so its size counts the closing zero as well: "Row #" shows five
// characters but the array holds six.
inline constexpr char16_t ColRowNumber[] = u"Row #";
inline constexpr char16_t ColAccountType[] = u"Account Type";
inline constexpr char16_t ColAccountName[] = u"Account Name";
inline constexpr char16_t ColAccountNumber[] = u"Account #";
inline constexpr char16_t ColParentAccountName[] = u"Parent Acc. Name";
inline constexpr char16_t ColParentAccountNumber[] = u"Parent Acc. #";
inline constexpr char16_t ColDate[] = u"Date";
inline constexpr char16_t ColSettleDate[] = u"Settle Date";
inline constexpr char16_t ColTradeDate[] = u"Trade Date";
inline constexpr char16_t ColSellType[] = u"Sell Type";
inline constexpr char16_t ColBuyType[] = u"Buy Type";
inline constexpr char16_t ColInitiated[] = u"Initiated";
// The brackets and the slash are part of the title. An exact comparison does not match "Name
// (Payee)" or "Name Payee/r".
inline constexpr char16_t ColPayee[] = u"Name (Payee/r)";
inline constexpr char16_t ColNameType[] = u"Name Type";
inline constexpr char16_t ColMemo[] = u"Memo";
inline constexpr char16_t ColDescription[] = u"Description";
// The Mint and QuickBooks CSV headers spell "Original Description", "Description", "Date",
// "Amount" and "Notes" as literals of their own. Rewording a title here leaves those file headers
// unchanged.
inline constexpr char16_t ColOriginalDescription[] = u"Original Description";
inline constexpr char16_t ColEntryNo[] = u"Entry No.";
inline constexpr char16_t ColIsAdjustment[] = u"Is adjustment?";
inline constexpr char16_t ColBillable[] = u"Billable?";
inline constexpr char16_t ColIn[] = u"In";
inline constexpr char16_t ColOut[] = u"Out";
inline constexpr char16_t ColDebit[] = u"Debit";
inline constexpr char16_t ColCredit[] = u"Credit";
// The message shown when no row has an amount names the Amount, Deposit and Withdrawal columns in
// its own text. A new spelling of any of these three titles leaves that message naming a column
// the user cannot find.
inline constexpr char16_t ColAmount[] = u"Amount";
inline constexpr char16_t ColWithdrawal[] = u"Withdrawal";
inline constexpr char16_t ColDeposit[] = u"Deposit";
inline constexpr char16_t ColNotes[] = u"Notes";
inline constexpr char16_t ColBalance[] = u"Balance";
inline constexpr char16_t ColCurrency[] = u"Currency";
inline constexpr char16_t ColCheckNumber[] = u"Doc/Check #";
inline constexpr char16_t ColUniqueTransId[] = u"Unique Trans. ID";
inline constexpr char16_t ColReference[] = u"Reference";
// The upper case belongs to the title. With exact comparison, "Debit/Credit" is a different label.
inline constexpr char16_t ColDebitCredit[] = u"DEBIT/CREDIT";
inline constexpr char16_t ColBankId[] = u"Bank ID";
inline constexpr char16_t ColBranchId[] = u"Branch ID";
// This title and TransType have no space, unlike most others here. A label reading "File Name"
// does not match it.
inline constexpr char16_t ColFileName[] = u"FileName";
inline constexpr char16_t ColCleared[] = u"Cleared";
inline constexpr char16_t ColAddress[] = u"Address";
inline constexpr char16_t ColAddress2[] = u"Address2";
inline constexpr char16_t ColCategory[] = u"Category";
inline constexpr char16_t ColTags[] = u"Tags";
inline constexpr char16_t ColClass[] = u"Class";
inline constexpr char16_t ColParentClass[] = u"Parent Class";
inline constexpr char16_t ColTransType[] = u"TransType";
inline constexpr char16_t ColReimburse[] = u"Reimburse";
inline constexpr char16_t ColInvestmentAction[] = u"Investment Action";
inline constexpr char16_t ColSecurityName[] = u"Security Name";
inline constexpr char16_t ColPrice[] = u"Price";
inline constexpr char16_t ColQuantity[] = u"Quantity of Shares";
inline constexpr char16_t ColCommission[] = u"Commission";
inline constexpr char16_t ColTransferred[] = u"Transferred";
// These three keep the underscores and capitals as shown. They are matched exactly as written.
inline constexpr char16_t ColFiOrg[] = u"FI_ORG";
inline constexpr char16_t ColFiId[] = u"FI_ID";
inline constexpr char16_t ColIntuBid[] = u"Intu_BID";
inline constexpr char16_t ColInvItem[] = u"Inv.Item";
inline constexpr char16_t ColTicker[] = u"Ticker";
inline constexpr char16_t ColSecurityId[] = u"Security ID";
inline constexpr char16_t ColRate[] = u"Rate";
// There are eight split titles, numbered 1 to 8. The split category titles below use the same
// numbers 1 to 8.
inline constexpr char16_t ColSplit1[] = u"Split 1";
inline constexpr char16_t ColSplit2[] = u"Split 2";
inline constexpr char16_t ColSplit3[] = u"Split 3";
inline constexpr char16_t ColSplit4[] = u"Split 4";
inline constexpr char16_t ColSplit5[] = u"Split 5";
inline constexpr char16_t ColSplit6[] = u"Split 6";
inline constexpr char16_t ColSplit7[] = u"Split 7";
inline constexpr char16_t ColSplit8[] = u"Split 8";
inline constexpr char16_t ColSplitCategory1[] = u"Split Category 1";
inline constexpr char16_t ColSplitCategory2[] = u"Split Category 2";
inline constexpr char16_t ColSplitCategory3[] = u"Split Category 3";
inline constexpr char16_t ColSplitCategory4[] = u"Split Category 4";
inline constexpr char16_t ColSplitCategory5[] = u"Split Category 5";
inline constexpr char16_t ColSplitCategory6[] = u"Split Category 6";
inline constexpr char16_t ColSplitCategory7[] = u"Split Category 7";
inline constexpr char16_t ColSplitCategory8[] = u"Split Category 8";

}  // namespace moravex
