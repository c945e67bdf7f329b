// A new workbook, the sheet operations, the object's settings, and writing cells, formats,
// merged areas, row and column settings and named styles through the workbook object.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TestFolders.h"
#include "TestSettings.h"
#include "platform/Stream.h"
#include "platform/TextUtils.h"
#include "spreadsheet/api/TypedTextFormats.h"
#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/api/numfmt/VadNumberFormat.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/core/VevoZedFormatSettings.h"
#include "spreadsheet/core/XlsMessages.h"

namespace moravex {
namespace {

// The text of the core message an action raised; "" when it raised none.
template <class F>
std::string CoreError(F&& action) {
  // Only EVevoZedCoreException is caught, so any other exception leaves the action uncaught and
  // the test fails on it rather than comparing a message.
  try {
    action();
  } catch (const EVevoZedCoreException& e) {
    return e.what();
  }
  return "";
}

// Writes a range as "top,left:bottom,right". For example, rows 2 to 3 and columns 1 to 2 give
// "2,1:3,2".
std::string Range(const TXlsCellRange& r) {
  return std::to_string(r.Top) + "," + std::to_string(r.Left) + ":" + std::to_string(r.Bottom) + "," +
         std::to_string(r.Right);
}

class WorkbookEditing : public ::testing::Test {
 protected:
  // Saves the book as comma-separated text with no encoding and compares from the fourth byte on.
  // The tests expect an empty book to give "", so the first three bytes of the save are never part
  // of what they check.
  std::string Export(TXlsFile& book) {
    TMemoryStream out;
    book.Save(out, TFileFormats::Text, u',', NoEncoding);
    return std::string(out.Bytes().substr(3));
  }

  TVevoZedFormatSettings FSettings{u"en_US", testing::UsGoldenSettings()};
  // Declared after FSettings, so it is built after the settings it makes current and is destroyed
  // before them. Each test runs under these en_US settings.
  TCurrentSettingsScope FScope{FSettings};
};

// ---- a new workbook ----

TEST_F(WorkbookEditing, NewFileMakesTheSheetsAskedForWithinTheirRange) {
  // Both a single sheet and several sheets get the default names Sheet1, Sheet2 and so on. Sheet 1
  // is active and selected, there are no rows, the export is empty and there is no file name.
  for (const int32_t count : {1, 3}) {
    SCOPED_TRACE(count);
    TXlsFile book;
    book.NewFile(count);
    ASSERT_EQ(book.Get_SheetCount(), count);
    EXPECT_EQ(book.Get_ActiveSheet(), 1);
    for (int32_t k = 1; k <= count; ++k) EXPECT_EQ(Utf16ToUtf8(book.GetSheetName(k)), "Sheet" + std::to_string(k));
    EXPECT_TRUE(book.GetSheetSelected(1));
    EXPECT_EQ(book.RowCount(), 0);
    EXPECT_EQ(Export(book), "");
    EXPECT_TRUE(book.Get_ActiveFileName().empty());
  }
  // The limits are 1 and 65531, so 0 and 65532 are the nearest refused counts on each side.
  for (const int32_t count : {0, 65532}) {
    TXlsFile book;
    EXPECT_EQ(CoreError([&] { book.NewFile(count); }),
              "Invalid value for parameter \"SheetCount\": " + std::to_string(count) + " is not on the range 1 - 65531");
  }
}

TEST_F(WorkbookEditing, NewFileReplacesAnOpenWorkbookAndForgetsItsName) {
  TXlsFile book;
  // The fixture has more sheets than the one made by default, and it has merged areas and a page
  // setup. The checks below show that NewFile drops them all.
  book.Open(Utf8ToUtf16(std::string(MORAVEX_FIXTURES) + "/settings/settings.lo.xls"));
  book.Set_ActiveSheet(2);
  // With no argument, NewFile makes three sheets, as the assertion below shows. It also resets the
  // page scale to 100.
  book.NewFile();
  EXPECT_EQ(book.Get_SheetCount(), 3);
  EXPECT_EQ(book.Get_ActiveSheet(), 1);
  EXPECT_TRUE(book.Get_ActiveFileName().empty());
  EXPECT_EQ(book.Get_CellMergedListCount(), 0);
  EXPECT_EQ(book.Get_PageSetup().Scale, 100);
}

// ---- sheets ----

TEST_F(WorkbookEditing, ActiveSheetMovesTheWorkbooksOwnActiveSheetAndSelection) {
  TXlsFile book;
  book.NewFile(3);
  // The object counts sheets from 1, while the workbook underneath counts from 0, so sheet 3 is
  // stored as 2.
  book.Set_ActiveSheet(3);
  EXPECT_EQ(book.Workbook().Get_ActiveSheet(), 2);
  EXPECT_TRUE(book.GetSheetSelected(3));
  EXPECT_FALSE(book.GetSheetSelected(1));
  EXPECT_EQ(Utf16ToUtf8(book.Get_ActiveSheetByName()), "Sheet3");
  // The name lookup ignores case: "sheet2" finds Sheet2.
  book.Set_ActiveSheetByName(u"sheet2");
  EXPECT_EQ(book.Get_ActiveSheet(), 2);
}

// Deletion runs from the active sheet on: a count reaching past the last sheet names sheets
// that are not there, and is refused before anything goes.
TEST_F(WorkbookEditing, DeleteSheetRefusesCountsOutsideTheSheetsFromTheActiveOne) {
  // Each case gives the 1-based active sheet and the number of sheets deleted from it onward, then
  // the message expected and what should remain.
  struct TCase {
    int32_t Active, Count;
    const char* Error;  // "" when the deletion is made
    int32_t SheetsLeft, ActiveAfter;
  } cases[] = {
      {3, 2, "Invalid value for parameter \"SheetCount\": 2 is not on the range 1 - 1", 3, 3},
      {1, 0, "Invalid value for parameter \"SheetCount\": 0 is not on the range 1 - 3", 3, 1},
      {1, 3, "There are not visible sheets on the file", 3, 1},
      {2, 2, "", 1, 1},
      {3, 1, "", 2, 2},
      {1, 1, "", 2, 1},
  };
  // The cases work out as follows. Active 3 with count 2 leaves only one sheet from the active one
  // on, so the allowed range is 1 - 1. Active 1 with count 3 would delete every sheet. Active 2
  // with count 2 removes sheets 2 and 3, and sheet 1 becomes active. Active 3 with count 1 moves
  // the active sheet back to 2.
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Active) + " " + std::to_string(c.Count));
    TXlsFile book;
    book.NewFile(3);
    book.Set_ActiveSheet(c.Active);
    std::string error;
    // This is caught as EVevoZedException, not through CoreError, so the message of every refused
    // case in the table can be compared here.
    try {
      book.DeleteSheet(c.Count);
    } catch (const EVevoZedException& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.Error);
    EXPECT_EQ(book.Get_SheetCount(), c.SheetsLeft);
    EXPECT_EQ(book.Get_ActiveSheet(), c.ActiveAfter);
    // The partial sheet count must agree with the real count, whether or not the deletion was
    // made.
    EXPECT_EQ(book.PartialSheetCount(), c.SheetsLeft);
  }
}

