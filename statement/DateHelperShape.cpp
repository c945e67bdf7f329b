#include "statement/DateHelperShape.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "statement/DateHelperTables.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace moravex::date_recogniser {

namespace {

// The signs that mark an amount, and so no date, when they stand before its first digit 1-9.
constexpr bool IsAmountSign(char16_t c) {
  return c == u'$' || c == u'+' || c == u'\u0080' || c == u'\u00A3' || c == u'\u00A4' || c == u'\u00A5';
}

}  // namespace

bool IsNoDate(u16v t) {
  for (char16_t c : t) {
    if (c >= u'1' && c <= u'9') return false;
    if (IsAmountSign(c)) return true;
  }
  return true;
}

namespace {

constexpr size_t npos = u16v::npos;

// The first place in [from, end) of a unit that `Is` accepts, or end. Where SSE2 is there,
// eight units are tested at a time by `IsEight` (a mask with the lanes of the accepted units
// set), which must accept exactly what `Is` accepts: descriptions are mostly letters and
// blanks that every caller passes over.
template <class TIs, class TIsEight>
size_t FirstWhere(u16v s, size_t from, size_t end, TIs Is, [[maybe_unused]] TIsEight IsEight) {
  size_t k = from;
#if defined(__SSE2__)
  for (; k + 8 <= end; k += 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + k));
    if (const auto hits = static_cast<unsigned>(_mm_movemask_epi8(IsEight(units))); hits != 0)
      return k + static_cast<size_t>(std::countr_zero(hits)) / 2;
  }
#endif
  for (; k < end; ++k)
    if (Is(s[k])) return k;
  return end;
}

// What the words that the rewrites drop (weekdays, time zones, ordinal endings, "de ") are
// made of, as sets of the letters A-Z.
struct TWordLetters {
  uint32_t any = 0;      // letters of some word
  uint32_t weekday = 0;  // letters of some weekday name
  uint32_t first = 0;    // first units of words
  uint32_t last = 0;     // last units of words ("de " ends in a blank)
  uint32_t next[26] = {};  // next[a]: the letters that follow a inside some word
};

constexpr void AddWord(TWordLetters& w, u16v text) {
  size_t n = text.size();
  while (n > 0 && text[n - 1] == u' ') --n;
  for (size_t i = 0; i < n; ++i) {
    const unsigned a = text[i] - u'A';
    w.any |= 1u << a;
    if (i + 1 < n) w.next[a] |= 1u << (text[i + 1] - u'A');
  }
  w.first |= 1u << (text[0] - u'A');
  if (n == text.size()) w.last |= 1u << (text[n - 1] - u'A');
}

constexpr TWordLetters MakeWordLetters() {
  TWordLetters w;
  for (const TWord& d : kWeekdays) AddWord(w, d.text);
  for (const TWord& d : kShortWeekdays) AddWord(w, d.text);
  w.weekday = w.any;
  for (const TWord& z : kTimeZones) AddWord(w, z.text);
  for (const TWord& o : kOrdinalTh) AddWord(w, o.text);
  for (const TWord& o : {kSt, kDe, kNd, kRd}) AddWord(w, o.text);
  return w;
}

constexpr TWordLetters kWords = MakeWordLetters();

// kSureAfter[a]: the letters b such that of a and b, side by side (or with signs between),
// one stays: no word holds them side by side, a ends no word and b begins none.
constexpr std::array<uint32_t, 26> MakeSureAfter() {
  std::array<uint32_t, 26> m{};
  for (unsigned a = 0; a < 26; ++a)
    if (!((kWords.last >> a) & 1)) m[a] = ~kWords.next[a] & ~kWords.first & ((1u << 26) - 1);
  return m;
}
constexpr std::array<uint32_t, 26> kSureAfter = MakeSureAfter();

// What the rewrites up to MayStillBeDate may do to a unit of the text. Upper-casing keeps
// every unit in its kind.
enum class TKind : uint8_t {
  Digit,   // never removed
  Slash,   // "/": never removed
  Dash,    // "-": stays, or becomes "/"
  Mark,    // "," or ".": becomes "/" by the end (a dot may sooner), or a dot refuses the text
  Blank,   // " ": in the end every blank is gone, each turned into "/" or removed
  Sign,    // removed ("#", "*", the no-break spaces, U+00E2 upper-cased to one of them),
           // turned into "/" ("'"), or removed at an end of the text (control characters)
  Letter,  // a letter of a dropped word, in any case: it may go
  Firm,    // none of the above: stays where it is
};

