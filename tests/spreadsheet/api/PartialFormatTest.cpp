// Formats given in part: only the marked parts of a format reach the cells, rows and columns
// of a range; everything else each of them showed stays.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "FormatSides.h"
#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/core/VadConsts.h"
#include "spreadsheet/core/VadMessages.h"

namespace moravex {
namespace {

std::string Sides(TXlsFile& book, int32_t row, int32_t col) {
  return FormatSides(book.GetFormat(book.GetCellVisibleFormat(row, col)));
}

class PartialFormat : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixture makes a one-sheet book with two formats: FNumber, added to the book, shows
    // "0.00" in Courier New; FBold is never added and differs from format 0 in every part the
    // cases mark (bold and italic, Times New Roman, "@", thin red lines on all sides).
    FBook.NewFile(1);
    TVadFormat format = FBook.GetFormat(0);
    format.Format = u"0.00";
    format.Font.Name = u"Courier New";
    FNumber = FBook.AddFormat(format);
    FBold = FBook.GetFormat(0);
    FBold.Font.Style = TVadFontStyles::Bold | TVadFontStyles::Italic;
    FBold.Font.Name = u"Times New Roman";
    FBold.Format = u"@";
    FBold.Borders = TVadBorders::Create();
    FBold.Borders.SetAllBorders(TVadBorderStyle::Thin, TExcelColor::FromRgb(0xFF0000));
  }

  TXlsFile FBook;
  int32_t FNumber = 0;
  TVadFormat FBold;
};

