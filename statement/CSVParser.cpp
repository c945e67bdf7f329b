#include "statement/CSVParser.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/NumberText.h"
#include "platform/Pulse.h"
#include "platform/TextSearch.h"
#include "statement/AmountHelper.h"
#include "statement/CSVDetect.h"
#include "statement/DateHelper.h"
#include "statement/LineSource.h"
#include "statement/LineRoom.h"
#include "statement/MatchHelper.h"
#include "statement/ParserCommons.h"
#include "statement/SharedText.h"
#include "statement/applog.h"

namespace moravex {

namespace {

// Memo texts that open a balance or total line rather than a transaction. Such a line is
// dropped when it carries neither a date nor an amount. Repeated entries are harmless.
constexpr u16v kBalancePhrases =
    uR"~("START BALANCE", "CLOSING TOTAL", "TOTAL OF", "SUBTOTAL", "SALDO AWAL", "SALDO AKHIR",)~"
    uR"~("CLOSING BALANCE", "NEW BALANCE", "OPENING BALANCE", "TOTALS YEAR",)~"
    uR"~("BALANCE BROUGHT FORWARD", "Saldo oorgebring", "Average credit balance", "SALDO ANTERIOR",)~"
    uR"~("SALDO INICIAL", "Openingsaldo", "Afsluitingsaldo", "BALANCE FORWARD", "TOTALS",)~"
    uR"~("TOTAL WITHDRAWALS", "TOTAL DEPOSITS", "NET AMOUNT ACTIVITY", "CLOSING TOTALS",)~"
    uR"~("TOTAL CHECKS", "TOTAL CHECKS PAID", "Votre ancien solde", "Votre nouveau solde",)~"
    uR"~("TOTAL PAYMENT ACTIVITY", "TOTAL PURCHASE ACTIVITY", "TOTAL CHECKS PAID",)~"
    uR"~("Total des opérations", "Nouveau solde", "TOTAL TRANSACTIONS THIS", "TOTAL OTHER",)~"
    uR"~("SALDO INIZIALE", "SALDO FINALE", "TOTAL ATM", "Zůstatek", "ALANCE", "MINIMUM DUE",)~"
    uR"~("PLEASE PAY AT LEAST", "OPEN BALANCE", "CLOSE BALANCE", "RESULTS TOTAL",)~"
    uR"~("TOTAL TRANSACTIONS FOR", "TOTAL PURCHASES", "NET AMOUNT OF MONTHLY", "CLOSING BALANCE",)~"
    uR"~("LESSTHAN", "TOTAL DEBITS", "TOTAL CREDITS", "TOTAL INTEREST", "TOTAL DEPOSIT",)~"
    uR"~("TOTAL WITH", "TOTAL CHAR", "TOTAL PAY", "TOTAL EL", "TOTAL ADD", "TOTAL SUB", "TOTAL NEW",)~"
    uR"~("TOTAL CHE", "TOTAL ATM", "TOTAL FEE", "TOTAL DES")~";

// Debit values of a transaction-type column, upper-cased. Code pages that mangle accented
// letters give the Ž and _ spellings. The credit markers (CREDIT, CR, KREDIT, C, 1, BIJ,
// CRÉDITO, DEP ...) need no list: every value that is no debit counts as a credit.
constexpr u16v kDebitMarkers =
    u",DIRECT DEBIT,DEBIT,DR,DB,D,0,AF,D\u017DBITO,D_BITO,DBITO,D\u00C9BITO,CHK,";

// Numeric transaction codes from here up are debits.
constexpr int32_t kFirstDebitCode = 400;

constexpr int kSplitColumns = 8;

bool ConvertDateText(u16v Text, TDate& d, u16v Order) {
  d = 0;
  return MayBeDate(Text) && TDateHelper::ConvertDate(Text, d, Order, 0);
}

// One role of the layout as found in the header.
struct TColumn {
  bool Set = false;  // the layout names a column for the role
  int Index = -1;    // its position among the titles; -1 when the header lacks it

