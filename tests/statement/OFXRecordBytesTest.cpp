#include <gtest/gtest.h>

#include <cstdint>

#include "statement/OFXRecordBytes.h"

namespace moravex::ofx_text {
namespace {

// The word test says a run of eight bytes may be copied as it is exactly when each of its bytes
// is plain: every byte value at every place of a run otherwise plain, and beside a second
// byte of every value, against the byte-by-byte answer.
TEST(OFXRecordBytes, RunsOfEightArePlainExactlyWhenEachByteIs) {
  for (unsigned place = 0; place < 8; ++place) {
    for (unsigned b = 0; b < 0x100; ++b) {
      for (unsigned other = 0; other < 0x100; other += 0x11) {
        uint64_t word = 0;
        bool plain = true;
        for (unsigned k = 0; k < 8; ++k) {
          const unsigned byte = k == place ? b : k == (place + 3) % 8 ? other : 'a' + k;
          word |= uint64_t{byte} << (8 * k);
          plain = plain && IsPlainAscii(byte);
        }
        ASSERT_EQ(ArePlainAscii(word), plain) << "byte " << b << " at " << place << " beside " << other;
      }
    }
  }
}

#if defined(__SSE2__)
// The same for the test of sixteen bytes at once.
TEST(OFXRecordBytes, RunsOfSixteenArePlainExactlyWhenEachByteIs) {
  for (unsigned place = 0; place < 16; ++place) {
    for (unsigned b = 0; b < 0x100; ++b) {
      for (unsigned other = 0; other < 0x100; other += 0x11) {
        unsigned char bytes[16];
        bool plain = true;
        for (unsigned k = 0; k < 16; ++k) {
          const unsigned byte = k == place ? b : k == (place + 5) % 16 ? other : 'a' + k;
          bytes[k] = static_cast<unsigned char>(byte);
          plain = plain && IsPlainAscii(byte);
        }
        ASSERT_EQ(ArePlainAscii16(bytes), plain) << "byte " << b << " at " << place << " beside " << other;
      }
    }
  }
}
#endif

}  // namespace
}  // namespace moravex::ofx_text