TEST_F(WorkbookEditing, InsertedSheetsTakeFreeNamesAndCopiesKeepValuesAndMergedAreas) {
  TXlsFile book;
  book.NewFile(2);
  book.SetCellValue(1, 1, TCellValue(42.0));
  book.MergeCells(2, 1, 3, 2);
  // The copy of sheet 1 goes in first and takes the first free name, Sheet3. The old sheet 1 moves
  // to position 2 and stays active.
  book.InsertAndCopySheets(1, 1, 1);
  ASSERT_EQ(book.Get_SheetCount(), 3);
  EXPECT_EQ(Utf16ToUtf8(book.GetSheetName(1)), "Sheet3");
  EXPECT_EQ(book.Get_ActiveSheet(), 2);  // the sheet that was active stays active
  book.Set_ActiveSheet(1);
  EXPECT_EQ(book.GetCellValue(1, 1).AsNumber(), 42.0);
  // The copy keeps the merged area B2 to C3 of the source sheet.
  EXPECT_EQ(Range(book.CellMergedList(1)), "2,1:3,2");
  // With three sheets the source sheet may be 0 to 3, so 4 is out of range.
  EXPECT_EQ(CoreError([&] { book.InsertAndCopySheets(4, 1, 1); }),
            "Invalid value for parameter \"SheetFrom\": 4 is not on the range 0 - 3");
}

// ---- object settings ----

TEST_F(WorkbookEditing, ScreenScalingAcceptsOneHundredToFiveHundred) {
  struct TCase {
    int32_t Value;
    bool Accepted;
  } cases[] = {{100, true}, {500, true}, {99, false}, {501, false}};
  for (const TCase& c : cases) {
    TXlsFile book;
    const std::string error = CoreError([&] { book.Set_ScreenScaling(c.Value); });
    EXPECT_EQ(error.empty(), c.Accepted) << c.Value;
    EXPECT_EQ(book.Get_ScreenScaling(), c.Accepted ? c.Value : 100);
    if (!c.Accepted) {
      EXPECT_NE(error.find("\"ScreenScaling\""), std::string::npos);
    }
  }
}

