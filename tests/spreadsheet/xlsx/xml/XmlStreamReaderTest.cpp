#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "platform/Encoding.h"
#include "platform/Stream.h"
#include "spreadsheet/core/VevoZedException.h"
#include "spreadsheet/xlsx/xml/XmlStreamReader.h"
#include "ChunkedStream.h"

namespace moravex {
namespace {

constexpr size_t Block = TXmlStreamReader::BlockSize;

using testing::TChunkedStream;

// The bytes handed out, decoded: the parser decodes every run it hands on the same way.
u16 ReadAllChars(TXmlStreamReader& r) {
  std::string bytes;
  while (!r.Eof()) bytes += r.NextCharNotEOF();
  return DecodeBytes(bytes, CP_UTF8);
}

std::string Utf16Le(u16v s) { return EncodeText(s, CP_UTF16LE); }
std::string Utf16Be(u16v s) { return EncodeText(s, CP_UTF16BE); }

struct TEncodingCase {
  const char* name;
  std::string bytes;
  int codePage;
  u16 expected;
};
void PrintTo(const TEncodingCase& c, std::ostream* os) { *os << c.name; }

class EncodingDetection : public ::testing::TestWithParam<TEncodingCase> {};

TEST_P(EncodingDetection, DecodesFromTheFirstBytes) {
  const auto& c = GetParam();
  TMemoryStream stream(c.bytes);
  TXmlStreamReader r(stream);
  EXPECT_EQ(r.CodePage(), c.codePage);
  EXPECT_EQ(ReadAllChars(r), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EncodingDetection,
    ::testing::Values(
        TEncodingCase{"Utf8Bom", "\xEF\xBB\xBF<a>\xC3\xA9</a>", CP_UTF8, u"<a>\u00E9</a>"},
        TEncodingCase{"Utf8NoBom", "<a>\xE2\x82\xAC</a>", CP_UTF8, u"<a>\u20AC</a>"},
        TEncodingCase{"Utf8BomOnly", "\xEF\xBB\xBF", CP_UTF8, u""},
        TEncodingCase{"Utf16LeBom", "\xFF\xFE" + Utf16Le(u"<a>\u00E9</a>"), CP_UTF16LE, u"<a>\u00E9</a>"},
        TEncodingCase{"Utf16LeNoBom", Utf16Le(u"<a/>"), CP_UTF16LE, u"<a/>"},
        TEncodingCase{"Utf16BeBom", "\xFE\xFF" + Utf16Be(u"<a>\U0001F600</a>"), CP_UTF16BE,
                      u"<a>\U0001F600</a>"},
        TEncodingCase{"Utf16BeNoBom", Utf16Be(u"<a/>"), CP_UTF16BE, u"<a/>"},
        // The declaration is not consulted: the bytes are UTF-8 whatever it names.
        TEncodingCase{"DeclarationIgnored", "<?xml encoding=\"ISO-8859-1\"?><a>\xC3\xA9</a>", CP_UTF8,
                      u"<?xml encoding=\"ISO-8859-1\"?><a>\u00E9</a>"},
        TEncodingCase{"MalformedUtf8", "<a>\xFF\xC3</a>", CP_UTF8, u"<a>\uFFFD\uFFFD</a>"},
        // An odd last byte can never complete a UTF-16 character.
        TEncodingCase{"Utf16OddLastByte", "\xFF\xFE" + Utf16Le(u"<a/>") + "x", CP_UTF16LE, u"<a/>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XmlStreamReaderStart, EmptyStreamIsAnEmptyDocument) {
  TMemoryStream stream;
  TXmlStreamReader r(stream);
  EXPECT_TRUE(r.Eof());
  EXPECT_EQ(r.CharsInBuffer(), 0u);
  for (auto read : {+[](TXmlStreamReader& x) { x.NextChar(); }, +[](TXmlStreamReader& x) { x.PeekChar(); },
                    +[](TXmlStreamReader& x) { x.NextString(1); }}) {
    try {
      read(r);
      FAIL() << "read past the end";
    } catch (const EVevoZedException& e) {
      EXPECT_STREQ(e.what(), "Reached the end of the xml file.");
    }
  }
}

TEST(XmlStreamReaderStart, OneOrTwoBytesLeftAreNoXml) {
  for (std::string bytes : {"<", "<a", "<a/><"}) {
    TMemoryStream stream(bytes);
    stream.SetPosition(bytes.size() > 2 ? 3 : 0);  // counted from the current position
    try {
      TXmlStreamReader r(stream);
      FAIL() << bytes;
    } catch (const EVevoZedException& e) {
      EXPECT_STREQ(e.what(), "Invalid XML file.");
    }
  }
}

TEST(XmlStreamReaderStart, StartsAtTheStreamsPosition) {
  TMemoryStream stream(std::string("junk\xEF\xBB\xBF<a/>"));
  stream.SetPosition(4);
  TXmlStreamReader r(stream);
  EXPECT_EQ(ReadAllChars(r), u"<a/>");
}

// Documents whose special character lands on every byte offset around the first block
// boundary; each must read exactly as the whole text, also when the stream hands out its
// bytes in odd-sized pieces.
struct TBoundaryCase {
  const char* name;
  std::string prefix;  // byte-order mark or nothing
  int codePage;
  u16 special;
};
void PrintTo(const TBoundaryCase& c, std::ostream* os) { *os << c.name; }

class BlockBoundary : public ::testing::TestWithParam<TBoundaryCase> {};

TEST_P(BlockBoundary, NoCharacterIsSplit) {
  const auto& c = GetParam();
  const size_t unit = c.codePage == CP_UTF8 ? 1 : 2;
  for (int64_t chunk : {int64_t{1} << 30, int64_t{999}}) {
    for (size_t shift = 0; shift < 5; ++shift) {
      // Place the special character so that it starts shift units before the boundary. Each
    // block handed out must decode alone to its share of the text.
      size_t fillerUnits = (Block - c.prefix.size()) / unit - shift;
      u16 text = u16(u"<").append(fillerUnits - 1, u'a') + c.special + u"/>";
      std::string bytes = c.prefix + EncodeText(text, c.codePage);
      TChunkedStream stream(bytes, chunk);
      TXmlStreamReader r(stream);
      u16 blocks;
      while (r.CharsInBuffer() > 0) {
        const std::string_view block = r.Pending();
        blocks += DecodeBytes(block, CP_UTF8);
        r.Advance(block.size());
      }
      EXPECT_EQ(blocks, text) << c.name << " shift " << shift << " chunk " << chunk;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BlockBoundary,
    ::testing::Values(TBoundaryCase{"Utf8ThreeBytes", "", CP_UTF8, u"\u20AC"},
                      TBoundaryCase{"Utf8FourBytes", "", CP_UTF8, u"\U0001F600\U0001F600"},
                      TBoundaryCase{"Utf8BomFourBytes", "\xEF\xBB\xBF", CP_UTF8, u"\U0001F600"},
                      TBoundaryCase{"Utf16LeSurrogates", "\xFF\xFE", CP_UTF16LE, u"\U0001F600\U0001F600"},
                      TBoundaryCase{"Utf16LeNoBom", "", CP_UTF16LE, u"\U0001F600"},
                      TBoundaryCase{"Utf16BeSurrogates", "\xFE\xFF", CP_UTF16BE, u"\U0001F600\U0001F600"}),
    [](const auto& info) { return std::string(info.param.name); });

// Malformed UTF-8 runs longer than a block: no run may be held back whole (that would stall
// the reader), and the bytes come out as they went in.
TEST(XmlStreamReaderMalformed, LongRunsOfStrayBytesPassUnchanged) {
  for (std::string bytes : {std::string(Block + 100, '\x80'), "\xC3" + std::string(Block + 5, '\x80'),
                            "<" + std::string(Block - 2, 'a') + "\xE2\x82" + "b"}) {
    TMemoryStream stream(bytes);
    TXmlStreamReader r(stream);
    std::string out;
    while (!r.Eof()) out += r.NextCharNotEOF();
    EXPECT_EQ(out, bytes);
  }
}

TEST(XmlStreamReaderPutBack, BackupJustAfterARefillUsesTheReservedSlot) {
  std::string bytes = "<" + std::string(Block - 1, 'a') + "xyz";
  TMemoryStream stream(bytes);
  TXmlStreamReader r(stream);
  ASSERT_EQ(r.CharsInBuffer(), Block);
  r.Advance(Block);
  EXPECT_EQ(r.NextChar(), 'x');  // refills
  r.Backup('x');
  EXPECT_EQ(r.PeekChar(), 'x');
  // The last byte of the block before goes to the reserved slot.
  r.Backup('a');
  EXPECT_EQ(r.PeekChar(), 'a');
  // A third one in a row has no place; it fails instead of writing before the buffer.
  EXPECT_THROW(r.Backup('a'), EVevoZedException);
  EXPECT_EQ(r.NextString(4), "axyz");
  EXPECT_TRUE(r.Eof());
}

// NextString counts characters, not bytes: whole sequences, a four-byte one as two.
TEST(XmlStreamReaderPutBack, NextStringCountsCharactersAcrossRefills) {
  u16 text = u"<" + u16(Block * 2, u'\u00E9') + u"\U0001F600/>";
  const std::string bytes = EncodeText(text, CP_UTF8);
  TMemoryStream stream(bytes);
  TXmlStreamReader r(stream);
  EXPECT_EQ(r.NextString(static_cast<int64_t>(text.size()) - 2), bytes.substr(0, bytes.size() - 2));
  EXPECT_EQ(r.NextString(2), "/>");
  EXPECT_TRUE(r.Eof());
}

TEST(XmlStreamReaderPending, AdvancePastThePendingCharactersFails) {
  TMemoryStream stream(std::string("<a/>"));
  TXmlStreamReader r(stream);
  ASSERT_EQ(r.CharsInBuffer(), 4u);
  EXPECT_EQ(r.Pending(), "<a/>");
  r.Advance(2);
  EXPECT_EQ(r.Pending(), "/>");
  EXPECT_ANY_THROW(r.Advance(3));
  EXPECT_EQ(r.NextChar(), '/');
}

}  // namespace
}  // namespace moravex