  u16 Value(const TFieldViews& Fields) const { return u16(View(Fields)); }
  // The same without a copy; valid while Fields is unchanged. The row's fields come trimmed
  // (see FillTransaction).
  u16v View(const TFieldViews& Fields) const {
    if (Index < 0 || Index >= Fields.Count()) return u16v();
    return Fields[Index];
  }
};

TColumn Locate(const TStringList& Header, const u16& Title) {
  TColumn c;
  c.Set = !Title.empty();
  if (c.Set) c.Index = Header.IndexOf(Title);
  return c;
}

bool ReadAmount(u16v Text, double& x) {
  x = 0;
  if (Text.empty()) return false;
  if (!TAmountHelper::TryConvertAmount(Text, x, false)) return false;
  if (!std::isfinite(x)) {
    x = 0;
    return false;
  }
  if (x == 0) x = 0;  // no negative zero in the amounts
  return true;
}

double ReadNumber(u16v Text) {
  if (Text.empty()) return 0;
  const double x = TAmountHelper::ConvertAmount(Text);
  return std::isfinite(x) ? x : 0;
}

// The columns that continue a memo split over numbered titles (Description1, Description2
// ...): for k = 2, 3 ... the first column titled base + k, as long as there is one. Found in
// one pass over the titles, so a header with very many columns stays cheap.
std::vector<int> MemoContinuation(const TStringList& Header, const u16& MemoTitle) {
  std::vector<int> result;
  if (MemoTitle.empty() || MemoTitle.back() != u'1' || StartsWith(MemoTitle, u"Field"))
    return result;
  const u16v base = u16v(MemoTitle).substr(0, MemoTitle.size() - 1);
  const int count = Header.Count();
  // firstOf[k] = first column titled base + k; a header cannot continue past its own size.
  std::vector<int> firstOf(static_cast<size_t>(count) + 2, -1);
  for (int j = 0; j < count; ++j) {
    const u16& title = Header[j];
    if (title.size() <= base.size()) continue;
    const u16v digits = u16v(title).substr(base.size());
    if (digits.size() > 9 || digits.front() == u'0') continue;  // base + k spells k plainly
    if (!std::all_of(digits.begin(), digits.end(), IsDigit)) continue;
    int32_t k = 0;
    if (!TryStrToInt(digits, k) || k < 2 || k > count + 1) continue;
    if (firstOf[static_cast<size_t>(k)] >= 0) continue;
    if (!SameText(u16v(title).substr(0, base.size()), base)) continue;
    firstOf[static_cast<size_t>(k)] = j;
  }
  for (int k = 2; k <= count + 1 && firstOf[static_cast<size_t>(k)] >= 0; ++k)
    result.push_back(firstOf[static_cast<size_t>(k)]);
  return result;
}

// Where every role of the layout sits in the header. Looking the titles up once per scan,
// not once per field of every row, keeps the scan linear in the size of the text.
struct TColumnMap {
  TColumn Date, Type, Check, Reference, Reference2, Amount, AmountIn, AmountOut, Name, Memo;
  std::vector<int> MemoParts;
  TColumn Category, Tag, ParentClass, Class, IIFType, InvItem, Address, Cleared, Reimbursed,
      InvestmentAction;
  TColumn SecurityName, Ticker;
  TColumn Price, Quantity, Commission, AmountTransferred, Balance;
  TColumn BankID, Account, AccountID, Currency, AccountType;
  std::array<TColumn, kSplitColumns> Split;
  std::array<const u16*, kSplitColumns> SplitTitle{};
  // Money in and money out come from two different columns.
  bool InOutSeparate = false;
  // The roles above from Category to InvestmentAction that the header has, each with the
  // setter its text goes to, in that order: a row reads these few rather than asking every
  // role of a layout that names two or three.
  using TTextSetter = void (TParsedTransaction::*)(u16v);
  struct TPlainText {
    int Index;
    TTextSetter Set;
  };
  std::vector<TPlainText> PlainTexts;

