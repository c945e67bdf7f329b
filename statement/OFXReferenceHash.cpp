#include "statement/OFXReferenceHash.h"

#include <algorithm>
#include <cstring>


namespace moravex::ofx_text {

namespace {
constexpr size_t kHashNameLimit = 30;
}  // namespace

// FNV-1a continued over the UTF-8 of s; a unit below U+0080 is its own byte.
uint32_t Fnv1aAppend(uint32_t h, u16v s) {
  for (size_t i = 0; i < s.size();) {
    if (s[i] < 0x80) {
      h = Fnv1aStep(h, s[i++]);
      continue;
    }
    ForEachUtf8Byte(NextCodePoint(s, i), [&h](uint8_t b) { h = Fnv1aStep(h, b); });
  }
  return h;
}

// FNV-1a continued over the name the identifier's hash takes: its first units upper-cased.
uint32_t Fnv1aAppendName(uint32_t h, u16v Name) {
  const u16v hashName = LeftCutView(Name, kHashNameLimit);
  if (IsAsciiText(hashName)) {
    for (const char16_t c : hashName) h = Fnv1aStep(h, c >= u'a' && c <= u'z' ? c - 32 : c);
    return h;
  }
  // Names kept outside ASCII (the encodings other than "Western") are upper-cased in
  // full, accented letters included.
  return Fnv1aAppend(h, UpperCase(hashName));
}

namespace {

// The UTF-8 of each unit below U+0100 upper-cased, taken from UpperCase itself: it maps each
// code point alone, and every such unit is one, so a name kept a byte a unit is upper-cased
// and hashed a table look-up a byte.
struct TUpperUtf8 {
  uint8_t Bytes[256][3] = {};
  uint8_t Size[256] = {};
  // The one byte of each ASCII unit's upper case, a byte apart for the loop over ASCII names.
  uint8_t Ascii[128] = {};
  TUpperUtf8() {
    for (unsigned b = 0; b < 256; ++b) {
      const char16_t c = static_cast<char16_t>(b);
      const u16 upper = UpperCase(u16v(&c, 1));
      for (size_t i = 0; i < upper.size();)
        ForEachUtf8Byte(NextCodePoint(upper, i), [this, b](uint8_t byte) {
          if (Size[b] < 3) Bytes[b][Size[b]++] = byte;
        });
    }
    for (unsigned b = 0; b < 128; ++b) Ascii[b] = Bytes[b][0];
  }
};

const TUpperUtf8& UpperUtf8() {
  static const TUpperUtf8 table;
  return table;
}

}  // namespace

uint32_t Fnv1aAppendName(uint32_t h, bytesv Name) {
  const TUpperUtf8& upper = UpperUtf8();
  const bytesv name = Name.substr(0, kHashNameLimit);
  const unsigned char* const p = name.data();
  const size_t n = name.size();
  // Every record with a made identifier passes here: the name is tested for ASCII eight bytes
  // at a time, and hashed two bytes a step, each a look-up of its upper case.
  uint64_t any = 0;
  size_t i = 0;
  for (; n - i >= 8; i += 8) {
    uint64_t x;
    std::memcpy(&x, p + i, 8);
    any |= x;
  }
  for (; i < n; ++i) any |= p[i];
  if (!(any & 0x8080808080808080u)) {
    // ASCII, nearly every name: a byte each.
    i = 0;
    for (; n - i >= 2; i += 2) h = Fnv1aStep(Fnv1aStep(h, upper.Ascii[p[i]]), upper.Ascii[p[i + 1]]);
    if (i < n) h = Fnv1aStep(h, upper.Ascii[p[i]]);
    return h;
  }
  for (const unsigned char c : name) {
    const uint8_t* const bytes = upper.Bytes[c];
    h = Fnv1aStep(h, bytes[0]);
    if (upper.Size[c] > 1) {
      h = Fnv1aStep(h, bytes[1]);
      if (upper.Size[c] > 2) h = Fnv1aStep(h, bytes[2]);
    }
  }
  return h;
}

}  // namespace moravex::ofx_text
