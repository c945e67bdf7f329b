#include "platform/TextUtils.h"

#include "platform/TextSearch.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <bit>
#include <charconv>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace moravex {

namespace {

// Applies a code point mapping while keeping the text's length in code units: a mapping
// that would change the number of units (BMP <-> supplementary) is not applied, and
// unpaired surrogates are copied as they are. Callers rely on positions found in the
// mapped copy being valid in the original.
template <typename Map>
u16 MapCodePoints(u16v s, Map map) {
  u16 out(s);
  size_t i = 0;
  while (i < out.size()) {
    char16_t c = out[i];
    if (IsHighSurrogate(c) && i + 1 < out.size() && IsLowSurrogate(out[i + 1])) {
      UChar32 cp = 0x10000 + ((static_cast<UChar32>(c) - 0xD800) << 10) +
                   (static_cast<UChar32>(out[i + 1]) - 0xDC00);
      UChar32 m = map(cp);
      if (m >= 0x10000 && m <= 0x10FFFF) {
        out[i] = static_cast<char16_t>(0xD800 + ((m - 0x10000) >> 10));
        out[i + 1] = static_cast<char16_t>(0xDC00 + ((m - 0x10000) & 0x3FF));
      }
      i += 2;
      continue;
    }
    if (!IsSurrogate(c)) {
      UChar32 m = map(static_cast<UChar32>(c));
      if (m >= 0 && m < 0x10000 && !IsSurrogate(static_cast<char16_t>(m))) out[i] = static_cast<char16_t>(m);
    }
    ++i;
  }
  return out;
}

u16 Fold(u16v s) {
  return MapCodePoints(s, [](UChar32 c) { return u_foldCase(c, U_FOLD_CASE_DEFAULT); });
}

// Case mapping runs on every field of every row of a statement, which is almost always
// plain ASCII. For code points below U+0080 ICU's simple mappings are exactly the ASCII
// ones (upper: a-z -> A-Z, lower and fold: A-Z -> a-z, nothing else moves), so ASCII text
// (IsAsciiText) is mapped here without calling ICU; any other text takes the general path.

u16 AsciiMapped(u16v s, char16_t first, char16_t last, int shift) {
  u16 out(s);
  for (auto& c : out)
    if (c >= first && c <= last) c = static_cast<char16_t>(c + shift);
  return out;
}

}  // namespace

u16v TrimView(u16v s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlankUnit(s[b])) ++b;
  while (e > b && IsBlankUnit(s[e - 1])) --e;
  return s.substr(b, e - b);
}

u16 Trim(u16v s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlankUnit(s[b])) ++b;
  while (e > b && IsBlankUnit(s[e - 1])) --e;
  return u16(s.substr(b, e - b));
}

u16 TrimLeft(u16v s) {
  size_t b = 0;
  while (b < s.size() && IsBlankUnit(s[b])) ++b;
  return u16(s.substr(b));
}

u16 TrimRight(u16v s) {
  size_t e = s.size();
  while (e > 0 && IsBlankUnit(s[e - 1])) --e;
  return u16(s.substr(0, e));
}

namespace {

// Past ASCII, statements are nearly always Latin-1 (accented letters, umlauts): for units
// below U+0100 the simple upper-case mappings are read from ICU once into a table, so such
// text is mapped a unit at a time from it, as the general path would map each of them.
struct TLatin1Upper {
  char16_t Map[0x100];
  TLatin1Upper() {
    for (char16_t c = 0; c < 0x100; ++c) {
      const UChar32 m = u_toupper(static_cast<UChar32>(c));
      Map[c] = m >= 0 && m < 0x10000 && !IsSurrogate(static_cast<char16_t>(m)) ? static_cast<char16_t>(m) : c;
    }
  }
};

const TLatin1Upper& Latin1Upper() {
  static const TLatin1Upper table;
  return table;
}

bool IsLatin1Text(u16v s) {
  return std::all_of(s.begin(), s.end(), [](char16_t c) { return c < 0x100; });
}

void Latin1UpperIn(u16& s) {
  const TLatin1Upper& table = Latin1Upper();
  for (char16_t& c : s) c = table.Map[c];
}

}  // namespace

