#include "statement/MatchHelper.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <unordered_map>

#include "platform/NumberText.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace moravex {

namespace {

// Punctuation and currency signs that never decide what a text means. Removed one after
// the other, in this order.
constexpr char16_t kIgnoredChars[] = {
    u'(', u')', u':', u'/', u'$', u'\u20AC', u'\u00A3', u'\u00A5', u'\u00C2', u'\u2122', u'\u00AE',
    u'*', u'&', u'\\', u'|', u'.', u'=', u'-', u'#', u'\'', u'`'};

// kIgnoredChars as a lookup: a table for ASCII, the list for the rest.
constexpr auto kIgnoredAscii = [] {
  std::array<bool, 128> table{};
  for (char16_t i : kIgnoredChars)
    if (i < 128) table[i] = true;
  return table;
}();

bool IsIgnored(char16_t c) {
  if (c < 128) return kIgnoredAscii[c];
  for (char16_t i : kIgnoredChars)
    if (c == i) return true;
  return false;
}

u16 RemoveChar(u16v s, char16_t c) {
  u16 r;
  r.reserve(s.size());
  for (char16_t ch : s)
    if (ch != c) r += ch;
  return r;
}

// Whether the units read "PAYMENT" (before) and "S" (after) without regard to case, as
// StringReplace finds "payment s" in the upper-cased text. Only ASCII letters and U+017F (long
// s, upper-cased to S) map to the letters of the word; the halves of a surrogate pair never map
// to ASCII, alone or as a pair, so comparing unit by unit finds what the upper-cased copy shows.
bool ReadsPaymentS(u16v before, char16_t after) {
  constexpr u16v kPayment = u"PAYMENT";
  for (size_t k = 0; k < kPayment.size(); ++k)
    if (UpperCaseChar(before[k]) != kPayment[k]) return false;
  return UpperCaseChar(after) == u'S';
}

// The text as the phrases are compared with it: without the ignored characters and blanks,
// upper-cased. As the rule reads, the ignored characters go one after the other (a removal
// never makes another, so that is one pass), then every "payment s" becomes "payment_s"
// without regard to case when more than five units are left (nine are needed to hold one:
// the length test never decides), then the spaces go, then the text is upper-cased.
// Done in one pass that keeps the units and a second that drops the spaces: the blank of a
// "payment s" becomes "_" and its letters stay as written, which upper-case to the letters
// the rule writes ("payment s" holds no two that overlap, so they stand apart as the rule
// replaces them). The case mapping comes last, over the text with its spaces gone, where the
// rule has it: dropping a space may make a surrogate pair of two halves.
void NormaliseValue(u16v sValue, u16& t) {
  t.resize(sValue.size());
  size_t n = 0;
  for (char16_t c : sValue) {
    t[n] = c;
    n += !IsIgnored(c);
  }
  size_t w = 0;
  // Units read since the last blank: when seven, the last seven written are the seven read
  // before this one, which a "payment s" needs; the unit after is not written over yet.
  size_t run = 0;
  for (size_t r = 0; r < n; ++r) {
    const char16_t c = t[r];
    if (c != u' ') {
      t[w++] = c;
      ++run;
      continue;
    }
    if (run >= 7 && r + 1 < n && ReadsPaymentS(u16v(t).substr(w - 7, 7), t[r + 1])) t[w++] = u'_';
    run = 0;
  }
  t.resize(w);
  UpperCaseIn(t);
}

// Phrase tables are long constants and are matched once per tested text, so their
// upper-cased, space- and dot-free split form is kept, keyed by the table text itself.
// The key is the raw text because the processing depends on nothing else.
struct TPhraseCache {
  std::unordered_map<u16, TStringList> lists;
  // The tables asked for last, by where their text lies: nearly every caller passes the
  // same few constants, which are then found by comparing their text (memcmp-fast)
  // instead of hashing it. An entry is trusted only when the text is equal.
  struct TRecent {
    const char16_t* data = nullptr;
    size_t size = 0;
    const u16* key = nullptr;
    const TStringList* list = nullptr;
  };
  TRecent recent[8];
  size_t next = 0;
};

const TStringList& PhraseList(u16v MatchesAsString) {
  thread_local TPhraseCache cache;
  for (const TPhraseCache::TRecent& r : cache.recent) {
    if (r.list && r.data == MatchesAsString.data() && r.size == MatchesAsString.size() &&
        std::memcmp(r.key->data(), r.data, r.size * sizeof(char16_t)) == 0)
      return *r.list;
  }
  auto it = cache.lists.find(u16(MatchesAsString));
  if (it == cache.lists.end()) {
    // A caller that builds phrase lists on the fly must not make the cache grow forever.
    if (cache.lists.size() >= 512) {
      cache.lists.clear();
      for (TPhraseCache::TRecent& r : cache.recent) r = {};
    }
    u16 text = RemoveChar(RemoveChar(UpperCase(MatchesAsString), u' '), u'.');
    TStringList list;
    list.SetCommaText(text);
    it = cache.lists.emplace(u16(MatchesAsString), std::move(list)).first;
  }
  cache.recent[cache.next] = {MatchesAsString.data(), MatchesAsString.size(), &it->first,
                              &it->second};
  cache.next = (cache.next + 1) % 8;
  return it->second;
}

bool PhraseHits(u16v phrase, u16v value, bool HasToBeExact, bool HastoStartWith) {
  if (HasToBeExact) return phrase == value;
  if (phrase.empty()) return false;  // an empty phrase is never found
  // The first occurrence is at 0 exactly when the value begins with the phrase.
  if (HastoStartWith) return value.starts_with(phrase);
  return value.find(phrase) != u16v::npos;
}

// Latin-1 units as Match compares them: dropped (ignored or blank), an ASCII unit
// upper-cased, or kOtherUnit for the rest, which upper-case to no ASCII unit.
constexpr char16_t kDroppedUnit = 0xFFFF;
constexpr char16_t kOtherUnit = 0xFFFE;
const std::array<char16_t, 256> kLatin1Folded = [] {
  std::array<char16_t, 256> table{};
  for (size_t c = 0; c < table.size(); ++c) {
    const auto u = static_cast<char16_t>(c);
    table[c] = u == u' ' || IsIgnored(u) ? kDroppedUnit
               : c >= 0x80               ? kOtherUnit
               : u >= u'a' && u <= u'z'  ? static_cast<char16_t>(u - 32)
                                         : u;
  }
  return table;
}();

// Whether a phrase can be looked for in the raw text: ASCII capitals and digits only, so no
// Latin-1 unit past ASCII upper-cases to one of its units, and no "TS", so the "_" put
// between "PAYMENT" and "S" never splits an occurrence.
bool FoldsAsWritten(u16v phrase) {
  if (phrase.empty() || phrase.find(u"TS") != u16v::npos) return false;
  for (char16_t c : phrase)
    if (!((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))) return false;
  return true;
}

// PhraseHits on the normalised Latin-1 text s, read off s itself without building it.
bool FoldedHits(u16v s, u16v phrase, bool HasToBeExact, bool HastoStartWith) {
  const size_t n = s.size();
  auto kept = [&](size_t k) {
    while (k < n && kLatin1Folded[s[k]] == kDroppedUnit) ++k;
    return k;
  };
  auto hitsAt = [&](size_t k) {
    size_t j = 0;
    while (j < phrase.size() && k < n && kLatin1Folded[s[k]] == phrase[j]) {
      ++j;
      k = kept(k + 1);
    }
    return j == phrase.size() && (!HasToBeExact || k == n);
  };
  if (HasToBeExact || HastoStartWith) return hitsAt(kept(0));
  // An occurrence begins at a unit that reads as the phrase's first, never a dropped one: the
  // phrase's first unit as written or, for a letter, in lower case (no other Latin-1 unit
  // folds to an ASCII capital or digit).
  const char16_t first = phrase[0];
  const char16_t lower = first >= u'A' && first <= u'Z' ? static_cast<char16_t>(first + 32) : first;
  size_t i = 0;
#if defined(__SSE2__)
  // Eight units at a time; only the places of such units are tried.
  const __m128i upperUnits = _mm_set1_epi16(static_cast<short>(first));
  const __m128i lowerUnits = _mm_set1_epi16(static_cast<short>(lower));
  for (; i + 8 <= n; i += 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
    auto at = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(units, upperUnits), _mm_cmpeq_epi16(units, lowerUnits))));
    for (; at != 0; at &= at - 1, at &= at - 1)
      if (hitsAt(i + static_cast<size_t>(std::countr_zero(at)) / 2)) return true;
  }