// Whether a unit of that kind stays, and stays something other than a letter.
constexpr bool StaysNoLetter(TKind k) {
  return k == TKind::Digit || k == TKind::Slash || k == TKind::Dash || k == TKind::Mark || k == TKind::Firm;
}

// Whether of a letter of a dropped word (bit: 1 << its letter from A) and the last letter before
// it (lastLetter, with only signs between; -1 for none), one is sure to stay: no word holds
// them side by side. PartsAsGiven counts by it, and MonthFormsBegin lets no such two go before
// the beginning of a form.
constexpr bool OneOfPairStays(int lastLetter, uint32_t bit) {
  return lastLetter >= 0 && (kSureAfter[static_cast<size_t>(lastLetter)] & bit) != 0;
}

// Whether a letter of a dropped word (bit) is sure to stay by its neighbours: after a unit that
// stays and is no letter (beforeStays), unless it may begin a word; or where afterStays() says
// the unit after stays and is no letter or is a blank (or the text ends), unless it may end a
// word. afterStays is asked only where it decides. PartsAsGiven and MonthFormsBegin both count
// by it.
template <class F>
constexpr bool StaysByNeighbours(uint32_t bit, bool beforeStays, F&& afterStays) {
  return (!(kWords.first & bit) && beforeStays) || (!(kWords.last & bit) && afterStays());
}


constexpr std::array<TKind, 128> MakeAsciiKinds() {
  std::array<TKind, 128> k{};
  for (char16_t c = 0; c < 128; ++c) {
    const char16_t u = AsciiUpperChar(c);
    if (c < u' ' || c == u'#' || c == u'*' || c == u'\'')
      k[c] = TKind::Sign;
    else if (c == u' ')
      k[c] = TKind::Blank;
    else if (IsDigitUnit(c))
      k[c] = TKind::Digit;
    else if (c == u'/')
      k[c] = TKind::Slash;
    else if (c == u'-')
      k[c] = TKind::Dash;
    else if (c == u',' || c == u'.')
      k[c] = TKind::Mark;
    else if (u >= u'A' && u <= u'Z' && ((kWords.any >> (u - u'A')) & 1))
      k[c] = TKind::Letter;
    else
      k[c] = TKind::Firm;
  }
  return k;
}

constexpr std::array<TKind, 128> kAsciiKinds = MakeAsciiKinds();


inline TKind KindOf(char16_t c) {
  if (c < 128) return kAsciiKinds[c];
  if (c == u'\u00A0' || c == u'\u00C2' || c == u'\u00E2') return TKind::Sign;
  // Past Latin-1 a unit may upper-case to a letter A-Z (U+0131, U+017F); within it none but
  // a-z does.
  if (c < 0x100 || IsSurrogate(c)) return TKind::Firm;
  const char16_t u = UpperCaseChar(c);
  return u >= u'A' && u <= u'Z' && ((kWords.any >> (u - u'A')) & 1) ? TKind::Letter : TKind::Firm;
}

// Whether the time rule may blank out "hh:mm:ss" around the first colon, which is at
// `colon`: it needs a second colon with two units between, which read as a number. Only
// weekday names are dropped before it, so every unit between the two colons of s is a letter
// of a weekday or a unit of such a number (a digit, a sign, "$", a hexadecimal digit, a
// leading blank).
bool MayBlankTime(u16v s, size_t colon) {
  const size_t second = s.find(u':', colon + 1);
  if (second == npos) return false;
  for (size_t k = colon + 1; k < second; ++k) {
    const char16_t c = s[k];
    if (c <= u' ' || c >= 0x80 || IsDigitUnit(c) || c == u'+' || c == u'-' || c == u'$') continue;
    const char16_t u = AsciiUpperChar(c);
    if (u >= u'A' && u <= u'Z' && (((kWords.weekday >> (u - u'A')) & 1) || u <= u'F' || u == u'X')) continue;
    return false;
  }
  return true;
}

// What may read as a number in a text: its runs of ASCII digits and its "$" (a hexadecimal
// number follows it).
struct TNumberRuns {
  int days = 0;     // runs of one or two digits, and "$": what may be a day
  int numbers = 0;  // runs of one to four digits, and "$": what may be a day or a year
  // Counts a run of `length` digits ("$" counts as a run of one).
  void Add(size_t length) {
    days += length >= 1 && length <= 2 ? 1 : 0;
    numbers += length >= 1 && length <= 4 ? 1 : 0;
  }
};

TNumberRuns CountNumberRuns(u16v s) {
  TNumberRuns r;
  size_t run = 0;
  for (char16_t c : s) {
    if (IsDigitUnit(c)) {
      ++run;
      continue;
    }
    r.Add(run);
    run = 0;
    if (c == u'$') r.Add(1);
  }
  r.Add(run);
  return r;
}

