#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include "spreadsheet/core/VevoZedHash.h"
#include "spreadsheet/core/VevoZedObject.h"

namespace moravex {
namespace {

TEST(VevoZedHashTest, FixedValuesOfTheStringHash) {
  // Name switches compare against precomputed values: these must never move.
  struct Case { const char16_t* text; int32_t hash; } cases[] = {
      {u"abc", 1118836419},
      {u"true", -443751232},
      {u"", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VevoZedHash(c.text), c.hash) << Utf16ToUtf8(c.text);
    EXPECT_EQ(SwitchHash(c.text), c.hash);
  }
  EXPECT_EQ(HashCoder::GetHash({1, 2}), 914414596);
  EXPECT_EQ(HashCoder::GetHash(std::span<const int32_t>()), 17);
}

TEST(VevoZedHashTest, StringHashIsTheByteHashOfUtf16LE) {
  // Odd and even unit counts exercise the 2-byte tail and whole blocks; a non-ASCII unit
  // checks the byte order.
  for (u16 s : {u16(u"a"), u16(u"ab"), u16(u"abc"), u16(u"\u0100x\u20AC"), u16(u"sheet1!A1:B2")}) {
    std::vector<uint8_t> bytes;
    for (char16_t c : s) {
      bytes.push_back(static_cast<uint8_t>(c & 0xFF));
      bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    EXPECT_EQ(VevoZedHash(s), VevoZedHash(bytes.data(), bytes.size(), 0)) << Utf16ToUtf8(s);
    EXPECT_EQ(VevoZedHash(s), HashCoder::Hash(std::span<const uint8_t>(bytes)));
  }
}

// A text read as one byte a character must land where its UTF-16 form does: every tail
// length, and bytes past ASCII taken as U+0080-U+00FF.
TEST(VevoZedHashTest, NarrowTextHashesAsItsWidenedForm) {
  for (std::string_view s :
       {"", "a", "ab", "abc", "abcd", "abcde", "REF 1 CARD 0001", "caf\xE9 \xFF\x80", "\0x"}) {
    u16 wide;
    for (char c : s) wide += static_cast<char16_t>(static_cast<unsigned char>(c));
    EXPECT_EQ(VevoZedHashNarrow(s), VevoZedHash(wide)) << s;
  }
}

TEST(VevoZedHashTest, CombiningAndScalarHashes) {
  EXPECT_NE(HashCoder::GetHash({1, 2}), HashCoder::GetHash({2, 1}));
  EXPECT_EQ(HashCoder::GetHash({1, 2}), HashCoder::GetHashIncremental(HashCoder::GetHashIncremental(17, 1), 2));
  EXPECT_EQ(HashCoder::Hash(0.0), HashCoder::Hash(-0.0));
  EXPECT_NE(HashCoder::Hash(1.0), HashCoder::Hash(2.0));  // same mantissa, exponents 1 and 2
  EXPECT_EQ(HashCoder::Hash(u16()), 0);
  EXPECT_EQ(HashCoder::Hash(std::span<const uint8_t>()), 0);
  EXPECT_EQ(HashCoder::HashCaseInsensitive(u"ABC"), HashCoder::HashCaseInsensitive(u"abc"));
  // The lower-casing does not follow the user's locale: dotted and plain I meet as in English.
  EXPECT_EQ(HashCoder::HashCaseInsensitive(u"BIN"), HashCoder::Hash(u"bin"));
  // Non-finite values hash without trouble and consistently.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(HashCoder::Hash(nan), HashCoder::Hash(nan));
  EXPECT_NE(HashCoder::Hash(std::numeric_limits<double>::infinity()), HashCoder::Hash(1.0));
}

TEST(VevoZedHashTest, TaggedValuesHashByKind) {
  TVevoZedObject obj;
  EXPECT_EQ(GetHashCode(THashArg(int32_t(42))), 42);
  EXPECT_EQ(GetHashCode(THashArg(true)), 1);
  EXPECT_EQ(GetHashCode(THashArg(static_cast<const TVevoZedObject*>(nullptr))), 0);
  EXPECT_EQ(GetHashCode(THashArg(static_cast<const TVevoZedObject*>(&obj))), obj.GetHashCode());
  EXPECT_EQ(GetHashCode(THashArg(u16(u"abc"))), 1118836419);
  EXPECT_EQ(GetHashCode(THashArg(std::string("abc"))), 1118836419);  // single-byte text widened
  EXPECT_EQ(GetHashCode(THashArg(std::string("\xE9"))), HashCoder::Hash(u"\u00E9"));  // code page 1252
  EXPECT_EQ(GetHashCode(THashArg(int64_t(5))), HashCoder::Hash(int64_t(5)));
  EXPECT_EQ(HashCoder::GetHashObj({int32_t(1), int32_t(2)}), 914414596);
}

}  // namespace
}  // namespace moravex
