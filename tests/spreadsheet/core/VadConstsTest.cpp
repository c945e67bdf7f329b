/*
 * Checks the spreadsheet limit constants and small BIFF decoders. The row, column, name-length,
 * formula-length and format-count limits must follow the active grid. TExcelGridScope switches the
 * grid for its lifetime and restores the previous one on exit, so scopes nest like a stack. The
 * zlib level mapping and the sheet-visibility and underline decoders are checked against tables.
 */
#include <gtest/gtest.h>

#include "spreadsheet/core/VadConsts.h"

namespace moravex {
namespace {

TEST(VadConstsTest, GridSwitchChoosesTheLimits) {
  // Gathers the seven limits into one array so each grid state is checked in a single expectation;
  // the order must match grid2007 and grid97 below.
  const auto limits = [] {
    return std::array<int32_t, 7>{TVadConsts::Get_Max_Rows(),    TVadConsts::Get_MaxRowCount(),
                                  TVadConsts::Get_Max_Columns(), TVadConsts::Get_MaxColCount(),
                                  TVadConsts::Get_Max_LettersInColumnName(), TVadConsts::Get_Max_FormulaLen(),
                                  XlsConsts::Get_MaxXFDefs()};
  };
  const std::array<int32_t, 7> grid2007{1048575, 1048576, 16383, 16384, 3, 8192, 65535};
  const std::array<int32_t, 7> grid97{65535, 65536, 255, 256, 2, 1024, 4000};
  // The grid is read through static calls, so this start state holds only if no earlier code left
  // a scope open.
  EXPECT_EQ(TVadConsts::Grid(), TExcelGrid::Excel2007);  // the state at start
  EXPECT_EQ(limits(), grid2007);
  {
    TExcelGridScope old(TExcelGrid::Excel97_2003);
    EXPECT_EQ(limits(), grid97);
    {
      // When this inner scope ends, the 97 limits must come back rather than the 2007 ones, so
      // each scope remembers the grid it replaced.
      TExcelGridScope back(TExcelGrid::Excel2007);
      EXPECT_EQ(limits(), grid2007);
    }
    EXPECT_EQ(limits(), grid97);
  }
  EXPECT_EQ(limits(), grid2007);
  // Checked once, after every scope has closed.
  EXPECT_EQ(XlsConsts::Get_MaxRowHeight(), 8192);
}

TEST(VadConstsTest, ZLibLevels) {
  // Each pair is an input level and its expected zlib level; 0, 4 and -1 all give -1.
  const std::pair<int32_t, int32_t> cases[] = {{0, -1}, {1, 1}, {2, 0}, {3, 9}, {4, -1}, {-1, -1}};
  for (auto [level, zlib] : cases) EXPECT_EQ(ConvertZLibCompressionLevel(level), zlib) << level;
  EXPECT_EQ(TVadConsts::XlsxCompressionLevelZLib(), -1);
}

TEST(VadConstsTest, BinaryFlagsToEnumerations) {
  const std::pair<uint16_t, TXlsSheetVisible> sheets[] = {
      {0, TXlsSheetVisible::Visible},      {1, TXlsSheetVisible::Hidden},
      {2, TXlsSheetVisible::VeryHidden},   {3, TXlsSheetVisible::Visible},
      {0x0101, TXlsSheetVisible::Hidden},  // only the low two bits count
  };
  // 3 has both low bits set yet reads as Visible, as 0 does, and Visible's enum value is 2, so the
  // decoder maps the flags rather than casting them.
  for (auto [flags, visible] : sheets) EXPECT_EQ(SheetVisibleFromBiff(flags), visible) << flags;
  EXPECT_EQ(static_cast<int>(TXlsSheetVisible::Visible), 2);

  const std::pair<uint8_t, TVadUnderline> underlines[] = {
      {0x00, TVadUnderline::None},   {0x01, TVadUnderline::Single},
      {0x02, TVadUnderline::Double}, {0x21, TVadUnderline::SingleAccounting},
      {0x22, TVadUnderline::DoubleAccounting}, {0x23, TVadUnderline::None},
      {0x03, TVadUnderline::None},   {0xFF, TVadUnderline::None},
  };
  // Only the exact bytes 0x01, 0x02, 0x21 and 0x22 name an underline; 0x23, 0x03 and 0xFF fall
  // back to None.
  for (auto [b, u] : underlines) EXPECT_EQ(UnderlineFromBiff(b), u) << int(b);
}

}  // namespace
}  // namespace moravex