  TColumnMap(const TStringList& Header, const TCSVConfig& C) {
    Date = Locate(Header, C.DateField);
    Type = Locate(Header, C.ColumnTypeField);
    Check = Locate(Header, C.CheckField);
    Reference = Locate(Header, C.ReferenceField);
    Reference2 = Locate(Header, C.Reference2Field);
    Amount = Locate(Header, C.AmountField);
    AmountIn = Locate(Header, C.AmountInField);
    AmountOut = Locate(Header, C.AmountOutField);
    Name = Locate(Header, C.NameField);
    Memo = Locate(Header, C.MemoField);
    if (Memo.Index >= 0) MemoParts = MemoContinuation(Header, C.MemoField);
    Category = Locate(Header, C.CategoryField);
    Tag = Locate(Header, C.TagField);
    ParentClass = Locate(Header, C.ParentClassField);
    Class = Locate(Header, C.ClassField);
    IIFType = Locate(Header, C.IIFTypeField);
    InvItem = Locate(Header, C.InvItemFIeld);
    Address = Locate(Header, C.AddressField);
    Cleared = Locate(Header, C.ClearedField);
    Reimbursed = Locate(Header, C.ReimbursedField);
    InvestmentAction = Locate(Header, C.InvestmentActionField);
    SecurityName = Locate(Header, C.SecurityNameField);
    Ticker = Locate(Header, C.TickerField);
    Price = Locate(Header, C.PriceField);
    Quantity = Locate(Header, C.QuantityField);
    Commission = Locate(Header, C.CommissionField);
    AmountTransferred = Locate(Header, C.AmountTransferredField);
    Balance = Locate(Header, C.BalanceField);
    BankID = Locate(Header, C.BankIDField);
    Account = Locate(Header, C.AccountField);
    AccountID = Locate(Header, C.AccountIDField);
    Currency = Locate(Header, C.CurrencyField);
    AccountType = Locate(Header, C.AccountTypeField);
    const u16* splits[kSplitColumns] = {&C.Split1Field, &C.Split2Field, &C.Split3Field,
                                        &C.Split4Field, &C.Split5Field, &C.Split6Field,
                                        &C.Split7Field, &C.Split8Field};
    for (int k = 0; k < kSplitColumns; ++k) {
      Split[k] = Locate(Header, *splits[k]);
      SplitTitle[k] = splits[k];
    }
    InOutSeparate = !Amount.Set && (AmountIn.Set || AmountOut.Set) &&
                    !SameText(C.AmountInField, C.AmountOutField);
    const std::pair<const TColumn*, TTextSetter> plain[] = {
        {&Category, &TParsedTransaction::SetRawCategory},
        {&Tag, &TParsedTransaction::SetRawTag},
        {&ParentClass, &TParsedTransaction::SetParentClass},
        {&Class, &TParsedTransaction::SetRawClass},
        {&IIFType, &TParsedTransaction::SetIIFType},
        {&InvItem, &TParsedTransaction::SetInvItem},
        {&Address, &TParsedTransaction::SetAddress},
        {&Cleared, &TParsedTransaction::SetCleared},
        {&Reimbursed, &TParsedTransaction::SetReimbursed},
        {&InvestmentAction, &TParsedTransaction::SetInvestmentAction}};
    for (const auto& [column, set] : plain)
      if (column->Index >= 0) PlainTexts.push_back({column->Index, set});
  }
};

// Stores x as money in (x >= 0) or money out, clearing the other side.
void StoreSignedAmount(TParsedTransaction& T, double x) {
  if (x >= 0) {
    T.SetAmountIn(x);
    T.SetAmountOut(0);
  } else {
    T.SetAmountOut(-x);
    T.SetAmountIn(0);
  }
}

void ReadAmounts(const TColumnMap& m, const TFieldViews& Fields, TParsedTransaction& T) {
  double x = 0;
  if (m.InOutSeparate) {
    // Both columns hold sizes; the column, not the sign, tells the direction.
    if (ReadAmount(m.AmountIn.View(Fields), x)) T.SetAmountIn(std::fabs(x));
    if (ReadAmount(m.AmountOut.View(Fields), x)) T.SetAmountOut(std::fabs(x));
    return;
  }
  const TColumn& column = m.Amount.Set ? m.Amount : m.AmountIn;
  if (!ReadAmount(column.View(Fields), x)) return;
  if (T.TransactionType() == 1)
    x = -std::fabs(x);
  else if (m.Amount.Set && T.TransactionType() == 2)
    x = std::fabs(x);
  StoreSignedAmount(T, x);
}

// What the rows of one scan share: the texts they hold alike, and the account of the rows
// that name none.
struct TRowTexts {
  TTextInterner Dates;
  TTextInterner Memos;
  // The first registered account labelled "Default", once a row has looked it up. It stays
  // that while nothing but the scan runs: the scan adds accounts after the others and
  // destroys none, and it gives an account it found by a label the very names, number and
  // type that label was made from, which make the same label again. A row method may do
  // anything, so the scan forgets it after each (Forget).
  TParsedAccount* DefaultAccount = nullptr;
  void Forget() { DefaultAccount = nullptr; }
};

// Whether Text, from unit At on, reads Word (lower-case ASCII letters) in either case. A unit
// or-ed with 0x20 is a lower-case letter only when it is that letter in one case or the other.
bool HasFoldedAt(u16v Text, size_t At, u16v Word) {
  if (At > Text.size() || Text.size() - At < Word.size()) return false;
  for (size_t k = 0; k < Word.size(); ++k)
    if ((Text[At + k] | 0x20) != Word[k]) return false;
  return true;
}

// Whether, from unit At on, Memo reads a run of units the check-number search sees as blanks
// and then an ASCII digit. The search upper-cases the memo and makes blanks of the number
// words (NUMBER, NBR, NUM, NO) and of the marks . , # : - /, then takes the text after the
// first check word, trimmed of units up to a space, up to the next space, as the number: all
// digits or none. In the memo, that run of blanks is made of units up to a space, the marks
// and the letters of the number words (in either case): no other unit upper-cases to one of
// these or to a digit (the case-mapping test sweeps every code point).
bool DigitAfterBlanks(u16v Memo, size_t At) {
  for (; At < Memo.size(); ++At) {
    const char16_t c = Memo[At];
    if (IsDigit(c)) return true;
    if (c <= u' ' || u16v(u".,#:-/").find(c) != u16v::npos) continue;
    if (u16v(u"numbero").find(static_cast<char16_t>(c | 0x20)) == u16v::npos) return false;
  }
  return false;
}

// Whether Memo may give a check number: it holds one of the words CHECK, CHEQUE, CHQ and CHK,
// in ASCII letters of either case, with a digit after it past blanks (DigitAfterBlanks). The
// search reads a number only after such a word in the memo upper-cased, its number words and
// marks made blanks; a blank put in parts runs of letters and never joins them, and no unit
// but these ASCII letters (in either case) upper-cases to C, H, E, Q, U or K, so a memo
// failing this has no check number to give, and most memos are spared the search for it
// ("CHECKCARD 0101" among them: the letters after CHECK are no blanks).
bool MayGiveCheckNumber(u16v Memo) {
  // Whether the C-H pair starting at i begins one of the words with a digit after it.
  const auto gives = [Memo](size_t i) {
    for (const u16v rest : {u16v(u"eck"), u16v(u"eque"), u16v(u"q"), u16v(u"k")})
      if (HasFoldedAt(Memo, i + 2, rest)) return DigitAfterBlanks(Memo, i + 2 + rest.size());
    return false;
  };
  const size_t n = Memo.size();
  size_t i = 0;
#if defined(__SSE2__)
  // Eight pairs at a time: the units at i.. and i + 1.. folded and compared with c and h.
  const __m128i fold = _mm_set1_epi16(0x20), c = _mm_set1_epi16(u'c'), h = _mm_set1_epi16(u'h');
  for (; i + 9 <= n; i += 8) {
    const auto* at = reinterpret_cast<const __m128i*>(Memo.data() + i);
    const __m128i first = _mm_or_si128(_mm_loadu_si128(at), fold);
    const __m128i second = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Memo.data() + i + 1)), fold);
    auto pairs = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(first, c), _mm_cmpeq_epi16(second, h))));
    for (; pairs; pairs &= pairs - 1, pairs &= pairs - 1)  // two bits a place
      if (gives(i + static_cast<size_t>(std::countr_zero(pairs)) / 2)) return true;
  }
