// 8-bit text of the older formats written as the BIFF8 strings the dispatcher reads: ASCII
// text crosses without decoding, and must come out as decoding it would give, in every code
// page, including those where ASCII bytes are not ASCII characters.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "SpreadsheetErrorCodes.h"
#include "platform/Encoding.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/xls/OldCodePage.h"

namespace moravex {
namespace {

using testing::ReaderErrorCode;

std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST(OldCodePage, BytesBecomeTheStringTheirDecodedTextMakes) {
  struct TCase {
    const char* Name;
    int32_t CodePage;
    std::string Bytes;
  };
  const TCase cases[] = {
      {"ASCII", 1252, "Payee"},
      {"empty", 1252, ""},
      {"Latin-1 range stays 8-bit", 1252, "caf\xE9"},
      {"the euro sign makes it wide", 1252, "\x80"},
      {"Cyrillic", 1251, "\xC0\xE1"},
      {"Shift-JIS, ASCII and a double byte", 932, "ab\x82\xA0"},
      {"UTF-16: ASCII bytes are no ASCII text", 1200, "abcd"},
  };
  for (const TCase& c : cases) {
    for (int32_t countSize : {0, 1, 2}) {
      SCOPED_TRACE(std::string(c.Name) + ", count size " + std::to_string(countSize));
      TBytes fast = {0xEE};  // appended to, never replaced
      AppendBiff8String(fast, countSize, Bytes(c.Bytes), TVadEncoding{c.CodePage});
      TBytes decoded = {0xEE};
      AppendBiff8String(decoded, countSize, DecodeBytes(c.Bytes, c.CodePage));
      EXPECT_EQ(fast, decoded);
    }
  }
  TBytes out;
  AppendBiff8String(out, 2, u"a\u20AC");
  EXPECT_EQ(out, (TBytes{2, 0, 1, 'a', 0, 0xAC, 0x20}));
}

// An Excel 95 workbook that declares UTF-16LE keeps a text of printable ASCII one byte a
// character and writes any other text as UTF-16LE: both roads (the decoded text, and the BIFF8
// string the converters build) read each as its writer meant.
TEST(OldCodePage, Excel95UnicodeReadsPrintableAsciiOneByteACharacter) {
  struct TCase {
    const char* Name;
    std::string Bytes;
    std::u16string Text;
  };
  const TCase cases[] = {
      {"ASCII, odd length", "Payee", u"Payee"},
      {"ASCII, even length", "Date", u"Date"},
      {"tab, carriage return and line feed are text", "a\tb\r\n", u"a\tb\r\n"},
      {"empty", "", u""},
      {"Latin-1 in UTF-16LE", std::string("C\0a\0f\0\xE9\0", 8), u"Caf\u00E9"},
      {"CJK in UTF-16LE", "\xE5\x65\x2C\x67\x9E\x8A", u"\u65E5\u672C\u8A9E"},
      {"euro in UTF-16LE", "\xAC\x20", u"\u20AC"},
      {"a control byte is no printable ASCII: UTF-16LE", std::string("\x01\0", 2), u"\u0001"},
      // DEL is a control character too: 7F 20 is superscript n, not DEL and a space.
      {"DEL is no printable ASCII: UTF-16LE", "\x7F\x20", u"\u207F"},
      {"DEL among printable bytes", "a\x7F", u"\u7F61"},
      {"odd count, not ASCII: the lone last byte does not decode", std::string("\xE9\0A", 3),
       u"\u00E9\uFFFD"},
      {"the ambiguity left: U+6261 U+6463 are the bytes of \"abcd\"", "abcd", u"abcd"},
  };
  const TVadEncoding page = Biff5EncodingOfRecord(1200);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(TVadEncoding::GetString(page, Bytes(c.Bytes)), c.Text);
    TBytes converted;
    AppendBiff8String(converted, 2, Bytes(c.Bytes), page);
    TBytes expected;
    AppendBiff8String(expected, 2, c.Text);
    EXPECT_EQ(converted, expected);
  }
  // Only the CODEPAGE word 1200 reads so; every other page decodes as it always has.
  EXPECT_EQ(TVadEncoding::GetString(Biff5EncodingOfRecord(1252), Bytes("\xE9")), u"\u00E9");
  EXPECT_EQ(TVadEncoding::GetString(TVadEncoding{1200}, Bytes("ab")), u"\u6261");
}

TEST(OldCodePage, ACountTooSmallForTheTextFails) {
  TBytes out;
  const std::string longText(256, 'x');
  EXPECT_EQ(ReaderErrorCode([&] { AppendBiff8String(out, 1, Bytes(longText), TVadEncoding{1252}); }),
            static_cast<int>(TXlsErr::InvalidString));
  EXPECT_EQ(ReaderErrorCode([&] { AppendBiff8String(out, 0, Bytes(longText), TVadEncoding{1252}); }),
            static_cast<int>(TXlsErr::InvalidString));
  EXPECT_NO_THROW(AppendBiff8String(out, 2, Bytes(longText), TVadEncoding{1252}));
}

// A body's prefix kept, its 8-bit string rewritten, what follows the string dropped; lengths
// past the body fail before anything is read.
TEST(OldCodePage, StringBodies) {
  const TVadEncoding page{1252};
  struct TCase {
    const char* Name;
    TBytes Body;
    size_t Prefix, TextAt;
    bool Length16;
    TBytes Expected;  // empty with Error set
    int Error = 0;
  };
  const TCase cases[] = {
      {"1-byte length", {9, 8, 2, 'h', 'i', 7}, 2, 2, false, {9, 8, 2, 0, 0, 'h', 'i'}},
      {"2-byte length", {9, 2, 0, 'h', 'i'}, 1, 1, true, {9, 2, 0, 0, 'h', 'i'}},
      {"text after a skipped byte", {1, 2, 3, 1, 'z'}, 2, 3, false, {1, 2, 1, 0, 0, 'z'}},
      {"empty body, nothing before the text", {}, 0, 0, false, {}},
      {"string past the body", {5, 'a'}, 0, 0, false, {}, static_cast<int>(TXlsErr::ErrorReadingRecord)},
      {"length word cut", {0, 0, 1}, 2, 2, true, {}, static_cast<int>(TXlsErr::ErrorReadingRecord)},
      {"body shorter than its prefix",
       {1, 'a'},
       6,
       0,
       false,
       {},
       static_cast<int>(TXlsErr::ErrorReadingRecord)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBytes out = {0xEE, 0xEE};  // replaced
    if (c.Error != 0) {
      EXPECT_EQ(
          ReaderErrorCode([&] { Biff8StringBodyInto(c.Body, c.Prefix, c.TextAt, c.Length16, page, out); }),
          c.Error);
      continue;
    }
    Biff8StringBodyInto(c.Body, c.Prefix, c.TextAt, c.Length16, page, out);
    EXPECT_EQ(out, c.Expected);
  }
}

}  // namespace
}  // namespace moravex
