// The final mix of MurmurHash3 on its own: the string hash ends with it, the hash maps spread
// integer keys with it and the root object spreads its identity hash with it, and the root
// object must not need the whole hash module to do so.
#pragma once

#include <cstdint>

namespace moravex {

// Integer keys alone would crowd a few buckets through their low bits; mixed, every bit of the
// key reaches every bit of the result.
inline uint32_t Fmix32(uint32_t h) {
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h;
}

}  // namespace moravex
