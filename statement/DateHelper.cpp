#include "statement/DateHelper.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "platform/CharPresence.h"
#include "platform/Clock.h"
#include "platform/FormatSettings.h"
#include "platform/NumberText.h"
#include "statement/MatchHelper.h"

namespace moravex {

int TDateHelper::DefaultYear = 0;

namespace {

constexpr size_t npos = u16::npos;

// A date that the recogniser returns carries 13:00, so that a shift of the time zone by
// up to eleven hours either way (as some finance programs apply on import) keeps the day.
constexpr double kNoon13 = 780.0 / 1440.0;

constexpr char16_t kMonthStarts[] = u"JAN,FEB,MAR,APR,MAY,JUN,JUL,AUG,SEP,OCT,NOV,DEC,DIC";

struct TMonthWord {
  u16v from;
  u16v to;
};

// Foreign month names, and the forms they take when a file is read through the wrong code
// page, in the order they are replaced. Longer names come before the short forms that
// would otherwise eat their beginnings.
const TMonthWord kMonthWords[] = {
    // Afrikaans
    {u"Januarie", u"January"}, {u"Februarie", u"February"}, {u"Maart", u"March"},
    {u"Mei", u"May"}, {u"Junie", u"June"}, {u"Julie", u"July"}, {u"Augustus", u"August"},
    {u"Desember", u"December"},
    // Portuguese
    {u"janeiro", u"January"}, {u"fevereiro", u"February"}, {u"mar\u00E7o", u"March"},
    {u"abril", u"April"}, {u"maio", u"May"}, {u"junho", u"June"}, {u"julho", u"July"},
    {u"agosto", u"August"}, {u"setembro", u"September"}, {u"outubro", u"October"},
    {u"novembro", u"November"}, {u"dezembro", u"December"},
    // Spanish
    {u"enero", u"January"}, {u"febrero", u"February"}, {u"marzo", u"March"},
    {u"abril", u"April"}, {u"mayo", u"May"}, {u"junio", u"June"}, {u"julio", u"July"},
    {u"agosto", u"August"}, {u"septiembre", u"September"}, {u"octubre", u"October"},
    {u"noviembre", u"November"}, {u"diciembre", u"December"},
    // French
    {u"janvier", u"January"}, {u"f\u00E9vrier", u"February"}, {u"mars", u"March"},
    {u"avril", u"April"}, {u"mai", u"May"}, {u"juin", u"June"}, {u"juillet", u"July"},
    {u"ao\u00FBt", u"August"}, {u"septembre", u"September"}, {u"octobre", u"October"},
    {u"novembre", u"November"}, {u"d\u00E9cembre", u"December"},
    // Short and mis-encoded forms
    {u"f\u017Dvr", u"Feb"}, {u"f\u00E9v", u"Feb"}, {u"fev", u"Feb"}, {u"avr", u"Apr"},
    {u"ao\u00FB", u"Aug"}, {u"ao\u017Et", u"Aug"}, {u"aou", u"Aug"}, {u"ago", u"Aug"},
    {u"d\u00E9c", u"Dec"}, {u"d\u017Dc", u"Dec"}, {u"dic", u"Dec"}, {u"juin", u"Jun"},
    {u"juil", u"Jul"}, {u"abr", u"apr"}, {u"marzo", u"mar"},
};

// German names come last: "Januar" and "Februar" are prefixes of the English names.
const TMonthWord kGermanMonthWords[] = {
    {u"M\u00E4rz", u"March"}, {u"MYE", u"May"},       {u"Juni", u"June"},
    {u"Juli", u"July"},       {u"Oktober", u"October"}, {u"Dezember", u"December"},
};

struct TDateState {
  bool initialized = false;
  // Changes with every change of the state that decides whether a text is a date (see
  // Refused).
  uint64_t generation = 0;
  int currentYear = 0;
  u16 preferred;
  u16 confirmed;
  bool dotFlag = true;
  // The lists keep their identity for the life of the process so that references handed
  // out stay valid; "dropping" a cache only empties it and marks it for rebuilding.
  bool formatsBuilt = false;
  TStringList formats;
  bool separatorsBuilt = false;
  TStringList separators;
};

TDateState& State() {
  static TDateState state;
  return state;
}

void Initialise(bool reset);

TDateState& Ready() {
  TDateState& st = State();
  if (!st.initialized) Initialise(false);
  return st;
}

// Start-up initialisation. On the first use a DefaultYear that a caller already wrote is
// kept; Reset() always takes it from the clock.
void Initialise(bool reset) {
  TDateState& st = State();
  st.initialized = true;
  ++st.generation;
  st.formatsBuilt = false;
  st.formats.Clear();
  st.separatorsBuilt = false;
  st.separators.Clear();
  st.dotFlag = true;
  st.preferred.clear();
  st.confirmed.clear();
  st.currentYear = YearOf(Today());
  if (reset || TDateHelper::DefaultYear == 0) TDateHelper::DefaultYear = st.currentYear;
  const u16& shortDate = FormatSettings().ShortDateFormat;
  // A year-first locale starts with month-day-year: the year-first order is only ever
  // learnt from the data, where an eight-digit or four-digit leading year proves it.
  if (!shortDate.empty() && (shortDate[0] == u'Y' || shortDate[0] == u'y'))
    TDateHelper::SetPreferredDateFormat(u"M/D/Y");
  else
    TDateHelper::SetPreferredDateFormat(shortDate);
}

int IntDef(u16v s, int def) { return StrToIntDef(s, def); }

bool ReadsNonNegative(u16v s) {
  int32_t v = 0;
  return TryStrToInt(s, v) && v >= 0;
}

std::vector<u16> SplitAt(u16v s, char16_t sep) {
  std::vector<u16> parts;
  size_t start = 0;
  for (;;) {
    size_t p = s.find(sep, start);
    if (p == npos) {
      parts.emplace_back(s.substr(start));
      return parts;
    }
    parts.emplace_back(s.substr(start, p - start));
    start = p + 1;
  }
}

// ---------------------------------------------------------------------------------------
// The recogniser runs on every field of every row of a statement, so it edits one buffer
// in place (TextUtils' ...In helpers) instead of building a new string for each of its
// many small rewrites, and skips the rewrites that cannot apply to the text at hand.

inline bool IsDigitUnit(char16_t c) { return c >= u'0' && c <= u'9'; }


// The letters A-Z present in a text, one bit each. A word can only occur in a text that
// holds all of its letters, which lets most texts skip most of the word tables unsearched.
constexpr uint32_t LetterMask(u16v s) {
  uint32_t m = 0;
  for (char16_t c : s)
    if (c >= u'A' && c <= u'Z') m |= 1u << (c - u'A');
  return m;
}

struct TWord {
  u16v text;
  uint32_t letters;
  constexpr TWord(const char16_t* t) : text(t), letters(LetterMask(t)) {}
};

bool MayHold(uint32_t have, const TWord& w) { return (w.letters & have) == w.letters; }

// Which pairs of letters A-Z stand next to each other in an upper-cased text. A word can
// only occur where its first two letters do, which rules out nearly every word of the
// tables for a long text such as a payee. Built when first asked, and built again when the
// text's length has changed since or after Invalidate (a rewrite of the same length that
// writes letters).
class TLetterPairs {
 public:
  bool May(u16v t, u16v word) {
    if (word.size() < 2) return true;
    const unsigned a = word[0] - u'A', b = word[1] - u'A';
    if (a >= 26 || b >= 26) return true;
    if (!FBuilt || FSize != t.size()) Build(t);
    const unsigned k = a * 26 + b;
    return (FBits[k >> 6] >> (k & 63)) & 1;
  }
  void Invalidate() { FBuilt = false; }

