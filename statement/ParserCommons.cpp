#include "statement/ParserCommons.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/NumberText.h"
#include "statement/DateHelper.h"
#include "statement/MatchHelper.h"

namespace moravex {

namespace {

u16 RemoveAllText(u16v s, u16v what) { return ReplaceAllText(s, what, u""); }

// Which runs of three neighbouring code units a text holds, hashed into 4096 bits. A word can
// only occur where its first three units stand together, so most of the long phrase lists
// below are ruled out for a given text by a bit test each instead of a search. (Pairs ruled
// out too few: the words share their pairs, DE, RE, AT, with nearly every description.)
class TTrigramFilter {
 public:
  explicit TTrigramFilter(u16v s) { Build(s); }
  void Build(u16v s) {
    std::fill(std::begin(FBits), std::end(FBits), 0);
    for (size_t i = 2; i < s.size(); ++i) Set(Hash(s[i - 2], s[i - 1], s[i]));
  }
  // After s was cut or rewritten so that s[at - 1] and s[at] are new neighbours: the runs
  // that hold both are the only ones s can hold that were not there before. Runs that went
  // away stay marked, which only costs a search that then finds nothing.
  void AddJoin(u16v s, size_t at) {
    for (size_t i = at >= 2 ? at - 2 : 0; i < at && i + 2 < s.size(); ++i) Set(Hash(s[i], s[i + 1], s[i + 2]));
  }
  bool May(u16v word) const {
    if (word.size() < 3) return true;
    const unsigned h = Hash(word[0], word[1], word[2]);
    return (FBits[h >> 6] >> (h & 63)) & 1;
  }

 private:
  static unsigned Hash(char16_t a, char16_t b, char16_t c) {
    const uint64_t key = (uint64_t{a} << 32) | (uint64_t{b} << 16) | c;
    return static_cast<unsigned>((key * 0x9E3779B97F4A7C15ull) >> 52);
  }
  void Set(unsigned h) { FBits[h >> 6] |= uint64_t{1} << (h & 63); }
  uint64_t FBits[64];
};

// A text and its upper-cased copy, kept in step through many case-insensitive removals
// (RemoveAllText one word after another). Case mapping keeps lengths, so a removal cuts
// both at the same places. A removal can join the halves of a surrogate pair, which the
// copy then holds unmapped; the words removed are plain ASCII, so where they are found is
// the same in the copy and in the text upper-cased afresh.
class TCaseText {
 public:
  // Works on Text in place, with Upper as the room for its upper-cased copy.
  TCaseText(u16& Text, u16& Upper) : FText(Text), FUpper(Upper), FTrigrams(u16v()) { Rebuild(); }
  // After the text was changed from outside.
  void Rebuild() {
    FUpper.assign(FText);
    UpperCaseIn(FUpper);
    FTrigrams.Build(FUpper);
  }
  // Pos(upperWord, upper-cased text).
  size_t Find(u16v upperWord) const {
    return FTrigrams.May(upperWord) ? Pos(upperWord, FUpper) : u16::npos;
  }
  // Replaces n units at p with one blank. Cut at the same place, the copy stays what
  // upper-casing the text would give, where no half of a pair stands beside the cut.
  void Blank(size_t p, size_t n) {
    FText.replace(p, n, 1, u' ');
    FUpper.replace(p, n, 1, u' ');
    FTrigrams.AddJoin(FUpper, p);
    FTrigrams.AddJoin(FUpper, p + 1);
  }
  // TrimIn on the text. Only units up to U+0020 go, and nothing else upper-cases to one.
  void Trim() {
    size_t b = 0, e = FText.size();
    while (b < e && IsBlankUnit(FText[b])) ++b;
    while (e > b && IsBlankUnit(FText[e - 1])) --e;
    for (u16* t : {&FText, &FUpper}) {
      t->resize(e);
      t->erase(0, b);
    }
  }
  // RemoveAllText(text, word) for a word given upper-cased.
  void RemoveAll(u16v upperWord) {
    if (upperWord.empty() || !FTrigrams.May(upperWord)) return;
    size_t p = FUpper.find(upperWord);
    if (p == u16::npos) return;
    // Where the text was cut, in the text as it ends up; a text cut in more places than
    // this has its runs worked out afresh.
    size_t joins[8];
    size_t joinCount = 0;
    size_t r = p, w = p;
    while (p != u16::npos) {
      Move(r, p, w);
      w += p - r;
      if (joinCount < std::size(joins)) joins[joinCount] = w;
      ++joinCount;
      r = p + upperWord.size();
      p = FUpper.find(upperWord, r);
    }
    Move(r, FUpper.size(), w);
    const size_t size = w + (FUpper.size() - r);
    FText.resize(size);
    FUpper.resize(size);
    if (joinCount > std::size(joins)) {
      FTrigrams.Build(FUpper);
      return;
    }
    for (size_t i = 0; i < joinCount; ++i) FTrigrams.AddJoin(FUpper, joins[i]);
  }
  // Whether the upper-cased text holds the word given upper-cased.
  bool Holds(u16v upperWord) const { return Find(upperWord) != u16::npos; }
  u16& Text() { return FText; }

