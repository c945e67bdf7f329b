#include "spreadsheet/api/XmlStreamWriter.h"

#include <gtest/gtest.h>

#include "platform/Encoding.h"

namespace moravex {
namespace {

// Counts the writes a stream receives.
class TCountingStream : public TMemoryStream {
 public:
  int Writes = 0;
  int64_t Write(const void* buffer, int64_t count) override {
    ++Writes;
    return TMemoryStream::Write(buffer, count);
  }
};

// Refuses every write.
class TFullStream : public TMemoryStream {
 public:
  int64_t Write(const void*, int64_t) override { return 0; }
};

TEST(XmlStreamWriter, WritesTheMarkOnlyAtTheStartOfAStream) {
  struct TCase {
    const char* Name;
    int CodePage;
    std::string Before;
    std::string Expected;
  };
  const TCase cases[] = {
      {"UTF-8, empty stream", CP_UTF8, "", "\xEF\xBB\xBF"},
      {"ANSI has no mark", CP_ANSI, "", ""},
      {"UTF-16LE", CP_UTF16LE, "", "\xFF\xFE"},
      {"a stream past its start", CP_UTF8, "ab", "ab"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMemoryStream stream(c.Before);
    stream.SetPosition(static_cast<int64_t>(c.Before.size()));
    { TXmlStreamWriter writer(stream, c.CodePage, 0x2000, true); }
    EXPECT_EQ(stream.Bytes(), c.Expected);
  }
}

TEST(XmlStreamWriter, WritesValuesAsText) {
  TMemoryStream stream;
  {
    TXmlStreamWriter writer(stream, CP_ANSI, 0x2000, true);
    writer.Write(true);
    writer.Write(u' ');
    writer.Write(false);
    writer.Write(u' ');
    writer.Write(int32_t{-12});
    writer.Write(u' ');
    writer.Write(uint64_t{18446744073709551615u});
    writer.WriteLine(u"end");
    writer.WriteLine();
    writer.Write(u"");
  }
  EXPECT_EQ(stream.Bytes(), "-1 0 -12 18446744073709551615end\n\n");
}

// Small writes are collected: the stream gets few large blocks, and a string longer than
// the character buffer is converted whole.
TEST(XmlStreamWriter, CollectsTextIntoLargeWrites) {
  TCountingStream stream;
  const u16 longText(10000, u'x');
  {
    TXmlStreamWriter writer(stream, CP_UTF8, 0x2000, true);
    for (int i = 0; i < 1000; ++i) writer.Write(u';');
    EXPECT_EQ(stream.Writes, 0);
    writer.Write(u16v(longText));
    EXPECT_EQ(writer.CharCapacity(), 11024);
    writer.Flush();
  }
  EXPECT_EQ(stream.Size(), 3 + 1000 + 10000);
  EXPECT_LE(stream.Writes, 3);
}

// A pair of surrogates that arrives in two writes across a batch boundary stays one
// character; a surrogate without its partner becomes "?".
TEST(XmlStreamWriter, KeepsSurrogatePairsWholeAcrossBatches) {
  TMemoryStream stream;
  {
    TXmlStreamWriter writer(stream, CP_UTF8, 16, false);
    writer.Write(u16v(u16(TXmlStreamWriter::InitialCharCapacity - 1, u'a')));
    writer.Write(char16_t{0xD83D});
    writer.Write(char16_t{0xDE00});  // the buffer is full: the batch is converted here
    writer.Write(char16_t{0xDC00});
  }
  const std::string bytes(stream.Bytes());
  ASSERT_EQ(bytes.size(), TXmlStreamWriter::InitialCharCapacity - 1 + 4 + 1u);
  EXPECT_EQ(bytes.substr(bytes.size() - 5), "\xF0\x9F\x98\x80?");
}

// The writer encodes UTF-8 itself; its bytes must be the platform converter's, "?" for
// every surrogate without its partner, however small the byte buffer.
TEST(XmlStreamWriter, WritesUtf8AsThePlatformEncodesIt) {
  const struct {
    const char* Name;
    u16 Text;
  } cases[] = {
      {"ASCII", u"Date,Payee\n"},
      {"two, three and four bytes", u"caf\u00E9 \u20AC5 \U0001F600 \u07FF\u0800\uFFFF"},
      {"high surrogate before ASCII", u16(u"a") + char16_t{0xD83D} + u"b"},
      {"high surrogate before a high-low pair", u16(1, char16_t{0xD83D}) + u"\U0001F600"},
      {"low surrogate alone", u16(u"x") + char16_t{0xDE00} + u"y"},
      {"high surrogate at the end", u16(u"end") + char16_t{0xDBFF}},
  };
  for (const auto& c : cases) {
    for (const int32_t byteBuffer : {1, 5, 0x2000}) {
      SCOPED_TRACE(std::string(c.Name) + ", byte buffer " + std::to_string(byteBuffer));
      TMemoryStream stream;
      {
        TXmlStreamWriter writer(stream, CP_UTF8, byteBuffer, false);
        // Twice, the second time one unit at a time, so that pairs also arrive in halves.
        writer.Write(u16v(c.Text));
        for (const char16_t unit : c.Text) writer.Write(unit);
        writer.Flush();
      }
      EXPECT_EQ(stream.Bytes(), EncodeText(c.Text + c.Text, CP_UTF8));
    }
  }
}

TEST(XmlStreamWriter, FlushPassesAWriteErrorOnAndTheDestructorDoesNotRetry) {
  TFullStream stream;
  TXmlStreamWriter writer(stream, CP_UTF8, 0x2000, true);
  writer.Write(u"text");
  EXPECT_THROW(writer.Flush(), EWriteError);
  EXPECT_NO_THROW(writer.Flush());  // the failed bytes are gone; nothing is pending
}

TEST(XmlStreamWriter, AnUnknownCodePageFailsBeforeWriting) {
  TMemoryStream stream;
  EXPECT_ANY_THROW(TXmlStreamWriter(stream, 99999, 0x2000, true));
  EXPECT_EQ(stream.Size(), 0);
}

}  // namespace
}  // namespace moravex