// Whether a text is no date for want of a day or a year among its parts, when the text that
// the parts are read from will hold at least `slashes` "/" and its runs of digits and "$" are
// those of r or fewer, each run no longer. Reading the parts takes one "/" or two (with
// three or more no date reads: see MayStillBeDate), and every order takes a day, a month and
// a year from three different parts. A day is a part of at most two units (trimmed) that
// reads as a number above 0, a year one of one to four units that reads as a number of 0 or
// more. A number is read by TryStrToInt: without "$", it needs an ASCII digit. The caller
// shows that every run of digits of the text read lies whole in one part, so a part that may
// be a day holds one of the runs r.days counts, one that may be a year one of r.numbers
// (a part may hold several, so the counts are at least the parts they stand for):
// - with two "/" the three parts are all of the text: a day and a year need days >= 1 and
//   numbers >= 2 (the day among them);
// - with one "/" the third part is the year given to a date without one, written out (none
//   when that year is 0 or less). It can be the day (the year 1 to 99), the month, or the
//   year: in every case a part of the text is the day or the year, and with days = 0 it is
//   the year, the day then being the year given.
// So from two "/" on, days = 0 or numbers <= 1 is no date; from one on, days = 0 is none
// unless the year given is 1 to 99 and numbers >= 1. Without a "/" the text is cut into
// pieces, which may part a run: nothing is said.
bool LacksDayOrYear(int slashes, const TNumberRuns& r, int YearToUse) {
  if (slashes >= 2 && (r.days == 0 || r.numbers <= 1)) return true;
  return slashes >= 1 && r.days == 0 && !(YearToUse >= 1 && YearToUse <= 99 && r.numbers >= 1);
}

// Where the first rewrites leave the text. The first one is exact: a colon with a blank or
// "T" at most three units before it (or none, with the colon among the first three units)
// cuts the text there. Without that cut, the time rule may blank out units from the last
// blank ahead of the first colon on (the two units before the colon are no blank but the
// first, and no rewrite before it removes a blank). A time-zone note in parentheses may cut
// the text at its first blank.
struct TKept {
  size_t end;  // s[0, end) is kept whole
  size_t cut;  // the first rewrite leaves s[0, cut) ...
  bool exact;  // ... and nothing after it changes a digit, a sign or a currency sign
};

// What the amount test and the parts a text needs read, in one pass over it: the first unit
// that decides IsNoDate (a digit 1-9, or a sign that marks an amount), so that IsNoDate on any
// beginning of the text is answered without a second pass, and the runs of digits up to the
// first colon and in all. The cuts find their colon and "(" with FindCutMarks.
struct TLandmarks {
  size_t colon = npos;
  size_t decider = npos;       // the first digit 1-9 or amount sign
  bool deciderIsSign = false;  // ... and it is a sign
  TNumberRuns runs;            // the runs of digits and "$" of the text
  TNumberRuns runsToColon;     // ... of the text up to its first colon (all, without one)
  // IsNoDate(s.substr(0, cut)): refused when no digit 1-9 stands before the cut, or a sign
  // stands before the first of them.
  bool NoDateBefore(size_t cut) const { return decider >= cut || deciderIsSign; }
};

enum : uint8_t { kColonUnit = 1, kDigitUnit = 4, kSignUnit = 8, kZeroUnit = 16 };

constexpr std::array<uint8_t, 128> MakeLandmarkUnits() {
  std::array<uint8_t, 128> m{};
  m[u':'] = kColonUnit;
  m[u'0'] = kZeroUnit;
  for (char16_t c = u'1'; c <= u'9'; ++c) m[c] = kDigitUnit;
  for (char16_t c = 0; c < 128; ++c)
    if (IsAmountSign(c)) m[c] = kSignUnit;
  return m;
}
constexpr std::array<uint8_t, 128> kLandmarkUnits = MakeLandmarkUnits();

