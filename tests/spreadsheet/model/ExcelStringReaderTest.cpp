#include <gtest/gtest.h>

#include "SpreadsheetErrorCodes.h"
#include "spreadsheet/core/BiffChainBuilder.h"
#include "spreadsheet/model/ExcelStringReader.h"

namespace moravex {
namespace {

using testing::MakeChain;
using testing::ReaderErrorCode;

constexpr int kErrorReadingRecord = 14;

struct ReadResult {
  TExcelString s;
  int32_t piece;  // index of the chain record where reading stopped
  int32_t pos;
};

ReadResult Read(const std::vector<TBytes>& pieces, int32_t lenSize = 2, bool keepData = true, int32_t start = 0) {
  auto chain = MakeChain(0x00FC, pieces);
  TxBaseRecord* r = chain.get();
  int32_t pos = start;
  ReadResult out{ReadExcelString(lenSize, r, pos, keepData), 0, pos};
  for (TxBaseRecord* p = chain.get(); p != r; p = p->Continuation()) ++out.piece;
  return out;
}

// Where a string crosses into a CONTINUE record decides what that record starts with:
// header and trailing blocks go on byte for byte, characters after a new option byte.
TEST(ExcelStringReaderTest, StringsCrossingContinueBoundaries) {
  struct Case {
    const char* name;
    std::vector<TBytes> pieces;
    u16 text;
    uint8_t flags;
    TBytes runs;
    TBytes farEast;
    int32_t endPiece, endPos;
  };
  const Case cases[] = {
      {"header ends the record: characters after the repeated option byte",
       {{0x03, 0x00, 0x00}, {0x00, 'a', 'b', 'c'}}, u"abc", 0x00, {}, {}, 1, 4},
      {"8-bit characters go on as 16-bit ones",
       {{0x03, 0x00, 0x00, 'a'}, {0x01, 0x62, 0x00, 0x3A, 0x04}}, u"ab\u043A", 0x01, {}, {}, 1, 5},
      {"16-bit characters go on as 8-bit ones, the string stays 16-bit",
       {{0x02, 0x00, 0x01, 0x3A, 0x04}, {0x00, 'z'}}, u"\u043Az", 0x01, {}, {}, 1, 2},
      {"count split inside its two bytes",
       {{0x02}, {0x00, 0x00, 'h', 'i'}}, u"hi", 0x00, {}, {}, 1, 4},
      {"run count split, runs split with no extra byte",
       {{0x01, 0x00, 0x08, 0x02}, {0x00, 'x', 0x00, 0x00, 0x05}, {0x00, 0x01, 0x00, 0x06, 0x00}},
       u"x", 0x08, {0x00, 0x00, 0x05, 0x00, 0x01, 0x00, 0x06, 0x00}, {}, 2, 5},
      {"far-east size split, block follows the runs in the next record",
       {{0x01, 0x00, 0x0C, 0x01, 0x00, 0x03, 0x00}, {0x00, 0x00, 'q', 0x00, 0x00, 0x07, 0x00}, {0xAA, 0xBB, 0xCC}},
       u"q", 0x0C, {0x00, 0x00, 0x07, 0x00}, {0xAA, 0xBB, 0xCC}, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadResult r = Read(c.pieces);
    EXPECT_EQ(r.s.Text, c.text);
    EXPECT_EQ(r.s.OptionFlags, c.flags);
    EXPECT_EQ(r.s.RichRuns, c.runs);
    EXPECT_EQ(r.s.FarEastData, c.farEast);
    EXPECT_EQ(r.piece, c.endPiece);
    EXPECT_EQ(r.pos, c.endPos);
  }
}

TEST(ExcelStringReaderTest, WidthAndCaseMakeDifferentStrings) {
  const TExcelString narrow = Read({{0x03, 0x00, 0x00, 'a', 'b', 'c'}}).s;
  const TExcelString wide = Read({{0x03, 0x00, 0x01, 'a', 0, 'b', 0, 'c', 0}}).s;
  const TExcelString upper = Read({{0x03, 0x00, 0x00, 'A', 'B', 'C'}}).s;
  EXPECT_EQ(narrow.Text, wide.Text);
  EXPECT_FALSE(narrow == wide);
  EXPECT_FALSE(narrow == upper);
  EXPECT_TRUE(narrow == Read({{0x03, 0x00, 0x00, 'a', 'b', 'c'}}).s);
}

TEST(ExcelStringReaderTest, OneByteCountAndStringsAfterAPrefix) {
  const ReadResult r = Read({{0xEE, 0xEE, 0x02, 0x00, 'o', 'k', 0x99}}, 1, true, 2);
  EXPECT_EQ(r.s.Text, u"ok");
  EXPECT_EQ(r.s.LenSize, 1);
  EXPECT_EQ(r.pos, 6);
}

// Text cells written with an empty string end the record after its count: no option byte.
TEST(ExcelStringReaderTest, EmptyStringEndingAnEightByteRecordHasNoOptionByte) {
  const ReadResult r = Read({{0, 0, 0, 0, 0x0F, 0x00, 0x00, 0x00}}, 2, true, 6);
  EXPECT_TRUE(r.s.IsNull());
  EXPECT_EQ(r.s.OptionFlags, 0);
  EXPECT_EQ(r.pos, 8);
  // Anywhere else the option byte is required.
  EXPECT_EQ(ReaderErrorCode([] { Read({{0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00}}, 2, true, 8); }), kErrorReadingRecord);
}

TEST(ExcelStringReaderTest, WithoutKeepDataRunsAndFarEastStayUnread) {
  const ReadResult r = Read({{0x01, 0x00, 0x0C, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 'x', 1, 2, 3, 4, 5, 6}}, 2, false);
  EXPECT_EQ(r.s.Text, u"x");
  EXPECT_TRUE(r.s.RichRuns.empty());
  EXPECT_TRUE(r.s.FarEastData.empty());
  EXPECT_EQ(r.pos, 10);
}

// Sizes announced by a damaged string are checked against the bytes really present before
// any block is sized from them.
TEST(ExcelStringReaderTest, DamagedStringsEndInErrorReadingRecord) {
  const std::vector<std::vector<TBytes>> damaged = {
      {{0x05, 0x00, 0x00, 'a', 'b'}},                                   // characters missing
      {{0x02, 0x00, 0x01, 'a', 0x00, 'b'}},                             // half a 16-bit character
      {{0x01, 0x00, 0x00}, {}},                                         // empty continuation
      {{0x01, 0x00, 0x08, 0xFF, 0xFF, 'a', 0, 0, 0, 0}},               // 65535 runs announced
      {{0x01, 0x00, 0x04, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 1, 2}},         // far-east 2^31-1 bytes
      {{0x01, 0x00, 0x04, 0x00, 0x00, 0x00, 0x80, 'a'}},               // far-east 2^31 bytes
      {{0x01, 0x00, 0x0C, 0x01, 0x00, 0x03, 0x00, 0x00, 0x00, 'a', 0, 0, 0, 0, 9}},  // runs fit, block not
      {{0x01}},                                                         // count cut
  };
  for (size_t k = 0; k < damaged.size(); ++k)
    EXPECT_EQ(ReaderErrorCode([&] { Read(damaged[k]); }), kErrorReadingRecord) << "case " << k;
}

}  // namespace
}  // namespace moravex
