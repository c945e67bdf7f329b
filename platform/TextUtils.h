// UTF-16 text helpers shared by the statement and spreadsheet code.
//
// Positions are 0-based indexes into the UTF-16 code units of the string; "not found" is
// std::u16string::npos. Case mapping is simple (one code unit in, one out) so that a
// position found in an upper-cased copy is valid in the original text.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace moravex {

using u16 = std::u16string;
using u16v = std::u16string_view;

// ---- Single code units

// The two halves of a surrogate pair (U+D800-U+DBFF high, U+DC00-U+DFFF low). Text read from
// files may hold either alone; every helper here treats an unpaired half as one character.
constexpr bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
constexpr bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The blank of Trim and of the text readers: every C0 control character and the space
// (<= U+0020). U+00A0 (no-break space) is not blank.
constexpr bool IsBlankUnit(char16_t c) { return c <= u' '; }
// A control character (Unicode category Cc): C0 U+0000-U+001F, U+007F and C1 U+0080-U+009F.
constexpr bool IsControlUnit(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }
// Only U+0020 itself: the amount readers treat a tab or line break inside an amount as text,
// not as the space that separates a sign or a currency code.
constexpr bool IsAsciiSpace(char16_t c) { return c == u' '; }

// Whether every unit of s is below U+0080 (an empty text is ASCII). One pass without a
// branch per unit: the statements read are nearly all ASCII, and this guards their fast paths.
constexpr bool IsAsciiText(u16v s) {
  char16_t any = 0;
  for (char16_t c : s) any |= c;
  return any < 0x80;
}
// The same for bytes (UTF-8 whose every byte is a character of its own).
constexpr bool IsAsciiText(std::string_view s) {
  unsigned char any = 0;
  for (char c : s) any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

// ---- Code points and UTF-8

// The code point that starts at s[i] (i < s.size()), moving i past it: a surrogate pair gives
// the supplementary code point, an unpaired surrogate U+FFFD.
constexpr char32_t NextCodePoint(u16v s, size_t& i) {
  const char16_t c = s[i++];
  if (IsHighSurrogate(c) && i < s.size() && IsLowSurrogate(s[i]))
    return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (static_cast<char32_t>(s[i++]) - 0xDC00);
  return IsSurrogate(c) ? U'\uFFFD' : static_cast<char32_t>(c);
}

// Passes the 1 to 4 bytes of cp's UTF-8 form to sink, in order. cp is a code point as
// NextCodePoint gives it (at most U+10FFFF, no surrogate). The one UTF-8 step of the program,
// so that text written as UTF-8 and the references hashed over UTF-8 agree byte for byte.
template <typename ByteSink>
constexpr void ForEachUtf8Byte(char32_t cp, ByteSink&& sink) {
  if (cp < 0x80) {
    sink(static_cast<uint8_t>(cp));
  } else if (cp < 0x800) {
    sink(static_cast<uint8_t>(0xC0 | (cp >> 6)));
    sink(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    sink(static_cast<uint8_t>(0xE0 | (cp >> 12)));
    sink(static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
    sink(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
  } else {
    sink(static_cast<uint8_t>(0xF0 | (cp >> 18)));
    sink(static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F)));
    sink(static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
    sink(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
  }
}

// ---- FNV-1a (32 bits)

// The hash of the generated transaction references, which finance programs keep to spot
// lines already imported: its constants and its input bytes must never change.
constexpr uint32_t kFnv1aBasis = 2166136261u;
// One step over one input value: a byte, or a whole UTF-16 unit for an in-memory table keyed
// by units. Unsigned arithmetic wraps modulo 2^32, as the hash requires.
constexpr uint32_t Fnv1aStep(uint32_t h, uint32_t value) { return (h ^ value) * 16777619u; }
// FNV-1a over the UTF-8 form of s (unpaired surrogates as U+FFFD), without making that text.
uint32_t Fnv1aOfUtf8(u16v s);

// ---- Whole texts

// Whether a and b hold the same units, compared as bytes. Inline: the QFX writer asks it of
// the date text for every record, and the date memo of a description on every row that asks
// twice. An empty text is not handed to memcmp, whose pointers must be valid even for no bytes.
inline bool SameUnits(u16v a, u16v b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0);
}

// Trim removes characters up to U+0020 (control characters and space) at the ends.
// U+00A0 (no-break space) is not removed.
u16 Trim(u16v s);
// The same as a view into s, for callers that only read the trimmed text.
u16v TrimView(u16v s);
u16 TrimLeft(u16v s);
u16 TrimRight(u16v s);

// Locale-aware simple case mapping through ICU (default locale); length-preserving.
u16 UpperCase(u16v s);
u16 LowerCase(u16v s);
// Only a-z / A-Z are mapped; every other code unit stays.
constexpr char16_t AsciiUpperChar(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }
// The same units whatever the case of a-z.
bool AsciiCaseEqual(u16v a, u16v b);
u16 AsciiUpperCase(u16v s);
u16 AsciiLowerCase(u16v s);
// One code unit as UpperCase maps it where it stands outside a surrogate pair (a surrogate
// unit stays as it is), for scanners that compare unit by unit without a mapped copy.
char16_t UpperCaseChar(char16_t c);

// Case-insensitive comparison (simple case folding through ICU).
bool SameText(u16v a, u16v b);
// The text as SameText compares it: SameText(a, b) exactly when CaseFold(a) == CaseFold(b),
// so that a case-insensitive lookup can go through a hash map.
u16 CaseFold(u16v s);
int CompareText(u16v a, u16v b);  // <0, 0, >0

// First occurrence of sub in s at or after from; npos when absent or sub is empty.
size_t Pos(u16v sub, u16v s, size_t from = 0);
// The same without regard to case (both sides upper-cased with UpperCase).
size_t PosText(u16v sub, u16v s, size_t from = 0);
bool Contains(u16v s, u16v sub);
bool ContainsText(u16v s, u16v sub);
bool StartsWith(u16v s, u16v prefix);
bool EndsWith(u16v s, u16v suffix);
bool StartsText(u16v s, u16v prefix);  // case-insensitive
bool EndsText(u16v s, u16v suffix);    // case-insensitive

// Replace the first (all=false) or every (all=true) occurrence of from by to. With
// ignoreCase the search is case-insensitive; the replaced text keeps the rest of s as it
// was. An empty `from` leaves s unchanged. Replacing never rescans the inserted text.
u16 StringReplace(u16v s, u16v from, u16v to, bool all, bool ignoreCase = false);
inline u16 ReplaceAll(u16v s, u16v from, u16v to) { return StringReplace(s, from, to, true, false); }
inline u16 ReplaceAllText(u16v s, u16v from, u16v to) { return StringReplace(s, from, to, true, true); }

// In-place forms for code that rewrites one buffer many times over (the recognisers run
// on every field of every row): each gives exactly what its counterpart above gives,
// without making a new string.
void TrimIn(u16& s);                               // s = Trim(s)
void UpperCaseIn(u16& s);                          // s = UpperCase(s)
void ReplaceFirstIn(u16& s, u16v from, u16v to);   // s = StringReplace(s, from, to, false)
void ReplaceAllIn(u16& s, u16v from, u16v to);     // s = ReplaceAll(s, from, to)
void ReplaceCharIn(u16& s, char16_t from, char16_t to);  // s = ReplaceAll(s, {from}, {to})
void RemoveCharIn(u16& s, char16_t c);             // s = ReplaceAll(s, {c}, u"")

// Prefix of at most n code units; never ends on the high half of a surrogate pair
// (it is dropped instead).
u16 LeftCut(u16v s, size_t n);
// The length LeftCut(s, n) keeps, and the same prefix as a view into s.
constexpr size_t LeftCutLength(u16v s, size_t n) {
  if (n >= s.size()) return s.size();
  return n > 0 && IsHighSurrogate(s[n - 1]) && IsLowSurrogate(s[n]) ? n - 1 : n;
}
constexpr u16v LeftCutView(u16v s, size_t n) { return s.substr(0, LeftCutLength(s, n)); }

// UTF-8 <-> UTF-16. Invalid UTF-8 sequences become U+FFFD (one per maximal invalid prefix);
// unpaired surrogates become U+FFFD in the UTF-8 output.
u16 Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(u16v s);
// The one UTF-8 reading step (i < s.size()): reads the sequence at s[i] into cp and moves i
// past it. A sequence that is not UTF-8 (bad lead byte, overlong form, surrogate, above
// U+10FFFF, cut short) returns false, leaves cp alone and moves i to the byte that broke it.
bool NextUtf8CodePoint(std::string_view s, size_t& i, char32_t& cp);
// Whether s is UTF-8 throughout (an empty text is).
bool IsValidUtf8(std::string_view s);
// Shorthand for literals in tests and messages: ASCII/UTF-8 text to UTF-16.
inline u16 U(std::string_view s) { return Utf8ToUtf16(s); }

u16 IntToStr(int64_t v);
// Appends IntToStr(v) to Out without a string of its own: for texts built a number at a time.
void AppendInt(u16& Out, int64_t v);

bool IsDigit(char16_t c);  // '0'..'9' only

}  // namespace moravex