TLandmarks FindLandmarks(u16v s) {
  TLandmarks l;
  const size_t n = s.size();
  for (size_t k = 0; k < n; ++k) {
    const char16_t c = s[k];
    uint8_t f = 0;
    if (c < 128) {
      f = kLandmarkUnits[c];
      if (f == 0) continue;
    } else {
      if (!IsAmountSign(c)) continue;
      f = kSignUnit;
    }
    if (f & (kDigitUnit | kZeroUnit)) {
      // A run of digits begins here: it is read whole.
      size_t e = k + 1;
      while (e < n && IsDigitUnit(s[e])) ++e;
      l.runs.Add(e - k);
      if (l.decider == npos) {
        size_t d = k;
        while (d < e && s[d] == u'0') ++d;
        if (d < e) l.decider = d;
      }
      k = e - 1;
      continue;
    }
    if (f == kColonUnit && l.colon == npos) {
      l.colon = k;
      l.runsToColon = l.runs;
    }
    if (c == u'$') l.runs.Add(1);
    if (f == kSignUnit && l.decider == npos) {
      l.decider = k;
      l.deciderIsSign = true;
    }
  }
  if (l.colon == npos) l.runsToColon = l.runs;
  return l;
}

// Where the first colon stands (npos: none) and whether a "(" does: all the cuts read.
struct TCutMarks {
  size_t colon = npos;
  bool paren = false;
};

// Inlined: RefusedAsGiven reads it for every description, and TooManyPartsAsGiven calling it
// too must not turn it into a call there.
[[gnu::always_inline]] inline TCutMarks FindCutMarks(u16v s) {
  const size_t first = FirstWhere(
      s, 0, s.size(), [](char16_t c) { return c == u':' || c == u'('; },
      [](auto units) {
#if defined(__SSE2__)
        return _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16(u':')), _mm_cmpeq_epi16(units, _mm_set1_epi16(u'(')));
#else
        return units;
#endif
      });
  TCutMarks m;
  if (first == s.size()) return m;
  if (s[first] == u':') {
    m.colon = first;
    m.paren = s.find(u'(', first + 1) != npos;
  } else {
    m.paren = true;
    m.colon = s.find(u':', first + 1);
  }
  return m;
}

TKept KeptWhole(u16v s, size_t colon, bool paren) {
  TKept kept{s.size(), s.size(), true};
  if (colon != npos) {
    size_t b = npos;
    for (size_t k = colon; k-- > 0;) {
      if (s[k] == u' ' || s[k] == u'T' || s[k] == u't') {
        b = k;
        break;
      }
    }
    const size_t distance = b == npos ? colon + 1 : colon - b;
    if (distance <= 3) {
      kept.end = kept.cut = b == npos ? 0 : b;
    } else if (MayBlankTime(s, colon)) {
      const size_t blank = s.rfind(u' ', colon);
      kept.end = blank == npos ? 0 : blank;
      kept.exact = false;
    }
  }
  if (paren) kept.end = std::min(kept.end, s.find(u' '));
  return kept;
}

// The three-letter texts that IsMonthAbbreviationOf accepts, upper-cased: the English
// abbreviations and the three-letter month words that MonthToEnglishIn turns into one.
constexpr char16_t kMonthForms[][3] = {
    {u'J', u'A', u'N'}, {u'F', u'E', u'B'}, {u'M', u'A', u'R'}, {u'A', u'P', u'R'},
    {u'M', u'A', u'Y'}, {u'J', u'U', u'N'}, {u'J', u'U', u'L'}, {u'A', u'U', u'G'},
    {u'S', u'E', u'P'}, {u'O', u'C', u'T'}, {u'N', u'O', u'V'}, {u'D', u'E', u'C'},
    {u'M', u'E', u'I'}, {u'M', u'A', u'I'}, {u'M', u'Y', u'E'}, {u'F', u'E', u'V'},
    {u'F', u'\u00C9', u'V'}, {u'A', u'V', u'R'}, {u'A', u'O', u'U'}, {u'A', u'O', u'\u00DB'},
    {u'A', u'G', u'O'}, {u'D', u'\u00C9', u'C'}, {u'D', u'\u017D', u'C'}, {u'D', u'I', u'C'},
    {u'A', u'B', u'R'}};
constexpr size_t kForms = std::size(kMonthForms);
static_assert(kForms <= 32);

// kFormsWithLetter[j][L]: the forms whose letter j is 'A' + L.
constexpr std::array<std::array<uint32_t, 26>, 3> MakeFormsWithLetter() {
  std::array<std::array<uint32_t, 26>, 3> m{};
  for (size_t f = 0; f < kForms; ++f)
    for (size_t j = 0; j < 3; ++j)
      if (const char16_t c = kMonthForms[f][j]; c >= u'A' && c <= u'Z') m[j][c - u'A'] |= 1u << f;
  return m;
}
constexpr auto kFormsWithLetter = MakeFormsWithLetter();

// The forms whose letter j is u (upper-cased).
uint32_t FormsWith(size_t j, char16_t u) {
  if (u < 0x80) return u >= u'A' && u <= u'Z' ? kFormsWithLetter[j][u - u'A'] : 0;
  uint32_t m = 0;
  for (size_t f = 0; f < kForms; ++f)
    if (kMonthForms[f][j] == u) m |= 1u << f;
  return m;
}

}  // namespace