 private:
  void Build(u16v t) {
    std::fill(std::begin(FBits), std::end(FBits), 0);
    // Without branches: a pair that is not two letters sets a spare bit past the 676 used.
    for (size_t i = 1; i < t.size(); ++i) {
      const unsigned a = t[i - 1] - u'A', b = t[i] - u'A';
      const unsigned k = ((a < 26) & (b < 26)) ? a * 26 + b : kSpare;
      FBits[k >> 6] |= uint64_t{1} << (k & 63);
    }
    FSize = t.size();
    FBuilt = true;
  }

  static constexpr unsigned kSpare = 26 * 26;
  uint64_t FBits[(26 * 26 + 1 + 63) / 64];
  size_t FSize = 0;
  bool FBuilt = false;
};

// The working copy is upper-cased at the start, and everything the recogniser writes into
// it before the month names are translated (blanks, slashes, "DEC") is too. Upper-casing is
// idempotent, so the case-insensitive searches of those steps are plain searches for the
// upper-cased words there.
constexpr TWord kWeekdays[7] = {u"MONDAY", u"TUESDAY",  u"WEDNESDAY", u"THURSDAY",
                                u"FRIDAY", u"SATURDAY", u"SUNDAY"};
constexpr TWord kShortWeekdays[7] = {u"MON", u"TUE", u"WED", u"THU", u"FRI", u"SAT", u"SUN"};

constexpr TWord kTimeZones[] = {u"AST", u"EST", u"EDT",  u"CST",  u"CDT",  u"MST",
                                u"MDT", u"PST", u"PDT",  u"AKST", u"AKDT", u"HST",
                                u"HAST", u"HADT", u"SST", u"SDT", u"CHST"};

constexpr TWord kOrdinalTh[] = {u"THURSDAY", u"THUR", u"THU", u"TH"};

// The month words in the order MonthToEnglish applies them, with their upper-cased forms,
// made once. "Januar" and "Februar" apply only where the text lacks the English name.
struct TMonthWordUpper {
  u16 from;  // upper-cased
  u16v to;
  u16 toUpper;
  uint32_t toLetters;
  u16v unless;  // upper-cased English name whose presence skips the word, or empty
};

struct TMonthTable {
  // A set of words by their index in the table.
  struct TSet {
    uint64_t bits[2] = {0, 0};
    void Add(size_t i) { bits[i >> 6] |= uint64_t{1} << (i & 63); }
  };

  std::vector<TMonthWordUpper> words;
  TSet all;
  // needing[L]: the words whose upper-cased form holds the letter 'A' + L. A text lacking
  // a letter rules out every word that needs it, so the words worth searching for are
  // found with a few bit operations instead of a test per word.
  TSet needing[26];

  TMonthTable() {
    auto add = [this](u16v from, u16v to, u16v unless) {
      TMonthWordUpper w{UpperCase(from), to, UpperCase(to), 0, unless};
      w.toLetters = LetterMask(w.toUpper);
      const size_t i = words.size();
      all.Add(i);
      const uint32_t need = LetterMask(w.from);
      for (int l = 0; l < 26; ++l)
        if (need >> l & 1) needing[l].Add(i);
      words.push_back(std::move(w));
    };
    for (const TMonthWord& w : kMonthWords) add(w.from, w.to, u"");
    add(u"Januar", u"January", u"JANUARY");
    add(u"Februar", u"February", u"FEBRUARY");
    for (const TMonthWord& w : kGermanMonthWords) add(w.from, w.to, u"");
    if (words.size() > 128) throw std::logic_error("month table outgrew its word sets");
  }