u16 UpperCase(u16v s) {
  if (IsAsciiText(s)) return AsciiMapped(s, u'a', u'z', -32);
  if (IsLatin1Text(s)) {
    u16 out(s);
    Latin1UpperIn(out);
    return out;
  }
  return MapCodePoints(s, [](UChar32 c) { return u_toupper(c); });
}

u16 LowerCase(u16v s) {
  if (IsAsciiText(s)) return AsciiMapped(s, u'A', u'Z', 32);
  return MapCodePoints(s, [](UChar32 c) { return u_tolower(c); });
}

char16_t UpperCaseChar(char16_t c) {
  if (c < 0x80) return AsciiUpperChar(c);
  // The table holds what the mapping below gives for these.
  if (c < 0x100) return Latin1Upper().Map[c];
  if (IsSurrogate(c)) return c;
  const UChar32 m = u_toupper(static_cast<UChar32>(c));
  return m >= 0 && m < 0x10000 && !IsSurrogate(static_cast<char16_t>(m)) ? static_cast<char16_t>(m) : c;
}

u16 AsciiUpperCase(u16v s) {
  u16 out(s);
  for (auto& c : out) c = AsciiUpperChar(c);
  return out;
}

bool AsciiCaseEqual(u16v a, u16v b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiUpperChar(a[i]) != AsciiUpperChar(b[i])) return false;
  return true;
}

u16 AsciiLowerCase(u16v s) {
  u16 out(s);
  for (auto& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return out;
}

namespace {

char16_t AsciiFold(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

}  // namespace

bool SameText(u16v a, u16v b) {
  if (a.size() != b.size()) return false;  // folding keeps lengths
  if (IsAsciiText(a) && IsAsciiText(b)) {
    for (size_t i = 0; i < a.size(); ++i)
      if (AsciiFold(a[i]) != AsciiFold(b[i])) return false;
    return true;
  }
  return Fold(a) == Fold(b);
}

u16 CaseFold(u16v s) { return IsAsciiText(s) ? AsciiMapped(s, u'A', u'Z', 32) : Fold(s); }

int CompareText(u16v a, u16v b) {
  int r = 0;
  if (IsAsciiText(a) && IsAsciiText(b)) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n && r == 0; ++i) r = int(AsciiFold(a[i])) - int(AsciiFold(b[i]));
    if (r == 0) r = a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
  } else {
    r = Fold(a).compare(Fold(b));
  }
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

namespace {

// Pos for a text of UTF-16 units or of bytes. Sixteen bytes at a time: a place is a
// candidate where the first unit of sub stands there and the last one m - 1 units on; only
// candidates are compared whole, from the least place up, so the first match found is the
// first there is. The recognisers search short texts for many words, and the unit-by-unit
// search was most of their time.
template <class Unit>
size_t PosOf(std::basic_string_view<Unit> sub, std::basic_string_view<Unit> s, size_t from) {
  if (sub.empty() || from >= s.size() || sub.size() > s.size() - from) return u16::npos;
  const size_t m = sub.size();
  size_t i = from;
#if defined(__SSE2__)
  constexpr bool wide = sizeof(Unit) == 2;
  // Places a block, and the bits of the comparison mask a place takes.
  constexpr size_t lanes = 16 / sizeof(Unit);
  constexpr unsigned bits = sizeof(Unit);
  constexpr unsigned placeBits = (1u << bits) - 1;
  const Unit* h = s.data();
  const auto splat = [](Unit u) {
    if constexpr (wide)
      return _mm_set1_epi16(static_cast<short>(u));
    else
      return _mm_set1_epi8(static_cast<char>(u));
  };
  const auto equal = [](__m128i a, __m128i b) {
    if constexpr (wide)
      return _mm_cmpeq_epi16(a, b);
    else
      return _mm_cmpeq_epi8(a, b);
  };
  const __m128i first = splat(sub[0]);
  const __m128i last = splat(sub[m - 1]);
  // The places [i, i + lanes) whose bits stand in hits, from the least up.
  const auto firstWhole = [&](size_t i, unsigned hits) {
    while (hits) {
      const size_t k = static_cast<size_t>(std::countr_zero(hits)) / bits;
      if (m <= 2 || std::equal(sub.begin() + 1, sub.end() - 1, h + i + k + 1)) return i + k;
      hits &= ~(placeBits << (bits * k));
    }
    return u16::npos;
  };
  const auto candidates = [&](size_t i) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i + m - 1));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(equal(a, first), equal(b, last))));
  };
  if (i + m + lanes - 1 <= s.size()) {
    for (; i + m + lanes - 1 <= s.size(); i += lanes)
      if (const size_t p = firstWhole(i, candidates(i)); p != u16::npos) return p;
    // The places left, fewer than a block, are the last ones of the block that ends the
    // text; those of them already searched are masked out.
    if (i + m > s.size()) return u16::npos;
    const size_t j = s.size() - m - (lanes - 1);
    return firstWhole(j, candidates(j) & (~0u << (bits * (i - j))));
  }
