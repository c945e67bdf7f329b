// The text pieces the QFX writer builds its records from, apart from the writer's settings:
// escaping, the "Western" fold to ASCII (per unit, and as a table for texts kept a byte a
// unit), markup removal and numbers. Each works on a view of UTF-16 units or of bytes that
// each stand for a unit below U+0100, as the transactions keep their texts.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/TextUtils.h"

namespace moravex::ofx_text {

using bytesv = std::basic_string_view<unsigned char>;
using bytes = std::basic_string<unsigned char>;

inline bool IsAngle(char16_t c) { return c == u'<' || c == u'>'; }

// Appends what EscapeOFXString gives for s.
void AppendEscaped(u16& out, u16v s);

// Appends the "Western" form of s: NormalizeASCII(s) with that encoding chosen.
void AppendFoldedASCII(u16& r, u16v s);

// The "Western" form of each unit below U+0100, one or two ASCII letters, taken from
// AppendFoldedASCII itself: a text kept a byte a unit is folded a table look-up a byte.
struct TNarrowFold {
  unsigned char Text[256][2] = {};
  uint8_t Size[256] = {};
  TNarrowFold();
};
const TNarrowFold& NarrowFold();

// Appends the units of s, a view of UTF-16 units or of bytes that each stand for a unit below
// U+0100.
inline void AppendUnits(u16& out, u16v s) { out += s; }
inline void AppendUnits(bytes& out, bytesv s) { out += s; }
inline void AppendUnits(u16& out, bytesv s) {
  const size_t at = out.size();
  out.resize(at + s.size());
  std::copy(s.begin(), s.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
}

// The <br> tags and angle brackets that bank exports leave in descriptions, removed in one
// pass: out := s without "<br>" (any case; found as in the upper-cased text, whose units
// stand where the text's do) and then without "<" and ">". A "<br>" starts at its "<",
// which no other unit of it is, so the tags never overlap and can be told at each "<".
// s is a view as AppendUnits takes; the runs between the brackets are copied whole.
template <class View, class Out>
void RemoveMarkupInto(View s, Out& out) {
  out.clear();
  const size_t n = s.size();
  size_t run = 0;
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = s[i];
    if (c != u'<' && c != u'>') continue;
    AppendUnits(out, s.substr(run, i - run));
    if (c == u'<' && n - i >= 4 && UpperCaseChar(s[i + 1]) == u'B' && UpperCaseChar(s[i + 2]) == u'R' &&
        UpperCaseChar(s[i + 3]) == u'>')
      i += 3;
    run = i + 1;
  }
  AppendUnits(out, s.substr(run));
}

// Writes s at p with every control character a blank, as the line sink makes them; returns
// the end.
template <class View>
char16_t* PutBlanked(char16_t* p, View s) {
  for (const auto c : s) *p++ = IsControlUnit(c) ? u' ' : static_cast<char16_t>(c);
  return p;
}

}  // namespace moravex::ofx_text
