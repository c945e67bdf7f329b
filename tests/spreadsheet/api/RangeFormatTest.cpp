// Formatting a range that is neither whole rows nor whole columns: every position of it shows
// the new format, every position outside the one it showed, and the cells the sheet gains grow
// with the range's height and width, never with their product.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "FormatSides.h"
#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/core/VadMessages.h"

namespace moravex {
namespace {

constexpr int32_t LastRow = 1048576, LastCol = 16384;

struct TArea {
  int32_t Top, Left, Bottom, Right;
  bool Contains(int32_t row, int32_t col) const { return Top <= row && row <= Bottom && Left <= col && col <= Right; }
};

// The lines a position of the area gets from borders drawn around it.
std::string AroundSides(const TArea& a, int32_t row, int32_t col) {
  return std::string{col == a.Left ? 'x' : '-', col == a.Right ? 'x' : '-', row == a.Top ? 'x' : '-',
                     row == a.Bottom ? 'x' : '-'};
}

// What one position shows: its format index, and its value (-1 for none).
struct TShown {
  int32_t Row, Col;
  int32_t XF;
  double Value;
};

double ValueAt(const TXlsFile& book, int32_t row, int32_t col) {
  const TCellValue value = book.GetCellValue(row, col);
  return value.IsNumber() ? value.AsNumber() : -1;
}

class RangeFormat : public ::testing::Test {
 protected:
  void SetUp() override {
    FBook.NewFile(1);
    TVadFormat number = FBook.GetFormat(0);
    number.Format = u"0.00";
    FNumber = FBook.AddFormat(number);
    FTall = FBook.GetFormat(0);
    FTall.Format = u"0.0%";
    FTallXF = FBook.AddFormat(FTall);
    FBold = FBook.GetFormat(0);
    FBold.Font.Style = TVadFontStyles::Bold;
    FBold.Format = u"@";
    FBold.Borders = TVadBorders::Create();
    FBold.Borders.SetAllBorders(TVadBorderStyle::Thin, TExcelColor::FromRgb(0xFF0000));
    FApply.Font.Style = TVadFontStyles::Bold;
    FApply.Borders.SetAllMembers(true);
  }

  // Something of every kind a range meets, in and around a: numbers in cells of its corner,
  // its middle and just outside it, a row with a row format and one with only a height
  // crossing it, a column with a column format crossing it and one just outside it.
  void Furnish(const TArea& a) {
    const int32_t midRow = a.Top + (a.Bottom - a.Top) / 2, midCol = a.Left + (a.Right - a.Left) / 2;
    FBook.SetCellValue(a.Top, a.Left, TCellValue(1.0), FNumber);
    FBook.SetCellValue(midRow, midCol, TCellValue(2.0), FNumber);
    if (a.Top > 1) FBook.SetCellValue(a.Top - 1, midCol, TCellValue(3.0), FNumber);
    if (a.Right < LastCol) FBook.SetCellValue(midRow, a.Right + 1, TCellValue(4.0));
    FBook.SetRowFormat(midRow + 1, FNumber);
    FBook.SetRowHeight(midRow + 2, 600);
    FBook.SetColFormat(midCol + 1, FTallXF);
    if (a.Left > 1) FBook.SetColFormat(a.Left - 1, FTallXF);
    FRows = {1, a.Top - 1, a.Top, midRow, midRow + 1, midRow + 2, a.Bottom, a.Bottom + 1, LastRow};
    FCols = {1, a.Left - 1, a.Left, midCol, midCol + 1, a.Right, a.Right + 1, LastCol};
  }

  std::vector<TShown> Probe() const {
    std::vector<TShown> shown;
    for (const int32_t r : FRows)
      for (const int32_t c : FCols)
        if (r >= 1 && r <= LastRow && c >= 1 && c <= LastCol)
          shown.push_back({r, c, FBook.GetCellVisibleFormat(r, c), ValueAt(FBook, r, c)});
    return shown;
  }

  int64_t CellCount() const {
    int64_t cells = 0;
    for (int32_t r = 1; r <= FBook.RowCount(); ++r) cells += FBook.ColCountInRow(r);
    return cells;
  }

  // Inside a: bold, the number format the position showed before, lines on a's own sides;
  // outside: what it showed. Values stay.
  void ExpectMerged(const TArea& a, const std::vector<TShown>& before) {
    for (const TShown& was : before) {
      SCOPED_TRACE(std::to_string(was.Row) + "," + std::to_string(was.Col));
      const int32_t xf = FBook.GetCellVisibleFormat(was.Row, was.Col);
      EXPECT_EQ(ValueAt(FBook, was.Row, was.Col), was.Value);
      if (!a.Contains(was.Row, was.Col)) {
        EXPECT_EQ(xf, was.XF);
        continue;
      }
      const TVadFormat format = FBook.GetFormat(xf);
      EXPECT_TRUE(format.Font.HasStyle(TVadFontStyles::Bold));
      EXPECT_EQ(format.Format, FBook.GetFormat(was.XF).Format);
      EXPECT_EQ(FormatSides(format), AroundSides(a, was.Row, was.Col));
    }
  }