// ---- typed text ----

TEST_F(WorkbookEditing, TypedTextBecomesTheValueItStandsForWithAFormatThatSuitsIt) {
  // This points into each new book's format list and is reset on every pass, because each case
  // builds its own book.
  const TFormatRecordList* formats = nullptr;
  struct TCase {
    const char16_t* Text;
    TCellValueKind Kind;
    double Number;       // numbers and Booleans
    // Traced cases: "12%" becomes 0.12 with built-in format 9, "7:30" becomes 7.5/24 = 0.3125,
    // "7:30 PM" becomes 19.5/24 = 0.8125, and "1/2/2003" is read month first as serial 37623. A
    // plain "42" gets no format of its own.
    int32_t BuiltIn;     // the built-in format the cell gets; -1: the cell's format 0 stays
  } cases[] = {
      {u"12%", TCellValueKind::Number, 0.12, 9},
      {u"1.5%", TCellValueKind::Number, 0.015, 10},
      {u"1e3", TCellValueKind::Number, 1000, 11},
      {u"true", TCellValueKind::Boolean, 1, -1},
      {u"FALSE", TCellValueKind::Boolean, 0, -1},
      {u"tRuE", TCellValueKind::Boolean, 1, -1},
      {u"=1+", TCellValueKind::StringValue, 0, -1},
      {u"7:30", TCellValueKind::Number, 7.5 / 24, 20},
      {u"7:30 PM", TCellValueKind::Number, 19.5 / 24, 18},
      {u"1/2/2003", TCellValueKind::Number, 37623, 14},
      {u"42", TCellValueKind::Number, 42, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Text));
    TXlsFile book;
    book.NewFile(1);
    formats = &book.Workbook().Globals().Formats();
    book.SetCellFromString(2, 3, c.Text);
    int32_t xf = -1;
    // The overload with xf returns the cell format index through its third argument, which starts
    // at -1 so a missing write would show.
    const TCellValue value = book.GetCellValue(2, 3, xf);
    ASSERT_EQ(value.Kind(), c.Kind);
    if (c.Kind == TCellValueKind::Number) {
      EXPECT_NEAR(value.AsNumber(), c.Number, 1e-9);
    }
    if (c.Kind == TCellValueKind::Boolean) {
      EXPECT_EQ(value.AsBoolean(), c.Number == 1);
    }
    if (c.Kind == TCellValueKind::StringValue) {
      EXPECT_EQ(Utf16ToUtf8(value.AsString().ToString()), Utf16ToUtf8(c.Text));
    }
    // When a built-in is expected, the cell's format string must equal that built-in's entry in
    // the book's list. Otherwise it must match cell format 0.
    EXPECT_EQ(book.GetFormatString(xf), c.BuiltIn < 0 ? book.GetFormatString(0) : formats->Format(c.BuiltIn));
    // Every typed entry marks the book as needing recalculation, including texts and Booleans.
    EXPECT_TRUE(book.Get_NeedsRecalc());
  }
}

TEST_F(WorkbookEditing, TextWithALineBreakKeepsItAndWrapsTheCell) {
  TXlsFile book;
  book.NewFile(1);
  // A CR-LF inside the text is kept as typed, and the cell is given a wrapping format.
  book.SetCellFromString(1, 1, u"first\r\nsecond");
  EXPECT_EQ(book.GetCellValue(1, 1).AsString().ToString(), u"first\r\nsecond");
  EXPECT_TRUE(book.GetFormatWraps(1, 1, 1));
  EXPECT_FALSE(book.GetFormatWraps(1, 2, 2));
}

TEST_F(WorkbookEditing, AFormulaTypedIsStoredWithoutAResultAndExportsEmpty) {
  TXlsFile book;
  book.Open(Utf8ToUtf16(std::string(MORAVEX_FIXTURES) + "/settings/settings.openpyxl.xlsx"));
  // The typed cells go next to the fixture's one text, so the export shows all five fields on one
  // line.
  book.Set_ActiveSheet(2);  // "Plain": one text in A1
  book.SetCellFromString(1, 2, u"$1,234.50");
  book.SetCellFromString(1, 3, u"$0");
  book.SetCellFromString(1, 4, u"=1+2");
  book.SetCellFromString(1, 5, u"12%");
  EXPECT_TRUE(book.GetCellValue(1, 4).IsFormula());
  // "$1,234.50" is quoted because it holds the delimiter. The formula has no stored result, so its
  // field is empty. "12%" is shown again through its percent format.
  EXPECT_EQ(Export(book), "nothing set,\"$1,234.50\",$0,,12%\n");
}

