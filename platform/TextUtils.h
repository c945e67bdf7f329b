// UTF-16 text helpers shared by the statement and spreadsheet code.
//
// Positions are 0-based indexes into the UTF-16 code units of the string; "not found" is
// std::u16string::npos. Case mapping is simple (one code unit in, one out) so that a
// position found in an upper-cased copy is valid in the original text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace moravex {

using u16 = std::u16string;
using u16v = std::u16string_view;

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

// UTF-8 <-> UTF-16. Invalid UTF-8 sequences become U+FFFD; unpaired surrogates become
// U+FFFD in the UTF-8 output.
u16 Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(u16v s);
// Shorthand for literals in tests and messages: ASCII/UTF-8 text to UTF-16.
inline u16 U(std::string_view s) { return Utf8ToUtf16(s); }

u16 IntToStr(int64_t v);

bool IsDigit(char16_t c);  // '0'..'9' only

}  // namespace moravex
