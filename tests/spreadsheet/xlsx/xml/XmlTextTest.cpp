#include <gtest/gtest.h>

#include <string>

#include "platform/Encoding.h"
#include "spreadsheet/xlsx/xml/XmlText.h"

namespace moravex {
namespace {

// Text is widened directly up to its first byte past ASCII and decoded by the platform from
// there: wherever that byte falls (the widening goes eight bytes at a time), whatever follows
// it, and whether the text is appended whole or cut at its ASCII bytes, it must read as the
// platform decodes the whole text.
TEST(XmlTextUtf8, AppendsAsThePlatformDecodesTheWholeText) {
  const std::string others[] = {"\xC3\xA9", "\xFF", "\xE2\x82", "\xF0\x9F\x98\x80", "\x80\x80"};
  for (const std::string& other : others) {
    for (size_t ascii = 0; ascii <= 17; ++ascii) {
      const std::string bytes = std::string("<").append(ascii, 'a') + other + "b<c/>" + other;
      const u16 expected = DecodeBytes(bytes, CP_UTF8);
      u16 whole = u"kept";
      AppendUtf8(bytes, whole);
      EXPECT_EQ(whole, u"kept" + expected) << ascii << " " << other.size();
      u16 pieces;
      for (size_t start = 0; start < bytes.size();) {
        size_t next = bytes.find('b', start + 1);
        if (next == std::string::npos) next = bytes.size();
        AppendUtf8(std::string_view(bytes).substr(start, next - start), pieces);
        start = next;
      }
      EXPECT_EQ(pieces, expected) << ascii << " " << other.size();
    }
  }
}

}  // namespace
}  // namespace moravex