 private:
  void Move(size_t from, size_t to, size_t dest) {
    if (dest == from) return;
    std::copy(FText.begin() + from, FText.begin() + to, FText.begin() + dest);
    std::copy(FUpper.begin() + from, FUpper.begin() + to, FUpper.begin() + dest);
  }

  u16& FText;
  u16& FUpper;
  TTrigramFilter FTrigrams;
};

// A list of words with their upper-cased forms, made once.
template <size_t N>
std::array<u16, N> UpperWords(const char16_t* const (&words)[N]) {
  std::array<u16, N> r;
  for (size_t i = 0; i < N; ++i) r[i] = UpperCase(words[i]);
  return r;
}

// Letters for the payee pass: ASCII letters, and any other character that has two cases.
bool IsLetterChar(char16_t c) {
  if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) return true;
  if (c < 0x80) return false;
  const u16v one(&c, 1);
  return UpperCase(one) != LowerCase(one);
}

// Boiler-plate that banks put around the merchant's name, longest variants before the
// shorter ones they contain.
constexpr std::array<u16v, 84> kPayeePhrases = {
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
void RemovePayeePhrases(TCaseText& text) {
  const u16& payee = text.Text();
  for (const u16v f : kPayeePhrases) {
    const size_t p = text.Find(f);
    if (p == u16v::npos) continue;
    const size_t runStart = p + f.size();
    size_t i = runStart;
    while (i < payee.size() && InPhraseTail(payee, i, runStart)) ++i;
    if (i == runStart) continue;
    if (u16v(payee).substr(i, 3) == u"AT ") i += 3;
    // The phrase begins with a unit that is no half of a pair, and so does the tail's last
    // unit: the blank joins or splits no pair.
    text.Blank(p, i - p);
  }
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

// Whether the upper-cased memo holds CHE, CHQ or CHK, where every check word begins. No
// character outside ASCII upper-cases to an ASCII letter but I and S, so the memo itself is
// tested with its ASCII letters folded. The rewrites of BlankNumberWordsIn only put blanks
// where other units were, so they never make a check word that was not there before.
bool MayHoldCheckWord(u16v memo) {
  const auto folded = [&memo](size_t i) { return static_cast<char16_t>(memo[i] | 0x20); };
  // Looks for the H, the rarer letter, first.
  for (size_t i = 1; i + 1 < memo.size(); ++i) {
    if (folded(i) != u'h' || folded(i - 1) != u'c') continue;
    const char16_t c = folded(i + 1);
    if (c == u'e' || c == u'q' || c == u'k') return true;
  }
  return false;
}

// The words that introduce a number (NUMBER, NBR, NUM, NO, replaced one after the other) and
// the marks . , # : - / each become a blank, in one pass over the upper-cased text. The
// passes one after the other give the same: the words all begin with N and hold no other N,
// so two of them can only overlap where they begin, and there the earlier word of the list
// is the longer one (NUMBER before NUM) or the other cannot match; a blank put in never
// makes or breaks a word.
void BlankNumberWordsIn(u16& s) {
  static constexpr u16v kWords[] = {u"NUMBER", u"NBR", u"NUM", u"NO"};
  size_t w = 0;
  for (size_t r = 0; r < s.size(); ++w) {
    const char16_t c = s[r];
    size_t taken = 0;
    if (c == u'N') {
      const u16v rest = u16v(s).substr(r);
      for (u16v word : kWords)
        if (rest.starts_with(word)) {
          taken = word.size();
          break;
        }
    }
    if (taken) {
      s[w] = u' ';
      r += taken;
      continue;
    }
    s[w] = u16v(u".,#:-/").find(c) != u16v::npos ? u' ' : c;
    ++r;
  }
  s.resize(w);
}

}  // namespace

namespace {

// CleanupText in place: three replacements of one unit by another that none of them
// replaces again, so one pass.
void CleanupTextIn(u16& r) {
  for (char16_t& c : r) {
    if (c < 0x80) continue;
    if (c == u'\u00B7' || c == u'\u2022')
      c = u'-';
    else if (c == u'\u2018')
      c = u'\'';
  }
}

// How many texts the payee clean-up has recognised as dates on this thread. The recogniser
// can only learn from a text it recognises, so a clean-up that leaves this unchanged taught
// it nothing (see TPayeeCleaner).
thread_local uint64_t gDatesRecognised = 0;

bool IsDateCounted(u16v s) {
  const bool date = TDateHelper::IsDate(s);
  if (date) ++gDatesRecognised;
  return date;
}

// CleanupMemoForPayee on r in place; MemoSize is the length of the memo r was made from.
void CleanupMemoForPayeeIn(u16& r, size_t MemoSize) {
  static const char16_t* const kRemoved[] = {
      u"On-line Banking bill payment to", u"DIRECT DEBIT PAYMENT TO", u"BILL PAYMENT TO",
      u"TRANSFER REFERENCE", u"CARD PAYMENT TO", u"BILL PAYMENT VIA FASTER PAYMENT TO",
      u"Direct Debit to", u"Credit Payment to", u"Debit Card Purchase at", u"Debit Card Purchase,",
      u"Online Bill Payment,", u"^"};
  static const auto kRemovedUpper = UpperWords(kRemoved);
  thread_local u16 upper;
  TCaseText text(r, upper);
  for (const u16& w : kRemovedUpper) text.RemoveAll(w);
  ReplaceCharIn(r, u'#', u' ');
  TrimIn(r);

  // A date in front: "01/02/2024 SHELL OIL".
  const size_t space = r.find(u' ');
  if (space != u16::npos && space >= 8 && IsDateCounted(u16v(r).substr(0, space)))
    r.erase(0, space + 1);

  // A date at the end: "TESCO STORES 03/02/2024".
  if (MemoSize > 11 && r.size() >= 11 && r[r.size() - 11] == u' ' &&
      IsDateCounted(u16v(r).substr(r.size() - 10)))
    r.resize(r.size() - 11);
  TrimIn(r);
}

// Whether UpperCase(s) starts with the upper-case ASCII text prefix, without making the
// upper-cased copy: where s stands outside a surrogate pair its units map one by one, and a
// unit of a pair is never ASCII either way.
bool UpperStartsWith(u16v s, u16v prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (UpperCaseChar(s[i]) != prefix[i]) return false;
  return true;
}

}  // namespace

u16 CleanupText(u16v S) {
  u16 r(S);
  CleanupTextIn(r);
  return r;
}

u16 CleanupMemoForPayee(u16v Memo) {
  u16 r(Memo);
  CleanupMemoForPayeeIn(r, Memo.size());
  return r;
}

void CleanupPayee(u16v Memo, u16& Payee) {
  // Runs for every row of a statement: the work is done in buffers that keep their room
  // from call to call, and Payee is written once, at the end.
  thread_local u16 work;
  thread_local u16 fallback;
  thread_local u16 upper;
  work.assign(Memo);
  CleanupTextIn(work);
  CleanupMemoForPayeeIn(work, Memo.size());
  if (work.empty()) {
    Payee.assign(Memo);
    return;
  }
  fallback.assign(work);
  if (UpperStartsWith(Memo, u"LOAN PAYMENT NO")) fallback.assign(Memo);

  // One upper-cased copy serves the phrase pass and the word removals.
  TCaseText text(work, upper);
  RemovePayeePhrases(text);
  text.Trim();
  if (work.empty()) {
    work.assign(fallback);
    text.Rebuild();
  }
  fallback.assign(work);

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
  static const auto kRemovedUpper = UpperWords(kRemoved);
  {
    for (const u16& w : kRemovedUpper) text.RemoveAll(w);

    // Removing a word the text does not hold changes nothing, so the costly test of the
    // whole text for PURCHASES is only made when PURCHASE is there to remove.
    if (text.Holds(u"PURCHASE") && !TMatchHelper::Match(work, u"\"PURCHASES\"", false, false))
      text.RemoveAll(u"PURCHASE");
    for (u16v w : {u16v(u"OUTWARD"), u16v(u"INWARD"), u16v(u"RECEIVED"), u16v(u")))")})
      text.RemoveAll(w);
  }

  TrimIn(work);
  if (work.empty()) work.assign(fallback);
  fallback.assign(work);

  if (StartsWith(work, u"AT ")) work.erase(0, 3);
  if (StartsWith(work, u",")) work.erase(0, 1);

  work = RemoveNumberRuns(std::move(work));

  ReplaceCharIn(work, u',', u' ');
  TrimIn(work);
  size_t dashes = 0;
  while (dashes < work.size() && work[dashes] == u'-') ++dashes;
  work.erase(0, dashes);
  // One pass of ReplaceAll halves every run of spaces, so this ends after log2(n) rounds.
  while (work.find(u"  ") != u16::npos) ReplaceAllIn(work, u"  ", u" ");
  TrimIn(work);
  if (EndsWith(work, u"-")) work.pop_back();
  TrimIn(work);

  if (work.empty()) work.assign(fallback);
  Payee.assign(work);
}

void TPayeeCleaner::Cleanup(u16v Memo, u16& Payee) {
  // Statements of unrelated or huge lines must not make the table grow without end; past
  // this many memos, or this much text, the new ones are worked out without being kept.
  constexpr size_t kMostMemos = size_t(1) << 16;
  constexpr size_t kMostUnits = size_t(1) << 22;
  // Judged on the first memos: below one in eight found again, keeping more is not worth it.
  constexpr size_t kJudgedAfter = 4096;
  ++FLookups;
  if (u16v known; FPayees.Find(Memo, known)) {
    ++FHits;
    Payee.assign(known);
    return;
  }
  const uint64_t recognised = gDatesRecognised;
  thread_local u16 memo;
  memo.assign(Memo);  // Memo may view Payee
  CleanupPayee(memo, Payee);
  const bool worthKeeping = FLookups < kJudgedAfter || FHits * 8 >= FLookups;
  if (worthKeeping && gDatesRecognised == recognised && FPayees.Count() < kMostMemos &&
      FPayees.Size() + memo.size() + Payee.size() <= kMostUnits)
    FPayees.Insert(memo, Payee);
}

u16 CleanUpCheck(u16v S) {
  u16 r(S);
  TrimIn(r);
  RemoveCharIn(r, u'*');
  if (r.find(u' ') != u16::npos) r = RemoveAllText(r, u" T");
  for (char16_t c : {u'^', u'<', u'>', u'|', u'\u2022'}) RemoveCharIn(r, c);
  TrimIn(r);
  return r;
}

void ExtractCheckFromMemo(u16v Memo, u16& Check) {
  Check.clear();
  // A check number has a digit 1-9 (it is not 0), and nothing below writes one.
  if (std::none_of(Memo.begin(), Memo.end(), [](char16_t c) { return c >= u'1' && c <= u'9'; }))
    return;
  // Without a check word there is no check number (and the clean-up of an empty one is
  // empty); most memos are ruled out here, before any copy is made.
  if (!MayHoldCheckWord(Memo)) return;
  thread_local u16 s;
  s.assign(Memo);
  UpperCaseIn(s);
  // A payment for a check is not a check.
  if (Contains(s, u" FOR CHE")) return;
  BlankNumberWordsIn(s);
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