// A comment set on a cell is kept with its one run and replaces the one before it; it is
// never part of the exported text, and a cell outside the sheet is refused.
TEST_F(WorkbookEditing, ACommentIsKeptAtItsCellInTahomaAndNeverExported) {
  TXlsFile book;
  book.NewFile(2);
  book.SetCellValue(1, 1, TCellValue(u"value"));
  book.SetComment(1, 1, u"first");
  // The second comment on A1 replaces the first, and the check below reads only the newer text.
  book.SetComment(1, 1, u"checked by the bank");
  book.Set_ActiveSheet(2);
  book.SetComment(3, 2, u"elsewhere");
  book.Set_ActiveSheet(1);
  const TRichString comment = book.GetComment(1, 1);
  EXPECT_EQ(comment.ToString(), u"checked by the bank");
  ASSERT_EQ(comment.GetRuns().size(), 1u);
  const TRTFRun& run = comment.GetRuns()[0];
  EXPECT_EQ(run.FirstChar, 0);
  EXPECT_EQ(run.Font.Name, u"Tahoma");
  // The single run starts at character 0 with this fixed font: Tahoma, size 180, style 0, and RGB
  // colour 0.
  EXPECT_EQ(run.Font.Size, 180);
  EXPECT_EQ(run.Font.Style, 0);
  EXPECT_EQ(run.Font.Color.ColorType, TColorType::RGB);
  EXPECT_EQ(run.Font.Color.Value, 0);
  // A comment on sheet 2 cannot be seen from sheet 1, and reading an empty cell's comment gives
  // "".
  EXPECT_EQ(book.GetComment(3, 2).ToString(), u"");
  EXPECT_EQ(Export(book), "value\n");
  book.Set_ActiveSheet(2);
  EXPECT_EQ(book.GetComment(3, 2).ToString(), u"elsewhere");
  // Row 0 and column 16385 are both outside the sheet, so both are refused.
  EXPECT_NE(CoreError([&] { book.SetComment(0, 1, u"no row 0"); }), "");
  EXPECT_NE(CoreError([&] { book.SetComment(1, 16385, u"past the last column"); }), "");
}

// ---- the currency format a typed amount earns ----

TEST_F(WorkbookEditing, CurrencyFormatsKeepTheDigitsOfZeroAndOfAmountsBelowOne) {
  // Positive and Negative are the settings' currency pattern codes, and Decimals chooses between
  // two decimals and none. The three strings are the format made and how it shows 0 and 0.5.
  struct TCase {
    uint8_t Positive, Negative;
    bool Decimals;
    const char* Format;
    const char* Zero;
    const char* Half;
  } cases[] = {
      {0, 0, true, "$#,##0.00_);[Red]\\($#,##0.00\\)", "$0.00 ", "$0.50 "},
      {0, 1, false, "$#,##0;[Red]-$#,##0", "$0", "$1"},
      {3, 8, true, "#,##0.00\\ $;[Red]-#,##0.00\\ $", "0.00 $", "0.50 $"},
      {2, 14, true, "$\\ #,##0.00_);[Red]\\($\\ #,##0.00\\)", "$ 0.00 ", "$ 0.50 "},
  };
  for (const TCase& c : cases) {
    TFormatSettings settings = testing::UsGoldenSettings();
    settings.CurrencyFormat = c.Positive;
    settings.NegCurrFormat = c.Negative;
    const u16 format = CurrencyFormatFor(settings, c.Decimals);
    EXPECT_EQ(Utf16ToUtf8(format), c.Format);
    TXlsFile book;
    // In the first case 0 shows as "$0.00 ", where the trailing space is the "_)" padding. With no
    // decimals, 0.5 rounds to "$1".
    EXPECT_EQ(Utf16ToUtf8(TVadNumberFormat::FormatValue(TCellValue(0.0), format, &book)), c.Zero) << c.Format;
    EXPECT_EQ(Utf16ToUtf8(TVadNumberFormat::FormatValue(TCellValue(0.5), format, &book)), c.Half) << c.Format;
  }
}

// ---- formats ----

