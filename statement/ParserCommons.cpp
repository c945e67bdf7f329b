#include "statement/ParserCommons.h"

#include <array>

#include "platform/NumberText.h"
#include "statement/DateHelper.h"
#include "statement/MatchHelper.h"

namespace moravex {

namespace {

u16 RemoveAllText(u16v s, u16v what) { return ReplaceAllText(s, what, u""); }

// Letters for the payee pass: ASCII letters, and any other character that has two cases.
bool IsLetterChar(char16_t c) {
  if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) return true;
  if (c < 0x80) return false;
  const u16v one(&c, 1);
  return UpperCase(one) != LowerCase(one);
}

// Boiler-plate that banks put around the merchant's name, longest variants before the
// shorter ones they contain.
constexpr std::array<const char16_t*, 84> kPayeePhrases = {
    u"REF NO", u"PURCHASE-VISA", u"VISA DDA PUR AUT", u"VISA DDA REF AUT", u"VISA DDA PUR",
    u"VISA DDA REF", u"ACH DEPOSIT", u"ACH DEBITT", u"TELLER DEPOSIT", u"MOBILE DEPOSIT",
    u"CASH WITHDRAWAL", u"DDA WITHDRAW AUT", u"DDA PURCHASE AUT",
    u"VISA DEBIT AUTHORIZATION EXPIRED", u"VISA DEBIT AUTHORIZATION", u"VISA DEBIT PURCHASE",
    u"VISA DEBIT AUTH REVERSAL EXPIRED", u"ONLINE BANKING PAYMENT",
    u"ONLINE BANKING INTERAC PURCHASE", u"ONLINE BANKING PURCHASE",
    u"ONLINE BANKING 3RD PARTY DEPOSIT", u"ONLINE BANKING THIRD PARTY DEPOSIT",
    u"CONTACTLESS INTERAC PURCHASE", u"INTERAC PURCHASE", u"DEBIT CARD PURCHASE, AUT",
    u"DEBIT CARD PAYMENT, AUT", u"DEBIT CARD PURCHASE", u"PENDING DEBIT PIN PURCHASE",
    u"PENDING MOBILE WALLET AUTHORIZATION", u"PENDING MOBILE WALLET PURCHASE",
    u"MOBILE PURCHASE SIGN BASED", u"MOBILE PURCHASE", u"DEBIT POS, AUT", u"DIRECT DEPOSIT",
    u"RETURNED MERCHANDISE", u"POS PURCHASE RECORD NO", u"POS PURCHASE W/PIN RECORD NO",
    u"POS PURCHASE", u"CHECK CRD PURCHASE", u"RECURRING CARD PURCHASE", u"CARD PURCHASE RETURN",
    u"CARD PURCHASE", u"PAYPAL TRANSFER", u"ONLINE TRANSFER FROM", u"ONLINE TRANSFER TO",
    u"ONLINE TRANSFER", u"ONLINE PURCHASE", u"RECURRING TRANSFER FROM", u"RECURRING TRANSFER TO",
    u"ONLINE WIRE TRANSFER VIA", u"KARTU DEBIT", u"TRSF E-BANKING DB", u"REF. NO.",
    u"ABM DEPOSIT", u"ABM WITHDRAWAL", u"XXXXXX", u"DBT CRD", u"CARD NO", u"DEPOSIT",
    u"MACH ID", u"CHECKCARD", u"NO.", u"AUT", u"AT ", u"JAN", u"FEB", u"MAR", u"APR", u"MAY",
    u"JUN", u"JUL", u"AUG", u"SEP", u"OCT", u"NOV", u"DEC", u"EUR", u"MYR", u"GBP", u"KRW",
    u"USD", u"AUD", u"?MCC=", u"REF"};

constexpr std::array<const char16_t*, 4> kCheckWords = {u"CHECK", u"CHEQUE", u"CHQ", u"CHK"};

// Whether the character at i belongs to the run of numbers, dates, times and marks that
// follows a boiler-plate phrase ending at runStart.
bool InPhraseTail(u16v s, size_t i, size_t runStart) {
  const char16_t c = s[i];
  if (IsDigit(c) || u16v(u" #,-./:").find(c) != u16v::npos) return true;
  if (i == runStart) return false;
  const char16_t prev = s[i - 1];
  const bool nextIsSpace = i + 1 < s.size() && s[i + 1] == u' ';
  const bool nextIsDigit = i + 1 < s.size() && IsDigit(s[i + 1]);
  // The A or P of a time's AM/PM mark, as in 10:30A.
  if (u16v(u"APap").find(c) != u16v::npos && prev != u' ' && nextIsSpace) return true;
  // A letter in front of a number, as in X1234 or T12.
  return IsLetterChar(c) && prev == u' ' && nextIsDigit;
}

// Removes each boiler-plate phrase, once, together with the numbers that follow it. A
// phrase with nothing after it, or followed directly by a letter, is part of a name.
u16 RemovePayeePhrases(u16 payee) {
  for (const char16_t* phrase : kPayeePhrases) {
    const u16v f(phrase);
    const size_t p = Pos(f, UpperCase(payee));
    if (p == u16v::npos) continue;
    const size_t runStart = p + f.size();
    size_t i = runStart;
    while (i < payee.size() && InPhraseTail(payee, i, runStart)) ++i;
    if (i == runStart) continue;
    if (u16v(payee).substr(i, 3) == u"AT ") i += 3;
    payee.replace(p, i - p, u" ");
  }
  return payee;
}

bool IsNumberRunChar(char16_t c) { return IsDigit(c) || c == u'-' || c == u'/'; }

// Deletes the card, store and reference numbers written after the first word: a run from
// a digit, "-" or "/" to the last such character before the next space or comma, when it
// is at least three characters long or ends the text. The first word ("7-ELEVEN") stays.
u16 RemoveNumberRuns(u16 s) {
  size_t i = 0;
  while (i < s.size() && s[i] != u' ' && s[i] != u',') ++i;
  size_t runStart = u16::npos;
  size_t runLast = 0;
  while (i < s.size()) {
    const char16_t c = s[i];
    if (c == u' ' || c == u',') {
      if (runStart != u16::npos && runLast - runStart + 1 >= 3) {
        s.erase(runStart, runLast - runStart + 1);
        i = runStart;  // now the space or comma that ended the run
      }
      runStart = u16::npos;
    } else if (IsNumberRunChar(c)) {
      if (runStart == u16::npos) runStart = i;
      runLast = i;
    }
    ++i;
  }
  if (runStart != u16::npos && runLast + 1 == s.size()) s.erase(runStart);
  return s;
}

// Check numbers are written in decimal; a text such as "$100" is an amount, not a check.
bool IsCheckNumber(u16v s) {
  if (s.empty()) return false;
  for (char16_t c : s)
    if (!IsDigit(c)) return false;
  int32_t n = 0;
  return TryStrToInt(s, n) && n != 0;
}

}  // namespace

