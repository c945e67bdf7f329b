// Byte arrays, Base64, GUID and package-URI texts, and the encodings by code page.
#include <gtest/gtest.h>

#include <set>

#include "spreadsheet/core/ByteArray.h"
#include "spreadsheet/core/ByteStreams.h"
#include "spreadsheet/core/VadEncoding.h"

namespace moravex {
namespace {

// ff is two 0xFF bytes, read little-endian: -1 signed and 65535 unsigned.
TEST(BitConverterTest, LittleEndianValuesAndWholeRangeChecks) {
  const TBytes ff{0xFF, 0xFF};
  EXPECT_EQ(BitConverter::ToInt16(ff, 0), -1);
  EXPECT_EQ(BitConverter::ToUInt16(ff, 0), 65535);
  EXPECT_EQ(BitConverter::ToDouble(BitConverter::GetBytes(1.5), 0), 1.5);
  // 0x01020304 comes out lowest byte first: 4, 3, 2, 1.
  EXPECT_EQ(BitConverter::GetBytes(int32_t{0x01020304}), (TBytes{4, 3, 2, 1}));
  EXPECT_EQ(BitConverter::ToInt64(BitConverter::GetBytes(int64_t{-2}), 0), -2);
  // A value whose start is inside but whose end is not, and offsets near the top of the
  // integer range, are range errors rather than reads past the array.
  EXPECT_THROW(BitConverter::ToUInt16(ff, 1), ERangeError);
  // A double needs eight bytes, so a two-byte array is too short even at offset 0.
  EXPECT_THROW(BitConverter::ToDouble(ff, 0), ERangeError);
  // At offset INT64_MAX - 1, the end of a four-byte read lies past the largest int64, and the test
  // still expects a range error.
  EXPECT_THROW(BitConverter::ToInt32(ff, INT64_MAX - 1), ERangeError);
  EXPECT_THROW(BitConverter::ToInt16(ff, -1), ERangeError);
}

// Copying two bytes from src index 1 to dst index 2 gives {0, 0, 2, 3}; the failing calls after it
// must leave dst as it was.
TEST(ValueArrayCopyTest, BothRangesCheckedBeforeWriting) {
  const TBytes src{1, 2, 3};
  TBytes dst(4, 0);
  ValueArray_Copy(src, 1, dst, 2, 2);
  EXPECT_EQ(dst, (TBytes{0, 0, 2, 3}));
  // src has 3 bytes, so two bytes from index 2 run past it; in the next call 3 + 2 runs past the
  // four bytes of dst.
  EXPECT_THROW(ValueArray_Copy(src, 2, dst, 0, 2), ERangeError);
  EXPECT_THROW(ValueArray_Copy(src, 0, dst, 3, 2), ERangeError);
  EXPECT_EQ(dst, (TBytes{0, 0, 2, 3}));
  EXPECT_THROW(ValueArray_Copy(dst, 0, 1.0), ERangeError);
  ValueArray_Copy(src, dst, 0);  // a count of 0 does nothing
  EXPECT_EQ(dst, (TBytes{0, 0, 2, 3}));
}

TEST(VadUtilsTest, ComparisonsAndArithmetic) {
  const TBytes a{1, 2, 3, 4}, b{3, 4, 9};
  // From index 2, a is {3, 4}, so two bytes match b, but a third would run past a and gives false;
  // a negative start gives false too.
  EXPECT_FALSE(VadUtils::CompareMem(a, 2, b, 0, 3));
  EXPECT_TRUE(VadUtils::CompareMem(a, 2, b, 0, 2));
  EXPECT_FALSE(VadUtils::CompareMem(a, -1, b, 0, 1));
  EXPECT_TRUE(VadUtils::CompareMem(TBytes{}, TBytes{}));
  struct Case {
    TBytes x, y;
    int order;
  };
  // Arrays compare item by item with bytes unsigned (0xFF after 0x01), and when one is a prefix of
  // the other the shorter sorts first.
  for (const Case& c : {Case{{}, {0}, -1}, Case{{1, 2}, {1}, 1}, Case{{1, 2}, {1, 3}, -1}, Case{{0xFF}, {0x01}, 1},
                        Case{{}, {}, 0}})
    EXPECT_EQ(VadUtils::CompareArray(c.x, c.y), c.order);
  // Text items compare case-sensitively here, so "B" sorts before "b".
  EXPECT_EQ(VadUtils::CompareArray(std::vector<u16>{u"a", u"B"}, std::vector<u16>{u"a", u"b"}), -1);
  // The result takes the sign of the divisor: -1 mod 3 is 2 and 1 mod -3 is -2.
  EXPECT_EQ(VadUtils::MathMod(-1, 3), 2);
  EXPECT_EQ(VadUtils::MathMod(1, -3), -2);
  // 0.1 + 0.2 is not exactly 0.3 in binary, and RoundForCompare makes the two equal.
  EXPECT_EQ(VadUtils::RoundForCompare(0.1 + 0.2), VadUtils::RoundForCompare(0.3));
}

TEST(VadUtilsTest, UnQuote) {
  struct Case {
    u16 in, out;
  };
  // The cases cover a doubled quote, text after the closing quote, no quotes, a missing closing
  // quote, a lone quote and empty text.
  for (const Case& c : {Case{u"'a''b'", u"a'b"}, Case{u"'ab'cd", u"abcd"}, Case{u"ab", u"ab"}, Case{u"'abc", u"ab"},
                        Case{u"'", u"'"}, Case{u"", u""}, Case{u"''", u""}}) {
    SCOPED_TRACE(Utf16ToUtf8(c.in));
    EXPECT_EQ(VadUtils::UnQuote(c.in, u'\''), c.out);
  }
}

TEST(Base64Test, PaddingAndLineBreaks) {
  // Three bytes give four characters with no padding; one or two leftover bytes are padded with
  // "==" or "=".
  EXPECT_EQ(Convert::ToBase64String(TBytes{'a', 'b', 'c'}), u"YWJj");
  EXPECT_EQ(Convert::ToBase64String(TBytes{'a'}), u"YQ==");
  EXPECT_EQ(Convert::ToBase64String(TBytes{'a', 'b'}), u"YWI=");
  // 57 bytes make one full line of 76 characters, which ends with CR LF; one byte more
  // starts a second line that has none.
  const TBytes line(57, 0);
  // 57 bytes are 19 groups of three, hence 76 characters.
  EXPECT_EQ(Convert::ToBase64String(line), u16(76, u'A') + u"\r\n");
  TBytes more = line;
  more.push_back(0xFF);
  EXPECT_EQ(Convert::ToBase64String(more), u16(76, u'A') + u"\r\n/w==");
}

TEST(GuidTest, LowerCaseGroups) {
  const TGuid g{0x00112233, 0x4455, 0x6677, {0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}};
  EXPECT_EQ(GuidToStringB(g), u"{00112233-4455-6677-8899-aabbccddeeff}");
  EXPECT_TRUE(SameGuid(g, g));
  EXPECT_FALSE(SameGuid(g, TGuid{}));
}

TEST(UriTest, UnescapeDataString) {
  EXPECT_EQ(TUri::UnescapeDataString(u"a%20b"), u"a b");
  // Each escape gives the character with that byte's value, so "%e9" alone gives U+00E9; lowercase
  // hex digits are accepted.
  EXPECT_EQ(TUri::UnescapeDataString(u"%e9%41"), u"\u00E9A");
  EXPECT_EQ(TUri::UnescapeDataString(u"plain"), u"plain");
  // A "%" without two hexadecimal digits after it, also at the very end of the text.
  for (const u16& bad : {u16(u"a%zz"), u16(u"a%"), u16(u"a%4"), u16(u"%%41")}) {
    SCOPED_TRACE(Utf16ToUtf8(bad));
    EXPECT_THROW(TUri::UnescapeDataString(bad), EConvertError);
  }
}

TEST(UriTest, MakeRelativeUri) {
  // The target is written relative to the folder of the first path: from /xl/ no step up is
  // needed, and from /xl/drawings/ one ".." is.
  EXPECT_EQ(TUri::MakeRelativeUri(u"/xl/workbook.xml", u"/xl/worksheets/sheet1.xml"), u"worksheets/sheet1.xml");
  EXPECT_EQ(TUri::MakeRelativeUri(u"/xl/drawings/d1.xml", u"/xl/media/i1.png"), u"../media/i1.png");
  EXPECT_EQ(TUri::MakeRelativeUri(u"a/b.xml", u"c/d.xml"), u"../c/d.xml");
}

TEST(MemoryStreamTest, FromAndToByteArrays) {
  const TBytes bytes{1, 2, 3, 4};
  // The stream holds the two bytes from index 1, {2, 3}, and starts at position 0, so writing 9
  // replaces the first of them.
  auto s = TMemoryStream_Create(bytes, 1, 2);
  EXPECT_EQ(s->Position(), 0);
  Stream_WriteByte(*s, 9);
  EXPECT_EQ(TMemoryStream_ToArray(*s), (TBytes{9, 3}));
  EXPECT_THROW(TMemoryStream_Create(bytes, 3, 2), ERangeError);
}

TEST(VadEncodingTest, WebNamesOfTheFixedTable) {
  EXPECT_EQ(TVadEncoding::WebName({1252}), u"Windows-1252");
  EXPECT_EQ(TVadEncoding::WebName({20932}), u"EUC-JP");
  EXPECT_EQ(TVadEncoding::WebName({51932}), u"euc-jp");
  EXPECT_EQ(TVadEncoding::WebName({50220}), u"iso-2022-jp");
  EXPECT_EQ(TVadEncoding::WebName({50222}), u"iso-2022-jp");
  EXPECT_EQ(TVadEncoding::WebName({37}), u"IBM037");
  EXPECT_EQ(TVadEncoding::WebName({65001}), u"utf-8");
  // A code page absent from the table gives an empty name.
  EXPECT_EQ(TVadEncoding::WebName({1252 + 100}), u"");
  // The table holds exactly 140 code pages under 139 distinct names.
  int pages = 0;
  std::set<u16> names;
  // Scanning every 16-bit code page counts the table's entries; 140 pages under 139 names leaves
  // one shared name, the one 50220 and 50222 have in common above.
  for (int32_t cp = 0; cp <= 65535; ++cp) {
    const u16v name = TVadEncoding::WebName({cp});
    if (name.empty()) continue;
    ++pages;
    names.insert(u16(name));
  }
  EXPECT_EQ(pages, 140);
  EXPECT_EQ(names.size(), 139u);
}

TEST(VadEncodingTest, DecodingNeverPassesTheBuffer) {
  const TVadEncoding cp1251{1251};
  const TBytes bytes{0xC0, 0xC1, 0xC2};
  char16_t buf[2] = {u'x', u'x'};
  // The buffer holds two characters, so only two of the three bytes are decoded and 2 is returned.
  EXPECT_EQ(TVadEncoding::GetCharsX(cp1251, bytes, std::span<char16_t>(buf, 2)), 2);
  EXPECT_EQ(buf[1], u'\u0411');
  // The count still covers all three bytes.
  EXPECT_EQ(TVadEncoding::GetCharCountX(cp1251, bytes), 3);
  EXPECT_EQ(TVadEncoding::GetByteCountX({65001}, u"\u00E9"), 2);
  EXPECT_TRUE(TUnicodeEncodingNoBom::GetPreamble().empty());
}

}  // namespace
}  // namespace moravex