TEST_F(WorkbookEditing, AddFormatReusesAnEqualFormatAndRefusesStylesSetFormatReplacesInPlace) {
  TXlsFile book;
  book.NewFile(1);
  TVadFormat format = book.GetFormat(0);
  format.Format = u"0.000";
  // An equal format is found again, so the second AddFormat returns the same index instead of
  // adding a copy.
  const int32_t first = book.AddFormat(format);
  EXPECT_EQ(book.AddFormat(format), first);
  EXPECT_EQ(book.GetFormatString(first), u"0.000");
  format.IsStyle = true;
  EXPECT_NE(CoreError([&] { book.AddFormat(format); }).find("Style formats cannot be added with AddFormat"),
            std::string::npos);
  format.IsStyle = false;
  format.Format = u"0.0";
  // SetFormat keeps the index and changes only its content, so any cell on it would change too.
  // The valid indexes run from 0 to Get_FormatCount() - 1.
  book.SetFormat(first, format);
  EXPECT_EQ(book.GetFormatString(first), u"0.0");
  EXPECT_EQ(CoreError([&] { book.SetFormat(book.Get_FormatCount(), format); }),
            "Invalid value for parameter \"FormatIndex\": " + std::to_string(book.Get_FormatCount()) +
                " is not on the range 0 - " + std::to_string(book.Get_FormatCount() - 1));
}

TEST_F(WorkbookEditing, FormattingWholeColumnsSetsColumnFormatsNotAMillionCells) {
  TXlsFile book;
  book.NewFile(1);
  book.SetCellValue(3, 2, TCellValue(1.0));
  TVadFormat format = book.GetFormat(0);
  format.Format = u"0.0";
  const int32_t xf = book.AddFormat(format);
  // Rows 1 to 1048576 span whole columns B and C. The format goes on the columns and on cells that
  // already exist, but no rows are created.
  book.SetCellFormat(1, 2, 1048576, 3, xf);
  EXPECT_EQ(book.GetColFormat(1, 2), xf);
  EXPECT_EQ(book.GetColFormat(1, 3), xf);
  EXPECT_EQ(book.GetCellFormat(3, 2), xf);
  // Only the row of the existing cell is in use, so the count stays at 3.
  EXPECT_EQ(book.RowCount(), 3);
  // The empty cell C7 shows its column's format.
  EXPECT_EQ(book.GetCellVisibleFormat(7, 3), xf);
  // A small range sets cells one by one, so row 2 now holds cells in columns 1 and 2.
  book.SetCellFormat(2, 1, 3, 2, 0);
  EXPECT_EQ(book.GetCellFormat(2, 1), 0);
  EXPECT_EQ(book.ColCountInRow(2), 2);
}

// ---- merged cells ----

TEST_F(WorkbookEditing, MergingAnAreaThatOverlapsOthersTakesThemIn) {
  TXlsFile book;
  book.NewFile(1);
  book.MergeCells(1, 1, 2, 2);
  book.MergeCells(5, 5, 6, 6);
  // This area shares only B2 with the first one, so the two merge into A1 to C3 and the count
  // stays at 2.
  book.MergeCells(2, 2, 3, 3);  // overlaps the first only
  ASSERT_EQ(book.Get_CellMergedListCount(), 2);
  EXPECT_EQ(Range(book.CellMergedBounds(3, 1)), "1,1:3,3");
  // A cell outside every merged area reports a one-cell range of itself.
  EXPECT_EQ(Range(book.CellMergedBounds(4, 4)), "4,4:4,4");
  int32_t index = 0;
  // The index carries the search from one call to the next. After the only area on row 5, the next
  // call returns a null range.
  EXPECT_EQ(Range(book.CellMergedNext(5, 1, index)), "5,5:6,6");
  EXPECT_TRUE(book.CellMergedNext(5, 1, index).IsNull());
  // Merged areas are counted from 1, so with two areas the index 3 is refused.
  EXPECT_EQ(CoreError([&] { book.CellMergedList(3); }),
            "Invalid value for parameter \"CellMergedIndex\": 3 is not on the range 1 - 2");
  book.UnMergeCells(5, 5, 6, 6);
  EXPECT_EQ(book.Get_CellMergedListCount(), 1);
  EXPECT_NE(CoreError([&] { book.MergeCells(0, 1, 2, 2); }), "");
}

// ---- rows and columns ----