u16 CleanupText(u16v S) {
  u16 r = ReplaceAll(S, u"\u00B7", u"-");
  r = ReplaceAll(r, u"\u2022", u"-");
  return ReplaceAll(r, u"\u2018", u"'");
}

u16 CleanupMemoForPayee(u16v Memo) {
  static const char16_t* const kRemoved[] = {
      u"On-line Banking bill payment to", u"DIRECT DEBIT PAYMENT TO", u"BILL PAYMENT TO",
      u"TRANSFER REFERENCE", u"CARD PAYMENT TO", u"BILL PAYMENT VIA FASTER PAYMENT TO",
      u"Direct Debit to", u"Credit Payment to", u"Debit Card Purchase at", u"Debit Card Purchase,",
      u"Online Bill Payment,", u"^"};
  u16 r(Memo);
  for (const char16_t* w : kRemoved) r = RemoveAllText(r, w);
  r = Trim(ReplaceAll(r, u"#", u" "));

  // A date in front: "01/02/2024 SHELL OIL".
  const size_t space = r.find(u' ');
  if (space != u16::npos && space >= 8 && TDateHelper::IsDate(u16v(r).substr(0, space)))
    r = r.substr(space + 1);

  // A date at the end: "TESCO STORES 03/02/2024".
  if (Memo.size() > 11 && r.size() >= 11 && r[r.size() - 11] == u' ' &&
      TDateHelper::IsDate(u16v(r).substr(r.size() - 10)))
    r.resize(r.size() - 11);
  return Trim(r);
}

