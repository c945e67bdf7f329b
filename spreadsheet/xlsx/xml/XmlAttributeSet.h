// A fixed set of attribute local names that a reader asks for together on every element of
// a kind (a cell's r, s and t; a row's eleven). It is built once, when the program is
// compiled, into a small open-addressed table, so that each attribute of a tag finds its
// place in the set with one look-up instead of being compared with every name asked for.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/TextUtils.h"

namespace moravex {

class TXmlAttributeSet {
 public:
  static constexpr size_t MaxNames = 32;

  // names: distinct, non-empty local names, at most MaxNames (else it does not compile).
  template <size_t N>
  constexpr explicit TXmlAttributeSet(const u16v (&names)[N]) : FCount(N) {
    static_assert(N > 0 && N <= MaxNames);
    for (int8_t& slot : FSlots) slot = -1;
    for (int8_t& slot : FOneUnitSlots) slot = -1;
    for (size_t k = 0; k < N; ++k) {
      if (names[k].empty()) throw "an attribute name is empty";
      for (size_t j = 0; j < k; ++j)
        if (names[j] == names[k]) throw "an attribute name is given twice";
      FNames[k] = names[k];
      for (char16_t c : names[k]) FAsciiNames = FAsciiNames && c < 0x80;
      size_t h = Hash(names[k].data(), names[k].size());
      while (FSlots[h] >= 0) h = (h + 1) % TableSize;
      FSlots[h] = static_cast<int8_t>(k);
      if (names[k].size() == 1 && names[k][0] < 0x80) FOneUnitSlots[names[k][0]] = static_cast<int8_t>(k);
    }
  }

  size_t Count() const { return FCount; }
  u16v Name(size_t k) const { return FNames[k]; }
  // Whether every name is ASCII, so that a name given as UTF-8 bytes is found as well.
  bool AsciiNames() const { return FAsciiNames; }

  // Whether the name of length units at name is the set's name at k (< Count()).
  template <class Char>
  bool IsName(size_t k, const Char* name, size_t length) const {
    return FNames[k].size() == length && SameUnits(FNames[k].data(), name, length);
  }

  // The place in the set of the name of length units at name (UTF-16, or bytes when
  // AsciiNames), or -1 when it is none of them.
  template <class Char>
  int Find(const Char* name, size_t length) const {
    if (length == 0) return -1;
    // The names of a cell (r, s, t) are one letter long: found by the letter alone.
    if (length == 1 && Unit(name[0]) < 0x80) return FOneUnitSlots[Unit(name[0])];
    for (size_t h = Hash(name, length);; h = (h + 1) % TableSize) {
      const int k = FSlots[h];
      if (k < 0) return -1;
      if (IsName(static_cast<size_t>(k), name, length)) return k;
    }
  }

 private:
  // Twice the most names, so a probe that misses ends at an empty slot at once.
  static constexpr size_t TableSize = 2 * MaxNames;

  // A byte counts as its unsigned value, so an ASCII name hashes alike in either form.
  static constexpr char16_t Unit(char16_t c) { return c; }
  static constexpr char16_t Unit(char c) { return static_cast<unsigned char>(c); }
  template <class Char>
  static constexpr size_t Hash(const Char* name, size_t length) {
    return (length * 7 + Unit(name[0]) * 3 + Unit(name[length - 1]) + Unit(name[length / 2])) % TableSize;
  }
  // Names are a few units long: a plain loop beats a call to the library's compare.
  template <class Char>
  static bool SameUnits(const char16_t* a, const Char* b, size_t length) {
    for (size_t i = 0; i < length; ++i)
      if (a[i] != Unit(b[i])) return false;
    return true;
  }

  std::array<int8_t, TableSize> FSlots{};
  std::array<int8_t, 0x80> FOneUnitSlots{};  // the place of each one-letter ASCII name
  std::array<u16v, MaxNames> FNames{};
  size_t FCount;
  bool FAsciiNames = true;
};

}  // namespace moravex
