// The cell and format queries of the workbook object, on workbooks built in code.
#include <gtest/gtest.h>

#include "WorkbookBuilder.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/core/XlsMessages.h"

namespace moravex {
namespace {

using testing::BlankCell;
using testing::Cell;
using testing::OpenBook;
using testing::TBookSpec;

class CellQueriesTest : public ::testing::Test {
 protected:
  // Each test gets a fresh workbook, so no test sees a change made by another.
  void SetUp() override {
    TBookSpec book;
    // Row 1: cells in columns 2, 5 and 9; row 2: nothing; row 3: a format-only cell in
    // column 7 with cell format 1; column 4 is formatted with cell format 1.
    book.Sheets = {{u"Data", {Cell(1, 2, 1.0), Cell(1, 5, u"e"), Cell(1, 9, 9.0), BlankCell(3, 7, 1)}},
                   {u"Only", {BlankCell(1, 7)}}};
    book.NumberFormats = {u"0.00"};
    FFile = OpenBook(book);
    // The column format is set on the first sheet, "Data", after the open. Index 3 is read back
    // below as column 4, since GetCellVisibleFormat(2, 4) gives 1.
    FFile->Workbook().Sheets().Get_Item(0).SetColFormat(3, 1, false);
  }
  std::unique_ptr<testing::TBuiltXlsFile> FFile;
};

TEST_F(CellQueriesTest, FindsTheCellsOfARowByPosition) {
  const TXlsFile& f = *FFile;
  EXPECT_EQ(f.RowCount(), 3);
  // Nine is the rightmost column that holds a cell, which is column 9 of row 1.
  EXPECT_EQ(f.ColCountOnlyData(), 9);
  EXPECT_EQ(f.ColCountInRow(1), 3);
  struct TCase {
    int32_t Column, Index;
  };
  // ColToIndex gives the 1-based index of the first cell at or after the column. Column 1 gives 1
  // (the cell in column 2), column 6 gives 3 (column 9), and column 10 gives 4, one past the last
  // cell.
  for (const TCase c : {TCase{1, 1}, {2, 1}, {5, 2}, {6, 3}, {10, 4}}) EXPECT_EQ(f.ColToIndex(1, c.Column), c.Index) << c.Column;
  // ColFromIndex goes the other way. An index past the row's three cells, zero or a negative one
  // gives 0.
  for (const TCase c : {TCase{2, 1}, {9, 3}, {0, 4}, {0, 0}, {0, -1}}) EXPECT_EQ(f.ColFromIndex(1, c.Index), c.Column) << c.Index;
  // A row without cells and without a row record of its own, and rows past the store.
  for (const int32_t row : {2, 4, 100}) {
    SCOPED_TRACE(row);
    EXPECT_EQ(f.ColCountInRow(row), 0);
    EXPECT_EQ(f.ColToIndex(row, 1), 0);
    EXPECT_EQ(f.ColFromIndex(row, 1), 0);
    EXPECT_TRUE(f.IsEmptyRow(row));
  }
  EXPECT_FALSE(f.IsEmptyRow(1));
}

TEST_F(CellQueriesTest, ReadsValuesAndFormats) {
  const TXlsFile& f = *FFile;
  int32_t xf = 0;
  // Index 2 of row 1 is its second cell, column 5. A cell without its own format reports format 0.
  EXPECT_EQ(f.GetCellValueIndexed(1, 2, xf).AsString().ToString(), u"e");
  EXPECT_EQ(xf, 0);
  EXPECT_TRUE(f.GetCellValue(1, 3, xf).IsEmpty());  // nothing there
  // A missing cell reports -1, unlike a present cell with format 0.
  EXPECT_EQ(xf, -1);
  EXPECT_TRUE(f.GetCellValue(3, 7, xf).IsEmpty());  // format only
  // A format-only cell reads as empty but still reports its format.
  EXPECT_EQ(xf, 1);
  EXPECT_EQ(f.GetFormatString(1), u"0.00");
  EXPECT_EQ(f.GetFormatString(0), u"");
  EXPECT_EQ(f.GetStringFromCell(1, 9).ToString(), u"9");
  // Row 2 has no cell in column 4, so the column's format shows. Column 5 has none.
  EXPECT_EQ(f.GetCellVisibleFormat(2, 4), 1);  // from the column
  EXPECT_EQ(f.GetCellVisibleFormat(2, 5), 0);
  // Sheet 2, "Only", has its single cell in column 7.
  EXPECT_EQ(f.GetColCount(2, false), 7);
  EXPECT_EQ(f.GetSheetName(2), u"Only");
  // The lookup ignores case: "only" finds "Only". With true as the second argument, a missing name
  // throws instead of giving -1.
  EXPECT_EQ(f.GetSheetIndex(u"only", false), 2);
  EXPECT_EQ(f.GetSheetIndex(u"none", false), -1);
  EXPECT_THROW(f.GetSheetIndex(u"none", true), EVevoZedCoreException);
}

TEST_F(CellQueriesTest, RefusesArgumentsOutsideTheSheet) {
  const TXlsFile& f = *FFile;
  // Returns the error code of the expected exception, or -1 when nothing was thrown. Any other
  // exception type escapes and fails the test.
  const auto coreCode = [](auto&& query) {
    try {
      query();
    } catch (const EVevoZedCoreException& e) {
      return static_cast<int32_t>(e.ErrorCode());
    }
    return -1;
  };
  const auto xlsCode = [](auto&& query) {
    try {
      query();
    } catch (const EVevoZedXlsAdapterException& e) {
      return static_cast<int32_t>(e.ErrorCode());
    }
    return -1;
  };
  int32_t xf = 0;
  EXPECT_EQ(coreCode([&] { f.ColCountInRow(0); }), 3);
  EXPECT_EQ(coreCode([&] { f.ColToIndex(1, 0); }), 4);
  EXPECT_EQ(coreCode([&] { f.GetCellValue(1, 0x100000, xf); }), 4);
  // This form names the sheet first, and the workbook has only two sheets. Index 4 lies past row
  // 1's three cells, and index 0 lies below them.
  EXPECT_EQ(xlsCode([&] { f.GetCellValueIndexed(3, 1, 1, xf); }), 0x22);
  EXPECT_EQ(xlsCode([&] { f.GetCellValueIndexed(1, 4, xf); }), 0x26);
  EXPECT_EQ(xlsCode([&] { f.GetCellValueIndexed(1, 0, xf); }), 0x26);
  EXPECT_EQ(coreCode([&] { f.GetSheetName(3); }), 5);
  EXPECT_THROW(f.GetFormatString(2), EArgumentOutOfRangeException);
}

TEST(CellQueriesWithoutFile, RaiseNoOpenFile) {
  // No workbook is open, so every query, Recalc included, throws.
  TXlsFile f;
  int32_t xf = 0;
  EXPECT_THROW(f.RowCount(), EVevoZedCoreException);
  EXPECT_THROW(f.ColCountInRow(1), EVevoZedCoreException);
  EXPECT_THROW(f.GetCellValue(1, 1, xf), EVevoZedCoreException);
  EXPECT_THROW(f.GetRowHidden(1), EVevoZedCoreException);
  EXPECT_THROW(f.GetSheetIndex(u"Sheet1", false), EVevoZedCoreException);
  EXPECT_THROW(f.Recalc(), EVevoZedCoreException);
}

}  // namespace
}  // namespace moravex