namespace {

// What MonthFormsBegin reads of a unit: the forms whose letter j it is, upper-cased, and whether
// it may have gone before the first three units the rewrites leave.
struct TFormUnit {
  uint32_t with[3] = {0, 0, 0};
  bool skippable = false;
  bool firm = false;           // a digit or a firm unit: it stays, and is no "/"
  bool staysNoLetter = false;  // StaysNoLetter of its kind
  bool blank = false;
  bool sign = false;
  int8_t letter = -1;  // a letter of a dropped word: its letter A-Z, from 0
};

constexpr TFormUnit FormUnit(char16_t c, char16_t u, TKind kind, uint32_t with0, uint32_t with1, uint32_t with2) {
  return {{with0, with1, with2},
          kind == TKind::Blank || kind == TKind::Letter || (kind == TKind::Sign && c != u'\''),
          kind == TKind::Digit || kind == TKind::Firm,
          StaysNoLetter(kind),
          kind == TKind::Blank,
          kind == TKind::Sign,
          static_cast<int8_t>(kind == TKind::Letter ? u - u'A' : -1)};
}

TFormUnit FormUnitOf(char16_t c) {
  const char16_t u = c < 0x80 ? AsciiUpperChar(c) : UpperCaseChar(c);
  return FormUnit(c, u, KindOf(c), FormsWith(0, u), FormsWith(1, u), FormsWith(2, u));
}

// The same for every ASCII unit, looked up instead of worked out unit by unit.
constexpr std::array<TFormUnit, 128> MakeAsciiFormUnits() {
  std::array<TFormUnit, 128> m{};
  for (char16_t c = 0; c < 128; ++c) {
    const char16_t u = AsciiUpperChar(c);
    const auto with = [u](size_t j) { return u >= u'A' && u <= u'Z' ? kFormsWithLetter[j][u - u'A'] : 0; };
    m[c] = FormUnit(c, u, kAsciiKinds[c], with(0), with(1), with(2));
  }
  return m;
}
constexpr std::array<TFormUnit, 128> kAsciiFormUnits = MakeAsciiFormUnits();

// The most units the cut of a range keeps after the form: the "/" stands fifth to seventh.
constexpr int kKeptAfterForm = 3;
// The most digits and firm units that MonthFormsBegin counts after the beginning's third unit
// while a form may still come back: the units kept before the "/" (no "/" is one), and of the
// form that comes back its first two letters; the third ends the search before it is counted.
// This is the bound that reasoning proves, not one fitted to dates seen: the dates the tests
// hold need no more than three.
constexpr int kMostFirmToCome = kKeptAfterForm + 2;

}  // namespace