#endif
  for (; i < n; ++i)
    if ((s[i] == first || s[i] == lower) && hitsAt(i)) return true;
  return false;
}

// Match without the normalised copy, for a Latin-1 text and phrases that fold as written:
// 1 or 0, or -1 when the full way must decide.
int MatchLatin1(u16v sValue, const TStringList& phrases, bool HasToBeExact, bool HastoStartWith) {
  char16_t any = 0;  // without a branch, so that the compiler reads many units at once
  for (char16_t c : sValue) any |= c;
  if (any >= 0x100) return -1;
  for (const u16& phrase : phrases)
    if (!FoldsAsWritten(phrase)) return -1;
  for (const u16& phrase : phrases)
    if (FoldedHits(sValue, phrase, HasToBeExact, HastoStartWith)) return 1;
  return 0;
}

// The length of the shortest start of s that holds Count units Match keeps (neither ignored
// nor blank), or s.size() when s holds fewer.
size_t KeptStart(u16v s, size_t Count) {
  size_t kept = 0;
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] != u' ' && !IsIgnored(s[i]) && ++kept == Count) return i + 1;
  return s.size();
}

// Texts up to this long are matched as they are; a longer one is first cut as below.
constexpr size_t kLongValue = 256;

}  // namespace

bool TMatchHelper::Ignores(char16_t c) { return IsIgnored(c); }