TEST_F(WorkbookEditing, RowAndColumnSettingsReadBackAsSet) {
  TXlsFile book;
  book.NewFile(1);
  EXPECT_EQ(book.GetRowHeight(1, 4), book.DefaultRowHeightVisual());
  EXPECT_TRUE(book.GetAutoRowHeight(4));
  // Giving a height turns off automatic height for that row.
  book.SetRowHeight(4, 600);
  book.SetRowHidden(5, true);
  book.SetColWidth(2, 3, 5000);
  book.SetColHidden(7, true);
  EXPECT_EQ(book.GetRowHeight(1, 4), 600);
  EXPECT_FALSE(book.GetAutoRowHeight(4));
  // A hidden row reads as height 0 when this call is told to take hiding into account.
  EXPECT_EQ(book.GetRowHeight(5, true), 0);
  EXPECT_TRUE(book.GetRowHidden(5));
  EXPECT_EQ(book.GetColWidth(1, 3), 5000);
  // Column 2 was given a width, so it counts as formatted, while column 4 was never touched.
  EXPECT_FALSE(book.IsNotFormattedCol(2));
  EXPECT_TRUE(book.IsNotFormattedCol(4));
  EXPECT_TRUE(book.GetColHidden(7));
  EXPECT_EQ(book.GetColumnBlocks(1, 1, 8).size(), 2u);
  // A hidden row without cells still leaves no line of its own behind the used area.
  EXPECT_EQ(Export(book), "");
}

TEST_F(WorkbookEditing, KeepTogetherLevelsKeepTheHigherUnlessReplaced) {
  TXlsFile book;
  book.NewFile(1);
  EXPECT_FALSE(book.HasKeepRowsTogether());
  // Rows 2 to 5 get level 2, replacing what was there. Rows 4 to 8 are then given level 1 without
  // replacing, so rows 4 and 5 keep the higher level, 2, and rows 6 to 8 take 1.
  book.KeepRowsTogether(2, 5, 2, true);
  book.KeepRowsTogether(4, 8, 1, false);
  EXPECT_EQ(book.GetKeepRowsTogether(4), 2);
  EXPECT_EQ(book.GetKeepRowsTogether(7), 1);
  // Level 0 with replacing clears rows 2 to 8, and no kept-together rows are left.
  book.KeepRowsTogether(2, 8, 0, true);
  EXPECT_FALSE(book.HasKeepRowsTogether());
  // A negative level is refused, and the error names "Level".
  EXPECT_NE(CoreError([&] { book.KeepColsTogether(1, 2, -1, true); }).find("\"Level\""), std::string::npos);
}

// ---- named styles ----

// A new one-sheet workbook with a user style "Money" ("#,##0.00") and a cell format that
// follows it in everything; A1 holds 1234.5 in that format.
class StyleEditing : public ::testing::Test {
 protected:
  // The order matters: the style must exist before a cell format can follow it, and that format
  // must exist before A1 can use it.
  void SetUp() override {
    FBook.NewFile(1);
    FBook.SetStyle(u"Money", StyleWithNumberFormat(u"#,##0.00"));
    FMoneyCell = CellFormatOn(u"Money");
    FBook.SetCellValue(1, 1, TCellValue(1234.5), FMoneyCell);
  }

  // Starts from Normal's style fields and changes only the number format, so styles built here
  // differ from Normal in that one part.
  TVadFormat StyleWithNumberFormat(u16v numberFormat) {
    TVadFormat style = FBook.GetStyle(u"Normal");
    style.Format = u16(numberFormat);
    return style;
  }

  // A cell format on the style, following it in the parts the change leaves equal to it.
  int32_t CellFormatOn(u16v style, const std::function<void(TVadFormat&)>& change = {}) {
    // Copies the style's fields, turns them into a cell format whose parent is that style and
    // links it to the style. The optional change then alters some fields so that only those parts
    // stop following the style. AddFormat can return an existing index when an equal format is
    // already there.
    TVadFormat format = FBook.GetStyle(style);
    format.IsStyle = false;
    format.ParentStyle = u16(style);
    format.LinkedStyle = TLinkedStyle::Create();
    if (change) change(format);
    return FBook.AddFormat(format);
  }

  std::string Export() {
    TMemoryStream out;
    FBook.Save(out, TFileFormats::Text, u',', NoEncoding);
    return std::string(out.Bytes().substr(3));
  }

  TVevoZedFormatSettings FSettings{u"en_US", testing::UsGoldenSettings()};
  TCurrentSettingsScope FScope{FSettings};
  TXlsFile FBook;
  int32_t FMoneyCell = 0;
};