// Each case marks one part of FBold. The style mark names only the Bold bit, so "bold bit only"
// gives bold without italic even though FBold carries both.
TEST_F(PartialFormat, OnlyTheMarkedPartsReachACellTheRestStays) {
  struct Case {
    const char* Name;
    void (*Mark)(TVadApplyFormat&);
    bool Bold, Italic;
    const char16_t* FontName;
    const char16_t* NumberFormat;
  };
  const Case cases[] = {
      {"bold bit only", [](TVadApplyFormat& a) { a.Font.Style = TVadFontStyles::Bold; }, true, false,
       u"Courier New", u"0.00"},
      {"font name only", [](TVadApplyFormat& a) { a.Font.Name = true; }, false, false, u"Times New Roman", u"0.00"},
      {"number format only", [](TVadApplyFormat& a) { a.NumberFormat = true; }, false, false, u"Courier New", u"@"},
      {"everything", [](TVadApplyFormat& a) { a.SetAllMembers(true); }, true, true, u"Times New Roman", u"@"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The cell is reset to FNumber on each pass, so every case starts from "0.00" in Courier New
    // rather than from what the previous case left.
    FBook.SetCellValue(2, 2, TCellValue(1.5), FNumber);
    TVadApplyFormat apply;
    c.Mark(apply);
    // The last argument decides how borders are drawn, but here only the "everything" case marks
    // them, so it does not affect what is checked.
    FBook.SetCellFormat(2, 2, 2, 2, FBold, apply, false);
    const TVadFormat shown = FBook.GetFormat(FBook.GetCellFormat(2, 2));
    EXPECT_EQ(shown.Font.HasStyle(TVadFontStyles::Bold), c.Bold);
    EXPECT_EQ(shown.Font.HasStyle(TVadFontStyles::Italic), c.Italic);
    EXPECT_EQ(shown.Font.Name, c.FontName);
    EXPECT_EQ(shown.Format, c.NumberFormat);
    EXPECT_EQ(FBook.GetCellValue(2, 2).AsNumber(), 1.5);
  }
}

// Each target cell has no format of its own. (3,1) lies in row 3, which has FNumber, and (7,5)
// lies in column 5, which has FNumber, so both keep "0.00" under bold. (8,8) has neither and
// starts from format 0.
TEST_F(PartialFormat, ACellWithoutAFormatOfItsOwnStartsFromItsRowElseItsColumn) {
  TVadApplyFormat bold;
  bold.Font.Style = TVadFontStyles::Bold;
  FBook.SetRowFormat(3, FNumber);
  FBook.SetColFormat(5, FNumber);
  FBook.SetCellFormat(3, 1, 3, 1, FBold, bold, false);  // row format below
  FBook.SetCellFormat(7, 5, 7, 5, FBold, bold, false);  // column format below
  FBook.SetCellFormat(8, 8, 8, 8, FBold, bold, false);  // nothing below: format 0
  const u16 general = FBook.GetFormat(0).Format;
  for (const auto& [row, col, format] : {std::tuple{3, 1, u16(u"0.00")}, {7, 5, u16(u"0.00")}, {8, 8, general}}) {
    SCOPED_TRACE(std::to_string(row) + "," + std::to_string(col));
    const TVadFormat shown = FBook.GetFormat(FBook.GetCellFormat(row, col));
    EXPECT_TRUE(shown.Font.HasStyle(TVadFontStyles::Bold));
    EXPECT_EQ(shown.Format, format);
  }
}

// With true, lines go only on the outer edge. Reading the strings as left, right, top and bottom,
// corner (2,2) gets left and top, (2,3) only top, the middle (3,3) nothing. With false at
// (6,2):(6,3), every cell gets all four sides.
TEST_F(PartialFormat, ExteriorBordersGoOnlyAroundTheRange) {
  TVadApplyFormat borders;
  borders.Borders.SetAllMembers(true);
  FBook.SetCellFormat(2, 2, 4, 4, FBold, borders, true);
  EXPECT_EQ(Sides(FBook, 2, 2), "x-x-");
  EXPECT_EQ(Sides(FBook, 2, 3), "--x-");
  EXPECT_EQ(Sides(FBook, 3, 3), "----");
  EXPECT_EQ(Sides(FBook, 3, 4), "-x--");
  EXPECT_EQ(Sides(FBook, 4, 4), "-x-x");
  FBook.SetCellFormat(6, 2, 6, 3, FBold, borders, false);
  EXPECT_EQ(Sides(FBook, 6, 2), "xxxx");
  EXPECT_EQ(Sides(FBook, 6, 3), "xxxx");
  // A one-cell range lies on all four sides.
  FBook.SetCellFormat(8, 8, 8, 8, FBold, borders, true);
  EXPECT_EQ(Sides(FBook, 8, 8), "xxxx");
}

// Whole rows take borders around the range in their row formats: the top line on the first
// row, the bottom line on the last, none on a row between; their cells of the first and last
// column the left and right lines. Whole columns likewise take the left and right lines.
TEST_F(PartialFormat, ExteriorBordersGoOnlyAroundWholeRowsAndColumns) {
  // These bounds are used as the last column and last row of the ranges below, so those ranges
  // span whole rows or whole columns.
  const int32_t lastCol = TVadConsts::Get_Max_Columns() + 1, lastRow = TVadConsts::Get_Max_Rows() + 1;
  TVadApplyFormat borders;
  borders.Borders.SetAllMembers(true);
  // These two existing cells in row 3 are merged themselves. Column 1 is the first column, so
  // (3,1) gets the left line; column 5 is inside the range, so (3,5) gets none.
  FBook.SetCellValue(3, 1, TCellValue(1.0));
  FBook.SetCellValue(3, 5, TCellValue(2.0));
  FBook.SetCellFormat(2, 1, 4, lastCol, FBold, borders, true);
  // Column 7 has no cell, so what it shows comes from the row formats: row 2 gives the top line
  // and row 4 the bottom line.
  EXPECT_EQ(Sides(FBook, 2, 7), "--x-");
  EXPECT_EQ(Sides(FBook, 3, 7), "----");
  EXPECT_EQ(Sides(FBook, 4, 7), "---x");
  EXPECT_EQ(Sides(FBook, 3, 1), "x---");
  EXPECT_EQ(Sides(FBook, 3, 5), "----");
  FBook.SetCellFormat(1, 8, lastRow, 10, FBold, borders, true);
  EXPECT_EQ(Sides(FBook, 6, 8), "x---");
  EXPECT_EQ(Sides(FBook, 6, 9), "----");
  EXPECT_EQ(Sides(FBook, 6, 10), "-x--");
}

// Twenty cells that all showed FNumber produce exactly one new format, so the format count rises
// by 1 and every cell shares it.
TEST_F(PartialFormat, CellsThatShowedOneFormatShareTheMergedOne) {
  for (int32_t col = 1; col <= 20; ++col) FBook.SetCellValue(1, col, TCellValue(double(col)), FNumber);
  const int32_t before = FBook.Get_FormatCount();
  TVadApplyFormat bold;
  bold.Font.Style = TVadFontStyles::Bold;
  FBook.SetCellFormat(1, 1, 1, 20, FBold, bold, false);
  EXPECT_EQ(FBook.Get_FormatCount(), before + 1);
  EXPECT_EQ(FBook.GetCellFormat(1, 1), FBook.GetCellFormat(1, 20));
  // Applying the same again finds the format it made.
  FBook.SetCellFormat(1, 1, 1, 20, FBold, bold, false);
  EXPECT_EQ(FBook.Get_FormatCount(), before + 1);
}

// Merging into row 2 changes the row's own format and the cells the row already has. (2,3) was
// FNumber, so it becomes bold with "0.00"; (2,9) was general and becomes bold; (5,3) is outside
// the row and stays unchanged.
TEST_F(PartialFormat, RowsAndColumnsMergeIntoTheirFormatAndTheCellsTheyHave) {
  FBook.SetCellValue(2, 3, TCellValue(1.0), FNumber);
  FBook.SetCellValue(2, 9, TCellValue(2.0));
  FBook.SetCellValue(5, 3, TCellValue(3.0), FNumber);
  TVadApplyFormat bold;
  bold.Font.Style = TVadFontStyles::Bold;
  FBook.SetRowFormat(2, FBold, bold);
  auto isBold = [&](int32_t xf) { return FBook.GetFormat(xf).Font.HasStyle(TVadFontStyles::Bold); };
  EXPECT_TRUE(isBold(FBook.GetRowFormat(1, 2)));
  EXPECT_TRUE(isBold(FBook.GetCellFormat(2, 3)));
  EXPECT_EQ(FBook.GetFormat(FBook.GetCellFormat(2, 3)).Format, u"0.00");
  EXPECT_TRUE(isBold(FBook.GetCellFormat(2, 9)));
  EXPECT_FALSE(isBold(FBook.GetCellFormat(5, 3)));
  EXPECT_EQ(FBook.ColCountInRow(2), 2);  // no cell is made for the rest of the row

  TVadApplyFormat right;
  right.HAlignment = true;
  // FBold is changed after it was used. Only HAlignment is marked here, so its other parts do not
  // reach columns 3 and 4.
  FBold.HAlignment = THVadAlignment::Right;
  FBook.SetColFormat(3, 4, FBold, right);
  for (const int32_t col : {3, 4}) EXPECT_EQ(FBook.GetFormat(FBook.GetColFormat(1, col)).HAlignment, THVadAlignment::Right);
  EXPECT_EQ(FBook.GetFormat(FBook.GetCellFormat(5, 3)).HAlignment, THVadAlignment::Right);
  EXPECT_EQ(FBook.GetFormat(FBook.GetCellFormat(5, 3)).Format, u"0.00");
  EXPECT_TRUE(isBold(FBook.GetCellFormat(2, 3)));  // what the row gave stays
  // Row 5 is the last row with a cell, so no rows were added.
  EXPECT_EQ(FBook.RowCount(), 5);
}

TEST_F(PartialFormat, WholeColumnsMergeIntoColumnFormatsWithoutMakingCells) {
  FBook.SetCellValue(4, 2, TCellValue(1.0), FNumber);
  TVadApplyFormat bold;
  bold.Font.Style = TVadFontStyles::Bold;
  // These rows run from 1 to 1048576, so the range is treated as columns 2 and 3 whole. The one
  // existing cell is merged, and no cell is created, since RowCount stays 4.
  FBook.SetCellFormat(1, 2, 1048576, 3, FBold, bold, false);
  EXPECT_TRUE(FBook.GetFormat(FBook.GetColFormat(1, 3)).Font.HasStyle(TVadFontStyles::Bold));
  EXPECT_TRUE(FBook.GetFormat(FBook.GetCellFormat(4, 2)).Font.HasStyle(TVadFontStyles::Bold));
  EXPECT_EQ(FBook.GetFormat(FBook.GetCellFormat(4, 2)).Format, u"0.00");
  EXPECT_EQ(FBook.RowCount(), 4);
}

// Row 0, column 16385, row 1048577 and column 0 each fall outside the grid, so each call throws. A
// file that was never opened also throws.
TEST_F(PartialFormat, RangesOutsideTheGridAndAClosedFileAreRefused) {
  TVadApplyFormat all;
  all.SetAllMembers(true);
  EXPECT_THROW(FBook.SetCellFormat(0, 1, 2, 2, FBold, all, false), EVevoZedCoreException);
  EXPECT_THROW(FBook.SetCellFormat(1, 1, 2, 16385, FBold, all, false), EVevoZedCoreException);
  EXPECT_THROW(FBook.SetRowFormat(1048577, FBold, all), EVevoZedCoreException);
  EXPECT_THROW(FBook.SetColFormat(0, 2, FBold, all), EVevoZedCoreException);
  TXlsFile closed;
  EXPECT_THROW(closed.SetRowFormat(1, FBold, all), EVevoZedCoreException);
}

}  // namespace
}  // namespace moravex
