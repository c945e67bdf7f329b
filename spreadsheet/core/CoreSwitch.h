// Switches on fixed names: each hashes the text with SwitchHash and returns the case label
// of the name with that hash, or 0 when none matches. Matching is exact and case-sensitive;
// callers that want case-insensitive matching lower-case first.
//
// The name hashes are computed at compile time by the same MurmurHash3 as SwitchHash, and a
// hash match is confirmed by comparing the text, so a text that merely collides with a name
// gives 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/TextUtils.h"
#include "spreadsheet/core/VevoZedHash.h"

namespace moravex {

namespace switch_detail {

constexpr uint32_t Rotl(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }
constexpr uint32_t MixBlock(uint32_t k) { return Rotl(k * 0xCC9E2D51u, 15) * 0x1B873593u; }

// MurmurHash3 x86 32-bit, seed 0, over the UTF-16LE bytes of s: SwitchHash at compile time.
constexpr int32_t ConstSwitchHash(u16v s) {
  uint32_t h = 0;
  const size_t pairs = s.size() / 2;
  for (size_t i = 0; i < pairs; ++i) {
    h ^= MixBlock(uint32_t(s[2 * i]) | uint32_t(s[2 * i + 1]) << 16);
    h = Rotl(h, 13) * 5 + 0xE6546B64u;
  }
  if (s.size() & 1) h ^= MixBlock(s.back());
  h ^= static_cast<uint32_t>(2 * s.size());
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return static_cast<int32_t>(h);
}

struct TSwitchCase {
  u16v Name;
  int32_t Label;
  int32_t Hash;
};

template <size_t N>
struct TSwitchTable {
  std::array<TSwitchCase, N> Cases;
};

struct TNameLabel {
  u16v Name;
  int32_t Label;
};

template <size_t N>
constexpr TSwitchTable<N> MakeTable(const TNameLabel (&names)[N]) {
  TSwitchTable<N> t{};
  for (size_t i = 0; i < N; ++i) t.Cases[i] = {names[i].Name, names[i].Label, ConstSwitchHash(names[i].Name)};
  return t;
}

// The branch on hashes needs the hashes of one switch to be different.
template <size_t N>
constexpr bool HashesDistinct(const TSwitchTable<N>& t) {
  for (size_t i = 0; i < N; ++i)
    for (size_t j = i + 1; j < N; ++j)
      if (t.Cases[i].Hash == t.Cases[j].Hash) return false;
  return true;
}

template <size_t N>
int32_t Lookup(const TSwitchTable<N>& t, u16v text) {
  const int32_t h = SwitchHash(text);
  for (const TSwitchCase& c : t.Cases)
    if (c.Hash == h) return c.Name == text ? c.Label : 0;
  return 0;
}

}  // namespace switch_detail

namespace CoreSwitch {

// HTML tag names of rich text (the caller lower-cases the ASCII letters first).
int32_t HashGetFontIndex(u16v text);
// Attribute names of a font tag (lower-cased by the caller).
int32_t HashDoFont(u16v text);
// The sixteen HTML colour names (lower-cased by the caller).
int32_t HashGetColor(u16v text);
// Special items of a structured table reference (lower-cased by the caller).
int32_t HashAnalyzeRef(u16v text);
// Information types of the CELL worksheet function.
int32_t HashEvaluate(u16v text);
// Built-in defined names as XLSX writes them (exact case).
int32_t HashGetInternal(u16v text);
// Boolean words of XLSX attributes (exact case).
int32_t HashToXlsxBoolean(u16v text);

}  // namespace CoreSwitch

}  // namespace moravex
