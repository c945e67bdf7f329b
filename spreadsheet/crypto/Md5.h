// MD5 (RFC 1321), the hash the RC4 encryption of binary workbooks derives its keys with.
// It is the program's own so that those workbooks open without any cryptographic library.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace moravex {

using TMd5Digest = std::array<uint8_t, 16>;

class TMd5Stream {
 public:
  TMd5Stream();
  // Adds bytes to the message.
  void Write(std::span<const uint8_t> bytes);
  // Pads the message and gives its digest; the object then starts a new message.
  TMd5Digest Finish();

  // The digest of a followed by b.
  static TMd5Digest Hash(std::span<const uint8_t> a, std::span<const uint8_t> b = {});

 private:
  void Reset();
  void Block(const uint8_t* block);

  std::array<uint32_t, 4> FState{};
  std::array<uint8_t, 64> FBuffer{};
  uint64_t FLength = 0;  // bytes written so far
};

}  // namespace moravex
