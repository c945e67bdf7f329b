/*
 * Carries out text search, comparison under the header's integer modes, substring and edit
 * routines, case conversion and splitting. Comparisons route by mode: modes 0 and 4 compare plain
 * code units, modes 1 and 5 compare code units with a-z folded, and modes 2 and 3 use an ICU
 * collator for the current settings' locale. That collator comes from a process-wide cache guarded
 * by a mutex, with a per-thread memo of the last one used. Searches reshape both texts with
 * SearchForm and then use plain find and rfind, so mode 2 searches ordinally.
 */
#include "spreadsheet/core/StringHelpers.h"

#include <unicode/coll.h>

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <string>

#include "platform/Errors.h"
#include "spreadsheet/core/VevoZedFormatSettings.h"

namespace moravex {

namespace {

bool IsAsciiFoldMode(int mode) { return mode == 1 || mode == 5; }
bool IsCollatorMode(int mode) { return mode == 2 || mode == 3; }


// The text a search runs over under the mode: modes 1 and 5 raise ASCII letters, mode 3
// raises by the locale's simple mapping. Both keep lengths, so positions stay valid.
u16v SearchForm(u16v s, int mode, u16& buffer) {
  // The returned view points into buffer, so the caller's buffer must outlive it. Modes 0, 2, 4
  // and any mode above 5 search the text unchanged.
  if (IsAsciiFoldMode(mode)) {
    buffer = AsciiUpperCase(s);
    return buffer;
  }
  if (mode == 3) {
    buffer = UpperCase(s);
    return buffer;
  }
  return s;
}

// Clamps v to lo..hi, with lo winning when hi < lo: Clip(7, 0, 5) = 5 and Clip(3, 0, -1) = 0.
int Clip(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

// One shared collator per locale and strength. ICU collators compare from many threads at
// once; they are never freed before the program ends, so the pointers handed out stay
// valid. The last one a thread used is remembered, which spares the lock in the common
// case of one locale.
const icu::Collator* CollatorFor(const icu::Locale& locale, bool ignoreCase) {
  thread_local std::string lastName;
  thread_local bool lastIgnoreCase = false;
  thread_local const icu::Collator* last = nullptr;
  const char* name = locale.getName();
  // The fast path matches the locale name and strength against this thread's last pick and returns
  // without taking the lock.
  if (last && lastIgnoreCase == ignoreCase && lastName == name) return last;

  static std::mutex lock;
  static std::map<std::pair<std::string, bool>, std::unique_ptr<icu::Collator>> cache;
  std::lock_guard<std::mutex> guard(lock);
  // operator[] inserts an empty slot on a first request, so each locale name and strength is
  // created once, while the lock is held.
  auto& slot = cache[{name, ignoreCase}];
  if (!slot) {
    UErrorCode st = U_ZERO_ERROR;
    slot.reset(icu::Collator::createInstance(locale, st));
    if (U_FAILURE(st) || !slot) {
      st = U_ZERO_ERROR;
      // A locale ICU cannot serve falls back to the root collator. If that fails too, the slot
      // stays empty, the next call retries, and Collate compares ordinally.
      slot.reset(icu::Collator::createInstance(icu::Locale::getRoot(), st));
    }
    // SECONDARY strength ignores case but keeps accents; TERTIARY tells case apart too.
    if (slot) slot->setStrength(ignoreCase ? icu::Collator::SECONDARY : icu::Collator::TERTIARY);
  }
  lastName = name;
  lastIgnoreCase = ignoreCase;
  last = slot.get();
  return last;
}

int Collate(u16v a, u16v b, bool ignoreCase) {
  const icu::Collator* c = CollatorFor(TVevoZedFormatSettings::Current().LocaleID(), ignoreCase);
  if (!c) return a.compare(b);
  UErrorCode st = U_ZERO_ERROR;
  UCollationResult r = c->compare(reinterpret_cast<const UChar*>(a.data()), static_cast<int32_t>(a.size()),
                                  reinterpret_cast<const UChar*>(b.data()), static_cast<int32_t>(b.size()), st);
  // A failed comparison counts as equal; otherwise the result is -1, 0 or 1.
  return U_FAILURE(st) ? 0 : static_cast<int>(r);
}

// Difference of the first differing code units, else of the lengths.
int CompareUnits(u16v a, u16v b, bool foldAscii) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t x = foldAscii ? AsciiUpperChar(a[i]) : a[i];
    char16_t y = foldAscii ? AsciiUpperChar(b[i]) : b[i];
    if (x != y) return int(x) - int(y);
  }
  // Lengths give only -1, 0 or 1 here. With folding, 'a' against 'B' gives 65 - 66 = -1.
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// A text of exactly one control character. The collator ignores most of them, so such a
// text would equal the empty text and every other control character; it is compared by
// its code instead, whichever side it stands on.
bool IsSingleControl(u16v t) { return t.size() == 1 && t[0] < 0x20; }

}  // namespace

// ---- search ----

int IndexOf0(u16v s, u16v value, int mode) { return IndexOf0(s, value, 0, mode); }

int IndexOf0(u16v s, u16v value, int start, int mode) {
  // The count is the rest of the text. A start equal to the length therefore searches nothing, yet
  // still returns start for an empty value.
  if (start < 0 || start > static_cast<int>(s.size())) return -1;
  return IndexOf0(s, value, start, static_cast<int>(s.size()) - start, mode);
}

int IndexOf0(u16v s, u16v value, int start, int count, int mode) {
  const int len = static_cast<int>(s.size());
  if (start < 0 || start > len || count < 0) return -1;
  if (value.empty()) return start;
  u16 b1, b2;
  u16v hay = SearchForm(s, mode, b1);
  u16v needle = SearchForm(value, mode, b2);
  size_t p = hay.find(needle, static_cast<size_t>(start));
  // start + count is summed in 64 bits so a large count cannot wrap. Only where the match begins
  // is bounded: "abcd", "cd", start 0, count 3 gives 2, although the match ends at 4.
  if (p == u16v::npos || static_cast<long long>(p) >= static_cast<long long>(start) + count) return -1;
  return static_cast<int>(p);
}

int IndexOf0Invariant(u16v s, u16v value) { return IndexOf0(s, value, 0, StringComparison::Ordinal); }

int LastIndexOf0(u16v s, u16v value, int mode) {
  // An empty s gives start -1 and so returns -1, even for an empty value.
  return LastIndexOf0(s, value, static_cast<int>(s.size()) - 1, mode);
}

int LastIndexOf0(u16v s, u16v value, int start, int mode) {
  if (start < 0 || start >= static_cast<int>(s.size())) return -1;
  if (value.empty()) return start;
  u16 b1, b2;
  // Cutting the text after start limits rfind to matches that end at or before start: "abab",
  // "ab", start 2 searches "aba" and gives 0.
  u16v hay = SearchForm(s, mode, b1).substr(0, static_cast<size_t>(start) + 1);
  size_t p = hay.rfind(SearchForm(value, mode, b2));
  return p == u16v::npos ? -1 : static_cast<int>(p);
}

int IndexOfAny0(u16v s, u16v chars) { return IndexOfAny0(s, chars, 0); }

int IndexOfAny0(u16v s, u16v chars, int start) {
  if (start < 0 || start > static_cast<int>(s.size())) return -1;
  // Most characters of a text are none of the few wanted; a table of the wanted low bytes
  // rejects them without walking the list.
  std::array<bool, 256> maybe{};
  for (char16_t c : chars) maybe[c & 0xFF] = true;
  for (size_t i = static_cast<size_t>(start); i < s.size(); ++i)
    if (maybe[s[i] & 0xFF] && chars.find(s[i]) != u16v::npos) return static_cast<int>(i);
  return -1;
}

int LastIndexOfAny0(u16v s, u16v chars, int start) {
  // -1 means the last unit. Any other negative start, or an empty s, gives -1.
  if (start == -1) start = static_cast<int>(s.size()) - 1;
  if (start < 0 || start >= static_cast<int>(s.size())) return -1;
  for (int i = start; i >= 0; --i)
    if (chars.find(s[static_cast<size_t>(i)]) != u16v::npos) return i;
  return -1;
}

bool StartsWith(u16v s, u16v prefix, int mode) {
  // Modes 1, 3 and 5 go to StartsText. Every other mode, mode 2 included, goes to the
  // case-sensitive StartsWith; EndsWith routes the same way.
  if (mode == 1 || mode == 3 || mode == 5) return StartsText(s, prefix);
  return StartsWith(s, prefix);
}

bool EndsWith(u16v s, u16v suffix, int mode) {
  if (mode == 1 || mode == 3 || mode == 5) return EndsText(s, suffix);
  return EndsWith(s, suffix);
}

// ---- comparison ----

bool String_Equals(u16v a, u16v b, int mode) {
  // This is checked before the mode, so it applies whatever mode is given.
  if (IsSingleControl(a) || IsSingleControl(b)) return a == b;
  switch (mode) {
    case 0:
    case 4:
      return a == b;
    case 1:
    case 5:
      // Different lengths fail at once; equal lengths then compare unit by unit with a-z folded.
      return a.size() == b.size() && CompareUnits(a, b, true) == 0;
    case 2:
    case 3:
      return Collate(a, b, mode == 3) == 0;
    default:
      return false;
  }
}

int String_Compare(u16v a, u16v b, int mode) {
  // A single control character compares by code: "\t" against "" gives 1, where the collator could
  // give 0.
  if (IsSingleControl(a) || IsSingleControl(b)) return CompareUnits(a, b, false);
  if (mode == 0 || mode == 4) return CompareUnits(a, b, false);
  if (IsAsciiFoldMode(mode)) return CompareUnits(a, b, true);
  if (IsCollatorMode(mode)) return Collate(a, b, mode == 3);
  return 0;
}

int String_Compare(u16v a, int indexA, u16v b, int indexB, int length, int mode) {
  // Only the indexes are clipped here; Substring0 then cuts length to what remains of each text.
  return String_Compare(Substring0(a, Clip(indexA, 0, static_cast<int>(a.size())), length),
                        Substring0(b, Clip(indexB, 0, static_cast<int>(b.size())), length), mode);
}

// ---- building and changing text ----

u16 Substring0(u16v s, int start, int length) {
  const int len = static_cast<int>(s.size());
  start = Clip(start, 0, len);
  // Start is clipped first, then length to what is left: ("abc", 1, 10) gives "bc", and a negative
  // length gives "".
  length = Clip(length, 0, len - start);
  return u16(s.substr(static_cast<size_t>(start), static_cast<size_t>(length)));
}

u16 Substring0(u16v s, int start) { return Substring0(s, start, static_cast<int>(s.size())); }

u16 String_Remove(u16v s, int start, int count) {
  // CheckRange guards start and count against the length before either substr runs.
  CheckRange(start, count, static_cast<long long>(s.size()));
  u16 out(s.substr(0, static_cast<size_t>(start)));
  out += s.substr(static_cast<size_t>(start) + static_cast<size_t>(count));
  return out;
}

u16 String_Insert(u16v s, int start, u16v value) {
  CheckRange(start, 0, static_cast<long long>(s.size()));
  u16 out(s);
  out.insert(static_cast<size_t>(start), value);
  return out;
}

u16 String_Replace(u16v s, u16v oldText, u16v newText) { return ReplaceAll(s, oldText, newText); }

u16 PadLeft(u16v s, int totalWidth, char16_t c) {
  // A width no wider than the text returns the text unchanged; nothing is cut.
  if (totalWidth <= static_cast<int>(s.size())) return u16(s);
  u16 out(static_cast<size_t>(totalWidth) - s.size(), c);
  out += s;
  return out;
}

u16 IntToString(int32_t v) { return IntToStr(v); }

u16 String_ToLower(u16v s, bool useLocale) { return useLocale ? LowerCase(s) : AsciiLowerCase(s); }
u16 String_ToUpper(u16v s, bool useLocale) { return useLocale ? UpperCase(s) : AsciiUpperCase(s); }
u16 String_ToLowerInvariant(u16v s) { return AsciiLowerCase(s); }
u16 String_ToUpperInvariant(u16v s) { return AsciiUpperCase(s); }
// Only mode 1 uses the locale's rules; mode 0 and any other mode fold ASCII only.
u16 ToUpper(u16v s, int mode) { return mode == 1 ? UpperCase(s) : AsciiUpperCase(s); }

std::vector<u16> StrSplit(u16v s, u16v delimiters) {
  std::vector<u16> parts;
  size_t begin = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (delimiters.find(s[i]) == u16v::npos) continue;
    // Each delimiter closes a part, so n delimiters give n + 1 parts: "a,b," split on "," gives
    // "a", "b" and "".
    parts.emplace_back(s.substr(begin, i - begin));
    begin = i + 1;
  }
  parts.emplace_back(s.substr(begin));
  return parts;
}

std::vector<u16> StrSplit(u16v s, u16v delimiters, bool mergeDelimiters) {
  // An empty text gives no part here, unlike the two-argument form.
  if (s.empty()) return {};
  if (!mergeDelimiters) return StrSplit(s, delimiters);
  auto isDelimiter = [&](char16_t c) {
    return delimiters.empty() ? Char_IsWhitespace(c) : delimiters.find(c) != u16v::npos;
  };
  std::vector<u16> parts;
  size_t i = 0;
  while (i < s.size() && isDelimiter(s[i])) ++i;
  // Traced on " a  b " with white space: the loop collects "a", skips two spaces, collects "b",
  // then meets the trailing space and adds "".
  while (i < s.size()) {
    size_t begin = i;
    while (i < s.size() && !isDelimiter(s[i])) ++i;
    parts.emplace_back(s.substr(begin, i - begin));
    if (i == s.size()) break;
    while (i < s.size() && isDelimiter(s[i])) ++i;
    if (i == s.size()) parts.emplace_back();  // trailing delimiters leave one empty part
  }
  return parts;
}

u16 VadBoolToStr(bool b) { return b ? u"TRUE" : u"FALSE"; }

}  // namespace moravex