#endif
  for (; i + 1 < n; ++i)
    if ((Memo[i] | 0x20) == u'c' && (Memo[i + 1] | 0x20) == u'h' && gives(i)) return true;
  return false;
}


void ReadMemo(const TColumnMap& m, const TFieldViews& Fields, TParsedTransaction& T, TRowTexts* Shared) {
  if (m.Memo.Index < 0) return;
  const u16v v = m.Memo.View(Fields);
  // A description split over numbered columns is read as one memo. Empty parts add no
  // blank, so the joined text never carries doubled or dangling blanks.
  u16v memo = v;
  u16 joined;
  if (!m.MemoParts.empty()) {
    joined = v;
    for (int index : m.MemoParts) {
      if (index >= Fields.Count()) break;
      const u16v part = Fields[index];
      if (part.empty()) continue;
      if (!joined.empty()) joined += u' ';
      joined += part;
    }
    memo = joined;
  }
  if (!memo.empty()) {
    // CleanupText changes only units beyond ASCII: an ASCII memo, most of them, is shared as
    // it stands, without the copy.
    if (Shared && AllUnitsBelow(memo, 0x80))
      T.SetCleanRawMemo(Shared->Memos.Share(memo, true));
    else if (Shared)
      T.SetCleanRawMemo(Shared->Memos.Share(CleanupText(memo)));
    else
      T.SetRawMemo(memo);
    T.SetMemoToRawMemo();
  }
  if (MayGiveCheckNumber(v) && T.CheckNum().empty()) {
    u16 check;
    ExtractCheckFromMemo(v, check);
    if (!check.empty()) T.SetCheckNum(check);
  }
}

void ReadAccount(const TColumnMap& m, const TFieldViews& Fields, u16v FileName,
                 TParsedTransaction& T, TRowTexts* Shared) {
  const u16v bank = m.BankID.View(Fields);
  const u16v name = m.Account.View(Fields);
  const u16v id = m.AccountID.View(Fields);
  const u16v type = m.AccountType.View(Fields);
  u16v currency = m.Currency.View(Fields);
  int32_t number = 0;
  // A numeric currency column (ISO 4217 numbers such as 840) names no currency code.
  if (currency.size() != 3 || TryStrToInt(currency, number)) currency = u16v();

  if (bank.empty() && name.empty() && id.empty() && type.empty() && currency.empty()) {
    if (Shared && Shared->DefaultAccount)
      T.SwitchAccount(Shared->DefaultAccount);
    else if (TParsedAccount* A = T.AssignAccount(u"Default", FileName); Shared)
      Shared->DefaultAccount = A;
    return;
  }
  TParsedAccount* A = T.AssignAccount(TParsedAccount::GetAccountLabel(name, id, type), FileName);
  A->SetAccountName(name);
  A->SetAccountRawType(type);
  if (!type.empty()) A->SetAccountType(TParsedAccount::GetAccountType(type));
  if (A->AccountType() == ACCOUNT_TYPE_UNKNOWN)
    A->SetAccountType(TParsedAccount::GetAccountType(name));
  // Written for every row: the last row of an account decides its bank and currency.
  A->SetBankID(bank);
  A->SetAccountID(id);
  A->SetCurrency(currency);
}