// The first three units the rewrites leave are units of s in their order, upper-cased:
// nothing is written before them but "/" (from a dash, an apostrophe, a dot or a blank) or a
// blank that goes again, and neither is a letter. Before them and between them only letters,
// signs that go and blanks can have gone. So this runs, for every month form at once, the
// matching that may skip such units and nothing else, keeping each count of letters matched
// that can be reached. A letter that the rules of PartsAsGiven show to stay is not skipped,
// and the units before the beginning, all gone, hold no two letters of which one stays. Past
// `end` the truncations and the time rule may have changed anything.
//
// With `again`, the form must also come back later in s: the cut keeps what stands before
// the first "/" only when the three units after it are those of the beginning. Those are
// letters, and no rewrite before the cut writes a letter, so they are units of s after the
// ones the beginning took, in order. Within s[0, end), where nothing but the word drops and
// the signs removes a unit, only units that may go stand between them; past it anything may
// have. And the text from the beginning's third unit to the third that comes back is at most
// the three units before the "/", the "/" and the three after it: digits and firm units stay
// and are no "/", so at most six stand there, the letters that come back among them, and at
// most five (kMostFirmToCome) before the third letter comes back. Once more have followed the
// last form begun, no form begun can come back.
//
// What the cut keeps must also hold a digit 1-9, or it is refused as no date at once
// (IsNoDate): with one place where a form was begun, the three units before the "/" must hold
// one, so a cut of a text whose first three digits and firm units after that place hold none
// cannot end in a date, and is not counted as one that may apply.
bool MonthFormsBegin(u16v s, size_t end, bool again) {
  constexpr uint32_t kAll = (uint32_t{1} << kForms) - 1;
  uint32_t reached[3] = {kAll, 0, 0};  // reached[j]: the forms whose first j letters matched
  uint32_t back[3] = {0, 0, 0};        // back[j]: the forms begun whose first j letters came back
  bool open = true;                    // whether the beginning may still match a form
  int firm = 0;                        // digits and firm units of s[0, end) since a form was last begun
  bool significant = false;            // ... and whether a digit 1-9 was among them
  int begins = 0;                      // the places where a form was begun
  bool beforeStays = true;             // the unit before stays and is no letter (the start counts)
  int letter = -1;                     // the last letter, when only signs followed it
  const auto unitAt = [s](size_t k) { return s[k] < 0x80 ? kAsciiFormUnits[s[k]] : FormUnitOf(s[k]); };
  for (size_t k = 0; k < s.size(); ++k) {
    if (open && k == end) return true;
    if (!open && (back[0] | back[1] | back[2]) == 0) return false;
    const char16_t c = s[k];
    const TFormUnit unit = unitAt(k);
    if (back[2] & unit.with[2]) return true;
    // A letter of a dropped word that is sure to stay by its neighbours, as PartsAsGiven finds
    // it, cannot be skipped; and of two letters side by side that no word holds so, one stays,
    // so they cannot both go before the beginning.
    bool sure = false;
    bool pair = false;
    if (k < end && unit.letter >= 0) {
      const uint32_t bit = 1u << unit.letter;
      sure = StaysByNeighbours(bit, beforeStays, [&] {
        if (k + 1 == s.size()) return true;
        if (k + 1 >= end) return false;
        const TFormUnit next = unitAt(k + 1);
        return next.staysNoLetter || next.blank;
      });
      pair = OneOfPairStays(letter, bit);
    }
    beforeStays = unit.staysNoLetter;
    letter = unit.letter >= 0 ? unit.letter : unit.sign ? letter : -1;
    // Within s[0, end) only the units that may go can stand between the letters that come back.
    const bool loose = k >= end || (unit.skippable && !sure);
    back[2] = (loose ? back[2] : 0) | (back[1] & unit.with[1]);
    back[1] = (loose ? back[1] : 0) | (back[0] & unit.with[0]);
    if (k < end && unit.firm) {
      ++firm;
      significant |= c >= u'1' && c <= u'9';
      if (firm > kMostFirmToCome || (firm == kKeptAfterForm && !significant && begins == 1))
        back[0] = back[1] = back[2] = 0;
    }
    if (!open) continue;
    const bool skippable = unit.skippable && !sure;
    const uint32_t begun = reached[2] & unit.with[2];
    if (begun && !again) return true;
    back[0] |= begun;
    if (begun) {
      firm = 0;
      significant = false;
      ++begins;
    }
    const uint32_t two = (skippable ? reached[2] : 0) | (reached[1] & unit.with[1]);
    const uint32_t one = (skippable ? reached[1] : 0) | (reached[0] & unit.with[0]);
    // Every unit before the beginning went: not both of a pair.
    reached[0] = skippable && !pair ? reached[0] : 0;
    reached[1] = one;
    reached[2] = two;
    open = (reached[0] | reached[1] | reached[2]) != 0;
  }
  return open;
}

bool MayBeginWithMonth(u16v s, size_t end) { return MonthFormsBegin(s, end, false); }

bool MayCutRange(u16v s, size_t end) { return MonthFormsBegin(s, end, true); }

namespace {

// Whether a unit is a digit, "/", "-", "." or ",": those are the units at which the count of
// PartsAsGiven may grow once a unit that stays and is no digit has been met (they are the
// ASCII units from "," to "9").
constexpr bool IsDigitOrMark(char16_t c) { return static_cast<char16_t>(c - u',') <= u'9' - u','; }

// The first digit, "/", "-", "." or "," of s[from, end), or end.
size_t NextDigitOrMark(u16v s, size_t from, size_t end) {
  return FirstWhere(s, from, end, IsDigitOrMark, [](auto units) {
#if defined(__SSE2__)
    const __m128i shifted = _mm_subs_epu16(_mm_sub_epi16(units, _mm_set1_epi16(u',')), _mm_set1_epi16(u'9' - u','));
    return _mm_cmpeq_epi16(shifted, _mm_setzero_si128());
#else
    return units;
#endif
  });
}

}  // namespace

