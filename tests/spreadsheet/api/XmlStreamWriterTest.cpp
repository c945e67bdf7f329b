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

// The field path checks and narrows in blocks of eight units, four and four, or one by
// one, by length; given one byte a character, it checks blocks of sixteen, eight and eight,
// or one by one. A unit it must refuse is refused at every position of every length, a
// harmless neighbour of one is written, and a refused field leaves nothing behind, in
// either form (a unit above U+00FF has no one-byte form).
TEST(XmlStreamWriter, WritesAPlainFieldOnlyWhenItNeedsNeitherQuotesNorEncoding) {
  const u16 letters = u"0123456789abcdefghijklmnopqrstuvwxyz";
  for (const char16_t delimiter : {u',', u'\t', u'\u00A7'}) {
    // Each with whether the field may hold it.
    const std::pair<char16_t, bool> units[] = {
        {delimiter, false}, {u'"', false},      {u'\r', false},  {u'\n', false},     {u'\u0080', false},
        {u'\u00E9', false}, {u'\u012C', false}, {char16_t{0xD83D}, false}, {u' ', true},        {u'\x7F', true},
        {u'\x0B', true},    {u'!', true},       {u'#', true},     {delimiter == u',' ? u';' : u',', true}};
    for (size_t length = 0; length < letters.size(); ++length) {
      for (size_t at = 0; at <= length; ++at) {
        for (const auto& [unit, allowed] : units) {
          u16 text = letters.substr(0, length);
          if (at < length) text[at] = unit;  // at == length: the letters alone
          const bool plain = at == length || allowed;
          SCOPED_TRACE(testing::Message() << "delimiter " << int(delimiter) << ", length " << length << ", unit "
                                          << int(unit) << " at " << at);
          std::string narrow(text.begin(), text.end());
          const bool hasNarrowForm = unit <= 0xFF || at == length;
          for (const bool bytes : {false, true}) {
            if (bytes && !hasNarrowForm) continue;
            SCOPED_TRACE(bytes ? "one byte a character" : "UTF-16");
            TMemoryStream stream;
            {
              TXmlStreamWriter writer(stream, CP_UTF8, 0x2000, false);
              writer.Write(u'<');
              EXPECT_EQ(bytes ? writer.TryWritePlainField(narrow, delimiter) : writer.TryWritePlainField(text, delimiter),
                        plain);
              writer.Write(u'>');
            }
            const std::string expected =
                plain ? std::string("<").append(EncodeText(text, CP_UTF8)).append(">") : std::string("<>");
            EXPECT_EQ(stream.Bytes(), expected);
          }
        }
      }
    }
  }
}

// Where the path does not apply the field is left to the ordinary writes, and the bytes
// stay in order.
TEST(XmlStreamWriter, LeavesAFieldToTheOrdinaryWritesWhereThePathDoesNotApply) {
  {
    TMemoryStream stream;
    TXmlStreamWriter writer(stream, CP_ANSI, 0x2000, false);
    EXPECT_FALSE(writer.TryWritePlainField(u"12.50", u','));
  }
  {
    TMemoryStream stream;
    {
      TXmlStreamWriter writer(stream, CP_UTF8, 0x2000, false);
      writer.Write(char16_t{0xD83D});  // waits for its partner
      EXPECT_FALSE(writer.TryWritePlainField(u"12.50", u','));
      writer.Write(char16_t{0xDE00});
    }
    EXPECT_EQ(stream.Bytes(), "\xF0\x9F\x98\x80");
  }
  {
    TMemoryStream stream;
    {
      TXmlStreamWriter writer(stream, CP_UTF8, 8, false);
      EXPECT_FALSE(writer.TryWritePlainField(u"123456789", u','));  // longer than the byte buffer
      writer.Write(u"abcde");
      EXPECT_TRUE(writer.TryWritePlainField(u"12345678", u','));  // the buffer is written out first
    }
    EXPECT_EQ(stream.Bytes(), "abcde12345678");
  }
  {
    // The same for a field given one byte a character.
    TMemoryStream stream;
    {
      TXmlStreamWriter writer(stream, CP_UTF8, 8, false);
      EXPECT_FALSE(writer.TryWritePlainField(std::string_view("123456789"), u','));
      writer.Write(u"abcde");
      EXPECT_TRUE(writer.TryWritePlainField(std::string_view("12345678"), u','));
      writer.Write(char16_t{0xD83D});
      EXPECT_FALSE(writer.TryWritePlainField(std::string_view("9"), u','));
      writer.Write(char16_t{0xDE00});
    }
    EXPECT_EQ(stream.Bytes(), "abcde12345678\xF0\x9F\x98\x80");
    TMemoryStream ansi;
    TXmlStreamWriter writer(ansi, CP_ANSI, 0x2000, false);
    EXPECT_FALSE(writer.TryWritePlainField(std::string_view("12.50"), u','));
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
