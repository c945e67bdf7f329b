#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/FormatSettings.h"
#include "platform/NumberText.h"
#include "statement/OFXAmount.h"

namespace moravex {
namespace {

// The writer's amount text must be the general picture formatter's, byte for byte: finance
// programs match lines already imported by it. Each value is compared under both decimal
// separators, with the room of an earlier, longer text left in the output; and so are the bytes
// the byte road writes, when it writes them, under those and separators it must refuse (a blank,
// markup, a character beyond ASCII). Returns whether the bytes were written under ".".
bool ExpectSameAsPicture(double v) {
  bool asBytes = false;
  for (char16_t separator : {u'.', u',', u' ', u'&', u'<', u'\u00a0', u'\u066b'}) {
    TFormatSettings settings = TFormatSettings::Invariant();
    settings.DecimalSeparator = separator;
    const TFormatSettingsScope scope(settings);
    const std::string picture = Utf16ToUtf8(FormatFloat(kOFXAmountPattern, v));
    if (separator == u'.' || separator == u',') {
      u16 out = u"a longer text left from the line before";
      FormatOFXAmountInto(out, v);
      EXPECT_EQ(Utf16ToUtf8(out), picture) << "value " << v << " (bits " << std::bit_cast<uint64_t>(v) << ")";
    }
    char bytes[kOFXAmountChars];
    const size_t n = FormatOFXAmountChars(bytes, v);
    if (n == 0) continue;
    EXPECT_TRUE(separator == u'.' || separator == u',') << "separator " << static_cast<unsigned>(separator);
    EXPECT_EQ(std::string(bytes, n), picture) << "value " << v << " (bits " << std::bit_cast<uint64_t>(v) << ")";
    asBytes = asBytes || separator == u'.';
  }
  return asBytes;
}

TEST(OFXAmountTest, EdgeValuesReadAsThePictureGivesThem) {
  const double inf = std::numeric_limits<double>::infinity();
  for (double v : {0.0, -0.0, 0.01, -0.01, 0.1, 0.5, 1.0, -1.0, 10.0, 44.24, -104.67, 0.004, -0.004,
                   0.005, -0.005, 0.015, 2.675, -2.675, 1.005, 0.125, 99.995, -99.995, 999.999,
                   1e-5, -1e-300, 5e-324, 123456789012345.0, 999999999999999.9, 999999999999999.99,
                   1e15, -1e15, 1e16, 12345678901234567.0, 1e22, 1.7976931348623157e308, inf, -inf,
                   std::numeric_limits<double>::quiet_NaN()})
    ExpectSameAsPicture(v);
}

TEST(OFXAmountTest, SweepOfCentsAndOfArbitraryDoubles) {
  // Every amount of cents up to 100.00, both signs, and the cents of larger sums.
  for (int cents = 0; cents <= 10000; ++cents) {
    // Each takes the byte road.
    EXPECT_TRUE(ExpectSameAsPicture(cents / 100.0)) << cents;
    EXPECT_TRUE(ExpectSameAsPicture(-cents / 100.0)) << cents;
  }
  std::mt19937_64 random(20261214);
  std::uniform_int_distribution<int64_t> bigCents(0, int64_t{1} << 53);
  std::uniform_int_distribution<int> tenths(0, 1000000);
  for (int i = 0; i < 3000; ++i) {
    ExpectSameAsPicture(static_cast<double>(bigCents(random)) / 100.0);
    ExpectSameAsPicture(-static_cast<double>(bigCents(random)) / 10.0);
    // Three decimals: these are rounded, half away from zero, by the picture.
    ExpectSameAsPicture(tenths(random) / 1000.0 - 500.0);
    // Any bit pattern: every magnitude, the subnormals, infinities and NaNs.
    ExpectSameAsPicture(std::bit_cast<double>(random()));
  }
}

}  // namespace
}  // namespace moravex
