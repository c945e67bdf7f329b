#include "spreadsheet/core/VevoZedObject.h"

#include <cstdint>

#include "spreadsheet/core/HashMix.h"

namespace moravex {

int32_t TVevoZedObject::GetHashCode() const {
  // Identity hash, spread so that objects allocated side by side do not share low bits.
  const auto p = reinterpret_cast<uintptr_t>(this);
  return static_cast<int32_t>(Fmix32(static_cast<uint32_t>(p ^ (uint64_t(p) >> 32))));
}

}  // namespace moravex
