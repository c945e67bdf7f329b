// A statement file's bytes decoded in pieces must give the lines that decoding the whole text
// and splitting it gives, wherever the pieces are cut: no character, no "\r\n" and no byte
// that does not decode may come out differently at a cut.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string_view>
#include <string>
#include <vector>

#include "platform/Encoding.h"
#include "platform/StringList.h"
#include "platform/TextUtils.h"
#include "statement/StatementLines.h"
#include "TestFolders.h"

namespace moravex {
namespace {

TEST(StatementLinesTest, PiecesGiveTheLinesOfTheWholeText) {
  const struct {
    const char* what;
    std::string bytes;
    int codePage;
  } cases[] = {
      {"empty", "", CP_UTF8},
      {"CRLF, LF, lone CR, blank lines", "Date,Amount\r\n1/2/2024,5\n\r\n3/4/2024,6\r7\n\n", CP_UTF8},
      {"last line without a break", "a\nb\r\nlast", CP_UTF8},
      {"break at the very end is CR", "a\r\nb\r", CP_UTF8},
      {"UTF-8 with its mark, letters of two to four bytes",
       "\xEF\xBB\xBF" "Caf\xC3\xA9\n\xE2\x82\xAC 5\r\n\xF0\x9F\x98\x80 x\n", CP_ANSI},
      {"bytes that do not decode as UTF-8", "a\xE2\x82\nb\xC3\r\n\xFF\xFE x\n\x80", CP_UTF8},
      {"windows-1252", "Caf\xE9\r\n\x80 5\r\n", CP_ANSI},
      {"ASCII alone, long enough for several pieces", "Date,Memo\r\n01/02/2024,A\r02/02/2024,B\n\n", CP_UTF8},
      {"a page that reads some ASCII bytes as other units", "a\x1A\x1C\x7F\r\nb\n", 437},
      {"Shift-JIS, second bytes that look like ASCII", "\x83\x5C\x83\x7C\n\x95\x5C\r\n\x82\xA0\n", 932},
      {"UTF-8 marks past the start, where a piece may begin",
       "a\n\xEF\xBB\xBF" "b\r\n\xEF\xBB\xBF\n", CP_UTF8},
      {"U+FFFE and U+FFFF, the edges of the surrogates",
       "\xEF\xBF\xBE\xEF\xBF\xBF\n\xED\x9F\xBF\xEE\x80\x80\n", CP_UTF8},
      {"encoded surrogates and overlong forms", "\xED\xA0\x80\xED\xBF\xBF\n\xC0\xAF\xE0\x80\xAF\n", CP_UTF8},
      {"UTF-16 with its mark (decoded whole)", std::string("\xFF\xFE" "a\0\r\0\n\0\n\0b\0", 12), CP_UTF8},
  };
  for (const auto& c : cases) {
    TStringList whole;
    whole.SetText(DecodeText(c.bytes, c.codePage));
    for (const size_t chunk : {size_t(1), size_t(2), size_t(3), size_t(5), size_t(1) << 20}) {
      SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(chunk));
      TStringList pieces;
      pieces.Add(u"left from before");
      DecodeLines(c.bytes, c.codePage, pieces, chunk);
      EXPECT_EQ(pieces.Items(), whole.Items());
      // Into a block: every unit of four-byte letters and undecodable bytes comes back as is.
      TLineBlock block{TStringList(std::vector<u16>{u"left from before"})};
      DecodeLines(c.bytes, c.codePage, block, chunk);
      EXPECT_EQ(block.Lines(), whole.Items());
    }
  }
}

// UTF-8 lines whose bytes go into the block as they are must give the lines the decoder gives,
// for every character and for every pair of bytes a longer character may begin with. Pieces of
// one byte end at each line, so each line is judged on its own.
TEST(StatementLinesTest, KeptUtf8GivesTheDecodersLinesForEveryCharacter) {
  std::string characters;
  for (char32_t c = 0; c < 0x110000; c += c < 0x10000 ? 1 : 0x3FF) {
    if ((c >= 0xD800 && c < 0xE000) || c == u'\r' || c == u'\n') continue;
    characters += 'x';
    ForEachUtf8Byte(c, [&](uint8_t b) { characters += static_cast<char>(b); });
    characters += '\n';
  }
  std::string starts;
  for (unsigned lead = 0x80; lead < 0x100; ++lead)
    for (unsigned second = 0; second < 0x100; ++second)
      for (const unsigned third : {0x00u, 0x0Au, 0x41u, 0x7Fu, 0x80u, 0x8Fu, 0x90u, 0x9Fu, 0xA0u, 0xBFu, 0xC0u, 0xFFu}) {
        if (second == '\n' || second == '\r' || third == '\n' || (lead < 0xC0 && third != 0)) continue;
        starts += {'y', static_cast<char>(lead), static_cast<char>(second), static_cast<char>(third), '\n'};
      }
  for (const std::string* bytes : {&characters, &starts}) {
    TStringList whole;
    whole.SetText(DecodeText(*bytes, CP_UTF8));
    for (const size_t chunk : {size_t(1), size_t(1) << 24}) {
      SCOPED_TRACE(chunk);
      TStringList list;
      DecodeLines(*bytes, CP_UTF8, list, chunk);
      EXPECT_EQ(list.Items(), whole.Items());
      TLineBlock block;
      DecodeLines(*bytes, CP_UTF8, block, chunk);
      EXPECT_EQ(block.Lines(), whole.Items());
    }
  }
}

TEST(StatementLinesTest, UnknownCodePageLeavesTheLines) {
  TStringList lines;
  lines.Add(u"kept");
  EXPECT_ANY_THROW(DecodeLines("a\nb\n", 4242, lines));
  ASSERT_EQ(lines.Count(), 1);
  EXPECT_EQ(lines[0], u"kept");
  TLineBlock block(lines);
  EXPECT_ANY_THROW(DecodeLines("a\nb\n", 4242, block));
  EXPECT_EQ(block.Lines(), lines.Items());
}

// A file read in pieces must give the lines of the whole file decoded in the code page its
// whole bytes are read in: the guess of UTF-8 for a single-byte page, the byte-order mark and
// the lines must not depend on where a piece ends, even when the guess turns late.
TEST(StatementLinesTest, AFileReadInPiecesGivesTheLinesOfTheWholeRead) {
  const std::string longLine(300, 'w');
  const struct {
    const char* what;
    std::string bytes;
    int codePage;
  } cases[] = {
      {"empty", "", CP_ANSI},
      {"ASCII in windows-1252", "Date,Amount\r\n1/2/2024,5\n\r\n3/4/2024,6\r7\n\nlast", CP_ANSI},
      {"UTF-8 in windows-1252, first line", "Caf\xC3\xA9\r\nb\nc\nd\ne\n", CP_ANSI},
      {"UTF-8 in windows-1252, after ASCII lines", "a\r\nb\nc\nd\ne\nCaf\xC3\xA9\n\xE2\x82\xAC\n", CP_ANSI},
      {"UTF-8 beyond ASCII, then a byte that is not", "Caf\xC3\xA9\nb\nc\nd\ne\nf\nCaf\xE9\ng\n", CP_ANSI},
      {"not UTF-8 first, then bytes that read as it", "Caf\xE9\nb\nc\nd\nCaf\xC3\xA9\n", CP_ANSI},
      {"UTF-8 of four bytes in a single-byte page", "a\nb\nc\n\xF0\x9F\x98\x80 x\r\n", 1250},
      {"a character cut short before a line feed", "a\nb\xC3\nc\xC3\xA9\n", CP_ANSI},
      {"UTF-8 with its mark, read in windows-1252", "\xEF\xBB\xBF" "Caf\xC3\xA9\nb\xE9\n", CP_ANSI},
      {"UTF-16 with its mark (decoded whole)", std::string("\xFF\xFE" "a\0\r\0\n\0\n\0b\0", 12), CP_ANSI},
      {"a page that reads some ASCII bytes as other units", "a\x1A\x1C\x7F\r\nb\n", 437},
      {"Shift-JIS that reads as UTF-8 stays Shift-JIS", "\x83\x5C\n\xC3\xA9\r\n", 932},
      {"lines longer than a piece, CR LF everywhere", longLine + "\r\n" + longLine + "\r\n\r\nx" + longLine, CP_UTF8},
  };
  testing::TTempFolder folder("moravex-lines");
  const std::filesystem::path path = folder.Path() / "statement.csv";
  for (const auto& c : cases) {
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
    }
    TLineBlock whole;
    DecodeLines(c.bytes, ReadingCodePage(c.bytes, c.codePage), whole);
    for (const size_t piece : {size_t(1), size_t(5), size_t(7), size_t(13), size_t(64), size_t(1) << 20}) {
      SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
      TLineBlock read{TStringList(std::vector<u16>{u"left from before"})};
      TFileReader file(path);
      DecodeFileLines(file, c.codePage, read, piece);
      EXPECT_EQ(read.Lines(), whole.Lines());
    }
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "a\nb\n";
  TLineBlock kept{TStringList(std::vector<u16>{u"kept"})};
  TFileReader file(path);
  EXPECT_ANY_THROW(DecodeFileLines(file, 4242, kept));
  EXPECT_EQ(kept.Lines(), std::vector<u16>{u"kept"});
}

// Text handed over in pieces cut anywhere (two cuts, every pair of places) gives the lines of
// the whole text: a line, a "\r\n" or a character cut between two pieces is still one.
TEST(StatementLinesTest, AFeedOfPiecesCutAnywhereGivesTheLinesOfTheWholeText) {
  const std::string cases[] = {
      "",
      "Date,Amount\r\n1/2/2024,5\n\r\n3/4/2024,6\r7\n\n",
      "a\nb\r\nlast",
      "a\r\nb\r",
      "\xEF\xBB\xBF" "Caf\xC3\xA9\n\xE2\x82\xAC 5\r\n\xF0\x9F\x98\x80 x\n",
      "\"Corner\nMarket\",z\n\"a\r\nb\",?x\n",
      "a\n\xEF\xBB\xBF" "b\r\n\xEF\xBB\xBF\n",
  };
  for (size_t k = 0; k < std::size(cases); ++k) {
    const std::string& text = cases[k];
    TLineBlock whole;
    DecodeLines(text, CP_UTF8, whole);
    for (size_t first = 0; first <= text.size(); ++first) {
      for (size_t second = first; second <= text.size(); ++second) {
        SCOPED_TRACE(::testing::Message() << "text " << k << ", cut at " << first << " and " << second);
        TUtf8LineFeed feed;
        feed.Take(std::string_view(text).substr(0, first));
        feed.Take(std::string_view(text).substr(first, second - first));
        feed.Take(std::string_view(text).substr(second));
        EXPECT_EQ(feed.Finish().Lines(), whole.Lines());
      }
    }
  }
}

// The marks a feed drops are those opening the text, as many as it is told, and a feed that
// has finished starts its next text anew.
TEST(StatementLinesTest, AFeedDropsTheMarksOpeningTheTextOnly) {
  const std::string mark = "\xEF\xBB\xBF";
  struct TCase {
    int Skip;
    std::string Text;
    std::vector<u16> Lines;
  } cases[] = {
      {1, mark + mark + "a\n" + mark, {u"\uFEFFa", u"\uFEFF"}},
      {2, mark + mark + "a\n" + mark, {u"a", u"\uFEFF"}},
      {2, mark + mark + mark + "a", {u"\uFEFFa"}},
      {2, mark + "\n" + mark + "b", {u"", u"\uFEFFb"}},
      {2, "\xEF\xBB" "a", {u"\uFFFDa"}},
  };
  for (size_t k = 0; k < std::size(cases); ++k) {
    const TCase& c = cases[k];
    SCOPED_TRACE(::testing::Message() << "case " << k);
    TUtf8LineFeed feed(c.Skip);
    for (const char b : c.Text) feed.Take(std::string_view(&b, 1));
    EXPECT_EQ(feed.Finish().Lines(), c.Lines);
    feed.Take(c.Text);
    EXPECT_EQ(feed.Finish().Lines(), c.Lines);
  }
}

}  // namespace
}  // namespace moravex
