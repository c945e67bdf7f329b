// The RC4 stream cipher, which the encryption of binary workbooks uses. RC4 is its own
// inverse: the same calls encrypt and decrypt.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace moravex {

class TVevoZedRC4 {
 public:
  // Key scheduling over the key's bytes (1 to 256 of them; an empty key keys as one zero
  // byte); the output restarts.
  void PrepareKey(std::span<const uint8_t> key);
  // XORs the next key-stream bytes into data.
  void Encrypt(std::span<uint8_t> data);
  // Advances the key stream over count bytes (nothing for 0 or less).
  void Skip(int64_t count);

 private:
  uint8_t Next();

  std::array<uint8_t, 256> FState{};
  uint8_t FI = 0;
  uint8_t FJ = 0;
};

}  // namespace moravex
