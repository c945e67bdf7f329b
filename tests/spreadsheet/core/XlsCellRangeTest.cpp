/*
 * Checks TXlsCellRange, TCellAddress and TXls3DRange. It covers reading range text with Create and
 * TryCreate and the error codes bad text raises, the null range against the full one, the limits
 * of the older grid, moving and transposing ranges, CalcTopCell, and 3D equality. Bounds are
 * 1-based rows and columns, and a range keeps its corners in the order they were read. Errors are
 * compared by their code through CoreErrorCode.
 */
#include <gtest/gtest.h>

#include <vector>

#include "SpreadsheetErrorCodes.h"
#include "platform/Errors.h"
#include "spreadsheet/core/VadConsts.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/core/XlsCellRange.h"

namespace moravex {
namespace {

using testing::CoreErrorCode;

// Checks only the four bounds; ValueFlag is checked on its own where it matters.
void ExpectBounds(const TXlsCellRange& r, int32_t top, int32_t left, int32_t bottom, int32_t right) {
  EXPECT_EQ(r.Top, top);
  EXPECT_EQ(r.Left, left);
  EXPECT_EQ(r.Bottom, bottom);
  EXPECT_EQ(r.Right, right);
}

TEST(XlsCellRangeTest, ReadsRangeTextAndKeepsItsOrder) {
  struct Case {
    const char16_t* text;
    int32_t top, left, bottom, right;
  };
  // Column-only text such as A:C spans rows 1 to 1048576, row-only text such as 2:5 spans columns
  // 1 to 16384, and spaces around the text are ignored.
  const Case cases[] = {
      {u"B2:D9", 2, 2, 9, 4},
      {u" B2:D9 ", 2, 2, 9, 4},
      {u"C3", 3, 3, 3, 3},
      {u"A:C", 1, 1, 1048576, 3},
      {u"2:5", 2, 1, 5, 16384},
      {u"D9:B2", 9, 4, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.text));
    const TXlsCellRange r = TXlsCellRange::Create(c.text);
    EXPECT_TRUE(r.ValueFlag);
    ExpectBounds(r, c.top, c.left, c.bottom, c.right);
  }
  // D9:B2 keeps top 9 and bottom 2, so the row count is 2 - 9 + 1 = -6; the columns run 4 to 2, so
  // the column count is 2 - 4 + 1 = -1.
  EXPECT_EQ(TXlsCellRange::Create(u"D9:B2").Get_RowCount(), -6);
  EXPECT_EQ(TXlsCellRange::Create(u"D9:B2").Get_ColCount(), -1);
}

TEST(XlsCellRangeTest, BadRangeTextRaisesTheRangeOrCellError) {
  // Only the empty text raises 28; blank, sheet-qualified and three-part texts raise 26.
  EXPECT_EQ(CoreErrorCode([] { TXlsCellRange::Create(u""); }), 28);
  EXPECT_EQ(CoreErrorCode([] { TXlsCellRange::Create(u"Sheet1!A1:B2"); }), 26);
  EXPECT_EQ(CoreErrorCode([] { TXlsCellRange::Create(u"A1:B2:C3"); }), 26);
  EXPECT_EQ(CoreErrorCode([] { TXlsCellRange::Create(u"   "); }), 26);
  // The setter keeps the flag it finds.
  TXlsCellRange r = TXlsCellRange::Null();
  // The bounds are taken from the text, but the null state found on the range stays.
  r.SetCellRef(u"A1:B2");
  EXPECT_TRUE(r.IsNull());
  ExpectBounds(r, 1, 1, 2, 2);
}

// The parse that does not raise refuses every text that is no range of the grid, leaving
// the range as it was, and reads the others as Create does; the cell parse beside it
// answers as the cell's Create.
TEST(XlsCellRangeTest, TheParseWithoutRaisingAnswersAsCreate) {
  const struct {
    const char16_t* Text;
    bool Range;
  } cases[] = {{u"B2:D9", true},      {u" C3 ", true},     {u"A:C", true},       {u"2:5", true},
               {u"D9:B2", true},      {u"c3", true},       {u"$A$1:$XFD$1048576", true},
               {u"", false},          {u"   ", false},     {u"A0", false},       {u"A1:A0", false},
               {u"XFE1", false},      {u"A1048577", false}, {u"Sheet1!A1", false}, {u"A1:B2:C3", false},
               {u"!!", false},        {u"1A", false},      {u"A1 B2", false},    {u"A:", false},
               {u"A-1", false},       {u"AAAAAAAAAAAAAAAAAAAA1", false}};
  // True when the call raised ERunTimeError; any other exception leaves the lambda and fails the
  // test.
  const auto raises = [](auto&& create) {
    try {
      create();
      return false;
    } catch (const ERunTimeError&) {
      return true;
    }
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Text));
    // Starts as Null, so a refused parse can be seen to leave the range untouched.
    TXlsCellRange parsed = TXlsCellRange::Null();
    EXPECT_EQ(TXlsCellRange::TryCreate(c.Text, parsed), c.Range);
    EXPECT_EQ(parsed.IsNull(), !c.Range);
    if (c.Range) {
      // An accepted text must give exactly what Create gives.
      EXPECT_EQ(parsed, TXlsCellRange::Create(c.Text));
    }