#endif
  return s.find(sub, i);
}

}  // namespace

size_t Pos(u16v sub, u16v s, size_t from) { return PosOf(sub, s, from); }
size_t Pos(std::string_view sub, std::string_view s, size_t from) { return PosOf(sub, s, from); }

bool AllUnitsBelow(u16v Text, char16_t Limit) {
  // A unit at Limit or above has a bit of ~(Limit - 1) set.
  const auto high = static_cast<char16_t>(~(Limit - 1));
  size_t i = 0;
  char16_t any = 0;
#if defined(__SSE2__)
  __m128i units = _mm_setzero_si128();
  for (; i + 8 <= Text.size(); i += 8)
    units = _mm_or_si128(units, _mm_loadu_si128(reinterpret_cast<const __m128i*>(Text.data() + i)));
  if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(static_cast<short>(high))),
                                        _mm_setzero_si128())) != 0xFFFF)
    return false;
#endif
  for (; i < Text.size(); ++i) any |= Text[i];
  return (any & high) == 0;
}

size_t PosText(u16v sub, u16v s, size_t from) {
  if (sub.empty() || from >= s.size()) return u16::npos;
  return Pos(UpperCase(sub), UpperCase(s), from);
}

bool Contains(u16v s, u16v sub) { return Pos(sub, s) != u16::npos; }
bool ContainsText(u16v s, u16v sub) { return PosText(sub, s) != u16::npos; }

bool StartsWith(u16v s, u16v prefix) {
  return prefix.size() <= s.size() && s.substr(0, prefix.size()) == prefix;
}

