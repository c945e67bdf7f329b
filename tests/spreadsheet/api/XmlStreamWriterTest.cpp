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
