/*
 * Turns a parsed transaction into the grid's row of cell texts, and supplies the grid's column
 * titles, ids and widths. One process-wide TViewState, made on first use, holds the 31-title
 * header and two parallel tables: Ids maps kind to position, KindAt maps position to kind. It also
 * holds three format sets. Header() fills the tables once, and both id lookups call it first. The
 * setters change only the view or output set. SetFormats copies one of them into the current set,
 * which ColumnValue and Row read. CellText and GetTransactionValue take their formats as arguments
 * and leave the state untouched.
 */
#include "app/ParsedTransactionView.h"

#include <array>
#include <iterator>
#include <vector>

#include "app/ParsedTransactionColumnNames.h"
#include "platform/DateTime.h"
#include "platform/NumberText.h"
#include "statement/DateHelper.h"
#include "statement/ParsedTransaction.h"

namespace moravex {

namespace {

using K = TColumnKind;

// ColumnTitle indexes this array by the value of TColumnKind, so its entries must stay in the
// enum's order, one title per kind.
constexpr std::array<const char16_t*, ColumnKindCount> kTitles = {
    ColRowNumber, ColAccountType, ColAccountName, ColAccountNumber, ColParentAccountName,
    ColParentAccountNumber, ColDate, ColSettleDate, ColTradeDate, ColSellType, ColBuyType,
    ColInitiated, ColPayee, ColNameType, ColMemo, ColDescription, ColOriginalDescription,
    ColEntryNo, ColIsAdjustment, ColBillable, ColIn, ColOut, ColDebit, ColCredit, ColAmount,
    ColWithdrawal, ColDeposit, ColNotes, ColBalance, ColCurrency, ColCheckNumber,
    ColUniqueTransId, ColReference, ColDebitCredit, ColBankId, ColBranchId, ColFileName,
    ColCleared, ColAddress, ColAddress2, ColCategory, ColTags, ColClass, ColParentClass,
    ColTransType, ColReimburse, ColInvestmentAction, ColSecurityName, ColPrice, ColQuantity,
    ColCommission, ColTransferred, ColFiOrg, ColFiId, ColIntuBid, ColInvItem, ColTicker,
    ColSecurityId, ColRate, ColSplit1, ColSplit2, ColSplit3, ColSplit4, ColSplit5, ColSplit6,
    ColSplit7, ColSplit8, ColSplitCategory1, ColSplitCategory2, ColSplitCategory3,
    ColSplitCategory4, ColSplitCategory5, ColSplitCategory6, ColSplitCategory7,
    ColSplitCategory8,
};

// The grid's columns, in order.
constexpr std::array<K, 31> kGridColumns = {
    K::RowNumber,      K::Date,           K::Amount,         K::Deposit,
    K::Withdrawal,     K::Payee,          K::Memo,           K::CheckNumber,
    K::UniqueTransId,  K::Currency,       K::BankId,         K::DebitCredit,
    K::AccountType,    K::AccountNumber,  K::Balance,        K::Split1,
    K::SplitCategory1, K::Split2,         K::SplitCategory2, K::Split3,
    K::SplitCategory3, K::Split4,         K::SplitCategory4, K::Split5,
    K::SplitCategory5, K::Split6,         K::SplitCategory6, K::Split7,
    K::SplitCategory7, K::Split8,         K::SplitCategory8,
};

// One entry of the title-keyed attribute table: whether the column is right-aligned, and its width
// in characters.
struct TAttributeRow {
  const char16_t* Title;
  bool Numeric;
  int Width;
};

// Keyed by title text, not by TColumnKind, and searched front to back, so only the first row of a
// repeated title is ever used. PopulateGridColumns multiplies the widths by
// GridPixelsPerCharacter; for example, Date's 7 gives 91 pixels.
constexpr TAttributeRow kAttributes[] = {
    {ColRowNumber, true, 5},        {ColDate, false, 7},
    {ColAmount, true, 7},           {ColDebit, true, 7},
    {ColCredit, true, 7},           {ColPayee, false, 11},
    {ColNameType, false, 11},       {ColMemo, false, 12},
    {ColNotes, false, 12},          {ColDescription, false, 12},
    {ColCheckNumber, false, 4},     {ColBalance, true, 8},
    {ColUniqueTransId, false, 8},   {ColAddress, false, 10},
    {ColAddress2, false, 10},       {ColCategory, false, 6},
    {ColCleared, false, 4},         {ColReimburse, false, 4},
    {ColInvestmentAction, false, 4}, {ColSecurityId, false, 4},
    {ColSecurityName, false, 4},    {ColTicker, false, 4},
    {ColPrice, true, 6},            {ColRate, true, 6},
    {ColQuantity, true, 10},        {ColCommission, true, 10},
    {ColInitiated, false, 6},       {ColSettleDate, false, 6},
    {ColTradeDate, false, 6},       {ColCurrency, false, 7},
    {ColBankId, false, 6},          {ColDebitCredit, false, 5},
    {ColAccountName, false, 12},    {ColAccountType, false, 12},
    {ColAccountNumber, false, 12},  {ColSplit1, true, 10},
    {ColSplit2, true, 10},          {ColSplit3, true, 10},
    {ColSplit4, true, 10},          {ColSplit5, true, 10},
    {ColSplit6, true, 10},          {ColSplit7, true, 10},
    {ColSplit8, true, 10},
};

// The grid's amount picture. In a locale with "," and "." separators, 1234.5 shows as "1,234.50"
// and -1234.5 as "-1,234.50"; the output picture below drops the comma and gives "1234.50".
constexpr char16_t kViewAmountFormat[] = u",0.00;-,0.00";
constexpr char16_t kViewPriceFormat[] = u",0.000000;-,0.000000";
constexpr char16_t kOutputAmountFormat[] = u"0.00;-0.00";
constexpr char16_t kOutputPriceFormat[] = u"0.000000;-0.000000";
constexpr char16_t kMonthDayYear[] = u"MM\"/\"DD\"/\"YYYY";

// Process-wide state behind the view's static methods; Header() sets Built, Titles, Ids and KindAt
// together.
struct TViewState {
  TStringList Titles;
  bool Built = false;
  // Position in Titles for each kind, stored in a byte; ColumnNotInView for kinds the grid does
  // not list.
  std::array<uint8_t, ColumnKindCount> Ids;
  // The kind at each position of Titles; once built it has the same length and order as Titles.
  std::vector<TColumnKind> KindAt;
  TCellFormats View{kMonthDayYear, kViewAmountFormat, kViewPriceFormat, kViewPriceFormat};
  TCellFormats Output{kMonthDayYear, kOutputAmountFormat, kOutputPriceFormat, kOutputPriceFormat};
  // A copy of View made at construction, not a link to it: later view or output setters reach it
  // only through SetFormats.
  TCellFormats Current = View;