bool EndsWith(u16v s, u16v suffix) {
  return suffix.size() <= s.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool StartsText(u16v s, u16v prefix) {
  return prefix.size() <= s.size() && SameText(s.substr(0, prefix.size()), prefix);
}

bool EndsText(u16v s, u16v suffix) {
  return suffix.size() <= s.size() && SameText(s.substr(s.size() - suffix.size()), suffix);
}

u16 StringReplace(u16v s, u16v from, u16v to, bool all, bool ignoreCase) {
  if (from.empty() || s.empty()) return u16(s);
  // Search in case-mapped copies when asked; the mapping keeps lengths, so the positions
  // found there cut the original text.
  u16 searchIn, searchFor;
  u16v hay = s, needle = from;
  if (ignoreCase) {
    searchIn = UpperCase(s);
    searchFor = UpperCase(from);
    hay = searchIn;
    needle = searchFor;
  }
  u16 out;
  out.reserve(s.size());
  size_t start = 0;
  while (start <= s.size()) {
    size_t p = hay.find(needle, start);
    if (p == u16v::npos) break;
    out.append(s.substr(start, p - start));
    out.append(to);
    start = p + from.size();
    if (!all) break;
  }
  if (start < s.size()) out.append(s.substr(start));
  return out;
}

void TrimIn(u16& s) {
  size_t e = s.size();
  while (e > 0 && IsBlankUnit(s[e - 1])) --e;
  s.resize(e);
  size_t b = 0;
  while (b < s.size() && IsBlankUnit(s[b])) ++b;
  s.erase(0, b);
}

void UpperCaseIn(u16& s) {
  char16_t any = 0;
  // Without a branch, so that the compiler maps many units at once.
  for (char16_t& c : s) {
    any |= c;
    c = static_cast<char16_t>(c - (static_cast<char16_t>(c - u'a') < 26 ? 32 : 0));
  }
  // Past ASCII the whole mapping is needed; it maps ASCII as above, so starting from the
  // half-mapped text gives the same result.
  if (any < 0x80) return;
  if (IsLatin1Text(s))
    Latin1UpperIn(s);
  else
    s = UpperCase(s);
}

void ReplaceFirstIn(u16& s, u16v from, u16v to) {
  if (from.empty()) return;
  const size_t p = s.find(from);
  if (p != u16::npos) s.replace(p, from.size(), to);
}

void ReplaceAllIn(u16& s, u16v from, u16v to) {
  if (from.empty()) return;
  size_t p = s.find(from);
  if (p == u16::npos) return;
  if (to.size() > from.size()) {
    s = StringReplace(s, from, to, true);
    return;
  }
  // The text shrinks or keeps its length, so it is rewritten front to back in its own
  // buffer: the writing never overtakes the part still to be searched.
  size_t r = p, w = p;
  while (p != u16::npos) {
    if (w != r) std::copy(s.begin() + r, s.begin() + p, s.begin() + w);
    w += p - r;
    std::copy(to.begin(), to.end(), s.begin() + w);
    w += to.size();
    r = p + from.size();
    p = s.find(from, r);
  }
  if (w != r) std::copy(s.begin() + r, s.end(), s.begin() + w);
  s.resize(w + (s.size() - r));
}

void ReplaceCharIn(u16& s, char16_t from, char16_t to) {
  // Every unit written, chosen without a branch, so that the compiler maps many at once.
  for (char16_t& c : s) c = c == from ? to : c;
}

void RemoveCharIn(u16& s, char16_t c) { s.erase(std::remove(s.begin(), s.end(), c), s.end()); }

u16 LeftCut(u16v s, size_t n) { return u16(LeftCutView(s, n)); }

bool NextUtf8CodePoint(std::string_view s, size_t& i, char32_t& cp) {
  const size_t n = s.size();
  const auto byte = [&s](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    cp = b0;
    ++i;
    return true;
  }
  // Length and the allowed range of the second byte (this rules out overlong forms,
  // surrogates and values above U+10FFFF).
  int len = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  char32_t v = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    v = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    v = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    v = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    ++i;
    return false;
  }
  size_t k = i + 1;
  for (int j = 1; j < len; ++j, ++k) {
    if (k >= n) break;
    const unsigned char b = byte(k);
    if (b < (j == 1 ? lo : 0x80) || b > (j == 1 ? hi : 0xBF)) break;
    v = (v << 6) | (b & 0x3F);
  }
  const bool ok = k == i + static_cast<size_t>(len);
  i = k;  // past the sequence, or at the byte that broke it
  if (ok) cp = v;
  return ok;
}

u16 Utf8ToUtf16(std::string_view s) {
  u16 out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    char32_t cp = 0xFFFD;
    // A bad sequence yields one U+FFFD per maximal invalid prefix.
    if (!NextUtf8CodePoint(s, i, cp)) cp = 0xFFFD;
    if (cp >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

bool IsValidUtf8(std::string_view s) {
  char32_t cp = 0;
  for (size_t i = 0; i < s.size();)
    if (!NextUtf8CodePoint(s, i, cp)) return false;
  return true;
}

std::string Utf16ToUtf8(u16v s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();)
    ForEachUtf8Byte(NextCodePoint(s, i), [&out](uint8_t b) { out.push_back(static_cast<char>(b)); });
  return out;
}

uint32_t Fnv1aOfUtf8(u16v s) {
  uint32_t h = kFnv1aBasis;
  for (size_t i = 0; i < s.size();)
    ForEachUtf8Byte(NextCodePoint(s, i), [&h](uint8_t b) { h = Fnv1aStep(h, b); });
  return h;
}

u16 IntToStr(int64_t v) {
  u16 text;
  AppendInt(text, v);
  return text;
}

void AppendInt(u16& Out, int64_t v) {
  // The digits are written as units from the last: made as bytes, they would have to be
  // widened in a pass of their own.
  char16_t units[24];
  char16_t* const end = units + sizeof units / sizeof units[0];
  char16_t* at = end;
  // The magnitude in unsigned arithmetic, which holds that of the most negative value too.
  uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  do {
    *--at = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (v < 0) *--at = u'-';
  Out.append(at, static_cast<size_t>(end - at));
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace moravex