    TCellAddress cell;
    // Many range texts are no single cell; the test asks only that TryCreate agrees with Create,
    // whichever way they go.
    const bool cellRaised = raises([&] { cell = TCellAddress::Create(c.Text); });
    TCellAddress tried;
    EXPECT_EQ(TCellAddress::TryCreate(c.Text, tried), !cellRaised);
    // When Create raised, cell stayed default-constructed, so the refused TryCreate must leave
    // tried equal to that default, null address.
    EXPECT_EQ(tried, cell);
    EXPECT_EQ(tried.IsNull(), cellRaised);
  }
}

TEST(XlsCellRangeTest, NullCreateAndFullRangeDiffer) {
  // Null and a Create() with no arguments differ in equality and in hash.
  EXPECT_FALSE(TXlsCellRange::Null() == TXlsCellRange::Create());
  EXPECT_NE(TXlsCellRange::Null().GetHashCode(), TXlsCellRange::Create().GetHashCode());
  // Null has every bound at -1, and the full range spans the whole grid.
  ExpectBounds(TXlsCellRange::Null(), -1, -1, -1, -1);
  ExpectBounds(TXlsCellRange::FullRange(), 1, 1, 1048576, 16384);
}

TEST(XlsCellRangeTest, TheOldGridLimitsRangesAndAddresses) {
  // For the rest of the test, the grid has the old limits of 65536 rows and 256 columns.
  TExcelGridScope old(TExcelGrid::Excel97_2003);
  ExpectBounds(TXlsCellRange::FullRange(), 1, 1, 65536, 256);
  ExpectBounds(TXlsCellRange::Create(u"A:B"), 1, 1, 65536, 2);
  TCellAddress a;
  EXPECT_FALSE(a.TrySetCellRef(u"XFD1048576"));
  // IV is column 9 × 26 + 22 = 256, the last column of the old grid, so IW is column 257, one past
  // it; likewise, A65537 is one row past.
  EXPECT_FALSE(a.TrySetCellRef(u"IW1"));
  EXPECT_FALSE(a.TrySetCellRef(u"A65537"));
  EXPECT_TRUE(a.TrySetCellRef(u"IV65536"));
}

