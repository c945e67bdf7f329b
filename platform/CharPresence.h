// The ASCII characters a text holds, one bit each, and whether it holds anything else.
//
// The recognisers test dozens of signs, codes and words against every field of a
// statement; most fields lack their characters, and the test for those is a few bit
// operations. Callers keep the set a superset of their working text: removing text leaves
// the bits, and what a rewrite writes is added.
#pragma once

#include <cstdint>

#include "platform/TextUtils.h"

namespace moravex {

struct TPresent {
  uint64_t bits[2] = {0, 0};
  bool other = false;

  explicit TPresent(u16v s) {
    uint64_t lo = 0, hi = 0;
    char16_t any = 0;
    for (char16_t c : s) {
      any |= c;  // IsAsciiText's test, kept in this loop so that the text is read once
      lo |= c < 64 ? uint64_t{1} << c : 0;
      hi |= c >= 64 && c < 128 ? uint64_t{1} << (c - 64) : 0;
    }
    bits[0] = lo;
    bits[1] = hi;
    other = any >= 0x80;
  }
  // The letters A-Z among them, one bit each from A.
  uint32_t Letters() const { return static_cast<uint32_t>(bits[1] >> 1) & 0x3FFFFFF; }
  void Add(char16_t c) {
    if (c < 0x80)
      bits[c >> 6] |= uint64_t{1} << (c & 63);
    else
      other = true;
  }
  bool Has(char16_t c) const { return c < 0x80 ? (bits[c >> 6] >> (c & 63)) & 1 : other; }
  // Whether every character of w may be in the text.
  bool MayHold(u16v w) const {
    for (char16_t c : w)
      if (!Has(c)) return false;
    return true;
  }
};

}  // namespace moravex
