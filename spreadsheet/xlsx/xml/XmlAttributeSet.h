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
    for (size_t k = 0; k < N; ++k) {
      if (names[k].empty()) throw "an attribute name is empty";
      for (size_t j = 0; j < k; ++j)
        if (names[j] == names[k]) throw "an attribute name is given twice";
      FNames[k] = names[k];
      size_t h = Hash(names[k].data(), names[k].size());
      while (FSlots[h] >= 0) h = (h + 1) % TableSize;
      FSlots[h] = static_cast<int8_t>(k);
    }
  }

  size_t Count() const { return FCount; }
  u16v Name(size_t k) const { return FNames[k]; }

  // The place in the set of the name of length units at name, or -1 when it is none of them.
  int Find(const char16_t* name, size_t length) const {
    if (length == 0) return -1;
    for (size_t h = Hash(name, length);; h = (h + 1) % TableSize) {
      const int k = FSlots[h];
      if (k < 0) return -1;
      if (FNames[k].size() == length && SameUnits(FNames[k].data(), name, length)) return k;
    }
  }

 private:
  // Twice the most names, so a probe that misses ends at an empty slot at once.
  static constexpr size_t TableSize = 2 * MaxNames;

  static constexpr size_t Hash(const char16_t* name, size_t length) {
    return (length * 7 + name[0] * 3 + name[length - 1] + name[length / 2]) % TableSize;
  }
  // Names are a few units long: a plain loop beats a call to the library's compare.
  static bool SameUnits(const char16_t* a, const char16_t* b, size_t length) {
    for (size_t i = 0; i < length; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }

  std::array<int8_t, TableSize> FSlots{};
  std::array<u16v, MaxNames> FNames{};
  size_t FCount;
};

}  // namespace moravex