void ReadSplits(const TColumnMap& m, const TFieldViews& Fields, TParsedTransaction& T) {
  for (int k = 0; k < kSplitColumns; ++k) {
    if (!m.Split[k].Set) continue;
    auto S = std::make_unique<TParsedTransaction>();
    S->SetCategory(k + 1);
    S->SetRawCategory(*m.SplitTitle[k]);
    S->SetRawName(T.RawName());
    double x = 0;
    if (ReadAmount(m.Split[k].View(Fields), x)) S->SetSplitAmount(x);
    if (k == 0) S->SetDate(T.Date());
    T.AddSplitTransaction(std::move(S));
  }
}

void ReadInvestment(TParsedTransaction& T) {
  if (T.Price() == 0 && T.Quantity() == 0) return;
  if (T.SecurityName().empty() && !T.RawMemo().empty()) {
    // Brokers write the security before such phrases: "ACME CORP CL A ..." names ACME CORP.
    u16 u = UpperCase(T.RawMemo());
    u = StringReplace(u, u" WASH SALE ", u"@", false);
    u = StringReplace(u, u" SPONS ADR ", u"@", false);
    u = StringReplace(u, u" CL A ", u"@", false);
    const size_t at = u.find(u'@');
    if (at != u16::npos) T.SetSecurityName(Trim(u16v(u).substr(0, at)));
  }
  // A whole entry only: a type text such as "E" or "ELL" that merely ends like one of the
  // words is no action, and would keep the amount's sign from giving BUY or SELL below.
  if (T.InvestmentAction().empty() &&
      IsListEntry(UpperCase(T.TransType()), u",BUY,SELL,PURCHASE,SALE,"))
    T.SetInvestmentAction(T.TransType());
  const u16& action = T.InvestmentAction();
  if (SameText(action, u"SALE") || SameText(action, u"SOLD"))
    T.SetInvestmentAction(u"SELL");
  else if (SameText(action, u"PURCHASE") || SameText(action, u"BOUGHT"))
    T.SetInvestmentAction(u"BUY");
  if (!T.SecurityName().empty() && T.InvestmentAction().empty()) {
    if (T.Amount() > 0)
      T.SetInvestmentAction(u"BUY");
    else if (T.Amount() < 0)
      T.SetInvestmentAction(u"SELL");
  }
  T.SetQuantity(std::fabs(T.Quantity()));
  // The derived price (from amount, commission and quantity) is stored from here on.
  T.SetPrice(std::fabs(T.Price()));
}

// A date the scan has already read from the row's date field, in the order FillTransaction
// reads it in, with the recogniser in the same state: reading it again would give the same
// date and teach the recogniser nothing new.
struct TKnownDate {
  bool Known = false;
  bool Converted = false;
  TDate Date = 0;
};

// Fields are the row's fields, each trimmed of units up to a space at both ends, as
// TrimView trims: the splitter stores every field so (its last step is that very trim), a
// padding field is empty, and RowToTransaction trims the fields it is handed. Shared, when
// given, shares the raw dates and memos among the rows of a scan.
bool FillTransaction(const TColumnMap& m, const TFieldViews& Fields, const TCSVConfig& Config,
                     u16v FileName, TParsedTransaction& T, const TKnownDate& Known = {},
                     TRowTexts* Shared = nullptr) {
  // Date.
  if (m.Date.Set) {
    const u16v raw = m.Date.View(Fields);
    T.SetRawDate(Shared ? Shared->Dates.Share(raw) : MakeSharedText(raw));
    TDate d = 0;
    if (Known.Known) {
      if (Known.Converted) T.SetDate(Known.Date);
    } else if (ConvertDateText(T.RawDate(), d, Config.CDateFormat)) {
      T.SetDate(d);
    }
  } else {
    T.SetDate(Today());
  }

  // Transaction type: a debit marker or a numeric code from 400 up is a debit; any other
  // text counts as a credit.
  {
    const u16v v = m.Type.View(Fields);
    if (!v.empty()) {
      T.SetTransType(v);
      const u16 u = UpperCase(v);
      int32_t code = 0;
      const bool debit =
          IsListEntry(u, kDebitMarkers) || (TryStrToInt(u, code) && code >= kFirstDebitCode);
      T.SetTransactionType(debit ? 1 : 2);
    }
  }

  // Check number.
  {
    u16 v = m.Check.Value(Fields);
    if (!v.empty() && v != u"0") {
      v = ReplaceAll(ReplaceAll(v, u"'", u""), u"\"", u"");
      u16 check;
      ExtractCheckFromMemo(v, check);
      T.SetCheckNum(check.empty() ? v : check);
    }
  }

  // References.
  if (u16v v = m.Reference.View(Fields); !v.empty()) T.SetReference(v);
  if (u16v v = m.Reference2.View(Fields); !v.empty()) T.SetReference2(v);

  ReadAmounts(m, Fields, T);

  // Name; a check number written as N/A is looked for in the name instead.
  if (u16v v = m.Name.View(Fields); !v.empty()) {
    T.SetRawName(v);
    if (!T.CheckNum().empty() && SameText(T.CheckNum(), u"N/A")) {
      u16 check;
      ExtractCheckFromMemo(v, check);
      T.SetCheckNum(check);
    }
  }

  ReadMemo(m, Fields, T, Shared);

  // Plain texts.
  for (const TColumnMap::TPlainText& plain : m.PlainTexts)
    if (plain.Index < Fields.Count() && !Fields[plain.Index].empty()) (T.*plain.Set)(Fields[plain.Index]);

  // Security.
  if (u16v v = m.SecurityName.View(Fields); !v.empty()) {
    T.SetSecurityName(v);
    T.SetSecurityType(u"INTERNAL");
    T.RegisterSecurityByName();
  }
  if (u16v v = m.Ticker.View(Fields); !v.empty()) {
    T.SetTicker(v);
    T.RegisterSecurityByName();
  }

  // Numbers.
  if (m.Price.Set) T.SetPrice(ReadNumber(m.Price.View(Fields)));
  if (m.Quantity.Set) T.SetQuantity(ReadNumber(m.Quantity.View(Fields)));
  if (m.Commission.Set) T.SetCommission(std::fabs(ReadNumber(m.Commission.View(Fields))));
  if (m.AmountTransferred.Set)
    T.SetAmountTransferred(ReadNumber(m.AmountTransferred.View(Fields)));
  if (m.Balance.Set) T.SetBalance(ReadNumber(m.Balance.View(Fields)));

  ReadAccount(m, Fields, FileName, T, Shared);
  ReadSplits(m, Fields, T);
  ReadInvestment(T);

  return T.isTouched() && (T.Date() != 0 || T.Amount() != 0 || T.Quantity() != 0);
}

