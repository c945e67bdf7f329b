#include "platform/Encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace moravex {
namespace {

// Readable form of bytes for failure messages.
std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string s;
  for (unsigned char c : bytes) {
    s += kDigits[c >> 4];
    s += kDigits[c & 15];
    s += ' ';
  }
  return s;
}

std::string Hex(u16v text) {
  std::string s;
  for (char16_t c : text) {
    s += Hex(std::string{static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)});
    s += "| ";
  }
  return s;
}

struct CodePageCase {
  const char* name;
  int codePage;
  u16 text;
  std::string bytes;
};

void PrintTo(const CodePageCase& c, std::ostream* os) { *os << c.name; }

class RoundTrip : public testing::TestWithParam<CodePageCase> {};

TEST_P(RoundTrip, EncodesToTheCodePageBytesAndDecodesBack) {
  const CodePageCase& c = GetParam();
  bool lossy = true;
  const std::string bytes = EncodeText(c.text, c.codePage, &lossy);
  EXPECT_EQ(Hex(bytes), Hex(c.bytes));
  EXPECT_FALSE(lossy);
  EXPECT_EQ(Hex(DecodeBytes(c.bytes, c.codePage)), Hex(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Encoding, RoundTrip,
    testing::Values(
        CodePageCase{"Western", 1252, u"Café Ñandú €5", "Caf\xE9 \xD1" "and\xFA \x80" "5"},
        CodePageCase{"CentralEuropean", 1250, u"Łódź, Žluťoučký kůň",
                     "\xA3\xF3" "d\x9F, \x8Elu\x9Dou\xE8k\xFD k\xF9\xF2"},
        CodePageCase{"Hebrew", 1255, u"שלום ₪", "\xF9\xEC\xE5\xED \xA4"},
        // The wave dash, circled digit and full-width minus differ between Microsoft's
        // Shift-JIS and the JIS one; statements come from Windows machines.
        CodePageCase{"Japanese", 932, u"日本円～①－ｱ",
                     "\x93\xFA\x96{\x89~\x81`\x87@\x81|\xB1"},
        CodePageCase{"Utf8", CP_UTF8, u"é€😀", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        CodePageCase{"Utf16LE", CP_UTF16LE, u"aé😀", std::string("a\0\xE9\0=\xD8\0\xDE", 8)},
        CodePageCase{"Utf16BE", CP_UTF16BE, u"aé😀", std::string("\0a\0\xE9\xD8=\xDE\0", 8)},
        CodePageCase{"Empty", 1252, u"", ""}),
    [](const testing::TestParamInfo<CodePageCase>& info) { return std::string(info.param.name); });

const u16 kLoneHigh{u'a', static_cast<char16_t>(0xD800), u'b'};
const u16 kLoneLow{u'a', static_cast<char16_t>(0xDC00), u'b'};

class Unmappable : public testing::TestWithParam<CodePageCase> {};

TEST_P(Unmappable, BecomesOneQuestionMarkAndIsReported) {
  const CodePageCase& c = GetParam();
  bool lossy = false;
  EXPECT_EQ(Hex(EncodeText(c.text, c.codePage, &lossy)), Hex(c.bytes));
  EXPECT_TRUE(lossy);
  EXPECT_EQ(Hex(EncodeText(c.text, c.codePage)), Hex(c.bytes));  // no flag wanted
}

INSTANTIATE_TEST_SUITE_P(
    Encoding, Unmappable,
    testing::Values(CodePageCase{"HebrewLetterIn1252", 1252, u"Aא", "A?"},
                    CodePageCase{"EmojiIn1252", 1252, u"😀x", "?x"},
                    CodePageCase{"EmojiIn932", 932, u"😀x", "?x"},
                    CodePageCase{"AccentIn1255", 1255, u"é₪", "?\xA4"},
                    CodePageCase{"AccentIn932", 932, u"é円", "?\x89~"},
                    // No best-fit guess: A with macron is not turned into A.
                    CodePageCase{"NoBestFit", 1252, u"Ā", "?"},
                    CodePageCase{"LoneSurrogateIn1252", 1252, kLoneHigh, "a?b"},
                    CodePageCase{"LoneSurrogateInUtf8", CP_UTF8, kLoneLow, "a?b"},
                    CodePageCase{"LoneSurrogateInUtf16", CP_UTF16LE, kLoneHigh,
                                 std::string("a\0?\0b\0", 6)}),
    [](const testing::TestParamInfo<CodePageCase>& info) { return std::string(info.param.name); });

class Undecodable : public testing::TestWithParam<CodePageCase> {};

TEST_P(Undecodable, BytesBecomeReplacementCharacters) {
  const CodePageCase& c = GetParam();
  EXPECT_EQ(Hex(DecodeBytes(c.bytes, c.codePage)), Hex(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Encoding, Undecodable,
    testing::Values(CodePageCase{"Utf8InvalidByte", CP_UTF8, u"a\uFFFDz", "a\xFFz"},
                    CodePageCase{"Utf8Overlong", CP_UTF8, u"\uFFFD\uFFFDz", "\xC0\xAFz"},
                    CodePageCase{"Utf8Truncated", CP_UTF8, u"a\uFFFD", "a\xE2\x82"},
                    CodePageCase{"Utf16OddLength", CP_UTF16LE, u"a\uFFFD", std::string("a\0z", 3)},
                    CodePageCase{"Utf16LoneSurrogate", CP_UTF16LE, u"\uFFFDa",
                                 std::string("\0\xD8" "a\0", 4)},
                    CodePageCase{"Hebrew", 1255, u"\uFFFDא", "\xFF\xE0"},
                    // ICU's own substitute here would be U+001A, a control character.
                    CodePageCase{"JapaneseSingleByte", 932, u"\uFFFDa", "\x80" "a"},
                    CodePageCase{"JapaneseTruncated", 932, u"あ\uFFFD", "\x82\xA0\x82"}),
    [](const testing::TestParamInfo<CodePageCase>& info) { return std::string(info.param.name); });

TEST(Encoding, CodePagesTheProgramUsesAreSupported) {
  for (int cp : {437, 850, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257,
                 1258, 10000, 20127, CP_UTF8, CP_UTF16LE, CP_UTF16BE}) {
    EXPECT_TRUE(IsCodePageSupported(cp)) << cp;
  }
  for (int cp : {0, -1, 1, 12345, 99999, INT_MAX}) {
    EXPECT_FALSE(IsCodePageSupported(cp)) << cp;
    EXPECT_THROW(DecodeBytes("a", cp), std::invalid_argument) << cp;
    EXPECT_THROW(EncodeText(u"a", cp), std::invalid_argument) << cp;
  }
}

TEST(Encoding, DetectsByteOrderMarks) {
  struct {
    std::string bytes;
    int codePage;
    size_t length;
  } const cases[] = {
      {"\xEF\xBB\xBF" "abc", CP_UTF8, 3},
      {"\xFF\xFE" "a", CP_UTF16LE, 2},
      {"\xFE\xFF", CP_UTF16BE, 2},
      {"\xEF\xBB", 0, 0},  // cut short
      {"\xBB\xEF", 0, 0},
      {"abc", 0, 0},
      {"", 0, 0},
  };
  for (const auto& c : cases) {
    size_t length = 99;
    EXPECT_EQ(DetectBom(c.bytes, length), c.codePage) << Hex(c.bytes);
    EXPECT_EQ(length, c.length) << Hex(c.bytes);
  }
  EXPECT_EQ(BomOf(CP_UTF8), "\xEF\xBB\xBF");
  EXPECT_EQ(BomOf(CP_UTF16LE), "\xFF\xFE");
  EXPECT_EQ(BomOf(CP_UTF16BE), "\xFE\xFF");
  EXPECT_EQ(BomOf(1252), "");
}

TEST(Encoding, DecodeTextLetsTheByteOrderMarkDecideAndSkipsIt) {
  EXPECT_EQ(DecodeText("\xEF\xBB\xBF\xC3\xA9", 1252), u"é");
  EXPECT_EQ(DecodeText(std::string("\xFF\xFE\xE9\0", 4), 1252), u"é");
  EXPECT_EQ(DecodeText(std::string("\xFE\xFF\0\xE9", 4), CP_UTF8), u"é");
  EXPECT_EQ(DecodeText("\xFF\xFE", 1252), u"");
  // Without a mark the given code page holds.
  EXPECT_EQ(DecodeText("\xE9", 1252), u"é");
  EXPECT_EQ(DecodeText("\xF9", 1255), u"ש");
  // DecodeBytes leaves the mark to the caller.
  EXPECT_EQ(DecodeBytes("\xEF\xBB\xBF" "a", CP_UTF8), u"\uFEFFa");
}

// Texts of several megabytes are converted in windows; characters cut at a window boundary
// must come through whole.
TEST(Encoding, LargeTextsConvertWithoutLoss) {
  const u16 unit = u"é日😀";
  const std::string unitUtf8 = "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80";
  constexpr size_t kRepeats = 1'200'000;  // ~11 MB of UTF-8
  u16 text = u"a";
  std::string utf8 = "a";
  text.reserve(1 + unit.size() * kRepeats);
  utf8.reserve(1 + unitUtf8.size() * kRepeats);
  for (size_t i = 0; i < kRepeats; ++i) {
    text += unit;
    utf8 += unitUtf8;
  }
  bool lossy = true;
  EXPECT_TRUE(EncodeText(text, CP_UTF8, &lossy) == utf8);
  EXPECT_FALSE(lossy);
  EXPECT_TRUE(DecodeBytes(utf8, CP_UTF8) == text);
  EXPECT_TRUE(DecodeBytes(utf8.substr(1), CP_UTF8) == text.substr(1));
  const std::string utf16 = EncodeText(text, CP_UTF16BE);
  ASSERT_EQ(utf16.size(), text.size() * 2);
  EXPECT_TRUE(DecodeBytes(utf16, CP_UTF16BE) == text);
}

// A UTF-8 statement without a byte-order mark, read with a single-byte page chosen, is read as
// UTF-8 only when its bytes say so beyond doubt; a multi-byte page keeps the choice.
TEST(Encoding, ReadingCodePageTakesUtf8OnlyWhenTheBytesAreUtf8) {
  const struct {
    const char* name;
    std::string bytes;
    int chosen;
    int expected;
  } cases[] = {
      {"accented UTF-8 in 1252", "campa\xC3\xB1" "a", 1252, CP_UTF8},
      {"UTF-8 in Polish", "\xC5\x81\xC3\xB3" "d\xC5\xBA", 1250, CP_UTF8},
      {"four-byte sequence", "x \xF0\x9F\x98\x80", 1252, CP_UTF8},
      {"plain ASCII", "Date,Amount\r\n", 1252, 1252},
      {"Western letters", "Cr\xE8me br\xFBl\xE9" "e", 1252, 1252},
      {"one bad byte after UTF-8", "campa\xC3\xB1" "a \xE9", 1252, 1252},
      {"UTF-8 cut short at the end", "caf\xC3", 1252, 1252},
      {"overlong form", "\xC0\xAF", 1252, 1252},
      {"encoded surrogate", "\xED\xA0\x80", 1252, 1252},
      {"Japanese stays as chosen", "\xE6\x9D\xB1\xE4\xBA\xAC", 932, 932},
      {"UTF-16 stays as chosen", "\xC3\xA9", CP_UTF16LE, CP_UTF16LE},
      {"empty", "", 1252, 1252},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadingCodePage(c.bytes, c.chosen), c.expected);
  }
  EXPECT_TRUE(IsSingleByteCodePage(1255));
  EXPECT_FALSE(IsSingleByteCodePage(932));
  EXPECT_FALSE(IsSingleByteCodePage(CP_UTF8));
  EXPECT_FALSE(IsSingleByteCodePage(12345));
}

// What a page writes for each unit alone, against the encoder itself: a text's bytes are counted
// from these entries, so any unit whose entry differs from EncodeText would cut a FITID in the
// wrong place or past the bound. Every unit of the plane, under the Asian pages and two
// single-byte ones; and what a reading of the bytes shows is itself written the same.
TEST(Encoding, PageUnitsAreWhatTheEncoderWritesForEachUnit) {
  for (int page : {932, 936, 1252, 1255}) {
    SCOPED_TRACE(page);
    const TPageUnits* units = PageUnits(page);
    ASSERT_NE(units, nullptr);
    int wrong = 0;
    for (unsigned c = 0; c < 0x10000 && wrong < 5; ++c) {
      const char16_t unit = static_cast<char16_t>(c);
      const std::string bytes = EncodeText(u16v(&unit, 1), page);
      const TPageUnits::TUnit& entry = (*units)[unit];
      const bool same = entry.Bytes == bytes.size() &&
                        (bytes.empty() || (DecodeBytes(bytes, page) == u16(1, entry.Shown) &&
                                           EncodeText(u16(1, entry.Shown), page) == bytes));
      if (!same) ++wrong;
      EXPECT_TRUE(same) << std::hex << c << ": " << int(entry.Bytes) << " bytes, " << bytes.size() << " written";
    }
  }
}

// The Japanese page, as its encoder writes it: ASCII and half-width katakana one byte, the
// letters it has two, one it lacks a single "?" (the yen sign, overline and broken bar among
// them), a default-ignorable one nothing, a lone surrogate "?"; a pair is one character, "?" or
// nothing, so the entries leave pairs out.
TEST(Encoding, JapanesePageUnits) {
  const TPageUnits& units = *PageUnits(932);
  const struct {
    char16_t unit;
    char16_t shown;
    int bytes;
  } cases[] = {{u'A', u'A', 1},           {u'\\', u'\\', 1},       {u'~', u'~', 1},
               {u'\uFF61', u'\uFF61', 1}, {u'\uFF9F', u'\uFF9F', 1}, {u'\uFF60', u'?', 1},
               {u'\u6771', u'\u6771', 2}, {u'\u0416', u'\u0416', 2}, {u'\u3042', u'\u3042', 2},
               {u'\u00A5', u'?', 1},       {u'\u203E', u'?', 1},       {u'\u00A6', u'?', 1},
               {u'\u00E9', u'?', 1},       {u'\u200B', 0, 0},          {u'\uFEFF', 0, 0},
               {u'\xD800', u'?', 1},       {u'\xDC00', u'?', 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << unsigned(c.unit));
    EXPECT_EQ(units[c.unit].Bytes, c.bytes);
    if (c.bytes != 0) {
      EXPECT_EQ(units[c.unit].Shown, c.shown);
    }
  }
  EXPECT_EQ(EncodeText(u"\U0001F600", 932), "?");
  EXPECT_EQ(EncodeText(u"\U000E0100", 932), "");
  // Pages whose characters' bytes are not each their own have no entries.
  for (int page : {CP_UTF8, CP_UTF16LE, CP_UTF16BE}) EXPECT_EQ(PageUnits(page), nullptr) << page;
}

}  // namespace
}  // namespace moravex
