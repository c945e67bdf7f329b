/*
 * Tests TAddress equality and A1 text, and the text of TAverageValue under chosen and invariant
 * settings. Addresses are built as Create(workbook, sheet, row, column), optionally with a file
 * name before the sheet.
 */
#include <gtest/gtest.h>

#include "spreadsheet/core/FormulaAddress.h"
#include "spreadsheet/core/VevoZedFormatSettings.h"
#include "SheetListWorkbook.h"
#include "TestSettings.h"

namespace moravex {
namespace {

using testing_support::SheetListWorkbook;

// Both workbooks hold the same sheet yet differ as pointers. An empty file name equals the
// overload without one, while file names compare with case. Swapping row and column gives a
// different address.
TEST(FormulaAddressTest, EqualityComparesEveryFieldAndTheWorkbookByIdentity) {
  SheetListWorkbook one({u"S"});
  SheetListWorkbook two({u"S"});
  TExcelFileQueries* book = &one;
  EXPECT_NE(TAddress::Create(&one, 1, 2, 3), TAddress::Create(&two, 1, 2, 3));
  EXPECT_EQ(TAddress::Create(book, 1, 2, 3), TAddress::Create(book, u"", 1, 2, 3));
  EXPECT_NE(TAddress::Create(book, 1, 2, 3), TAddress::Create(nullptr, 1, 2, 3));
  EXPECT_NE(TAddress::Create(book, u"x.xlsx", 1, 2, 3), TAddress::Create(book, u"X.xlsx", 1, 2, 3));
  EXPECT_NE(TAddress::Create(book, 1, 2, 3), TAddress::Create(book, 1, 3, 2));
}

TEST(FormulaAddressTest, A1TextNamesTheSheetOnlyWithAWorkbook) {
  SheetListWorkbook book({u"Data", u"Sheet 2"});
  // Column 28 is AB (26 + 2), a sheet name with a blank is quoted, and sheet 3 of a two-sheet book
  // raises.
  EXPECT_EQ(TAddress::Create(&book, 2, 3, 28).A1Text(), u"'Sheet 2'!AB3");
  EXPECT_EQ(TAddress::Create(&book, 1, 1, 1).A1Text(), u"Data!A1");
  EXPECT_EQ(TAddress::Create(nullptr, 2, 3, 28).A1Text(), u"AB3");
  EXPECT_THROW(TAddress::Create(&book, 3, 1, 1).A1Text(), EArgumentOutOfRangeException);
}

TEST(FormulaAddressTest, AverageTextUsesTheChosenSettings) {
  TVevoZedFormatSettings german(u"de_DE", testing::GermanSettings());
  TCurrentSettingsScope scope(german);
  // 7 / 2 = 3.5 is written with the German comma, while the invariant text keeps the point. 1 / 3
  // shows 15 significant digits, and a count of 0 gives #DIV/0! in both forms.
  EXPECT_EQ(TAverageValue::Create(7, 2).ToString(), u"3,5");
  EXPECT_EQ(TAverageValue::Create(7, 2).ToStringInvariant(), u"3.5");
  EXPECT_EQ(TAverageValue::Create(1, 3).ToStringInvariant(), u"0.333333333333333");
  EXPECT_EQ(TAverageValue::Create(5, 0).ToString(), u"#DIV/0!");
  EXPECT_EQ(TAverageValue::Create(5, 0).ToStringInvariant(), u"#DIV/0!");
  EXPECT_NE(TAverageValue::Create(1, 2), TAverageValue::Create(1, 3));
}

}  // namespace
}  // namespace moravex
