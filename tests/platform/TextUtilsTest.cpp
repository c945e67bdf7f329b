#include "platform/TextUtils.h"

#include <gtest/gtest.h>

namespace moravex {
namespace {

TEST(TextUtilsTest, TrimRemovesControlsAndSpacesButKeepsNoBreakSpace) {
  struct Case {
    u16 in, both, left, right;
  } cases[] = {
      {u"  a b \t\r\n", u"a b", u"a b \t\r\n", u"  a b"},
      {u"\u00A0x\u00A0", u"\u00A0x\u00A0", u"\u00A0x\u00A0", u"\u00A0x\u00A0"},
      {u" \x01\x1F ", u"", u"", u""},
      {u"", u"", u"", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Trim(c.in), c.both);
    EXPECT_EQ(TrimLeft(c.in), c.left);
    EXPECT_EQ(TrimRight(c.in), c.right);
  }
}

TEST(TextUtilsTest, CaseMappingKeepsLengthAndPairs) {
  struct Case {
    u16 in, upper, lower;
  } cases[] = {
      {u"straße", u"STRAßE", u"straße"},  // full mapping would give 7 units
      {u"é école", u"É ÉCOLE", u"é école"},
      {u"\U00010428x", u"\U00010400X", u"\U00010428x"},  // Deseret: a surrogate pair each way
      {u16{u'a', 0xD800, u'b'}, u16{u'A', 0xD800, u'B'}, u16{u'a', 0xD800, u'b'}},
      {u"İ", u"İ", u"i"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UpperCase(c.in), c.upper);
    EXPECT_EQ(LowerCase(c.in), c.lower);
    EXPECT_EQ(UpperCase(c.in).size(), c.in.size());
    EXPECT_EQ(LowerCase(c.in).size(), c.in.size());
  }
  EXPECT_EQ(AsciiUpperCase(u"abz é"), u"ABZ é");
  EXPECT_EQ(AsciiLowerCase(u"ABZ É"), u"abz É");
}

TEST(TextUtilsTest, CaseInsensitiveComparison) {
  EXPECT_TRUE(SameText(u"École", u"éCOLE"));
  EXPECT_TRUE(SameText(u"", u""));
  EXPECT_FALSE(SameText(u"Straße", u"STRASSE"));  // simple folding only
  EXPECT_FALSE(SameText(u"abc", u"abcd"));
  EXPECT_EQ(CompareText(u"apple", u"BANANA"), -1);
  EXPECT_EQ(CompareText(u"Zebra", u"apple"), 1);
  EXPECT_EQ(CompareText(u"ÉTÉ", u"été"), 0);
}

TEST(TextUtilsTest, SearchPositionsAreValidInTheOriginal) {
  EXPECT_EQ(PosText(u"BANK", u"Straße Bank"), 7u);
  EXPECT_EQ(Pos(u"a", u"banana", 2), 3u);
  EXPECT_EQ(Pos(u"", u"abc"), u16::npos);
  EXPECT_EQ(Pos(u"a", u"abc", 10), u16::npos);
  EXPECT_TRUE(ContainsText(u"Posting Date", u"date"));
  EXPECT_FALSE(Contains(u"Posting Date", u"date"));
  EXPECT_TRUE(StartsText(u"Débit card", u"DÉBIT"));
  EXPECT_TRUE(EndsText(u"Amount USD", u"usd"));
  EXPECT_FALSE(StartsWith(u"ab", u"abc"));
  EXPECT_TRUE(EndsWith(u"abc", u"bc"));
}

TEST(TextUtilsTest, StringReplace) {
  struct Case {
    u16 s, from, to;
    bool all, ignoreCase;
    u16 want;
  } cases[] = {
      {u"a-b-c", u"-", u"+", false, false, u"a+b-c"},
      {u"a-b-c", u"-", u"", true, false, u"abc"},
      {u"aaa", u"a", u"aa", true, false, u"aaaaaa"},  // inserted text is not searched again
      {u"Payment s and PAYMENT S", u"payment s", u"payment_s", true, true,
       u"payment_s and payment_s"},
      {u"Straße STRASSE", u"STRASSE", u"x", true, true, u"Straße x"},
      {u"abc", u"", u"x", true, false, u"abc"},
      {u"abcabc", u"abc", u"", true, false, u""},
  };
  for (const auto& c : cases) EXPECT_EQ(StringReplace(c.s, c.from, c.to, c.all, c.ignoreCase), c.want) << Utf16ToUtf8(c.s);
}

TEST(TextUtilsTest, LeftCutNeverSplitsAPair) {
  const u16 s = u"ab\U0001F600c";
  EXPECT_EQ(LeftCut(s, 3), u"ab");
  EXPECT_EQ(LeftCut(s, 4), u"ab\U0001F600");
  EXPECT_EQ(LeftCut(s, 99), s);
  EXPECT_EQ(LeftCut(s, 0), u"");
}

TEST(TextUtilsTest, Utf8Conversion) {
  struct Case {
    std::string in;
    u16 want;
  } cases[] = {
      {"Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", u"Café € \U0001F600"},
      {"a\xC0\xAF" "b", u"a\uFFFD\uFFFDb"},      // overlong form
      {"a\xE2\x82", u"a\uFFFD"},                  // cut short at the end
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},    // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xFF" "x", u"\uFFFDx"},
      {std::string("a\0b", 3), u16(u"a\0b", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToUtf16(c.in), c.want) << c.in;
  EXPECT_EQ(Utf16ToUtf8(u"Café \U0001F600"), "Caf\xC3\xA9 \xF0\x9F\x98\x80");
  EXPECT_EQ(Utf16ToUtf8(u16{u'a', 0xDC00, u'b', 0xD800}), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

TEST(TextUtilsTest, IntToStrAndIsDigit) {
  EXPECT_EQ(IntToStr(0), u"0");
  EXPECT_EQ(IntToStr(-42), u"-42");
  EXPECT_EQ(IntToStr(INT64_MIN), u"-9223372036854775808");
  EXPECT_TRUE(IsDigit(u'7'));
  EXPECT_FALSE(IsDigit(u'\u0663'));  // Arabic-Indic three is not a digit here
}

}  // namespace
}  // namespace moravex
