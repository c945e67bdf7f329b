// The blocks the text writer checks a field in: eight UTF-16 units or sixteen bytes at a
// time, through the vector types of GCC and Clang (SSE2 on x86-64, plain code where a target
// has no such registers). A statement's fields are nearly all plain, so each is read to its
// end anyway, and a unit-by-unit loop branches on every unit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace moravex::field_blocks {

using TUnitBlock = uint16_t __attribute__((vector_size(16)));
using TByteBlock = uint8_t __attribute__((vector_size(8)));
using TWordPair = uint64_t __attribute__((vector_size(16)));
using TCharBlock = uint8_t __attribute__((vector_size(16)));
constexpr size_t UnitBlock = 8;
constexpr size_t CharBlock = 16;

inline TUnitBlock Splat(char16_t c) { return TUnitBlock{c, c, c, c, c, c, c, c}; }
inline TCharBlock SplatChar(uint8_t c) { return TCharBlock{c, c, c, c, c, c, c, c, c, c, c, c, c, c, c, c}; }

// Whether any lane of a comparison's result is set.
template <class TBlock>
bool AnyLane(TBlock lanes) {
  static_assert(sizeof(TBlock) == 16);
  uint64_t halves[2];
  std::memcpy(halves, &lanes, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

}  // namespace moravex::field_blocks