TEST_F(StyleEditing, AChangedStyleReachesOnlyThePartsItsCellFormatsFollow) {
  // Each format differs from Normal in one part: number format, alignment, or neither.
  const int32_t ownNumber = CellFormatOn(u"Normal", [](TVadFormat& f) { f.Format = u"0.000"; });
  const int32_t ownAlign = CellFormatOn(u"Normal", [](TVadFormat& f) { f.HAlignment = THVadAlignment::Center; });
  const int32_t follows = CellFormatOn(u"Normal");
  const int32_t formats = FBook.Get_FormatCount();

  TVadFormat normal = StyleWithNumberFormat(u"0.00");
  normal.HAlignment = THVadAlignment::Right;
  // Normal now has number format "0.00" and right alignment, and the cell formats that follow it
  // in those parts take the new values.
  FBook.SetFormat(0, normal);  // style XF 0 is Normal's

  struct Case {
    int32_t Xf;
    const char* Format;
    THVadAlignment Align;
  };
  // Each cell format keeps the part it set itself and takes the rest from Normal. The Money cell
  // follows Money, a style copied from Normal before this change, so it keeps "#,##0.00" and
  // General alignment.
  for (const Case& c : std::vector<Case>{{follows, "0.00", THVadAlignment::Right},
                                         {ownNumber, "0.000", THVadAlignment::Right},
                                         {ownAlign, "0.00", THVadAlignment::Center},
                                         {FMoneyCell, "#,##0.00", THVadAlignment::General}}) {
    SCOPED_TRACE(c.Format);
    EXPECT_EQ(Utf16ToUtf8(FBook.GetFormatString(c.Xf)), c.Format);
    EXPECT_EQ(FBook.GetFormat(c.Xf).HAlignment, c.Align);
  }
  // The changed formats are found again rather than added twice.
  EXPECT_EQ(FBook.AddFormat(FBook.GetFormat(follows)), follows);
  EXPECT_EQ(FBook.Get_FormatCount(), formats);
}

TEST_F(StyleEditing, SetStyleChangesAnExistingStyleInPlaceAndAddsNewOnes) {
  // In the "#,##0.00" format, 1234.5 shows as "1,234.50", and the text export quotes it because it
  // contains a comma.
  EXPECT_EQ(Export(), "\"1,234.50\"\n");
  const int32_t styles = FBook.Get_StyleCount();
  // Setting an existing name changes the style in place, so the count stays the same. A1 now shows
  // 1234.5 through "0.0".
  FBook.SetStyle(u"Money", StyleWithNumberFormat(u"0.0"));
  EXPECT_EQ(FBook.Get_StyleCount(), styles);
  EXPECT_EQ(Export(), "1234.5\n");

  int32_t id = -1, level = -1;
  ASSERT_TRUE(TExcelFile::TryGetBuiltInStyleType(u"Good", id, level));
  // "good" is matched to the built-in style Good without regard to case. Good did not exist
  // before, so the count goes up by one. Cells on it name the built-in name for its id and level.
  FBook.SetStyle(u"good", StyleWithNumberFormat(u"0%"));
  EXPECT_EQ(FBook.Get_StyleCount(), styles + 1);
  EXPECT_EQ(FBook.GetStyle(u"Good").Format, u"0%");
  EXPECT_EQ(FBook.GetFormat(CellFormatOn(u"Good")).ParentStyle, TExcelFile::GetBuiltInStyleName(id, level));
}

TEST_F(StyleEditing, RenamedStyleKeepsItsCellsAndIsFoundUnderItsNewName) {
  FBook.SetStyle(u"Aaa", StyleWithNumberFormat(u"0"));
  FBook.RenameStyle(u"Money", u"Cash");
  // The rename moves the style to the other end of the name order, so the cells must still find it
  // after it moves.
  FBook.RenameStyle(u"Aaa", u"Zzz");  // moves to the other end of the name order
  FBook.RenameStyle(u"Zzz", u"ZZZ");  // a change of case only
  const int32_t styles = FBook.Get_StyleCount();

  EXPECT_EQ(FBook.GetFormat(FMoneyCell).ParentStyle, u"Cash");
  EXPECT_NE(CoreError([&] { FBook.GetStyle(u"Money"); }), "");
  // "zzz" finds ZZZ without regard to case, and changing Cash reaches A1, which shows 1234.500. No
  // style is added by either call.
  FBook.SetStyle(u"zzz", StyleWithNumberFormat(u"0.0"));
  FBook.SetStyle(u"Cash", StyleWithNumberFormat(u"0.000"));
  EXPECT_EQ(FBook.Get_StyleCount(), styles);
  EXPECT_EQ(FBook.GetStyle(u"ZZZ").Format, u"0.0");
  EXPECT_EQ(Export(), "1234.500\n");
}

