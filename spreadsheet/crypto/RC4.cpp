/*
 * Implements RC4 key scheduling and key-stream output over the 256-byte permutation FState and its
 * indexes FI and FJ. PrepareKey must run before Encrypt or Skip, and both of those advance the
 * same stream.
 */
#include "spreadsheet/crypto/RC4.h"

#include <utility>

namespace moravex {

void TVevoZedRC4::PrepareKey(std::span<const uint8_t> key) {
  // This is static, so the one-byte span it replaces an empty key with stays valid through the
  // loop.
  static constexpr uint8_t zero = 0;
  if (key.empty()) key = std::span<const uint8_t>(&zero, 1);
  for (size_t i = 0; i < FState.size(); ++i) FState[i] = static_cast<uint8_t>(i);
  uint8_t j = 0;
  for (size_t i = 0; i < FState.size(); ++i) {
    // The cast wraps j modulo 256.
    j = static_cast<uint8_t>(j + FState[i] + key[i % key.size()]);
    std::swap(FState[i], FState[j]);
  }
  FI = 0;
  FJ = 0;
}

uint8_t TVevoZedRC4::Next() {
  FI = static_cast<uint8_t>(FI + 1);
  FJ = static_cast<uint8_t>(FJ + FState[FI]);
  std::swap(FState[FI], FState[FJ]);
  return FState[static_cast<uint8_t>(FState[FI] + FState[FJ])];
}

void TVevoZedRC4::Encrypt(std::span<uint8_t> data) {
  for (uint8_t& b : data) b ^= Next();
}

void TVevoZedRC4::Skip(int64_t count) {
  for (int64_t k = 0; k < count; ++k) Next();
}

}  // namespace moravex