// Typing a row's fields (ParseTypes) offers every field that may be a date to the date
// recogniser in the preferred order, which is how the dates teach it the file's day-month
// order; the letters it gives are not used by the scan, and its amount test changes nothing.
// This does that part alone, call for call.
//
// When the row's date field is read here in the order the row is then filled in, the result
// is kept for FillTransaction instead of being worked out again. It stands only while the
// recogniser is as that reading left it: no later field of the row may be recognised as a
// date (only a recognised date teaches it anything), and nothing else may run in between.
//
// NoDates marks, a bit per column (the first 64), fields known to be no date (TKnownRefusals):
// the recogniser would refuse them and learn nothing, so they are not asked about.
class TDateTeacher {
 public:
  TDateTeacher(int DateIndex, u16v FillOrder, uint64_t NoDates)
      // The preferred order is asked for by an empty order, which the recogniser reads as its
      // preferred one without a copy; no conversion changes it.
      : FDateIndex(DateIndex), FSameOrder(FillOrder.empty() || FillOrder == TDateHelper::PreferredDateFormatView()),
        FNoDates(NoDates) {}

  // Field k of the row, trimmed as the splitter stores every field (FlushField).
  void See(int k, u16v v) {
    if (!MayBeDate(v) || (k < 64 && ((FNoDates >> k) & 1) != 0)) {
      // Also what FillTransaction finds: the recogniser refuses such a text at once.
      if (k == FDateIndex) FKnown = {true, false, 0};
      return;
    }
    bool converted = false;
    TDate d = 0;
    bool failed = false;
    try {
      converted = TDateHelper::ConvertDate(v, d, u16v(), 0);
    } catch (const std::exception&) {
      failed = true;
    }
    if (k == FDateIndex)
      FKnown = {FSameOrder && !failed, converted, converted ? d : 0};
    else if (k > FDateIndex && converted)
      FKnown.Known = false;
  }
  const TKnownDate& Known() const { return FKnown; }

 private:
  int FDateIndex;
  bool FSameOrder;
  uint64_t FNoDates;
  TKnownDate FKnown;
};

// Fields holds the row's first fields; when Past is given, the row has more, which are split
// again from Line and seen after them.
TKnownDate TeachDates(const TFieldViews& Fields, int DateIndex, u16v FillOrder, uint64_t NoDates, u16v Line,
                      char16_t Separator, bool Past) {
  TDateTeacher teacher(DateIndex, FillOrder, NoDates);
  for (int k = 0; k < Fields.Count(); ++k) teacher.See(k, Fields[k]);
  if (Past) {
    int k = Fields.Count();
    ForEachCSVFieldPast(Line, Separator, static_cast<size_t>(k), [&](u16v v) { teacher.See(k++, v); });
  }
  return teacher.Known();
}

bool AllEmpty(const TFieldViews& Fields) {
  if (Fields.FilledPastKept()) return false;
  for (int k = 0; k < Fields.Count(); ++k)
    if (!Fields[k].empty()) return false;
  return true;
}