TEST_F(StyleEditing, DeletedStyleHandsItsCellsToNormal) {
  const int32_t ownNumber = CellFormatOn(u"Money", [](TVadFormat& f) { f.Format = u"0.000"; });
  const int32_t styles = FBook.Get_StyleCount();
  // The name is matched without regard to case, so "MONEY" deletes Money.
  FBook.DeleteStyle(u"MONEY");
  EXPECT_EQ(FBook.Get_StyleCount(), styles - 1);
  EXPECT_EQ(CoreError([&] { FBook.GetStyle(u"Money"); }), "Style \"Money\" doesn't exist.");
  EXPECT_EQ(FBook.GetFormat(FMoneyCell).ParentStyle, u"Normal");
  // A cell format with its own number format keeps "0.000" but still changes its parent to Normal.
  EXPECT_EQ(FBook.GetFormat(ownNumber).ParentStyle, u"Normal");
  EXPECT_EQ(FBook.GetFormatString(ownNumber), u"0.000");
  EXPECT_EQ(Export(), "1234.5\n");
  // The name is free again.
  FBook.SetStyle(u"Money", StyleWithNumberFormat(u"0"));
  EXPECT_EQ(FBook.Get_StyleCount(), styles);
  EXPECT_EQ(FBook.GetFormat(FMoneyCell).ParentStyle, u"Normal");
}

TEST_F(StyleEditing, RefusalsNameTheStyleAndChangeNothing) {
  FBook.SetStyle(u"Other", StyleWithNumberFormat(u"0"));
  FBook.SetStyle(u"Good", StyleWithNumberFormat(u"0"));
  // This is 256 characters, one more than the 255 allowed.
  const std::u16string tooLong(256, u'x');
  struct Case {
    const char* Name;
    std::function<void()> Action;
    std::string Error;
  };
  // The messages use the stored spelling, such as "Normal" for "normal". "Bad" counts as taken
  // although it was never set, because built-in names are reserved.
  const std::vector<Case> cases{
      {"rename missing", [&] { FBook.RenameStyle(u"Nope", u"New"); }, "Style \"Nope\" doesn't exist."},
      {"rename normal", [&] { FBook.RenameStyle(u"normal", u"New"); },
       "Style \"Normal\" is a built-in style and can't be renamed."},
      {"rename built-in", [&] { FBook.RenameStyle(u"Good", u"New"); },
       "Style \"Good\" is a built-in style and can't be renamed."},
      {"rename to taken", [&] { FBook.RenameStyle(u"Money", u"OTHER"); }, "Named style \"OTHER\" already exists."},
      {"rename to built-in", [&] { FBook.RenameStyle(u"Money", u"Bad"); }, "Named style \"Bad\" already exists."},
      {"rename to empty", [&] { FBook.RenameStyle(u"Money", u""); }, "The name cannot be empty."},
      {"rename to long", [&] { FBook.RenameStyle(u"Money", tooLong); },
       "The name cannot have more than 255 characters."},
      {"delete missing", [&] { FBook.DeleteStyle(u"Nope"); }, "Style \"Nope\" doesn't exist."},
      {"delete empty", [&] { FBook.DeleteStyle(u""); }, "Style \"\" doesn't exist."},
      {"delete normal", [&] { FBook.DeleteStyle(u"Normal"); },
       "Style \"Normal\" is a built-in style and can't be deleted."},
      {"delete built-in", [&] { FBook.DeleteStyle(u"good"); },
       "Style \"Good\" is a built-in style and can't be deleted."},
      {"set empty", [&] { FBook.SetStyle(u"", StyleWithNumberFormat(u"0")); }, "The name cannot be empty."},
      {"set long", [&] { FBook.SetStyle(tooLong, StyleWithNumberFormat(u"0")); },
       "The name cannot have more than 255 characters."},
  };
  const int32_t styles = FBook.Get_StyleCount();
  const int32_t formats = FBook.Get_FormatCount();
  // After each refusal, both counts and the Money cell's parent must be exactly as they were
  // before it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(CoreError(c.Action), c.Error);
    EXPECT_EQ(FBook.Get_StyleCount(), styles);
    EXPECT_EQ(FBook.Get_FormatCount(), formats);
    EXPECT_EQ(FBook.GetFormat(FMoneyCell).ParentStyle, u"Money");
  }

  // This object was never given a workbook by NewFile or Open. The error AddFormat raises on it is
  // then expected, word for word, from each of the three style actions.
  TXlsFile closed;
  const TVadFormat style = StyleWithNumberFormat(u"0");
  const std::string noFile = CoreError([&] { closed.AddFormat(style); });
  ASSERT_NE(noFile, "");
  for (const std::function<void()>& action : std::vector<std::function<void()>>{
           [&] { closed.SetStyle(u"Money", style); }, [&] { closed.RenameStyle(u"Money", u"Cash"); },
           [&] { closed.DeleteStyle(u"Money"); }})
    EXPECT_EQ(CoreError(action), noFile);
}

}  // namespace
}  // namespace moravex