TEST(XlsCellRangeTest, MovesTransposesAndContains) {
  // Arguments are top, left, bottom, right: rows 2 to 4 in column 3.
  const TXlsCellRange r = TXlsCellRange::Create(2, 3, 4, 3);
  // The top-left corner moves to row 10, column 5, and the size is kept: rows 10 to 12.
  ExpectBounds(r.Offset(10, 5), 10, 5, 12, 5);
  // By the expected bounds, mode 3 moves only the column to 5 and starts the three rows at 0,
  // while mode 2 moves only the rows to 10 and sets the column to 0.
  ExpectBounds(r.OffsetForIns(10, 5, 3), 0, 5, 2, 5);
  ExpectBounds(r.OffsetForIns(10, 5, 2), 10, 0, 12, 0);
  ExpectBounds(TXlsCellRange::Create(2, 6, 4, 9).Transpose(), 6, 2, 9, 4);
  // A transposed Null comes back with ValueFlag set, while Inc keeps it cleared.
  EXPECT_TRUE(TXlsCellRange::Null().Transpose().ValueFlag);
  EXPECT_FALSE(TXlsCellRange::Null().Inc().ValueFlag);
  // Inc and Dec add or subtract 1 on all four bounds.
  ExpectBounds(r.Inc(), 3, 4, 5, 4);
  ExpectBounds(r.Dec(), 1, 2, 3, 2);
  EXPECT_TRUE(r.Contains(4, 3));
  // Contains takes row then column: row 5 lies outside rows 2 to 4, and column 4 lies outside
  // column 3.
  EXPECT_FALSE(r.Contains(5, 3));
  EXPECT_FALSE(r.Contains(3, 4));
}

TEST(XlsCellRangeTest, CalcTopCellTakesTheSmallestTopAndLeftSeparately) {
  const std::vector<TXlsCellRange> ranges = {TXlsCellRange::Create(5, 2, 9, 2), TXlsCellRange::Create(3, 7, 3, 8)};
  // Row and column minimums come from different ranges: rows min(5, 3) = 3, and columns min(2, 7)
  // = 2.
  const TCellAddress a = TXlsCellRange::CalcTopCell(ranges, false);
  EXPECT_EQ(a.Row(), 3);
  EXPECT_EQ(a.Col(), 2);
  // With true, one is added to each, giving 4 and 3.
  const TCellAddress b = TXlsCellRange::CalcTopCell(ranges, true);
  EXPECT_EQ(b.Row(), 4);
  EXPECT_EQ(b.Col(), 3);
  // An empty list gives row 1, column 1.
  const TCellAddress none = TXlsCellRange::CalcTopCell({}, true);
  EXPECT_EQ(none.Row(), 1);
  EXPECT_EQ(none.Col(), 1);
  const std::vector<TXlsCellRange> bad = {TXlsCellRange::Create(1048576, 1, 1048576, 1)};
  // Adding one to the last row, 1048576, passes the grid's end, which raises code 3.
  EXPECT_EQ(CoreErrorCode([&] { TXlsCellRange::CalcTopCell(bad, true); }), 3);
}

TEST(Xls3DRangeTest, OneCellNeedsAValueAndOneSheet) {
  EXPECT_TRUE(TXls3DRange::Create(2, 2, 5, 5, 5, 5).Get_IsOneCell());
  // Changing only the second argument from 2 to 3 is enough to make it no longer one cell.
  EXPECT_FALSE(TXls3DRange::Create(2, 3, 5, 5, 5, 5).Get_IsOneCell());
  EXPECT_FALSE(TXls3DRange::Null().Get_IsOneCell());
  // Null does not equal an all-zero range, so the value flag takes part in equality.
  EXPECT_FALSE(TXls3DRange::Null() == TXls3DRange::Create(0, 0, 0, 0, 0, 0));
  EXPECT_TRUE(TXls3DRange::Create(1, 2, 3, 4, 5, 6) == TXls3DRange::Create(1, 2, 3, 4, 5, 6));
  // Swapping the first two arguments breaks equality, so their order counts.
  EXPECT_FALSE(TXls3DRange::Create(1, 2, 3, 4, 5, 6) == TXls3DRange::Create(2, 1, 3, 4, 5, 6));
}

}  // namespace
}  // namespace moravex
