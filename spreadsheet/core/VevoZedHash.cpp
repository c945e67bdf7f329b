/*
 * Implements MurmurHash3 x86 32-bit and the hashes built on it. Murmur is the byte form;
 * MurmurUnits reads UTF-16 or one-byte text in place and gives the same value as Murmur over the
 * text's UTF-16LE bytes; MurmurInt32 is Murmur over one 4-byte value. HashCoder and GetHashCode
 * map each field kind to one of these, and GetHash and GetHashObj chain field hashes from 17, each
 * step seeded with the running hash.
 */
#include "spreadsheet/core/VevoZedHash.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/Encoding.h"
#include "platform/RootCase.h"
#include "spreadsheet/core/VevoZedObject.h"

namespace moravex {
namespace {

constexpr uint32_t kC1 = 0xCC9E2D51u;
constexpr uint32_t kC2 = 0x1B873593u;

// r is only 13 or 15 here, so neither shift reaches the 32-bit width.
inline uint32_t Rotl(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

inline uint32_t MixBlock(uint32_t k) {
  k *= kC1;
  k = Rotl(k, 15);
  return k * kC2;
}

inline uint32_t Step(uint32_t h, uint32_t k) {
  h ^= MixBlock(k);
  h = Rotl(h, 13);
  return h * 5 + 0xE6546B64u;
}

inline uint32_t LoadLE32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t Murmur(const uint8_t* data, size_t length, uint32_t seed) {
  uint32_t h = seed;
  const size_t blocks = length / 4;
  for (size_t i = 0; i < blocks; ++i) h = Step(h, LoadLE32(data + 4 * i));
  const uint8_t* tail = data + 4 * blocks;
  uint32_t k = 0;
  // Up to three trailing bytes form one little-endian word that gets a mix but no
  // rotate-and-multiply step; length 7, for one, is one block then three tail bytes.
  switch (length & 3) {
    case 3: k ^= uint32_t(tail[2]) << 16; [[fallthrough]];
    case 2: k ^= uint32_t(tail[1]) << 8; [[fallthrough]];
    case 1: k ^= tail[0]; h ^= MixBlock(k);
  }
  h ^= static_cast<uint32_t>(length);
  return Fmix32(h);
}

// The same result as Murmur over the 4 little-endian bytes of v with this seed: one block, no
// tail, length 4.
uint32_t MurmurInt32(uint32_t v, uint32_t seed) {
  uint32_t h = Step(seed, v);
  h ^= 4u;
  return Fmix32(h);
}

// MurmurHash3 over text as its UTF-16LE bytes, seed 0. Blocks are two characters each, read
// straight from the text, so no byte copy is made; a text of one byte a character
// (U+0000-U+00FF) gives the hash its widened form gets.
template <class Unit>
uint32_t MurmurUnits(const Unit* s, size_t length) {
  uint32_t h = 0;
  const size_t pairs = length / 2;
  // Two units make one block, the first in the low half, which matches reading four UTF-16LE
  // bytes; an odd last unit is the two-byte tail, and the length mixed in is in bytes.
  for (size_t i = 0; i < pairs; ++i) h = Step(h, uint32_t(s[2 * i]) | uint32_t(s[2 * i + 1]) << 16);
  if (length & 1) h ^= MixBlock(s[length - 1]);
  h ^= static_cast<uint32_t>(2 * length);
  return Fmix32(h);
}

}  // namespace

int32_t VevoZedHash(const void* data, size_t length, uint32_t seed) {
  return static_cast<int32_t>(Murmur(static_cast<const uint8_t*>(data), length, seed));
}

int32_t VevoZedHash(u16v s) { return static_cast<int32_t>(MurmurUnits(s.data(), s.size())); }

int32_t VevoZedHashNarrow(std::string_view chars) {
  return static_cast<int32_t>(MurmurUnits(reinterpret_cast<const uint8_t*>(chars.data()), chars.size()));
}

int32_t HashCoder::Hash(u16v s) { return s.empty() ? 0 : VevoZedHash(s); }

int32_t HashCoder::HashCaseInsensitive(u16v s) {
  return s.empty() ? 0 : VevoZedHash(RootLowerCase(s));
}

int32_t HashCoder::Hash(int64_t v) {
  uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i));
  return static_cast<int32_t>(Murmur(b, 8, 0));
}

int32_t HashCoder::Hash(std::span<const uint8_t> bytes) {
  return bytes.empty() ? 0 : static_cast<int32_t>(Murmur(bytes.data(), bytes.size(), 0));
}

// For 6.0, frexp gives mantissa 0.75 and exponent 3: the 8 bytes of 0.75 are hashed, and that hash
// seeds the step over 3.
int32_t HashCoder::Hash(double d) {
  int e = 0;
  double m = std::frexp(d, &e);
  if (m == 0) m = 0.0;  // -0.0 becomes +0.0: both zeros hash alike
  uint64_t bits;
  std::memcpy(&bits, &m, 8);
  uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(bits >> (8 * i));
  const uint32_t h = Murmur(b, 8, 0);
  return static_cast<int32_t>(MurmurInt32(static_cast<uint32_t>(e), h));
}

int32_t HashCoder::GetHashIncremental(int32_t h, int32_t v) {
  return static_cast<int32_t>(MurmurInt32(static_cast<uint32_t>(v), static_cast<uint32_t>(h)));
}

int32_t HashCoder::GetHash(std::span<const int32_t> values) {
  int32_t h = 17;
  for (int32_t v : values) h = GetHashIncremental(h, v);
  return h;
}

int32_t GetHashCode(const THashArg& value) {
  struct Visitor {
    // An int32_t field is its own hash, so GetHashObj over only integers equals GetHash over them.
    int32_t operator()(int32_t v) const { return v; }
    int32_t operator()(bool b) const { return HashCoder::Hash(b); }
    int32_t operator()(char c) const { return HashCoder::Hash(DecodeBytes(std::string(1, c), CP_ANSI)); }
    int32_t operator()(double d) const { return HashCoder::Hash(d); }
    int32_t operator()(const std::string& s) const { return HashCoder::Hash(DecodeBytes(s, CP_ANSI)); }
    int32_t operator()(const TVevoZedObject* o) const { return o ? o->GetHashCode() : 0; }
    int32_t operator()(int64_t v) const { return HashCoder::Hash(v); }
    int32_t operator()(const u16& s) const { return HashCoder::Hash(s); }
  };
  return std::visit(Visitor{}, value);
}

int32_t HashCoder::GetHashObj(std::initializer_list<THashArg> values) {
  int32_t h = 17;
  for (const auto& v : values) h = GetHashIncremental(h, GetHashCode(v));
  return h;
}

}  // namespace moravex