  TXlsFile FBook;
  int32_t FNumber = 0, FTallXF = 0;
  TVadFormat FTall, FBold;
  TVadApplyFormat FApply;
  std::vector<int32_t> FRows, FCols;
};

// Each shape takes another road (a cell for each position, row formats, column formats); the
// cells the sheet gains stay within what that road needs.
struct TShape {
  const char* Name;
  TArea Area;
  int64_t MostNewCells;
};
const TShape Shapes[] = {
    {"a block", {3, 3, 40, 30}, 38 * 28},
    {"a band of rows all but as wide as the sheet", {1000, 2, 1200, LastCol}, 201 * 4},
    // The row above, the range's first and last rows and its row with a format of its own.
    {"columns all but as tall as the sheet", {2, 3, LastRow, 6}, 4 * 4},
    {"the sheet but its first and last rows and columns", {2, 2, LastRow - 1, LastCol - 1}, 4 * LastCol},
};

// Both forms: a partial format merged into what each position showed, and a format index.
TEST_F(RangeFormat, EveryPositionOfTheRangeTakesTheFormatAndNoOtherChanges) {
  for (const TShape& shape : Shapes)
    for (const bool partial : {true, false}) {
      SCOPED_TRACE(std::string(shape.Name) + (partial ? ", partial" : ", index"));
      SetUp();
      const TArea& a = shape.Area;
      Furnish(a);
      const std::vector<TShown> before = Probe();
      const int64_t cells = CellCount();
      if (partial) {
        FBook.SetCellFormat(a.Top, a.Left, a.Bottom, a.Right, FBold, FApply, true);
        ExpectMerged(a, before);
      } else {
        const int32_t xf = FBook.AddFormat(FBold);
        FBook.SetCellFormat(a.Top, a.Left, a.Bottom, a.Right, xf);
        for (const TShown& was : before) {
          SCOPED_TRACE(std::to_string(was.Row) + "," + std::to_string(was.Col));
          EXPECT_EQ(FBook.GetCellVisibleFormat(was.Row, was.Col), a.Contains(was.Row, was.Col) ? xf : was.XF);
          EXPECT_EQ(ValueAt(FBook, was.Row, was.Col), was.Value);
        }
      }
      EXPECT_LE(CellCount() - cells, shape.MostNewCells);
    }
}

// A range no road carries within the bound is refused whole: no cell, row, column or format
// has changed.
TEST_F(RangeFormat, ARangeThatNeedsTooManyCellsIsRefusedBeforeAnyChange) {
  const TArea a{1000, 1000, 600000, 10000};
  Furnish(a);
  const std::vector<TShown> before = Probe();
  const int32_t rows = FBook.RowCount(), formats = FBook.Get_FormatCount();
  const int64_t cells = CellCount();
  for (const bool partial : {true, false}) {
    SCOPED_TRACE(partial);
    try {
      if (partial)
        FBook.SetCellFormat(a.Top, a.Left, a.Bottom, a.Right, FBold, FApply, true);
      else
        FBook.SetCellFormat(a.Top, a.Left, a.Bottom, a.Right, 0);
      ADD_FAILURE() << "not refused";
    } catch (const EVevoZedCoreException& e) {
      EXPECT_EQ(e.ErrorCode(), TVadErr::InvalidRange);
      EXPECT_STREQ(e.what(), "Invalid range: \"ALL1000:NTP600000\". A valid range is for example A1:A2");
    }
    EXPECT_EQ(FBook.RowCount(), rows);
    EXPECT_EQ(FBook.Get_FormatCount(), formats);
    EXPECT_EQ(CellCount(), cells);
    for (const TShown& was : before) EXPECT_EQ(FBook.GetCellVisibleFormat(was.Row, was.Col), was.XF);
  }
}

// A thousand by a thousand positions, every one checked: positions that showed one format and
// lie on the same sides share one new format, which is bold, keeps the number format and has
// lines on those sides only; the ring around the range shows what it showed.
TEST_F(RangeFormat, EveryPositionOfAThousandByAThousandRangeTakesTheFormat) {
  const TArea a{3, 3, 1002, 1002};
  Furnish(a);
  const int32_t top = a.Top - 1, left = a.Left - 1, height = a.Bottom - top + 2, width = a.Right - left + 2;
  std::vector<int32_t> before(static_cast<size_t>(height) * width);
  const auto at = [&](int32_t r, int32_t c) -> int32_t& { return before[size_t(r - top) * width + (c - left)]; };
  for (int32_t r = top; r < top + height; ++r)
    for (int32_t c = left; c < left + width; ++c) at(r, c) = FBook.GetCellVisibleFormat(r, c);
  FBook.SetCellFormat(a.Top, a.Left, a.Bottom, a.Right, FBold, FApply, true);
  std::map<std::pair<int32_t, std::string>, int32_t> made;  // (format before, sides) -> format
  int64_t wrong = 0;
  for (int32_t r = top; r < top + height; ++r)
    for (int32_t c = left; c < left + width; ++c) {
      const int32_t xf = FBook.GetCellVisibleFormat(r, c);
      if (!a.Contains(r, c)) {
        wrong += xf != at(r, c);
        continue;
      }
      const auto [entry, added] = made.emplace(std::pair{at(r, c), AroundSides(a, r, c)}, xf);
      wrong += entry->second != xf;
    }
  EXPECT_EQ(wrong, 0);
  // The four corners, the four sides and the inside from the general format, and some from
  // the numbers' cells, row and the percent column.
  EXPECT_GT(made.size(), 9u);
  for (const auto& [key, xf] : made) {
    SCOPED_TRACE(std::to_string(key.first) + " " + key.second);
    const TVadFormat format = FBook.GetFormat(xf);
    EXPECT_TRUE(format.Font.HasStyle(TVadFontStyles::Bold));
    EXPECT_EQ(format.Format, FBook.GetFormat(key.first).Format);
    EXPECT_EQ(FormatSides(format), key.second);
  }
}

}  // namespace
}  // namespace moravex