// Whether Field, upper-cased, holds "TOTAL:". The case mapping keeps every length and maps
// only these units to ASCII letters and the colon where they stand alone, and no surrogate
// pair to any of them, so the units are compared one by one, without a mapped copy.
bool SaysTotal(u16v Field) {
  constexpr u16v kTotal = u"TOTAL";
  for (size_t colon = Field.find(u':'); colon != u16v::npos; colon = Field.find(u':', colon + 1)) {
    if (colon < kTotal.size()) continue;
    size_t k = 0;
    while (k < kTotal.size() && UpperCaseChar(Field[colon - kTotal.size() + k]) == kTotal[k]) ++k;
    if (k == kTotal.size()) return true;
  }
  return false;
}

// Whether the row's text, its fields joined by line breaks and upper-cased, holds "TOTAL:":
// no occurrence spans a line break, so each field is asked on its own.
bool RowSaysTotal(const TFieldViews& Fields, u16v Line, char16_t Separator) {
  for (int k = 0; k < Fields.Count(); ++k)
    if (SaysTotal(Fields[k])) return true;
  bool says = false;
  if (Fields.FilledPastKept())
    ForEachCSVFieldPast(Line, Separator, static_cast<size_t>(Fields.Count()),
                        [&says](u16v v) { says = says || SaysTotal(v); });
  return says;
}

bool IsBalanceRow(const TParsedTransaction& T) {
  return T.Date() == 0 && T.Amount() == 0 &&
         TMatchHelper::Match(T.RawMemo(), kBalancePhrases, false, true);
}

}  // namespace

bool RowToTransaction(int /*Row*/, const TStringList& Header, const TStringList& Fields,
                      const TCSVConfig& Config, u16v FileName, TParsedTransaction& T) {
  const TColumnMap columns(Header, Config);
  TFieldViews views;
  for (const u16& field : Fields) views.AddInLine(TrimView(field));
  return FillTransaction(columns, views, Config, FileName, T);
}