// The parts counted on s[0, end) as TooManyPartsAsGiven describes (see there); the count stops
// once it has reached `enough`.
//
// Once a unit that stays and is no digit has been met (open, not digit), the count cannot grow
// before the next digit, "/", "-", "." or ",": a blank or a sign changes nothing, and a firm
// unit or a letter that stays is no digit either. Nor does that next unit read what came before
// it (only a letter reads the unit before it, and the last letter), so with `skip` the walk goes
// straight there, eight units at a time. Likewise a run of digits after a digit adds nothing,
// and is passed over to its last. The count is the same either way.
int PartsAsGiven(u16v s, size_t end, int enough, bool skip) {
  int parts = 0;
  bool dash = false;
  bool open = false;   // a unit sure to stay was met, and since then only signs, letters and blanks
  bool digit = false;  // whether that unit was a digit
  const auto stays = [&](bool isDigit) {
    if (open && digit != isDigit) ++parts;
    open = true;
    digit = isDigit;
  };
  TKind before = TKind::Slash;  // the kind of the unit before; the start stays no letter
  int letter = -1;              // the last letter, when only signs followed it
  TKind kind = end > 0 ? KindOf(s[0]) : TKind::Blank;
  for (size_t k = 0; k < end && parts < enough; ++k) {
    if (skip && open && !digit) {
      k = NextDigitOrMark(s, k, end);
      if (k == end) break;
      kind = KindOf(s[k]);
    } else if (skip && open && digit && kind == TKind::Digit) {
      // A digit after a digit changes nothing but what the next unit reads, which is the
      // last digit of the run as it is for any of them.
      while (k + 1 < end && IsDigitUnit(s[k + 1])) ++k;
    }
    const char16_t c = s[k];
    // The unit after, as far as the part kept whole goes.
    const TKind after = k + 1 < end ? KindOf(s[k + 1]) : TKind::Blank;
    switch (kind) {
      case TKind::Slash:
        ++parts;
        open = false;
        break;
      case TKind::Dash:
        // The first dash counts once, whatever follows.
        parts += dash ? 0 : 1;
        dash = true;
        open = false;
        break;
      case TKind::Mark:
        ++parts;
        open = false;
        break;
      case TKind::Blank:
      case TKind::Sign:
        break;
      case TKind::Digit:
        stays(true);
        break;
      case TKind::Firm:
        stays(false);
        break;
      case TKind::Letter: {
        const unsigned u = (c < 0x80 ? AsciiUpperChar(c) : UpperCaseChar(c)) - u'A';
        const uint32_t bit = 1u << u;
        if (OneOfPairStays(letter, bit) || StaysByNeighbours(bit, StaysNoLetter(before), [&] {
              return k + 1 == s.size() || (k + 1 < end && (StaysNoLetter(after) || after == TKind::Blank));
            }))
          stays(false);
        letter = static_cast<int>(u);
        break;
      }
    }
    if (kind != TKind::Letter && kind != TKind::Sign) letter = -1;
    before = kind;
    kind = after;
  }
  return parts;
}

// Whether the rest of the way can still end in a date. From here on no "/" is removed and
// no unit dropped but the blank of ", ":
// - month names (no unit of theirs is a digit, blank, comma, dash, dot or slash) become
//   English names, never empty: every run of such units stays one between the same
//   neighbours;
// - then a "/" goes wherever a digit and such a unit meet (SeparateDigitsFromLetters);
// - dots, ", ", commas and the date separators (one unit each) become "/": a comma always,
//   a dot while dots may separate (the dot is then one of the separators), and while they
//   may not, a dot left refuses the text.
// So the "/" already there, the dots and commas, and the places where a digit and such a
// unit meet are "/" the text will hold, or it is refused. Reading the parts takes one or two. With more it only cuts six or eight
// units into pieces of two, two and the rest, and none of them may hold a "/": no order
// puts the month last, the first two pieces are too short for a month name (three units
// at least), and a number holds no "/". From three on the text is no date. A long
// description is refused here instead of taking the month search and the reading of the
// parts.
//
// From one "/" to come on, the parts are read, and a text may still be no date for want of
// a day or a year among them (see LacksDayOrYear). While no date separator is a digit, no
// digit is written, removed or parted from its neighbours on the rest of the way (a "/" is
// written next to a digit only where a unit that is no digit stood or met it), and no "$" is
// written: every run of digits of the text read is a run of t, whole, and every "$" one of t.
bool MayStillBeDate(u16v t, int YearToUse) {
  int slashes = 0;
  for (size_t k = 0; k < t.size(); ++k) {
    const char16_t c = t[k];
    if (c == u'/' || c == u'.' || c == u',' || (k > 0 && DigitMeetsLetter(t[k - 1], c))) ++slashes;
    if (slashes > 2) return false;
  }
  return !(LacksDayOrYear(slashes, CountNumberRuns(t), YearToUse) && NoDigitSeparator());
}

