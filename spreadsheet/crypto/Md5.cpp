/*
 * Computes MD5 digests incrementally. Write buffers bytes until a 64-byte block is full and passes
 * each full block to Block, which mixes it into the four state words. Finish appends the padding
 * and the bit length through Write, reads out the digest and resets for the next message. Hash
 * runs one whole two-part message on a fresh stream.
 */
#include "spreadsheet/crypto/Md5.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace moravex {

namespace {

// The per-step additive constants (the integer parts of 2^32 * |sin(i + 1)|) and shifts.
constexpr std::array<uint32_t, 64> K = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr std::array<int, 16> Shift = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};

uint32_t Le32(const uint8_t* p) {
  // Message words are read little-endian, whatever the host's byte order.
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

TMd5Stream::TMd5Stream() { Reset(); }

void TMd5Stream::Reset() {
  FState = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  FLength = 0;
}

void TMd5Stream::Block(const uint8_t* block) {
  std::array<uint32_t, 16> m{};
  for (size_t i = 0; i < m.size(); ++i) m[i] = Le32(block + 4 * i);
  uint32_t a = FState[0], b = FState[1], c = FState[2], d = FState[3];
  for (int i = 0; i < 64; ++i) {
    uint32_t f = 0;
    int g = 0;
    switch (i / 16) {
      case 0:
        f = (b & c) | (~b & d);
        g = i;
        break;
      case 1:
        f = (d & b) | (~d & c);
        // Rounds 2 to 4 take the message words in other orders; for example, step 17 uses word (5
        // * 17 + 1) % 16 = 6.
        g = (5 * i + 1) % 16;
        break;
      case 2:
        f = b ^ c ^ d;
        g = (3 * i + 5) % 16;
        break;
      default:
        f = c ^ (b | ~d);
        g = (7 * i) % 16;
        break;
    }
    // Each round cycles through its own four shifts; for example, step 17 takes Shift[4 + 1] = 9.
    const uint32_t rotated = std::rotl(a + f + K[i] + m[g], Shift[(i / 16) * 4 + i % 4]);
    a = d;
    d = c;
    c = b;
    b += rotated;
  }
  FState[0] += a;
  FState[1] += b;
  FState[2] += c;
  FState[3] += d;
}

void TMd5Stream::Write(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return;
  // The number of bytes already waiting in FBuffer from an earlier partial block.
  size_t used = FLength % 64;
  FLength += bytes.size();
  size_t at = 0;
  if (used != 0) {
    const size_t take = std::min(bytes.size(), 64 - used);
    std::memcpy(FBuffer.data() + used, bytes.data(), take);
    at = take;
    // For example, with 60 bytes waiting and 10 written, 4 complete the buffered block, which is
    // hashed, and the other 6 are buffered for the next one.
    if (used + take < 64) return;
    Block(FBuffer.data());
  }
  for (; bytes.size() - at >= 64; at += 64) Block(bytes.data() + at);
  if (at < bytes.size()) std::memcpy(FBuffer.data(), bytes.data() + at, bytes.size() - at);
}

TMd5Digest TMd5Stream::Finish() {
  // Taken before padding, because writing the tail adds to FLength.
  const uint64_t bits = FLength * 8;
  // 0x80, zeros up to 56 bytes into a block, then the length in bits.
  std::array<uint8_t, 72> tail{};
  tail[0] = 0x80;
  const size_t used = FLength % 64;
  // For example, with 60 bytes waiting, 120 - 60 = 60 padding bytes plus 8 length bytes complete
  // two blocks. The largest tail, 64 + 8 = 72 bytes when 56 are waiting, fits the array.
  const size_t pad = used < 56 ? 56 - used : 120 - used;
  for (int i = 0; i < 8; ++i) tail[pad + i] = static_cast<uint8_t>(bits >> (8 * i));
  Write(std::span<const uint8_t>(tail.data(), pad + 8));
  TMd5Digest digest{};
  // The digest bytes are the state words in order, each written little-endian.
  for (size_t i = 0; i < 16; ++i) digest[i] = static_cast<uint8_t>(FState[i / 4] >> (8 * (i % 4)));
  Reset();
  return digest;
}

TMd5Digest TMd5Stream::Hash(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  TMd5Stream md5;
  md5.Write(a);
  md5.Write(b);
  return md5.Finish();
}

}  // namespace moravex
