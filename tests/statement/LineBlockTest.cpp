#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/StringList.h"
#include "statement/LineBlock.h"

namespace moravex {
namespace {

// Lines whose units take every width the block stores, and the units a text decoder would
// refuse or join: a surrogate pair, lone surrogates, U+0000 and U+FFFF.
std::vector<u16> AwkwardLines() {
  return {u"Date,Memo,Amount",
          u"",
          u"01/02/2024,Caf\u00E9 \u20AC,-4.50",
          u"\u007F\u0080\u07FF\u0800\uFFFF",
          u"pair \U0001F600 and lone \xD83D and \xDE00",
          u16(u"nul\0inside", 10),
          u"  blank edges  ",
          u" \t\x1F "};
}

TEST(LineBlockTest, GivesBackEveryLineExactly) {
  const TStringList list(AwkwardLines());
  const TLineBlock block(list);
  ASSERT_EQ(block.Count(), list.Count());
  u16 buffer = u"left over from before";
  for (int i = 0; i < list.Count(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(block.Get(i, buffer), list[i]);
    EXPECT_EQ(block[i], list[i]);
    EXPECT_EQ(block.Blank(i), TrimView(list[i]).empty());
  }
  EXPECT_EQ(block.Lines(), list.Items());
  EXPECT_EQ(block.Text(u"\n"), list.Text(u"\n"));
  EXPECT_EQ(block.Head(2).Items(), (std::vector<u16>{list[0], list[1]}));
  EXPECT_EQ(block.Head(100).Count(), list.Count());
  EXPECT_THROW(block[list.Count()], std::out_of_range);
  EXPECT_THROW(block[-1], std::out_of_range);
  // No byte of a wider unit reads as an ASCII one.
  EXPECT_TRUE(block.Holds(u','));
  EXPECT_FALSE(block.Holds(u'"'));
  EXPECT_FALSE(block.Holds(u'\x3D'));  // U+20AC is stored as E2 82 AC, U+FFFF as EF BF BF
  EXPECT_FALSE(TLineBlock().Holds(u','));
}

// Bytes taken into the block as they are must be exactly what Append would have written for
// their decoded units; anything a decoder reads otherwise must be refused.
TEST(LineBlockTest, KeepsAsItIsOnlyUtf8OfCharactersBelowFourBytes) {
  const struct {
    const char* what;
    std::string_view bytes;
    bool kept;
  } cases[] = {
      {"nothing", "", true},
      {"ASCII, a control and DEL", "Date,\x01\x7F", true},
      {"two and three bytes, U+FFFF, a mark", "Caf\xC3\xA9 \xE2\x82\xAC \xEF\xBF\xBF \xEF\xBB\xBF", true},
      {"the last before the surrogates, the first after", "\xED\x9F\xBF\xEE\x80\x80", true},
      {"four bytes: kept as two surrogates", "a \xF0\x9F\x98\x80", false},
      {"an encoded surrogate", "\xED\xA0\x80", false},
      {"overlong forms", "\xC0\xAF", false},
      {"overlong of three bytes", "\xE0\x80\xAF", false},
      {"cut short at the end", "ok \xE2\x82", false},
      {"cut short by ASCII", "\xC3" "A", false},
      {"a lone continuation byte", "a\x80" "b", false},
      {"windows-1252 letters", "Caf\xE9", false},
      {"a non-ASCII byte after a long ASCII run", "0123456789abcdef\xFF", false},
  };
  for (const auto& c : cases) EXPECT_EQ(TLineBlock::IsKeptForm(c.bytes), c.kept) << c.what;
}

// ASCII runs are widened several bytes at a time: a wider unit at any place of a long line,
// in the first run of sixteen or eight bytes, the last or between, ends the run where it
// stands, and the runs after it are widened again; the buffer a longer line left is reused.
TEST(LineBlockTest, AWiderUnitAnywhereInALineComesBackExactly) {
  u16 ascii;
  for (size_t i = 0; i < 40; ++i) ascii += static_cast<char16_t>(u' ' + (i * 7) % 95);
  for (const char16_t wide : {u'\u00E9', u'\u20AC', u'\xD83D'})
    for (size_t at = 0; at <= ascii.size(); ++at)
      for (size_t second = at; second <= ascii.size() + 1; ++second) {
        SCOPED_TRACE(testing::Message() << at << " " << second);
        u16 line = ascii;
        line.insert(at, 1, wide);
        line.insert(second, 1, u'\u00FF');
        TLineBlock block;
        block.Append(line);
        u16 buffer(100, u'#');
        ASSERT_EQ(block.Get(0, buffer), line);
      }
}

// A line longer than the buffer it is read into is decoded a few thousand units at a time:
// a unit of two or three bytes at any place near where one stretch ends comes back whole,
// into an empty buffer, a shorter one and one long enough already.
TEST(LineBlockTest, ALineLongerThanItsBufferComesBackExactlyAcrossItsStretches) {
  u16 ascii;
  for (size_t i = 0; i < 9000; ++i) ascii += static_cast<char16_t>(u'a' + i % 26);
  for (const char16_t wide : {u'\u00E9', u'\u20AC'})
    for (const size_t near : {size_t{4096}, size_t{8192}})
      for (size_t at = near - 6; at <= near + 3; ++at) {
        SCOPED_TRACE(testing::Message() << at);
        u16 line = ascii;
        // Units before at widen the bytes before it: a run of wide ones shifts the place.
        for (size_t k = at - 3; k <= at; ++k) line[k] = wide;
        TLineBlock block;
        block.Append(line);
        for (u16 buffer : {u16(), u16(100, u'#'), u16(line.size() + 5, u'#')}) ASSERT_EQ(block.Get(0, buffer), line);
      }
}

// A block built a line at a time, with too little room reserved or none, moves to a larger
// one as it fills and loses nothing written before.
TEST(LineBlockTest, AppendedLinesOutgrowTheirRoom) {
  for (const size_t reserved : {size_t(0), size_t(1), size_t(7), size_t(1000)}) {
    SCOPED_TRACE(reserved);
    TLineBlock block;
    block.Reserve(reserved, 1);
    std::vector<u16> expected;
    for (int round = 0; round < 40; ++round)
      for (const u16& line : AwkwardLines()) {
        block.Append(line);
        expected.push_back(line);
      }
    EXPECT_EQ(block.Lines(), expected);
  }
  TLineBlock reservedOnly;
  reservedOnly.Reserve(100, 10);
  EXPECT_TRUE(reservedOnly.Empty());
}

// A block moved away (as the window sets the kept lines aside during a load) leaves an empty
// one; a cleared block is empty and may be filled again.
TEST(LineBlockTest, MovedAndClearedBlocksAreEmpty) {
  TLineBlock block{TStringList(AwkwardLines())};
  TLineBlock aside(std::move(block));
  EXPECT_EQ(block.Count(), 0);
  EXPECT_EQ(block.Text(), u"");
  EXPECT_EQ(aside[2], AwkwardLines()[2]);
  aside.Clear();
  EXPECT_TRUE(aside.Empty());
  aside = TLineBlock(TStringList(std::vector<u16>{u"one"}));
  EXPECT_EQ(aside.Lines(), std::vector<u16>{u"one"});
  EXPECT_TRUE(TLineBlock(TStringList()).Empty());
}

// A large statement's lines are kept packed in pieces. With pieces of a few bytes every
// line lies at a piece's edge and some are longer than a piece: each still comes back
// exactly, read in order, backwards (a piece unpacked anew each time) or skipping about, the ASCII units of
// packed pieces are found and no others, and a block moved away starts afresh.
TEST(LineBlockTest, PackedPiecesGiveBackEveryLineExactly) {
  const size_t saved = TLineBlock::PackBytes;
  for (const size_t pieceBytes : {size_t(1), size_t(5), size_t(64)}) {
    SCOPED_TRACE(pieceBytes);
    TLineBlock::PackBytes = pieceBytes;
    TLineBlock block;
    block.Reserve(10, 10);
    std::vector<u16> expected;
    for (int round = 0; round < 30; ++round)
      for (const u16& line : AwkwardLines()) {
        block.Append(line);
        expected.push_back(line);
      }
    block.Append(u"#");
    expected.push_back(u"#");
    EXPECT_EQ(block.Lines(), expected);
    // One buffer through every walk: forwards (the piece unpacked last serves the next line),
    // backwards, and in strides that skip pieces and come back.
    const int n = block.Count();
    std::vector<int> order;
    for (int i = 0; i < n; ++i) order.push_back(i);
    for (int i = n - 1; i >= 0; --i) order.push_back(i);
    for (int i = 0; i < 7 * n; i += 7) order.push_back(i % n);
    u16 buffer;
    for (const int i : order) {
      ASSERT_EQ(block.Get(i, buffer), expected[static_cast<size_t>(i)]) << i;
      ASSERT_EQ(block.Blank(i), TrimView(expected[static_cast<size_t>(i)]).empty()) << i;
    }
    EXPECT_TRUE(block.Holds(u','));
    EXPECT_TRUE(block.Holds(u'#'));  // only in the open piece
    EXPECT_FALSE(block.Holds(u'"'));
    EXPECT_FALSE(block.Holds(u'\x3D'));
    EXPECT_EQ(TLineBlock(TStringList(expected)).Text(), TStringList(expected).Text());

    TLineBlock aside(std::move(block));
    EXPECT_TRUE(block.Empty());
    block.Append(u"again");
    EXPECT_EQ(block.Lines(), std::vector<u16>{u"again"});
    EXPECT_FALSE(block.Holds(u','));
    EXPECT_EQ(aside[static_cast<int>(expected.size()) - 2], expected[expected.size() - 2]);
    aside.Clear();
    EXPECT_FALSE(aside.Holds(u','));
  }
  TLineBlock::PackBytes = saved;
}

// Packed pieces are kept one after another in blocks of a megabyte and more, packed straight
// into the room left or, where their worst case might not fit, packed aside and then copied
// into the room or a new block. Pieces of many packed sizes, half their lines packing small
// and half not, fill more than one block and meet a block's end both with room for their
// packing but not its worst case and with too little: not one piece overwrites another or
// lands outside its block.
TEST(LineBlockTest, PackedPiecesFillSeveralBlocksAndComeBackExactly) {
  const size_t saved = TLineBlock::PackBytes;
  TLineBlock::PackBytes = size_t{48} << 10;
  std::mt19937 random(11);
  TLineBlock block;
  std::vector<u16> expected;
  for (size_t bytes = 0; bytes < (size_t{4} << 20);) {
    u16 line = u"01/02/2024,GROCERY OUTLET #123,";
    const size_t noise = random() % 2 == 0 ? 60 + random() % 200 : 0;
    for (size_t i = 0; i < noise; ++i) line += static_cast<char16_t>(u'!' + random() % 94);
    block.Append(line);
    expected.push_back(std::move(line));
    bytes += expected.back().size();
  }
  TLineBlock::PackBytes = saved;
  EXPECT_EQ(block.Lines(), expected);
}

// Whether some line holds an odd count of quotes or begins with one and ends with three:
// what QuotesMayWrap answers, read line by line from the lines themselves.
bool SomeLineMayWrap(const std::vector<u16>& Lines) {
  for (const u16& line : Lines) {
    const auto quotes = std::count(line.begin(), line.end(), u'"');
    if (quotes % 2 == 1 || (line.size() >= 4 && line.front() == u'"' && line.ends_with(u"\"\"\"")))
      return true;
  }
  return false;
}

// The block finds such a line by its quotes among the bytes of many lines, packed or still
// open: lines of quotes, empty lines, wider units and plain text around it, at every place,
// in pieces from a line to many, give the answer the lines give one by one.
TEST(LineBlockTest, QuotesMayWrapAnswersAsTheLinesDo) {
  const size_t saved = TLineBlock::PackBytes;
  std::mt19937 random(29);
  const char16_t units[] = {u'"', u'"', u'"', u'a', u',', u' ', u'\u00E9', u'\u20AC'};
  int wrapping = 0;
  for (int round = 0; round < 3000; ++round) {
    TLineBlock::PackBytes = std::vector<size_t>{1, 7, 40, 4096}[random() % 4];
    std::vector<u16> lines(random() % 12);
    for (u16& line : lines) {
      const size_t length = random() % 3 == 0 ? 0 : random() % 9;
      for (size_t i = 0; i < length; ++i) line += units[random() % std::size(units)];
    }
    TLineBlock block;
    for (const u16& line : lines) block.Append(line);
    const bool expected = SomeLineMayWrap(lines);
    wrapping += expected;
    ASSERT_EQ(block.QuotesMayWrap(), expected) << round;
  }
  TLineBlock::PackBytes = saved;
  // Both answers came often.
  EXPECT_GT(wrapping, 300);
  EXPECT_LT(wrapping, 2700);
}

// A unit that occurs once in a packed piece is found wherever in the piece it stands.
TEST(LineBlockTest, HoldsAUnitSeenOnceAnywhereInAPackedPiece) {
  const size_t saved = TLineBlock::PackBytes;
  TLineBlock::PackBytes = 64;
  for (size_t at = 0; at < 9; ++at) {
    SCOPED_TRACE(at);
    TLineBlock block;
    block.Append(u16(at, u'x') + u'"' + u16(80 - at, u'z'));
    block.Append(u"y");  // packs the first line
    EXPECT_TRUE(block.Holds(u'"'));
    EXPECT_TRUE(block.Holds(u'z'));
    EXPECT_EQ(block.Holds(u'x'), at > 0);
    EXPECT_FALSE(block.Holds(u'q'));
  }
  TLineBlock::PackBytes = saved;
}

}  // namespace
}  // namespace moravex