// The rewrites up to MayStillBeDate, on the part of s they keep whole (KeptWhole), unless the
// range cut of "Jan 5/Jan 10" applies (it needs the text to begin with a month form that comes
// back after the first "/": MayCutRange), leave at least as many "/" and places where a digit and a unit that is
// no digit, blank, comma, dash, dot or slash meet as counted here:
// - every "/" of s is still there;
// - every dot and comma is still there or has become a "/" (no rewrite before removes one),
//   and so makes a "/" more or refuses the text;
// - a dash makes at least one "/" more (the first "-", or " - ", becomes one);
// - some units are sure to stay: digits and firm units, and of the letters of dropped words
//   one of two next to each other (with only signs between) that no word holds side by side,
//   unless the first may end a word or the second begin one; a letter after a unit that stays
//   and is no letter, unless it may begin a word; and a letter before such a unit or a blank,
//   unless it may end a word. A letter that goes is removed with the word it belongs to: if
//   the two went, the one that went first ended or began its word where the other, or a
//   sign, stood. A blank before a letter may go with "de " ahead of it, but a blank after a
//   letter goes before the last rewrites only with the "E" of "de " or "de c", and "E" may
//   end a word.
// - between two consecutive units sure to stay, one a digit and the other not, with only
//   signs, letters and blanks between them in s, the rewrites leave between them only "/" and
//   units that are no digit, blank, comma, dash or dot (blanks are all gone, no dash, comma or
//   dot was there, and only "/" and blanks are written): a "/" there, or else the digit meets
//   the unit next to it. Each such stretch gives its own one, and none of them is a "/" of s
//   or from a dash, a dot or a comma.
// From three on, the text is refused there whatever its way (see MayStillBeDate). And the
// significant digits, currency signs and plus signs are never removed nor written but by the
// cuts and the time rule, so a text that the first cut leaves without a significant digit,
// or with such a sign before it, is refused as an amount when the time rule cannot apply.
bool TooManyPartsAsGiven(u16v s) {
  const TCutMarks marks = FindCutMarks(s);
  const TKept kept = KeptWhole(s, marks.colon, marks.paren);
  if (kept.exact && FindLandmarks(s).NoDateBefore(kept.cut)) return true;
  return PartsAsGiven(s, kept.end, 3) >= 3 && !MayCutRange(s, kept.end);
}

// Beyond TooManyPartsAsGiven: a text whose rewrites leave one or two "/" is still no date
// when its parts lack a day or a year (LacksDayOrYear). Let the first rewrite be exact (the
// time rule cannot apply), the range cut of "Jan 5/Jan 10" be ruled out, and no date
// separator be a digit. The rewrites then keep s[0, cut) or less (the cuts cut at a blank or
// a "T", and so keep or drop a run of digits whole); past them no digit is written, and none
// is removed nor parted from its neighbour: a "/" or a blank is written in place of units that
// are no digits, and what goes is no digit. A run of digits of the text read is then one run
// of s[0, cut) or several side by side, none longer than it: each run of one or two digits, or
// of one to four, of the text read holds one of s[0, cut) of its own, and no "$" is written.
// The "/" to come are at least those counted as TooManyPartsAsGiven counts them.
bool RefusedAsGiven(u16v s, int YearToUse) {
  // Most descriptions show three parts or more, enough whatever their digits: so what the cuts
  // read (the first colon, a "(") is looked for first, and the digits and signs are read only
  // for a text that shows fewer parts or may be cut as a range.
  const TCutMarks marks = FindCutMarks(s);
  const TKept kept = KeptWhole(s, marks.colon, marks.paren);
  const int parts = PartsAsGiven(s, kept.end, 3);
  if (parts >= 3 && !MayCutRange(s, kept.end)) return true;
  const TLandmarks landmarks = FindLandmarks(s);
  if (kept.exact && landmarks.NoDateBefore(kept.cut)) return true;
  // The parts it takes: 1 or 2 where the text lacks a day or a year, else 3. A first cut is at
  // or before the first colon, and a count on more of the text is no smaller.
  int enough = 3;
  if (kept.exact) {
    const TNumberRuns& runs = kept.cut < s.size() ? landmarks.runsToColon : landmarks.runs;
    enough = LacksDayOrYear(1, runs, YearToUse) ? 1 : LacksDayOrYear(2, runs, YearToUse) ? 2 : 3;
    if (enough < 3 && !NoDigitSeparator()) enough = 3;
  }
  // Three parts were found and the cut may apply (above).
  if (parts >= 3) return false;
  return parts >= enough && !MayCutRange(s, kept.end);
}

}  // namespace moravex::date_recogniser
