#include "statement/MatchHelper.h"

#include <unordered_map>

#include "platform/NumberText.h"

namespace moravex {

namespace {

// Punctuation and currency signs that never decide what a text means. Removed one after
// the other, in this order.
constexpr char16_t kIgnoredChars[] = {
    u'(', u')', u':', u'/', u'$', u'\u20AC', u'\u00A3', u'\u00A5', u'\u00C2', u'\u2122', u'\u00AE',
    u'*', u'&', u'\\', u'|', u'.', u'=', u'-', u'#', u'\'', u'`'};

u16 RemoveChar(u16v s, char16_t c) {
  u16 r;
  r.reserve(s.size());
  for (char16_t ch : s)
    if (ch != c) r += ch;
  return r;
}

u16 NormaliseValue(u16v sValue) {
  u16 t(sValue);
  for (char16_t c : kIgnoredChars) t = RemoveChar(t, c);
  // "Payment (s)" must not turn into the word PAYMENTS.
  if (t.size() > 5) t = StringReplace(t, u"payment s", u"payment_s", true, true);
  t = RemoveChar(t, u' ');
  return UpperCase(t);
}

// Phrase tables are long constants and are matched once per tested text, so their
// upper-cased, space- and dot-free split form is kept, keyed by the table text itself.
// The key is the raw text because the processing depends on nothing else.
const TStringList& PhraseList(u16v MatchesAsString) {
  thread_local std::unordered_map<u16, TStringList> cache;
  auto it = cache.find(u16(MatchesAsString));
  if (it != cache.end()) return it->second;
  // A caller that builds phrase lists on the fly must not make the cache grow forever.
  if (cache.size() >= 512) cache.clear();
  u16 text = RemoveChar(RemoveChar(UpperCase(MatchesAsString), u' '), u'.');
  TStringList list;
  list.SetCommaText(text);
  return cache.emplace(u16(MatchesAsString), std::move(list)).first->second;
}

bool PhraseHits(u16v phrase, u16v value, bool HasToBeExact, bool HastoStartWith) {
  if (HasToBeExact) return phrase == value;
  size_t p = Pos(phrase, value);  // an empty phrase is never found
  if (p == u16v::npos) return false;
  return !HastoStartWith || p == 0;
}

}  // namespace

bool TMatchHelper::Match(u16v sValue, u16v MatchesAsString, bool HasToBeExact, bool HastoStartWith,
                         u16v ExtraValue) {
  const u16 value = NormaliseValue(sValue);
  const TStringList& phrases = PhraseList(MatchesAsString);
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