void CleanupPayee(u16v Memo, u16& Payee) {
  Payee = CleanupMemoForPayee(CleanupText(Memo));
  if (Payee.empty()) {
    Payee = u16(Memo);
    return;
  }
  u16 fallback = Payee;
  if (StartsWith(UpperCase(Memo), u"LOAN PAYMENT NO")) fallback = u16(Memo);

  Payee = Trim(RemovePayeePhrases(Payee));
  if (Payee.empty()) Payee = fallback;
  fallback = Payee;

  static const char16_t* const kRemoved[] = {
      u"*", u"VISA DDA REF AUT", u"VISA DDA PUR AUT", u"VISA DDA PUR", u"DDA PURCHASE AUT",
      u"DDA WITHDRAW AUT", u"DDA WITHDRAW", u"DDA PURCHASE", u"CCD DEBIT",
      u"WITHDRAWAL DEBIT CARD VISA CHECK", u"RECURRING WITHDRAWAL", u"CCD DEPOSIT", u"CCD DEBIT",
      u"ACH DEBIT", u"ACH CREDIT", u"POS DEBIT", u"ACH ELECTRONIC DEBIT", u"ACH ELECTRONIC CREDIT",
      u"Bill Payment", u"Incoming wire Transfer", u"Incoming Wire Transactions", u"Wire From",
      u"ELECTRONIC PMT-WEB", u"eTransfer Debit", u"Store Purchase", u"DEBIT CARD PURCHASE",
      u"CARD PURCHASE RETURN", u"CARD PURCHASE", u"DEBIT PIN PURCHASE", u"ACH PMT",
      u"Pending DEBIT PURCHASE", u"DIRECT DEBIT", u"PENDING AUTHORIZATION",
      u"PENDING DEBIT PIN PURCHASE", u"PENDING PIN PURCHASE", u"PENDING MOBILE WALLET AUTHORIZATION",
      u"ACB CREDIT", u"IBANK PAYMENT TO ABSA BANK", u"LOAN PAYMENT", u"CREDIT TRANSFER",
      u"PAYMENT RECEIVED", u"PAYMENT FROM", u"PAYMENT TO", u"CHECKCARD", u"CKCD", u"XXXX",
      u"DEBIT", u"CARD"};
  for (const char16_t* w : kRemoved) Payee = RemoveAllText(Payee, w);

  if (!TMatchHelper::Match(Payee, u"\"PURCHASES\"", false, false))
    Payee = RemoveAllText(Payee, u"PURCHASE");
  for (u16v w : {u16v(u"OUTWARD"), u16v(u"INWARD"), u16v(u"RECEIVED"), u16v(u")))")})
    Payee = RemoveAllText(Payee, w);

  Payee = Trim(Payee);
  if (Payee.empty()) Payee = fallback;
  fallback = Payee;

  if (StartsWith(Payee, u"AT ")) Payee.erase(0, 3);
  if (StartsWith(Payee, u",")) Payee.erase(0, 1);

  Payee = RemoveNumberRuns(std::move(Payee));

  Payee = Trim(ReplaceAll(Payee, u",", u" "));
  size_t dashes = 0;
  while (dashes < Payee.size() && Payee[dashes] == u'-') ++dashes;
  Payee.erase(0, dashes);
  // One pass of ReplaceAll halves every run of spaces, so this ends after log2(n) rounds.
  while (Payee.find(u"  ") != u16::npos) Payee = ReplaceAll(Payee, u"  ", u" ");
  Payee = Trim(Payee);
  if (EndsWith(Payee, u"-")) Payee.pop_back();
  Payee = Trim(Payee);

  if (Payee.empty()) Payee = fallback;
}

u16 CleanUpCheck(u16v S) {
  u16 r = ReplaceAll(Trim(S), u"*", u"");
  r = RemoveAllText(r, u" T");
  for (u16v w : {u16v(u"^"), u16v(u"<"), u16v(u">"), u16v(u"|"), u16v(u"\u2022")}) r = ReplaceAll(r, w, u"");
  return Trim(r);
}

void ExtractCheckFromMemo(u16v Memo, u16& Check) {
  Check.clear();
  u16 s = UpperCase(Memo);
  // A payment for a check is not a check.
  if (Contains(s, u" FOR CHE")) return;
  for (u16v w : {u16v(u"NUMBER"), u16v(u"NBR"), u16v(u"NUM"), u16v(u"NO"), u16v(u"."), u16v(u","),
                 u16v(u"#"), u16v(u":"), u16v(u"-"), u16v(u"/")})
    s = ReplaceAll(s, w, u" ");
  for (const char16_t* word : kCheckWords) {
    const size_t p = Pos(word, s);
    if (p == u16::npos) continue;
    s = Trim(u16v(s).substr(p + u16v(word).size()));
    Check = s.substr(0, s.find(u' '));
    if (IsCheckNumber(Check)) break;
    Check.clear();
  }
  Check = CleanUpCheck(Check);
}

}  // namespace moravex