  TViewState() { Ids.fill(ColumnNotInView); }
};

// Constructed on the first call and shared by every caller for the rest of the process.
TViewState& State() {
  static TViewState s;
  return s;
}

// The grid shows dates and numbers with the user's locale.
u16 DateText(TDate d, const TCellFormats& f) { return DateCellText(f.DateFormat, d, FormatSettings()); }

// Used for amounts, balances and splits; price, commission and quantity call FormatFloat directly
// with their own pictures.
u16 AmountText(double v, const TCellFormats& f) { return FormatFloat(f.AmountFormat, v); }

// Offset of a split kind from the first of its run, e.g. Split3 gives 2 and SplitCategory8 gives
// 7. This relies on Split1..Split8 and SplitCategory1..SplitCategory8 being consecutive in the
// enum.
int SplitIndex(TColumnKind k, TColumnKind first) {
  return static_cast<int>(k) - static_cast<int>(first);
}

constexpr const char16_t* kRightColumns[] = {
    ColRowNumber, ColDebit,      ColCredit,  ColAmount,  ColPrice,  ColRate,   ColQuantity,
    ColCommission, ColWithdrawal, ColDeposit, ColBalance, ColSplit1, ColSplit2, ColSplit3,
    ColSplit4,    ColSplit5,     ColSplit6,  ColSplit7,  ColSplit8,
};
constexpr const char16_t* kDateColumns[] = {ColDate, ColSettleDate, ColTradeDate, ColInitiated};

}  // namespace

u16 DateCellText(u16v APicture, TDate ADate, const TFormatSettings& ASettings) {
  // Day zero is what an unread date holds; showing it as 30 December 1899 would look like
  // data, so such a cell stays empty.
  if (ADate == 0) return u16();
  return FormatDateTime(APicture, ADate, ASettings);
}

// An enum value past the last title gives an empty view rather than reading outside kTitles.
u16v ColumnTitle(TColumnKind AKind) {
  const auto i = static_cast<size_t>(AKind);
  return i < kTitles.size() ? u16v(kTitles[i]) : u16v();
}

TParsedColumnAttributes ParsedColumnAttributes(bool ANumeric, int AWidth) {
  TParsedColumnAttributes a;
  a.Numeric = ANumeric;
  a.Width = AWidth;
  return a;
}

bool GetParsedColumnAttributes(u16v ATitle, TParsedColumnAttributes& AAttr) {
  for (const TAttributeRow& row : kAttributes) {
    if (ATitle == row.Title) {
      AAttr = ParsedColumnAttributes(row.Numeric, row.Width);
      return true;
    }
  }
  return false;
}

// One record is reused through the loop, and the false result of GetParsedColumnAttributes is
// ignored: keeping the previous values is how an unmatched title gets its attributes. In grid
// order, Amount sets numeric and 7, so Deposit and Withdrawal come out numeric and 7 wide;
// SplitCategory1 after Split1 gets numeric and 10.
std::vector<TParsedColumnAttributes> GridColumnAttributes(const TStringList& ATitles) {
  std::vector<TParsedColumnAttributes> result;
  result.reserve(static_cast<size_t>(ATitles.Count()));
  // A first title without attributes of its own would have nothing before it; give it a
  // plain text column of a usable width rather than one nobody can see.
  TParsedColumnAttributes attr = ParsedColumnAttributes(false, 10);
  for (const u16& title : ATitles) {
    GetParsedColumnAttributes(title, attr);
    result.push_back(attr);
  }
  return result;
}

// Builds once. Each kind of kGridColumns is appended to Titles, its returned position is stored in
// Ids as a byte, and the kind is pushed onto KindAt, so the three agree position for position. The
// 31 positions stay below ColumnNotInView. Built is set after the loop and nothing clears it.
const TStringList& TParsedTransactionView::Header() {
  TViewState& s = State();
  if (!s.Built) {
    for (TColumnKind k : kGridColumns) {
      const int pos = s.Titles.Add(u16(ColumnTitle(k)));
      s.Ids[static_cast<size_t>(k)] = static_cast<uint8_t>(pos);
      s.KindAt.push_back(k);
    }
    s.Built = true;
  }
  return s.Titles;
}

// Header() is called only to have Ids filled; the size check keeps an out-of-range enum value from
// reading past the array.
uint8_t TParsedTransactionView::ColumnId(TColumnKind AKind) {
  Header();
  const auto i = static_cast<size_t>(AKind);
  return i < State().Ids.size() ? State().Ids[i] : ColumnNotInView;
}

std::optional<TColumnKind> TParsedTransactionView::ColumnKindAt(int AId) {
  Header();
  const std::vector<TColumnKind>& kinds = State().KindAt;
  if (AId < 0 || AId >= static_cast<int>(kinds.size())) return std::nullopt;
  return kinds[static_cast<size_t>(AId)];
}

// Each setter changes only the stored view or output set; CurrentFormats keeps its old copy until
// the next SetFormats.
void TParsedTransactionView::SetViewDateFormat(u16v AFormat) { State().View.DateFormat = AFormat; }
void TParsedTransactionView::SetViewAmountFormat(u16v AFormat) { State().View.AmountFormat = AFormat; }
void TParsedTransactionView::SetViewPriceFormat(u16v AFormat) { State().View.PriceFormat = AFormat; }
void TParsedTransactionView::SetViewQuantityFormat(u16v AFormat) {
  State().View.QuantityFormat = AFormat;
}
void TParsedTransactionView::SetOutputDateFormat(u16v AFormat) { State().Output.DateFormat = AFormat; }
void TParsedTransactionView::SetOutputAmountFormat(u16v AFormat) {
  State().Output.AmountFormat = AFormat;
}
void TParsedTransactionView::SetOutputPriceFormat(u16v AFormat) {
  State().Output.PriceFormat = AFormat;
}
void TParsedTransactionView::SetOutputQuantityFormat(u16v AFormat) {
  State().Output.QuantityFormat = AFormat;
}
const TCellFormats& TParsedTransactionView::ViewFormats() { return State().View; }
const TCellFormats& TParsedTransactionView::OutputFormats() { return State().Output; }

void TParsedTransactionView::SetFormats(bool AOutput) {
  TViewState& s = State();
  s.Current = AOutput ? s.Output : s.View;
}

const TCellFormats& TParsedTransactionView::CurrentFormats() { return State().Current; }

// Reads State().Current, so the text depends on the last SetFormats call; an id with no kind gives
// an empty text.
u16 TParsedTransactionView::ColumnValue(const TParsedTransaction& T, int AId) {
  const std::optional<TColumnKind> k = ColumnKindAt(AId);
  return k ? CellText(*k, T, State().Current) : u16();
}

// SetFormats leaves the chosen set current after the call returns. The loop then fills one text
// per header position, 31 in all, by position id.
void TParsedTransactionView::Row(const TParsedTransaction& T, bool AOutput, TStringList& AList) {
  SetFormats(AOutput);
  AList.Clear();
  const int n = Header().Count();
  for (int i = 0; i < n; ++i) AList.Add(ColumnValue(T, i));
}

TStringList TParsedTransactionView::Row(const TParsedTransaction& T, bool AOutput) {
  TStringList list;
  Row(T, AOutput, list);
  return list;
}

// Each kind reads one accessor of T; kinds without a case, such as SellType or Rate, fall to the
// empty default. Withdrawal and Deposit are empty when zero, while Amount, Balance and each split
// still show zero as "0.00".
u16 TParsedTransactionView::CellText(TColumnKind AKind, const TParsedTransaction& T,
                                     const TCellFormats& F) {
  switch (AKind) {
    case K::RowNumber: return IntToStr(T.Row());
    case K::Date: return DateText(T.Date(), F);
    case K::Amount: return AmountText(T.Amount(), F);
    case K::Withdrawal: return T.AmountOut() == 0 ? u16() : AmountText(T.AmountOut(), F);
    case K::Deposit: return T.AmountIn() == 0 ? u16() : AmountText(T.AmountIn(), F);
    case K::Memo: return u16(T.Memo());
    case K::Payee: return u16(T.Payee());
    case K::CheckNumber: return T.CheckNum();
    case K::UniqueTransId: return T.Reference();
    case K::Currency: return T.Currency();
    case K::BankId: return T.BankID();
    case K::DebitCredit: return T.TransType();
    case K::AccountType: return T.AccountRawType();
    case K::AccountNumber: return T.AccountID();
    case K::Balance: return AmountText(T.Balance(), F);
    case K::Split1: case K::Split2: case K::Split3: case K::Split4:
    case K::Split5: case K::Split6: case K::Split7: case K::Split8:
      return AmountText(T.GetSplitAmounts(SplitIndex(AKind, K::Split1)), F);
    case K::SplitCategory1: case K::SplitCategory2: case K::SplitCategory3:
    case K::SplitCategory4: case K::SplitCategory5: case K::SplitCategory6:
    case K::SplitCategory7: case K::SplitCategory8:
      return T.GetSplitCategory(SplitIndex(AKind, K::SplitCategory1));
    // Columns that other views of a transaction use.
    case K::EntryNo: return T.Entry();
    case K::IsAdjustment: return T.IsAdjustment() ? u"yes" : u"no";
    case K::Billable: return T.Billable() ? u"yes" : u"no";
    case K::AccountName: return T.AccountName();
    case K::Description: return T.Description();
    case K::Notes: return T.Notes();
    case K::NameType: return T.NameType();
    case K::Reference: return T.Reference2();
    case K::Category: return T.RawJustCategory();
    case K::Tags: return T.RawTag();
    case K::Class: return T.RawClass();
    case K::Address: return T.Address();
    case K::Cleared: return T.Cleared();
    case K::Reimburse: return T.Reimbursed();
    case K::InvestmentAction: return T.InvestmentAction();
    case K::SecurityName: return T.SecurityName();
    case K::SecurityId: return T.SecurityID();
    case K::Ticker: return T.Ticker();
    // Commission shares the price picture; quantity has its own picture, which both built-in sets
    // fill with the six-decimal price picture.
    case K::Price: return FormatFloat(F.PriceFormat, T.Price());
    case K::Quantity: return FormatFloat(F.QuantityFormat, T.Quantity());
    case K::Commission: return FormatFloat(F.PriceFormat, T.Commission());
    case K::SettleDate: return DateText(T.SettleDate(), F);
    case K::TradeDate: return DateText(T.TradeDate(), F);
    case K::Initiated: return DateText(T.InitiatedDate(), F);
    case K::ParentAccountNumber: return T.ParentAccountID();
    case K::ParentAccountName: return T.ParentAccountName();
    case K::ParentClass: return T.ParentClass();
    default: return u16();
  }
}

const TStringList& TParsedTransactionView::RightColumns() {
  // Never rebuilt or freed: callers may keep the reference for the run.
  static const TStringList list(std::vector<u16>(std::begin(kRightColumns), std::end(kRightColumns)));
  return list;
}

// Copies the shared list before appending the four date titles, so the list RightColumns returns
// never changes; the result holds 23 titles.
TStringList TParsedTransactionView::DateAmountColumns() {
  TStringList list = RightColumns();
  for (const char16_t* title : kDateColumns) list.Add(title);
  return list;
}

// Builds its own format set from fixed pictures and never reads or changes the view state's
// formats, so SetFormats and the setters have no effect here.
u16 GetTransactionValue(int AId, const TParsedTransaction& T, u16v ADateFormat, u16v AShowDates) {
  const std::optional<TColumnKind> k = TParsedTransactionView::ColumnKindAt(AId);
  if (!k) return u16();
  TCellFormats f;
  // Grid path: AShowDates, or DefaultShowDates when it is empty, goes through NormalizeDateFormat,
  // and numbers get thousands separators.
  if (ADateFormat.empty()) {
    f.DateFormat = TDateHelper::NormalizeDateFormat(AShowDates.empty() ? u16v(DefaultShowDates)
                                                                        : AShowDates);
    f.AmountFormat = kViewAmountFormat;
    f.PriceFormat = kViewPriceFormat;
    f.QuantityFormat = kViewPriceFormat;
  } else {
    f.DateFormat = ADateFormat;
    f.AmountFormat = kOutputAmountFormat;
    f.PriceFormat = kOutputPriceFormat;
    f.QuantityFormat = kOutputPriceFormat;
  }
  return TParsedTransactionView::CellText(*k, T, f);
}

}  // namespace moravex
