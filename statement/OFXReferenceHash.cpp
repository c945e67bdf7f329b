#include "statement/OFXReferenceHash.h"

#include <algorithm>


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
uint32_t Fnv1aAppendName(uint32_t h, bytesv Name, u16& Spare) {
  const bytesv hashName = Name.substr(0, kHashNameLimit);
  if (std::all_of(hashName.begin(), hashName.end(), [](unsigned char c) { return c < 0x80; })) {
    for (const unsigned char c : hashName) h = Fnv1aStep(h, c >= 'a' && c <= 'z' ? c - 32 : c);
    return h;
  }
  Spare.assign(hashName.begin(), hashName.end());
  return Fnv1aAppendName(h, Spare);
}

}  // namespace moravex::ofx_text
