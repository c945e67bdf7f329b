#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "statement/OFXReferenceHash.h"

namespace moravex::ofx_text {
namespace {

// FNV-1a over the first 30 bytes of an ASCII name, a-z upper-cased: what finance programs
// were given as identifiers, spelt out byte by byte.
uint32_t AsciiNameHash(uint32_t h, const std::string& name) {
  for (size_t i = 0; i < name.size() && i < 30; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    h = Fnv1aStep(h, c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  return h;
}

// The name hash of a text kept a byte a unit is that of the same units kept as UTF-16, and
// for ASCII that of the spelt-out hash: for every length around the cut and the word steps,
// with every byte value at every place of the name.
TEST(OFXReferenceHash, NameKeptAsBytesHashesAsItsUnits) {
  constexpr uint32_t kSeed = 0x12345678u;
  for (size_t length = 0; length <= 40; ++length) {
    std::string ascii;
    for (size_t i = 0; i < length; ++i) ascii.push_back(static_cast<char>("aZ &-9q"[i % 7]));
    const bytes asBytes(ascii.begin(), ascii.end());
    ASSERT_EQ(Fnv1aAppendName(kSeed, bytesv(asBytes)), AsciiNameHash(kSeed, ascii)) << "length " << length;
    for (size_t place = 0; place < length; ++place) {
      for (unsigned b = 1; b < 0x100; ++b) {
        bytes name = asBytes;
        name[place] = static_cast<unsigned char>(b);
        const u16 units(name.begin(), name.end());
        ASSERT_EQ(Fnv1aAppendName(kSeed, bytesv(name)), Fnv1aAppendName(kSeed, u16v(units)))
            << "byte " << b << " at " << place << " of " << length;
      }
    }
  }
}

}  // namespace
}  // namespace moravex::ofx_text