bool TMatchHelper::Match(u16v sValue, u16v MatchesAsString, bool HasToBeExact, bool HastoStartWith,
                         u16v ExtraValue) {
  // Match runs for many fields of every row and never re-enters itself: one buffer per
  // thread, reused.
  const TStringList& phrases = PhraseList(MatchesAsString);
  if (sValue.size() > kLongValue && (HasToBeExact || HastoStartWith)) {
    // Only the start of a long text can begin with or be a phrase. The normalised text keeps
    // every kept unit and adds a few: its first L + 1 units, L the longest phrase, are those
    // of the start that holds L + 2 kept units normalised on its own (only the last unit, a
    // half of a pair cut there, may map otherwise), and a text that holds more is longer
    // than any phrase. A line that never ends is not normalised whole for that.
    size_t longest = ExtraValue.size();
    for (const u16& phrase : phrases) longest = std::max(longest, phrase.size());
    const size_t start = KeptStart(sValue, longest + 2);
    if (start < sValue.size()) {
      if (HasToBeExact) return false;
      sValue = sValue.substr(0, start);
    }
  }
  if (ExtraValue.empty()) {
    const int hit = MatchLatin1(sValue, phrases, HasToBeExact, HastoStartWith);
    if (hit >= 0) return hit == 1;
  }
  thread_local u16 value;
  NormaliseValue(sValue, value);
  for (const u16& phrase : phrases)
    if (PhraseHits(phrase, value, HasToBeExact, HastoStartWith)) return true;
  // The extra phrase comes after the table and only when the table lacks it; the cached
  // table itself is never changed.
  if (!ExtraValue.empty()) {
    const u16 extra = UpperCase(ExtraValue);
    if (phrases.IndexOf(extra) < 0 && PhraseHits(extra, value, HasToBeExact, HastoStartWith))
      return true;
  }
  return false;
}

int TMatchHelper::MatchList(const TStringList& list, u16v MatchesAsString, bool HasToBeExact,
                            bool HastoStartWith, u16v ExtraValue, TStringList* ExcludeList,
                            u16v NegativeMatch, bool NegativeMatchStart, bool dry) {
  int result = -1;
  u16 claimed;
  for (int i = 0; i < list.Count() && result < 0; ++i) {
    const u16 item = AsciiUpperCase(UpperCase(list[i]));
    if (ExcludeList && ExcludeList->IndexOf(item) >= 0) continue;
    if (!NegativeMatch.empty() && Match(item, NegativeMatch, false, NegativeMatchStart)) continue;
    // A numbered duplicate title such as "AMOUNT #2" competes as "AMOUNT".
    u16 candidate = item;
    const size_t hash = item.find(u'#');
    if (hash != u16::npos) {
      int32_t n = 0;
      if (TryStrToInt(u16v(item).substr(hash + 1), n)) candidate = Trim(u16v(item).substr(0, hash));
    }
    if (Match(candidate, MatchesAsString, HasToBeExact, HastoStartWith, ExtraValue)) {
      result = i;
      claimed = item;
    }
  }
  if (result >= 0 && ExcludeList && !claimed.empty() && !dry) ExcludeList->Add(claimed);
  return result;
}

}  // namespace moravex