  // The words whose letters are all among `have`, from index `from` on.
  TSet Possible(uint32_t have, size_t from) const {
    TSet r = all;
    for (int l = 0; l < 26; ++l) {
      if (have >> l & 1) continue;
      r.bits[0] &= ~needing[l].bits[0];
      r.bits[1] &= ~needing[l].bits[1];
    }
    for (size_t k = 0; k < 2; ++k) {
      const size_t lo = k * 64;
      if (from >= lo + 64)
        r.bits[k] = 0;
      else if (from > lo)
        r.bits[k] &= ~uint64_t{0} << (from - lo);
    }
    return r;
  }
};

const TMonthTable& MonthTable() {
  static const TMonthTable table;
  return table;
}

// MonthToEnglish on r in place. Each word replaces its first case-insensitive occurrence.
// ru is r upper-cased and stays so: a replacement goes into both at the same place (case
// mapping keeps lengths, and a replacement, never empty and ASCII, cannot join or part a
// surrogate pair).
void MonthToEnglishIn(u16& r) {
  // Every month word holds a letter A-Z once upper-cased, and upper-casing only makes
  // A-Z out of a-z, U+0131 and U+017F: a text with none of them holds no month word.
  bool candidate = false;
  for (char16_t c : r) {
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c >= 0x80) {
      candidate = true;
      break;
    }
  }
  if (!candidate) return;
  thread_local u16 ru;
  ru.assign(r);
  UpperCaseIn(ru);
  uint32_t have = LetterMask(ru);
  if (have == 0) return;
  const TMonthTable& table = MonthTable();
  TLetterPairs pairs;
  // The words are taken in table order; a replacement may bring letters that make later
  // words possible, so the set is worked out again after one.
  TMonthTable::TSet possible = table.Possible(have, 0);
  for (size_t k = 0; k < 2; ++k) {
    while (possible.bits[k] != 0) {
      const size_t i = k * 64 + static_cast<size_t>(std::countr_zero(possible.bits[k]));
      possible.bits[k] &= possible.bits[k] - 1;
      const TMonthWordUpper& w = table.words[i];
      if (!pairs.May(ru, w.from)) continue;
      if (!w.unless.empty() && ru.find(w.unless) != npos) continue;
      const size_t p = ru.find(w.from);
      if (p == npos) continue;
      r.replace(p, w.from.size(), w.to);
      ru.replace(p, w.from.size(), w.toUpper);
      pairs.Invalidate();
      if ((have | w.toLetters) != have) {
        have |= w.toLetters;
        possible = table.Possible(have, i + 1);
      }
    }
  }
}

// The characters that TMatchHelper::Match drops from the text it tests, blank included.
// The abbreviation test below decides what that matcher would, without building texts.
bool IsIgnoredByMatcher(char16_t c) {
  switch (c) {
    case u'(': case u')': case u':': case u'/': case u'$': case u'\u20AC': case u'\u00A3':
    case u'\u00A5': case u'\u00C2': case u'\u2122': case u'\u00AE': case u'*': case u'&':
    case u'\\': case u'|': case u'.': case u'=': case u'-': case u'#': case u'\'': case u'`':
    case u' ':
      return true;
    default:
      return false;
  }
}

bool IsMonthAbbreviationWork(u16v s);

// The answer depends on the text alone, and the texts asked about are the words of a
// statement's fields, which repeat from row to row: short ones are remembered, in a small
// table where a word takes the slot of its hash.
bool IsMonthAbbreviationOf(u16v s) {
  constexpr size_t kLongest = 15, kSlots = 256;
  if (s.empty() || s.size() > kLongest) return IsMonthAbbreviationWork(s);
  struct TSlot {
    char16_t text[kLongest];
    uint8_t size = 0;  // 0: empty slot
    bool answer = false;
  };
  thread_local TSlot slots[kSlots];
  uint32_t h = 2166136261u;
  for (char16_t c : s) h = (h ^ c) * 16777619u;
  TSlot& slot = slots[(h ^ (h >> 16)) % kSlots];
  if (slot.size == s.size() && std::equal(s.begin(), s.end(), slot.text)) return slot.answer;
  const bool answer = IsMonthAbbreviationWork(s);
  std::copy(s.begin(), s.end(), slot.text);
  slot.size = static_cast<uint8_t>(s.size());
  slot.answer = answer;
  return answer;
}

bool IsMonthAbbreviationWork(u16v s) {
  // The matcher drops its ignored characters (the "payment s" rewrite keeps lengths),
  // upper-cases the rest and compares it with the three-letter entries. Neither the month
  // translation nor that normalisation drops a digit, and no abbreviation holds one; an
  // empty text matches none either.
  if (s.empty()) return false;
  for (char16_t c : s)
    if (IsDigitUnit(c)) return false;
  thread_local u16 r;
  r.assign(s);
  MonthToEnglishIn(r);
  char16_t kept[3];
  size_t n = 0;
  for (char16_t c : r) {
    if (IsIgnoredByMatcher(c)) continue;
    if (n == 3) return false;
    kept[n++] = c;
  }
  if (n != 3) return false;
  // Units that stand next to each other only now may form a surrogate pair, whose mapping
  // is a pair again: never a letter of an abbreviation, as the unit-wise mapping gives.
  for (char16_t& c : kept) c = UpperCaseChar(c);
  static constexpr char16_t kAbbreviations[12][3] = {
      {u'J', u'A', u'N'}, {u'F', u'E', u'B'}, {u'M', u'A', u'R'}, {u'A', u'P', u'R'},
      {u'M', u'A', u'Y'}, {u'J', u'U', u'N'}, {u'J', u'U', u'L'}, {u'A', u'U', u'G'},
      {u'S', u'E', u'P'}, {u'O', u'C', u'T'}, {u'N', u'O', u'V'}, {u'D', u'E', u'C'}};
  for (const auto& a : kAbbreviations)
    if (kept[0] == a[0] && kept[1] == a[1] && kept[2] == a[2]) return true;
  return false;
}

// Every blank becomes "/".
void BlanksToSlashes(u16& t) { ReplaceCharIn(t, u' ', u'/'); }

bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

int CharClass(char16_t c) {
  if (IsDigitUnit(c)) return 0;
  if (c == u' ' || c == u',' || c == u'-' || c == u'.' || c == u'/') return 1;
  return 2;
}

// Rules of the dot and blank shapes (the dot rule, then the three blank rules). They turn
// "12.31.2020", "Jan 15 2021", "15 Jan" and the like into slash-separated text.
void NormaliseDotsAndBlanks(u16& t, bool dotFlag) {
  // Dot rule.
  size_t dot = t.find(u'.');
  if (dot != npos && dot >= 1 && t.find(u'/') == npos && t.find(u',') == npos) {
    u16v first = u16v(t).substr(0, dot);
    if (IsMonthAbbreviationOf(first) || (IntDef(first, 99) < 13 && dotFlag)) {
      u16v rest = dot + 2 <= t.size() ? TrimView(u16v(t).substr(dot + 2)) : u16v();
      if (IntDef(rest, 0) < 32) ReplaceCharIn(t, u'.', u'/');
    }
  }

  // Blank rule 1: "15 Jan", "15 01".
  size_t blank = t.find(u' ');
  if (blank != npos && blank >= 1 && t.find(u'/') == npos && t.find(u',') == npos) {
    u16v first = u16v(t).substr(0, blank);
    u16v rest = u16v(t).substr(blank + 1);
    if (IsMonthAbbreviationOf(rest) || IntDef(rest, 99) < 13) {
      size_t inner = rest.find(u' ');
      if (inner != npos && inner >= 1)
        BlanksToSlashes(t);
      else if (IntDef(first, 99) < 32)
        BlanksToSlashes(t);
    }
  }

  // Blank rule 2: "Jan 15 2021", "12 31 2020".
  blank = t.find(u' ');
  if (blank != npos && blank >= 1) {
    u16v first = u16v(t).substr(0, blank);
    u16v rest = u16v(t).substr(blank + 1);
    if (IsMonthAbbreviationOf(first) || IntDef(first, 99) < 13) {
      size_t inner = rest.find(u' ');
      if (inner != npos && IntDef(rest.substr(inner + 1), 0) > 0) BlanksToSlashes(t);
    }
  }

  // Blank rule 3: "Jan 15", "12 31", "31 12".
  blank = t.find(u' ');
  if (blank != npos && blank >= 1) {
    u16v first = u16v(t).substr(0, blank);
    u16v rest = u16v(t).substr(blank + 1);
    if ((IsMonthAbbreviationOf(first) || IntDef(first, 99) < 13) && IntDef(rest, 99) < 32)
      BlanksToSlashes(t);
    else if ((IsMonthAbbreviationOf(rest) || IntDef(rest, 99) < 13) && IntDef(first, 99) < 32)
      BlanksToSlashes(t);
  }

  // Whatever blank is left joins its neighbours.
  RemoveCharIn(t, u' ');
}

// Whether UpperCase(name) starts with m (m upper-cased already), without building the
// upper-cased name: unit by unit up to the first surrogate, which needs the whole mapping.
inline bool UpperStartsWith(u16v name, u16v m) {
  if (m.size() > name.size()) return false;
  // The first unit decides for nearly every name: an ASCII one is compared at once.
  if (!m.empty() && name[0] < 0x80 &&
      (name[0] >= u'a' && name[0] <= u'z' ? name[0] - 32 : name[0]) != m[0])
    return false;
  for (size_t k = 0; k < m.size(); ++k) {
    const char16_t c = name[k];
    if (c >= 0xD800 && c <= 0xDFFF) return StartsWith(UpperCase(name), m);
    if (UpperCaseChar(c) != m[k]) return false;
  }
  return true;
}

// Splits a date order such as "m/d/y" into its three items; false for any other count.
bool SplitOrder(u16v fmt, u16v (&items)[3]) {
  size_t start = 0;
  for (int j = 0; j < 3; ++j) {
    const size_t p = fmt.find(u'/', start);
    if (j < 2) {
      if (p == npos) return false;
      items[j] = fmt.substr(start, p - start);
      start = p + 1;
    } else {
      if (p != npos) return false;
      items[j] = fmt.substr(start);
    }
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// ConvertDate

namespace {

// Plain numbers ("-123.45", "2500.00", "20201231") are what the date test sees most after
// dates. Of all the rewrites only two touch them: the first "-" becomes "/", and with dots
// allowed the dot becomes "/" (through the dot rule, the month test or the separators,
// whichever comes first), so they go straight to reading the parts. That holds while no
// separator is a digit. A leading minus leaves an empty first part, which no order reads
// as a day, a month or a year: such a text is no date.
enum class TPlain { No, NotADate, Read };

TPlain PlainNumber(u16v s, bool dotFlag, u16& t) {
  size_t i = 0;
  const bool minus = !s.empty() && s[0] == u'-';
  if (minus) ++i;
  const size_t digits = i;
  while (i < s.size() && IsDigitUnit(s[i])) ++i;
  if (i == digits) return TPlain::No;
  const size_t dot = i;
  if (i < s.size()) {
    if (s[i] != u'.') return TPlain::No;
    const size_t fraction = ++i;
    while (i < s.size() && IsDigitUnit(s[i])) ++i;
    if (i == fraction || i != s.size()) return TPlain::No;
  }
  for (const u16& sep : TDateHelper::GetDateSeparators())
    for (char16_t c : sep)
      if (IsDigitUnit(c)) return TPlain::No;
  if (minus) return TPlain::NotADate;
  t.assign(s);
  if (dot < s.size()) {
    if (!dotFlag) return TPlain::NotADate;
    t[dot] = u'/';
  }
  return TPlain::Read;
}

// The last stage of ConvertDate: the text, slash-separated by now, read as day, month and
// year in the orders to try.
bool ReadDateParts(u16& t, u16v s, u16v order, int YearToUse, TDateState& st, TDate& aDate) {
  // YYYYMMDD
  if (t.find(u'/') == npos && t.size() == 8) {
    int32_t y = 0;
    if (TryStrToInt(u16v(t).substr(0, 4), y) && y > 1900) {
      t.insert(6, 1, u'/');
      t.insert(4, 1, u'/');
    }
  }

  // The three parts, as views of t (which no longer changes) or of the year written out.
  u16v parts[3];
  u16 yearText;
  const size_t slashes = static_cast<size_t>(std::count(t.begin(), t.end(), u'/'));
  if (slashes == 1 || slashes == 2) {
    const size_t s1 = t.find(u'/');
    parts[0] = u16v(t).substr(0, s1);
    if (slashes == 1) {
      if (YearToUse <= 0) return false;
      parts[1] = u16v(t).substr(s1 + 1);
      yearText = IntToStr(YearToUse);
      parts[2] = yearText;
    } else {
      const size_t s2 = t.find(u'/', s1 + 1);
      parts[1] = u16v(t).substr(s1 + 1, s2 - s1 - 1);
      parts[2] = u16v(t).substr(s2 + 1);
    }
  } else {
    // Runs of digits: MMDDYY and MMDDYYYY in whatever order. A cut through a surrogate
    // pair cannot be a date.
    if (t.size() != 6 && t.size() != 8) return false;
    if (IsLowSurrogate(t[2]) || IsLowSurrogate(t[4])) return false;
    parts[0] = u16v(t).substr(0, 2);
    parts[1] = u16v(t).substr(2, 2);
    parts[2] = u16v(t).substr(4);
  }

  // Try the orders, beginning with the one asked for.
  const TStringList& formats = TDateHelper::GetDefaultDateFormats();
  const int n = formats.Count();
  int i0 = formats.IndexOf(order);
  if (i0 < 0) i0 = 0;
  bool monthByName = false;
  bool result = false;
  TDateTime date = 0;
  for (int k = 0; k < n && !result; ++k) {
    const int i = (i0 + k) % n;
    const u16& fmt = formats[i];
    u16v items[3];
    if (!SplitOrder(fmt, items)) continue;
    int di = -1, mi = -1, yi = -1;
    for (int j = 0; j < 3; ++j) {
      if (items[j].empty()) continue;
      const char16_t c = items[j][0];
      if (c == u'd' || c == u'D') di = j;
      if (c == u'm' || c == u'M') mi = j;
      if (c == u'y' || c == u'Y') yi = j;
    }
    if (di < 0 || mi < 0 || yi < 0) continue;

    const u16v dayPart = TrimView(parts[di]);
    if (dayPart.size() > 2) continue;
    const int day = IntDef(dayPart, 0);
    if (day <= 0) continue;

    const u16v yearPart = TrimView(parts[yi]);
    const int written =
        (yearPart.size() >= 1 && yearPart.size() <= 4) ? IntDef(yearPart, -1) : -1;
    if (written >= 9999 || written < 0) continue;
    int year = written;
    if (written <= 1901) {
      // Two-digit years: the window ends 30 years after the current year.
      if (written < 70) {
        if (!(written + 2000 < st.currentYear + 30)) continue;
      } else if (!(written + 1900 < st.currentYear + 30)) {
        continue;
      }
      if (written < 100) year = written < 50 ? written + 2000 : written + 1900;
    }

    const u16v monthPart = parts[mi];
    if (monthPart.empty()) continue;
    int32_t month = 0;
    if (!TryStrToInt(monthPart, month)) {
      month = TDateHelper::LocateMonth(monthPart);
      monthByName = true;
    }
    if (month <= 0) continue;

    TDateTime value = 0;
    if (!TryEncodeDate(year, month, day, value)) {
      // 29 February of a year without one: the last day of that February, so the
      // transaction stays in its month.
      if (!(month == 2 && day == 29 && TryEncodeDate(year, 2, 28, value))) continue;
    }
    result = true;
    date = value;

    // Learning the file's order: only a day above 12 proves it, and only with a written
    // year that looks like a real statement year.
    if (day > 12 && day <= 31 && IntDef(t, 0) == 0 && !monthByName) {
      // The clock is read only where the answer depends on it.
      const auto y = [] { return YearOf(Today()); };
      const bool separated = s.find(u'/') != u16v::npos || s.find(u'.') != u16v::npos ||
                             s.find(u'-') != u16v::npos;
      bool proves;
      if (separated)
        proves = written > 2000 || (written > y() % 100 - 5 && written <= y() % 100);
      else
        proves = written > 2000 && written < y() + 100;
      if (proves) TDateHelper::SetConfirmedDateFormat(fmt);
    }
  }

  if (result) aDate = date > 0 ? std::floor(date) + kNoon13 : date;
  return result;
}

// The texts refused after the whole way through ConvertDate. Whether that way ends in a
// date depends on the text, the year given to dates without one, and what the state
// generation and the format settings (month names, date separator) stand for: never on the
// order asked for, since every order is tried before a text is refused, nor on the clock,
// which only decides what a date proves. A refusal changes nothing. So while the generation
// and the settings stay, a text refused once with a year is refused again.
struct TRefusals {
  uint64_t generation = 0;
  uint64_t settings = 0;
  bool valid = false;
  TTextMap texts;
};

TRefusals& Refusals() {
  thread_local TRefusals refusals;
  return refusals;
}

// Whether s with YearToUse is a known refusal. Key receives the text the refusal is kept
// under: s followed by the year in two units, so that no two pairs share a key.
bool Refused(const TDateState& st, u16v s, int YearToUse, u16& key) {
  TRefusals& r = Refusals();
  const uint64_t settings = FormatSettingsVersion();
  if (!r.valid || r.generation != st.generation || r.settings != settings) {
    r.texts.Clear();
    r.generation = st.generation;
    r.settings = settings;
    r.valid = true;
  }
  const uint32_t year = static_cast<uint32_t>(YearToUse);
  key.assign(s);
  key.push_back(static_cast<char16_t>(year >> 16));
  key.push_back(static_cast<char16_t>(year & 0xFFFF));
  return r.texts.Contains(key);
}

void RememberRefusal(const u16& key) {
  // Unrelated or huge texts without end must not make the table grow without end.
  constexpr size_t kMostTexts = size_t(1) << 16;
  constexpr size_t kMostUnits = size_t(1) << 21;
  constexpr size_t kLongestText = 256;
  TRefusals& r = Refusals();
  if (key.size() <= kLongestText && r.texts.Count() < kMostTexts && r.texts.Size() + key.size() <= kMostUnits)
    r.texts.Insert(key);
}

// The way of ConvertDate for a text that is not a plain number: t holds the text
// upper-cased, present and letters what it holds.
bool ConvertWords(u16& t, TPresent& present, uint32_t letters, u16v s, u16v order, int YearToUse,
                  TDateState& st, TDate& aDate) {
  // Time after the date: "12/31/2020 10:30", "2020-12-31T10:30:00". A text that begins
  // with a time has nothing before it and ends up empty.
  if (const size_t colon = present.Has(u':') ? t.find(u':') : npos; colon != npos) {
    size_t b = npos;  // last blank or "T" before the colon
    for (size_t k = colon; k-- > 0;) {
      if (t[k] == u' ' || t[k] == u'T') {
        b = k;
        break;
      }
    }
    const size_t distance = b == npos ? colon + 1 : colon - b;
    if (distance <= 3) t.resize(b == npos ? 0 : b);
  }

  // Time-zone note such as "12/31/2020 (UTC+01:00) ...".
  if (present.Has(u'(')) {
    size_t blank = t.find(u' ');
    if (blank != npos) {
      size_t paren = t.find(u'(', blank + 1);
      if (paren != npos && t.find(u"UTC", paren + 1) != npos) t.resize(blank);
    }
  }

  // Up to the month names every rewrite either keeps the length and writes no letter, or
  // shortens the text, so the letter pairs are rebuilt whenever they could have changed.
  TLetterPairs pairs;
  const auto dropWord = [&](const TWord& w, u16v to) {
    if (MayHold(letters, w) && pairs.May(t, w.text)) ReplaceFirstIn(t, w.text, to);
  };
  if (letters != 0) {
    for (int w = 0; w < 7; ++w) {
      dropWord(kWeekdays[w], u"");
      dropWord(kShortWeekdays[w], u"");
    }
  }
  TrimIn(t);

  // A time inside the text (hh:mm:ss) leaves a blank behind.
  if (present.Has(u':')) {
    size_t p = t.find(u':');
    if (p != npos && p >= 2 && p + 5 < t.size() && t[p + 3] == u':' &&
        ReadsNonNegative(u16v(t).substr(p - 2, 2)) &&
        ReadsNonNegative(u16v(t).substr(p + 1, 2)) &&
        ReadsNonNegative(u16v(t).substr(p + 4, 2))) {
      t.replace(p - 2, 8, u" ");
      present.Add(u' ');
    }
  }

  if (letters != 0) {
    for (const TWord& zone : kTimeZones) dropWord(zone, u" ");
    present.Add(u' ');
  }
  if (present.Has(u'#')) RemoveCharIn(t, u'#');
  if (present.Has(u'-')) {
    ReplaceFirstIn(t, u" - ", u"/");
    ReplaceFirstIn(t, u"-", u"/");
    present.Add(u'/');
  }
  if (present.Has(u' ')) ReplaceFirstIn(t, u"/ ", u"/");
  if (letters != 0) {
    static constexpr TWord kSt = u"ST", kDeC = u"DE C", kDe = u"DE ", kNd = u"ND", kRd = u"RD";
    dropWord(kSt, u"");  // 1st
    if (MayHold(letters, kDeC) && pairs.May(t, kDeC.text)) ReplaceAllIn(t, kDeC.text, u"DEC");
    dropWord(kDe, u"");  // 15 de enero
    dropWord(kNd, u"");  // 2nd
    dropWord(kRd, u"");  // 3rd
    for (const TWord& th : kOrdinalTh) dropWord(th, u"");
  }
  if (present.Has(u'\'')) {
    ReplaceFirstIn(t, u"' ", u"/");  // Dec '20
    ReplaceFirstIn(t, u"'", u"/");
    ReplaceFirstIn(t, u"'", u"/");
  }
  if (present.other) {
    RemoveCharIn(t, u'\u00C2');  // UTF-8 no-break space read as a single-byte page
    RemoveCharIn(t, u'\u00A0');
  }
  if (present.Has(u'*')) RemoveCharIn(t, u'*');
  if (present.Has(u',')) ReplaceAllIn(t, u", ", u",");

  // Those rules act on dots and blanks only ('.' is never written on the way).
  if (present.Has(u'.') || present.Has(u' ')) NormaliseDotsAndBlanks(t, st.dotFlag);

  // "Jan 5/Jan 10": the first date of a range within one month.
  size_t slash = t.find(u'/');
  if (slash != npos && slash >= 4 && slash <= 6 && slash + 3 < t.size() &&
      t.compare(slash + 1, 3, t, 0, 3) == 0 && IsMonthAbbreviationOf(u16v(t).substr(0, 3))) {
    t.resize(slash);
  }

  // Amounts are not dates: a currency sign or a plus before the first significant digit.
  {
    bool hasDigit = false;
    for (char16_t c : t) {
      if (c >= u'1' && c <= u'9') {
        hasDigit = true;
        break;
      }
      if (c == u'$' || c == u'+' || c == u'\u0080' || c == u'\u00A3' || c == u'\u00A4' ||
          c == u'\u00A5')
        return false;
    }
    if (!hasDigit) return false;
  }

  MonthToEnglishIn(t);

  // 15DEC2020 -> 15/DEC/2020.
  {
    bool split = false;
    for (size_t k = 1; k < t.size() && !split; ++k) {
      const int a = CharClass(t[k - 1]);
      const int b = CharClass(t[k]);
      split = a != b && a != 1 && b != 1;
    }
    if (split) {
      thread_local u16 out;
      out.clear();
      for (size_t k = 0; k < t.size(); ++k) {
        if (k > 0) {
          const int a = CharClass(t[k - 1]);
          const int b = CharClass(t[k]);
          if (a != b && a != 1 && b != 1) out += u'/';
        }
        out += t[k];
      }
      t.swap(out);
    }
  }

  if (t.find(u'.') != npos) {
    if (!st.dotFlag) return false;
    size_t d = t.find(u'.');
    if (TDateHelper::LocateMonth(u16v(t).substr(0, d)) > 0) t[d] = u'/';
    if (t.find(u'.') == 2) ReplaceCharIn(t, u'.', u'/');
  }

  ReplaceAllIn(t, u", ", u"/");
  ReplaceCharIn(t, u',', u'/');
  for (const u16& sep : TDateHelper::GetDateSeparators()) {
    if (sep == u"/") continue;
    // No rewrite writes these three, so the text holds them only if it did at the start.
    if ((sep == u"-" || sep == u"." || sep == u"'") && !present.Has(sep[0])) continue;
    ReplaceAllIn(t, sep, u"/");
  }

  return ReadDateParts(t, s, order, YearToUse, st, aDate);
}

}  // namespace

bool TDateHelper::ConvertDate(u16v s, TDate& aDate, u16v aDateFormat, int YearToUse) {
  TDateState& st = Ready();
  aDate = 0;
  // Every date has a digit 1-9, and the text keeps it to the test for one below: case
  // mapping makes no digit, and no rewrite on the way inserts one. A text without (a
  // payee, a word) is therefore no date, and is answered here without the work.
  if (std::none_of(s.begin(), s.end(), [](char16_t c) { return c >= u'1' && c <= u'9'; }))
    return false;
  // One buffer per thread, reused from call to call.
  thread_local u16 t;
  t.assign(s);
  UpperCaseIn(t);

  TPresent present(t);
  // The words below are all letters; a text without them (the usual numeric date, an
  // amount) skips their searches. Removing text never adds a letter.
  const uint32_t letters = present.Letters();

  // A balance line carries a date-like amount or a date that is not a transaction's.
  static constexpr TWord kBalance = u"BALANCE";
  if (MayHold(letters, kBalance) && t.find(kBalance.text) != npos) return false;
  if (YearToUse == 0) YearToUse = DefaultYear;
  // Nothing below changes the preferred order, so a view of it is enough.
  const u16v order = aDateFormat.empty() ? u16v(st.preferred) : aDateFormat;

  switch (PlainNumber(s, st.dotFlag, t)) {
    case TPlain::NotADate:
      return false;
    case TPlain::Read:
      return ReadDateParts(t, s, order, YearToUse, st, aDate);
    case TPlain::No:
      break;
  }

  // The words of a statement's descriptions come back row after row, and most take the
  // whole way below only to be refused. A refusal teaches the recogniser nothing, so it is
  // remembered (see Refused) and the text is refused again at once. A text without letters
  // (a numeric date, a number) skips most of that way and is not worth remembering.
  thread_local u16 key;
  const bool remember = letters != 0;
  if (remember && Refused(st, s, YearToUse, key)) return false;
  const bool result = ConvertWords(t, present, letters, s, order, YearToUse, st, aDate);
  if (remember && !result) RememberRefusal(key);
  return result;
}

bool TDateHelper::ConvertDate(u16v s, TDate& aDate, int YearToUse) {
  return ConvertDate(s, aDate, GetCurrentDateFormat(), YearToUse);
}

bool TDateHelper::IsDate(u16v s, bool /*ignorealphas*/) {
  TDate scratch = 0;
  return ConvertDate(s, scratch, 0);
}

// ---------------------------------------------------------------------------------------
// Dates in free text

bool TDateHelper::FindDate(u16v s, TDate& d1) {
  Ready();
  const u16 order = GetCurrentDateFormat();
  u16 rest(s);
  // Each round drops one word, so the loop ends.
  for (;;) {
    const size_t blank = rest.find(u' ');
    if (blank == npos) return ConvertDate(rest, d1, order, -1);
    const u16v w = u16v(rest).substr(0, blank);
    if ((!w.empty() && IsDigit(w[0])) || TMatchHelper::Match(w, kMonthStarts, false, true))
      return ConvertDate(rest, d1, order, -1);
    rest.erase(0, blank + 1);
  }
}

bool TDateHelper::FindDateRange(u16v s, TDate& d1, TDate& d2) {
  Ready();
  u16 t = UpperCase(s);
  const size_t from = t.find(u"FROM");
  if (from != npos) t = Trim(u16v(t).substr(from + 4));
  d1 = 0;
  d2 = 0;
  struct TRangeWord {
    u16v word;
    bool oneIsEnough;
  };
  const TRangeWord words[] = {
      {u"TO", true}, {u"THROUGH", false}, {u"THRU", false}, {u"-", false}, {u"AU", true}};
  for (const TRangeWord& rw : words) {
    const size_t p = t.find(rw.word);
    if (p == npos || p < 1) continue;
    // After the word, skip the blank that follows it; "-" may touch the second date.
    const size_t after = rw.word == u"-" ? p + 1 : p + rw.word.size() + 1;
    TDate a = 0, b = 0;
    const bool foundA = FindDate(u16v(t).substr(0, p), a);
    const bool foundB = after <= t.size() && FindDate(u16v(t).substr(after), b);
    if (rw.oneIsEnough && (foundA || foundB)) {
      d1 = foundA ? a : b;
      d2 = foundB ? b : a;
      return true;
    }
    if (foundA && foundB) {
      d1 = a;
      d2 = b;
      return true;
    }
  }
  return false;
}

bool TDateHelper::TwoDatesTogether(u16v s, u16& d1, u16& d2) {
  const std::vector<u16> words = SplitAt(s, u' ');
  if (words.size() != 4) return false;
  if (IntDef(words[0], 0) <= 0 || IntDef(words[2], 0) <= 0) return false;
  const u16 first = words[0] + u" " + words[1];
  const u16 second = words[2] + u" " + words[3];
  if (!IsDate(first) || !IsDate(second)) return false;
  d1 = first;
  d2 = second;
  return true;
}

// ---------------------------------------------------------------------------------------
// Month names

u16 TDateHelper::MonthToEnglish(u16v s) {
  u16 r(s);
  MonthToEnglishIn(r);
  return r;
}

int TDateHelper::LocateMonth(u16v s) {
  Ready();
  thread_local u16 m;
  m.assign(s);
  MonthToEnglishIn(m);
  UpperCaseIn(m);
  TrimIn(m);
  if (m.size() < 3) return 0;
  static const u16 kShortUpper[12] = {u"JAN", u"FEB", u"MAR", u"APR", u"MAY", u"JUN",
                                      u"JUL", u"AUG", u"SEP", u"OCT", u"NOV", u"DEC"};
  static const u16 kLongUpper[12] = {u"JANUARY", u"FEBRUARY", u"MARCH",     u"APRIL",
                                     u"MAY",     u"JUNE",     u"JULY",      u"AUGUST",
                                     u"SEPTEMBER", u"OCTOBER", u"NOVEMBER", u"DECEMBER"};
  const TFormatSettings& fs = FormatSettings();
  for (int i = 0; i < 12; ++i) {
    // The English short and long names of a month share their first letter.
    const bool english = kShortUpper[i][0] == m[0] &&
                         (StartsWith(kShortUpper[i], m) || StartsWith(kLongUpper[i], m));
    if (english || UpperStartsWith(fs.ShortMonthNames[i], m) ||
        UpperStartsWith(fs.LongMonthNames[i], m))
      return i + 1;
  }
  return 0;
}

bool TDateHelper::IsMonthAbbreviation(u16v s) { return IsMonthAbbreviationOf(s); }

bool TDateHelper::HasMonth(u16v s) {
  const int m = LocateMonth(s);
  return m >= 1 && m <= 12;
}

// ---------------------------------------------------------------------------------------
// Orders and separators

const TStringList& TDateHelper::GetDefaultDateFormats() {
  TDateState& st = State();
  if (!st.formatsBuilt) {
    st.formats.SetCommaText(u"m/d/y,d/m/y,y/m/d");
    st.formatsBuilt = true;
  }
  return st.formats;
}

const TStringList& TDateHelper::GetDateSeparators() {
  TDateState& st = Ready();
  if (!st.separatorsBuilt) {
    st.separators.Clear();
    auto add = [&st](char16_t c) {
      if (c == 0) return;
      const u16 sep(1, c);
      for (const u16& have : st.separators)
        if (have == sep) return;
      st.separators.Add(sep);
    };
    add(FormatSettings().DateSeparator);
    add(u'/');
    add(u'-');
    if (st.dotFlag) add(u'.');
    add(u'\'');
    st.separatorsBuilt = true;
  }
  return st.separators;
}

u16 TDateHelper::GetDateFormatByIndex(int i, const TStringList* list) {
  const TStringList& l = list ? *list : GetDefaultDateFormats();
  if (i < 0) i = 0;
  if (i >= l.Count()) return u16();
  return l[i];
}

int TDateHelper::GetDateFormatIndex(u16v aShortDateFormat) {
  TDateState& st = Ready();
  u16v f = aShortDateFormat;
  if (f.empty()) f = TrimView(st.preferred);
  if (f.empty()) return -1;
  const char16_t first = f[0] >= u'A' && f[0] <= u'Z' ? static_cast<char16_t>(f[0] + 32) : f[0];
  const TStringList& formats = GetDefaultDateFormats();
  for (int i = 0; i < formats.Count(); ++i) {
    if (!formats[i].empty() && formats[i][0] == first) return i;
  }
  return -1;
}

u16 TDateHelper::GetCurrentDateFormat() {
  return GetDateFormatByIndex(GetDateFormatIndex(u""), &GetDefaultDateFormats());
}

u16 TDateHelper::NormalizeDateFormat(u16v s) {
  u16 r;
  for (char16_t c : s) {
    if (c == u'"') continue;
    if (c == u'D' || c == u'd' || c == u'M' || c == u'm' || c == u'Y' || c == u'y') {
      r += c;
    } else {
      r += u'"';
      r += c;
      r += u'"';
    }
  }
  return r;
}

// ---------------------------------------------------------------------------------------
// State

u16 TDateHelper::PreferredDateFormat() { return Ready().preferred; }
u16 TDateHelper::ConfirmedDateFormat() { return Ready().confirmed; }
int TDateHelper::CurrentYear() { return Ready().currentYear; }
bool TDateHelper::IsDotConsideredAsSeparator() { return Ready().dotFlag; }

void TDateHelper::SetPreferredDateFormat(u16v s) {
  TDateState& st = Ready();
  st.preferred = GetDateFormatByIndex(GetDateFormatIndex(s));
  st.confirmed = st.preferred;
}

void TDateHelper::SetConfirmedDateFormat(u16v s) {
  TDateState& st = Ready();
  if (st.confirmed != s) st.confirmed = u16(s);
}

void TDateHelper::SetConfirmedAsPreferredDateFormat() {
  TDateState& st = Ready();
  st.preferred = st.confirmed;
}

bool TDateHelper::RescanNeeded() {
  TDateState& st = Ready();
  return GetDateFormatIndex(st.preferred) != GetDateFormatIndex(st.confirmed);
}

void TDateHelper::ConsiderDotAsSeparator(bool value) {
  TDateState& st = Ready();
  ++st.generation;
  st.dotFlag = value;
  st.separatorsBuilt = false;
  st.separators.Clear();
}

void TDateHelper::InitCurrentYear() {
  TDateState& st = Ready();
  ++st.generation;
  st.currentYear = YearOf(Today());
}

void TDateHelper::SetCurrentYear(int y) {
  TDateState& st = Ready();
  ++st.generation;
  st.currentYear = y;
}

void TDateHelper::Reset() { Initialise(true); }

}  // namespace moravex