namespace {

template <class TLines>
int ScanRows(const TLines& Lines, const TCSVConfig& Config, TStringList* Header,
             TParsedTransactionList* Transactions, const THeaderMethod& HeaderMethod,
             const TRowMethod& RowMethod, u16v ALabel, const TKnownRefusals* Known) {
  if (Known && Known->Empty()) Known = nullptr;
  // Splitting the rows of an earlier file may have switched the dot off as a date separator.
  TDateHelper::ConsiderDotAsSeparator(true);
  // The rows are read in the layout's date order, so that is the order they must be checked
  // against: a file that proves another one is read again below. Compared with an order left
  // by the locale or an earlier file instead, a day-first file read month first on a day-first
  // machine would keep every date it could misread.
  if (!Config.CDateFormat.empty()) TDateHelper::SetPreferredDateFormat(Config.CDateFormat);

  TStringList ownHeader;
  TStringList& header = Header ? *Header : ownHeader;
  // The header reads the title line and the line after the start line at most.
  GetHeader(Lines.Head(std::max(Config.StartLine, 0) + 2), header, Config);
  if (HeaderMethod) HeaderMethod(header);

  const TColumnMap columns(header, Config);
  const int first = (Config.StartLine > 1 ? Config.StartLine - 1 : 0) + (Config.CHasHeader ? 1 : 0);
  // The post-scan passes act on this scan's rows only: the rows of files loaded earlier into
  // the same list have had their own passes and must keep their amounts and dates.
  const size_t firstNew = Transactions ? Transactions->size() : 0;
  // A row per line at most: the list grows once, to no more than it needs, rather than
  // doubling its way there and leaving the smaller copies behind.
  if (Transactions && Lines.Count() > first) Transactions->reserve(firstNew + static_cast<size_t>(Lines.Count() - std::max(first, 0)));

  u16 debitText;
  u16 creditText;
  int count = 0;
  // The row's fields as views of its line; a row method is handed them as a list.
  TFieldViews fields;
  TStringList rowFields;
  TLineRoom room;
  u16& buffer = *room;
  TRowTexts shared;
  for (int i = std::max(first, 0); i < Lines.Count(); ++i) {
    Pulse();
    const u16& line = Lines.Get(i, buffer);
    if (line.find(Config.CFieldSeparator) == u16::npos) continue;
    // The fields past the last title are read by no column: they are split but not kept (a
    // line of millions of fields), and a row method is handed the titled ones.
    ParseCSVLine(line, fields, Config.CFieldSeparator, std::max(header.Count(), 1),
                 Known ? Known->Columns(i, Config.CFieldSeparator) : 0);
    const bool past = fields.FilledPastKept();
    while (fields.Count() < header.Count()) fields.AddEmpty();
    if (AllEmpty(fields)) continue;
    // Typing the fields lets every date in the row teach the date recogniser the file's
    // day-month order. The split may have stopped the dot: what was known is asked again.
    TKnownDate date = TeachDates(fields, columns.Date.Set ? columns.Date.Index : -1, Config.CDateFormat,
                                 Known ? Known->Columns(i, Config.CFieldSeparator) : 0, line,
                                 Config.CFieldSeparator, past);
    // A closing "Total:" line under a table that starts below a title block ends the table.
    if (i == Lines.Count() - 1 && first > 1 && RowSaysTotal(fields, line, Config.CFieldSeparator)) break;

    if (RowMethod) {
      std::vector<u16>& items = rowFields.Items();
      items.resize(static_cast<size_t>(fields.Count()));
      for (int k = 0; k < fields.Count(); ++k) items[static_cast<size_t>(k)].assign(fields[k]);
      RowMethod(i, header, rowFields, Config, ALabel);
      // It may have changed anything, the recogniser, the accounts and the lines included: the
      // row is read on from the copy it was handed.
      fields.Clear();
      for (const u16& field : rowFields) fields.AddInLine(field);
      date = {};
      shared.Forget();
    }
    if (!Transactions) continue;

    auto T = std::make_unique<TParsedTransaction>();
    if (!FillTransaction(columns, fields, Config, ALabel, *T, date, &shared)) continue;
    if (IsBalanceRow(*T)) continue;

    Transactions->push_back(std::move(T));
    TParsedTransaction& t = *Transactions->back();
    t.SetRow(static_cast<int>(Transactions->size()));
    ++count;
    if (applog::Enabled())
      applog::log(FormatDateTime(u"yyyy-mm-dd", t.Date()) + u" " + u16(t.RawDate()));
    if (t.Date() == 0) {
      // Offered once more in the preferred order; only what the recogniser learns counts.
      TDate unused = 0;
      ConvertDateText(t.RawDate(), unused, TDateHelper::PreferredDateFormat());
    }
    if (t.TransactionType() == 1 && debitText.empty() && !t.TransType().empty())
      debitText = t.TransType();
    else if (t.TransactionType() == 2 && creditText.empty() && !t.TransType().empty())
      creditText = t.TransType();
  }

  if (Transactions) {
    const size_t end = Transactions->size();
    // A type column that marks only credits leaves the debits unmarked: they are money out,
    // whatever sign their amount column gave them.
    if (debitText.empty() && !creditText.empty()) {
      for (size_t k = firstNew; k < end; ++k) {
        TParsedTransaction& t = *(*Transactions)[k];
        if (t.TransType().empty()) t.SetAmount(-std::fabs(t.Amount()));
      }
    }
  }

  if (TDateHelper::RescanNeeded()) {
    // The rows proved another day-month order: read this scan's dates again in it.
    TDateHelper::SetConfirmedAsPreferredDateFormat();
    if (Transactions) {
      std::vector<TParsedAccount*> redated;
      std::unordered_set<TParsedAccount*> seen;
      const size_t end = Transactions->size();
      // Reading dates changes no preferred order.
      const u16 order = TDateHelper::GetCurrentDateFormat();
      // The rows of a day follow one another. A reading depends on the text, the order and
      // settings that no reading changes (what a date proves changes none of them), and
      // reading the text just read teaches what that reading taught: its answer is kept.
      u16 lastText;
      TDate lastDate = 0;
      bool lastRead = false;
      for (size_t k = firstNew; k < end; ++k) {
        TParsedTransaction& t = *(*Transactions)[k];
        u16 text = t.RawDate();
        if (k == firstNew || text != lastText) {
          lastRead = ConvertDateText(text, lastDate, order);
          lastText = std::move(text);
        }
        const TDate d = lastDate;
        if (!lastRead || d == t.Date()) continue;
        t.SetDate(d);
        if (t.Account() && seen.insert(t.Account()).second) redated.push_back(t.Account());
      }
      // Setting a date only widens an account's range, which would keep the dates as first
      // misread; the range must cover the dates the transactions now carry.
      for (TParsedAccount* a : redated) a->RefreshMinMaxDate();
    }
  }
  return count;
}

}  // namespace

int ScanCSV(TStringList& Lines, const TCSVConfig& Config, TStringList* Header,
            TParsedTransactionList* Transactions, const THeaderMethod& HeaderMethod,
            const TRowMethod& RowMethod, u16v ALabel) {
  TrimStrings(Lines);
  return ScanRows(TListLines{Lines}, Config, Header, Transactions, HeaderMethod, RowMethod, ALabel, nullptr);
}

int ScanCSV(const TLineBlock& Lines, const TCSVConfig& Config, TStringList* Header,
            TParsedTransactionList* Transactions, const THeaderMethod& HeaderMethod,
            const TRowMethod& RowMethod, u16v ALabel, const TKnownRefusals* Known) {
  return ScanRows(TBlockLines{Lines}, Config, Header, Transactions, HeaderMethod, RowMethod, ALabel, Known);
}

}  // namespace moravex
