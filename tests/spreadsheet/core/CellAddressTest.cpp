/*
 * Tests reading and writing cell references: A1 and R1C1 text into TCellAddress, column letters
 * checked against a fixture table, quoting and reserved-name rules for sheet names, and
 * TCellAddressHelper's parse of ranges, whole rows and columns, sheet spans and external workbook
 * names. Raised errors are checked through the numbered codes CoreErrorCode returns.
 * SheetListWorkbook supplies the sheet lists the helper resolves names against. A final randomized
 * test feeds 20000 texts through every parser, so each one must end in a value or a failure. It
 * also checks that any A1 text accepted writes back to text that parses to the same address.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <fstream>
#include <random>
#include <string>

#include "spreadsheet/core/CellAddress.h"
#include "spreadsheet/core/CellAddressHelper.h"
#include "spreadsheet/core/VadMessages.h"
#include "SpreadsheetErrorCodes.h"
#include "SheetListWorkbook.h"
#include "TestText.h"

namespace moravex {
namespace {

using testing::CoreErrorCode;
using testing::U8;
using testing_support::SheetListWorkbook;

// ---- A1 text

TEST(CellAddressTest, ParsesA1TextAndRejectsAnythingElse) {
  // Each case gives the text, whether it parses, and the expected row, column, absolute flags and
  // sheet; for failing cases the other fields are unused.
  struct Case {
    const char16_t* text;
    bool ok;
    int32_t row, col;
    bool rowAbs, colAbs;
    const char16_t* sheet;
  };
  // From the cases: letters may be any case; sheet names are stored upper-cased, with quotes
  // removed and doubled quotes undone; "!A1" gives an empty sheet; and the limits are column XFD
  // and row 1048576. Blanks at either end, row 0, two "$" signs, more than three letters and empty
  // text are refused.
  const Case cases[] = {
      {u"a1", true, 1, 1, false, false, u""},
      {u"$B$3", true, 3, 2, true, true, u""},
      {u"B$3", true, 3, 2, true, false, u""},
      {u"XFD1048576", true, 1048576, 16384, false, false, u""},
      {u"Sheet1!A1", true, 1, 1, false, false, u"SHEET1"},
      {u"'My Sheet'!B2", true, 2, 2, false, false, u"MY SHEET"},
      {u"'O''Brien'!C4", true, 4, 3, false, false, u"O'BRIEN"},
      {u"!A1", true, 1, 1, false, false, u""},
      {u" A1", false, 0, 0, false, false, u""},
      {u"A1 ", false, 0, 0, false, false, u""},
      {u"A", false, 0, 0, false, false, u""},
      {u"1", false, 0, 0, false, false, u""},
      {u"A0", false, 0, 0, false, false, u""},
      {u"$$A1", false, 0, 0, false, false, u""},
      {u"XFE1", false, 0, 0, false, false, u""},
      {u"A1048577", false, 0, 0, false, false, u""},
      {u"A99999999999999999999", false, 0, 0, false, false, u""},
      {u"ABCD1", false, 0, 0, false, false, u""},
      {u"", false, 0, 0, false, false, u""},
  };
  for (const Case& c : cases) {
    TCellAddress a;
    // ASSERT stops at the first wrong accept or refuse, so the field checks never run on a result
    // of the wrong kind.
    ASSERT_EQ(a.TrySetCellRef(c.text), c.ok) << U8(c.text);
    if (!c.ok) continue;
    EXPECT_EQ(a.Row(), c.row) << U8(c.text);
    EXPECT_EQ(a.Col(), c.col) << U8(c.text);
    EXPECT_EQ(a.RowAbsolute, c.rowAbs) << U8(c.text);
    EXPECT_EQ(a.ColAbsolute, c.colAbs) << U8(c.text);
    EXPECT_EQ(a.Sheet, c.sheet) << U8(c.text);
    // HasValue holds for every accepted text, even one with an empty sheet.
    EXPECT_TRUE(a.HasValue());
  }
}

TEST(CellAddressTest, WritesA1TextBackWithQuotedSheets) {
  // CellRef writes the stored, upper-cased sheet and quotes it where needed. The six-argument
  // Create keeps the sheet as given ("O'Brien" stays mixed case) and puts "$" only where its flag
  // is set, here on column 28, AB.
  EXPECT_EQ(TCellAddress::Create(u"$B$3").CellRef(), u"$B$3");
  EXPECT_EQ(TCellAddress::Create(u"Sheet1!A1").CellRef(), u"SHEET1!A1");
  EXPECT_EQ(TCellAddress::Create(u"'My Sheet'!B2").CellRef(), u"'MY SHEET'!B2");
  EXPECT_EQ(TCellAddress::Create(u"O'Brien", 7, 28, false, true).CellRef(), u"'O''Brien'!$AB7");
}

TEST(CellAddressTest, BadTextAndOutOfRangeNumbersRaiseNumberedErrors) {
  // CoreErrorCode returns the code of the raised core error, or -1 when the call raises nothing,
  // as the last case shows.
  EXPECT_EQ(CoreErrorCode([] { TCellAddress::Create(u"A0"); }), 26);
  TCellAddress a = TCellAddress::Create(1, 1);
  // Rows above 1048576 or below 0 raise 3 and a column above 16384 raises 4, while row 0 passes.
  EXPECT_EQ(CoreErrorCode([&] { a.SetRow(1048577); }), 3);
  EXPECT_EQ(CoreErrorCode([&] { a.SetRow(-1); }), 3);
  EXPECT_EQ(CoreErrorCode([&] { a.SetCol(16385); }), 4);
  EXPECT_EQ(CoreErrorCode([&] { a.SetRow(0); }), -1);  // row 0 is accepted by the setter
}

TEST(CellAddressTest, AParseStatesTheAbsoluteFlagsAfresh) {
  // Parsing "B2" into an address that held "$A$1" clears both absolute flags instead of keeping
  // the old ones.
  TCellAddress a = TCellAddress::Create(u"$A$1");
  a.SetCellRef(u"B2");
  EXPECT_FALSE(a.RowAbsolute);
  EXPECT_FALSE(a.ColAbsolute);
  EXPECT_EQ(a.CellRef(), u"B2");
}

TEST(CellAddressTest, EqualityIgnoresTheMarkerButNotTheSheetCase) {
  // Empty() is null but Create(0, 0) is not, yet they compare equal and hash alike, so the null
  // marker is left out of equality; sheet names compare case-sensitively and the absolute flags
  // count.
  EXPECT_TRUE(TCellAddress::Empty().IsNull());
  EXPECT_FALSE(TCellAddress::Create(0, 0, false, false).IsNull());
  EXPECT_EQ(TCellAddress::Empty(), TCellAddress::Create(0, 0, false, false));
  EXPECT_EQ(TCellAddress::Empty().GetHashCode(), TCellAddress::Create(0, 0, false, false).GetHashCode());
  EXPECT_FALSE(TCellAddress::Create(u"a", 1, 1, false, false) == TCellAddress::Create(u"A", 1, 1, false, false));
  EXPECT_FALSE(TCellAddress::Create(1, 1, true, false) == TCellAddress::Create(1, 1, false, false));
}

// ---- Columns against an independent writer

TEST(CellAddressTest, ColumnLettersMatchTheIndependentTable) {
  // The file has a header line, then "number,letters" for each column, under the fixture folder
  // MORAVEX_FIXTURES.
  std::ifstream in(std::string(MORAVEX_FIXTURES) + "/columns/columns.csv");
  ASSERT_TRUE(in) << "columns.csv";
  std::string line;
  std::getline(in, line);
  int32_t seen = 0;
  while (std::getline(in, line)) {
    const size_t comma = line.find(',');
    ASSERT_NE(comma, std::string::npos);
    int32_t col = 0;
    std::from_chars(line.data(), line.data() + comma, col);
    const u16 letters = Utf8ToUtf16(line.substr(comma + 1));
    ASSERT_EQ(TCellAddress::EncodeColumn(col), letters) << col;
    // Each column's letters must read back in upper case, in lower case and after a leading "$",
    // and the returned index must be the end of the text.
    for (const u16& text : {letters, AsciiLowerCase(letters), u"$" + letters}) {
      int32_t read = 0;
      ASSERT_EQ(TCellAddress::ReadSimpleCol(text, 0, true, read), static_cast<int32_t>(text.size())) << U8(text);
      ASSERT_EQ(read, col) << U8(text);
    }
    ++seen;
  }
  // The table must cover all 16384 columns; column 0 has no letters and encodes as "@", the
  // character just before "A".
  EXPECT_EQ(seen, 16384);
  EXPECT_EQ(TCellAddress::EncodeColumn(0), u"@");
}

TEST(CellAddressTest, ReadSimpleColAndRowReadCellReferences) {
  int32_t col = 0;
  int32_t row = 0;
  // Both readers return the index just after what they read: "AB" ends at 2 and gives column 28 (1
  // × 26 + 2), and the row read from index 2 ends at 4 and gives 12.
  EXPECT_EQ(TCellAddress::ReadSimpleCol(u"AB12", 0, true, col), 2);
  EXPECT_EQ(col, 28);
  EXPECT_EQ(TCellAddress::ReadSimpleRow(u"AB12", 2, row), 4);
  EXPECT_EQ(row, 12);
  // -1 means nothing was read: a "$" when it is not allowed, no letters, or a start outside the
  // text.
  EXPECT_EQ(TCellAddress::ReadSimpleCol(u"$A1", 0, false, col), -1);  // "$" not allowed
  EXPECT_EQ(TCellAddress::ReadSimpleCol(u"12", 0, true, col), -1);   // no letters
  EXPECT_EQ(TCellAddress::ReadSimpleCol(u"A1", 5, true, col), -1);   // past the end
  EXPECT_EQ(TCellAddress::ReadSimpleCol(u"A1", -1, true, col), -1);
  // Reading from index 1 of "A1x" fails because other text follows the digits; "A" has no digits,
  // and index 3 of "A1" is past the end.
  EXPECT_EQ(TCellAddress::ReadSimpleRow(u"A1x", 1, row), -1);
  EXPECT_EQ(TCellAddress::ReadSimpleRow(u"A", 1, row), -1);        // no digits
  EXPECT_EQ(TCellAddress::ReadSimpleRow(u"A007", 1, row), 4);      // leading zeros read
  EXPECT_EQ(row, 7);
  EXPECT_EQ(TCellAddress::ReadSimpleRow(u"A1", 3, row), -1);
}

// ---- Sheet names

TEST(CellAddressTest, QuoteSheetQuotesNamesFormulaTextCannotHoldBare) {
  // Names that formula text can hold bare come back unchanged: letters, with digits, dots or "?"
  // after them, a bracketed book prefix, and a leading "_" or "\".
  for (const char16_t* bare : {u"Sheet1", u"Data.2019", u"Q?", u"[Book1]Sheet1", u"_x", u"\\a"})
    EXPECT_EQ(TCellAddress::QuoteSheet(bare), bare) << U8(bare);
  // Quotes are added for blanks, a leading digit, names that read as an A1 or R1C1 reference or as
  // TRUE, a "-", unbalanced or misplaced brackets, letters outside ASCII, and the empty name.
  for (const char16_t* quoted : {u"My Sheet", u"1Q", u"A1", u"R1C1", u"R", u"TRUE", u"Ventes-2019", u"[Book1",
                                 u"Book1]", u"[a]]b", u"[a]1", u"\u00C9t\u00E9", u""})
    EXPECT_EQ(TCellAddress::QuoteSheet(quoted), u16(u"'").append(quoted) + u"'") << U8(quoted);
  // A quote inside the name is doubled as well as the name being wrapped.
  EXPECT_EQ(TCellAddress::QuoteSheet(u"O'Brien"), u"'O''Brien'");
}

TEST(CellAddressTest, NameIsReservedForAnythingThatReadsAsAReference) {
  // Reserved: any text that reads as an A1 or R1C1 cell, R or C alone or with a number, in either
  // case, a Boolean word in any case, and a reference with a sheet.
  for (const char16_t* name : {u"A1", u"XFD1", u"R1C1", u"R", u"C", u"r", u"RC", u"R2", u"C5", u"True", u"FALSE",
                               u"RC1", u"Sheet1!B2"})
    EXPECT_TRUE(TCellAddress::NameIsReserved(name)) << U8(name);
  // A column past XFD, four letters, a bracketed offset, extra letters after TRUE and empty text
  // are not reserved.
  for (const char16_t* name : {u"Sales", u"ABCD1", u"RC[1]", u"XFE1", u"TRUEX", u""})
    EXPECT_FALSE(TCellAddress::NameIsReserved(name)) << U8(name);
}

TEST(CellAddressTest, TryUnquoteReadsQuotedAndBareSheetTexts) {
  // endPos is where the sheet part ends: just past the closing quote, or at the last "!" of a bare
  // name ("a!b!A1" ends at 3), while "!A1" is taken whole.
  struct Case {
    const char16_t* text;
    bool ok;
    const char16_t* unquoted;
    int32_t endPos;
  };
  const Case cases[] = {
      {u"'My Sheet'!A1", true, u"My Sheet", 10},
      {u"'O''Brien'!A1", true, u"O'Brien", 10},
      {u"'abc", true, u"ab", 4},  // the last character stands for the closing quote
      {u"Sheet1!A1", true, u"Sheet1", 6},
      {u"a!b!A1", true, u"a!b", 3},
      {u"!A1", true, u"!A1", 3},
      {u"'", false, u"", 0},
      {u"", false, u"", 0},
  };
  for (const Case& c : cases) {
    u16 unquoted;
    // endPos starts at -5 so a call that left it untouched would fail the check.
    int32_t endPos = -5;
    // A lone quote and empty text fail, and their outputs are then not checked.
    ASSERT_EQ(TCellAddress::TryUnquote(c.text, unquoted, endPos), c.ok) << U8(c.text);
    if (!c.ok) continue;
    EXPECT_EQ(unquoted, c.unquoted) << U8(c.text);
    EXPECT_EQ(endPos, c.endPos) << U8(c.text);
  }
}

// ---- R1C1 text

TEST(CellAddressTest, ParsesR1C1TextRelativeToABaseCell) {
  // The cases are read against the base cell at row 5, column 3, as "RC" shows.
  struct Case {
    const char16_t* text;
    bool ok;
    int32_t row, col;
    bool rowAbs, colAbs;
  };
  // Bracketed numbers are offsets and bare numbers absolute. Offsets wrap: R[-5] from row 5 is 0,
  // which becomes 1048576, and R[1048576] adds a whole sheet and lands back on 5. RC[-4] from
  // column 3 is -1, which becomes 16383. Absolute R0C0 stays 0, 0.
  const Case cases[] = {
      {u"R[-1]C", true, 4, 3, false, false},
      {u"RC", true, 5, 3, false, false},
      {u"rc", true, 5, 3, false, false},
      {u"R[-5]C1", true, 1048576, 1, false, true},  // wraps around the top of the sheet
      {u"R[1048576]C[16384]", true, 5, 3, false, false},
      {u"RC[-4]", true, 5, 16383, false, false},
      {u"R0C0", true, 0, 0, true, true},
      {u"R2C[3", false, 0, 0, false, false},
      {u"R2C3 ", true, 2, 3, true, true},  // trailing blanks count as read
      {u"X1", false, 0, 0, false, false},
      {u"", false, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    TCellAddress a;
    ASSERT_EQ(a.TrySetCellRef(c.text, 1, 5, 3), c.ok) << U8(c.text);
    if (!c.ok) continue;
    EXPECT_EQ(a.Row(), c.row) << U8(c.text);
    EXPECT_EQ(a.Col(), c.col) << U8(c.text);
    EXPECT_EQ(a.RowAbsolute, c.rowAbs) << U8(c.text);
    EXPECT_EQ(a.ColAbsolute, c.colAbs) << U8(c.text);
  }
}

TEST(CellAddressTest, R1C1TrailingTextAndMissingParts) {
  TCellAddress a;
  // full starts true and noCol and noRow false, so each expected change shows the parser set it.
  bool noCol = false, noRow = false, full = true;
  // With true as the fifth argument, a text that is only partly read is still accepted and full
  // reports false; without it, "R2C[3" fails, as in the test above.
  ASSERT_TRUE(a.TrySetCellRef(u"R2C[3", 1, 5, 3, true, noCol, noRow, full));
  EXPECT_FALSE(full);
  EXPECT_TRUE(noCol);  // the unclosed "[" makes the column part missing
  EXPECT_FALSE(noRow);
  EXPECT_EQ(a.Row(), 2);
  ASSERT_TRUE(a.TrySetCellRef(u"C[2]", 1, 5, 3, false, noCol, noRow, full));
  EXPECT_TRUE(noRow);
  // With no row part the row is -1 and noRow is set; the column is 3 + 2 = 5.
  EXPECT_EQ(a.Row(), -1);
  EXPECT_EQ(a.Col(), 5);
  EXPECT_TRUE(full);
}

TEST(CellAddressTest, WritesR1C1TextRelativeToTheCell) {
  // The third and fourth arguments are the base cell counted from 0, so 4, 2 is row 5, column 3:
  // the cell (5, 3) writes as "RC" and (4, 1) as "R[-1]C[-2]".
  EXPECT_EQ(TCellAddress::GetR1C1Ref(5, 3, 4, 2, false, false), u"RC");
  EXPECT_EQ(TCellAddress::GetR1C1Ref(4, 1, 4, 2, false, false), u"R[-1]C[-2]");
  EXPECT_EQ(TCellAddress::GetR1C1Ref(4, 7, 4, 2, true, true), u"R4C7");
  // Here the base 0, 0 is row 1, column 1, the address's own cell, and the sheet name with a blank
  // is quoted.
  EXPECT_EQ(TCellAddress::Create(u"Sheet 2", 1, 1, false, false).CellRefR1C1(0, 0), u"'Sheet 2'!RC");
  // A relative text read back from the same cell gives the same address.
  TCellAddress back;
  // Written against row 5, column 3 and read back against the same base, the address comes back
  // unchanged.
  ASSERT_TRUE(back.TrySetCellRef(TCellAddress::GetR1C1Ref(9, 2, 4, 2, false, false), 1, 5, 3));
  EXPECT_EQ(back.Row(), 9);
  EXPECT_EQ(back.Col(), 2);
}

// ---- References with sheets and corners

TEST(CellAddressHelperTest, ParsesWholeRowsColumnsAndCornersWithoutAWorkbook) {
  // mode 0 reads A1 text and mode 1 R1C1; with no workbook every result keeps the passed sheet 7
  // at both ends.
  struct Case {
    const char16_t* text;
    int32_t mode;
    bool ok;
    int32_t row1, col1, row2, col2;
  };
  // Whole columns span rows 1 to 1048576 and whole rows span columns 1 to 16384, with the two ends
  // put in order ("$c:a", "3:1"). Two corners keep their given order. A third part, a sheet name
  // without a workbook, a missing second corner and empty text fail.
  const Case cases[] = {
      {u"A:C", 0, true, 1, 1, 1048576, 3},
      {u"$c:a", 0, true, 1, 1, 1048576, 3},
      {u"3:1", 0, true, 1, 1, 3, 16384},
      {u"$2:$5", 0, true, 2, 1, 5, 16384},
      {u"B2:A1", 0, true, 2, 2, 1, 1},  // corners are not reordered
      {u"C3", 0, true, 3, 3, 3, 3},
      {u"A1:B2:C3", 0, false, 0, 0, 0, 0},
      {u"Sheet1!A1", 0, false, 0, 0, 0, 0},
      {u"A1:", 0, false, 0, 0, 0, 0},
      {u"", 0, false, 0, 0, 0, 0},
      {u"R2", 1, true, 2, 1, 2, 16384},
      {u"C3:C5", 1, true, 1, 3, 1048576, 5},
      {u"R1C1:R2C2", 1, true, 1, 1, 2, 2},
  };
  for (const Case& c : cases) {
    TParsedAddress p;
    ASSERT_EQ(TCellAddressHelper::TryParseAddress(nullptr, c.text, 7, c.mode, 1, 1, p), c.ok) << U8(c.text);
    if (!c.ok) continue;
    EXPECT_EQ(p.Sheet1, 7) << U8(c.text);
    EXPECT_EQ(p.Sheet2, 7) << U8(c.text);
    EXPECT_EQ(p.Row1, c.row1) << U8(c.text);
    EXPECT_EQ(p.Col1, c.col1) << U8(c.text);
    EXPECT_EQ(p.Row2, c.row2) << U8(c.text);
    EXPECT_EQ(p.Col2, c.col2) << U8(c.text);
  }
  // Without a workbook a sheet name raises 26, the same code a bad A1 text raises above.
  EXPECT_EQ(CoreErrorCode([] { TCellAddressHelper::ParseAddress(nullptr, u"Sheet1!A1", -1); }), 26);
}

TEST(CellAddressHelperTest, ResolvesSheetsAndExternalWorkbooks) {
  // Sheets are numbered from 1 in the results; "Book 1.xlsx" resolves to other, whose own sheet
  // names are then used.
  SheetListWorkbook book({u"Sheet1", u"My Sheet", u"Sheet3"});
  SheetListWorkbook other({u"Data", u"Sheet 1"});
  book.External[u"Book 1.xlsx"] = &other;
  struct Case {
    const char16_t* text;
    bool ok;
    TExcelFileQueries* wb;
    int32_t sheet1, sheet2, row1, col2;
  };
  // Workbook2 is the workbook the reference lands in, and any path before the bracketed file name
  // is dropped. Unknown files, an unknown sheet at either end of a span, no cell after "!" and
  // text between the closing quote and "!" all fail.
  const Case cases[] = {
      {u"Sheet1!B2", true, &book, 1, 1, 2, 2},
      {u"'My Sheet'!A1:C5", true, &book, 2, 2, 1, 3},
      {u"Sheet1:Sheet3!A1", true, &book, 1, 3, 1, 1},
      {u"'C:\\dir\\[Book 1.xlsx]Sheet 1'!D4", true, &other, 2, 2, 4, 4},
      {u"[Book 1.xlsx]Data!A2", true, &other, 1, 1, 2, 1},
      {u"[Missing.xlsx]Data!A2", false, nullptr, 0, 0, 0, 0},
      {u"Nope!A1", false, nullptr, 0, 0, 0, 0},
      {u"Sheet1:Nope!A1", false, nullptr, 0, 0, 0, 0},
      {u"Sheet1!", false, nullptr, 0, 0, 0, 0},
      {u"'My Sheet'x!A1", false, nullptr, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    TParsedAddress p;
    ASSERT_EQ(TCellAddressHelper::TryParseAddress(&book, c.text, 9, p), c.ok) << U8(c.text);
    if (!c.ok) continue;
    EXPECT_EQ(p.Workbook2, c.wb) << U8(c.text);
    EXPECT_EQ(p.Sheet1, c.sheet1) << U8(c.text);
    EXPECT_EQ(p.Sheet2, c.sheet2) << U8(c.text);
    EXPECT_EQ(p.Row1, c.row1) << U8(c.text);
    EXPECT_EQ(p.Col2, c.col2) << U8(c.text);
  }
}

TEST(CellAddressHelperTest, SplitFileNameDropsThePathAndQuotes) {
  u16 file, sheet;
  // The file name is taken from between "[" and "]", with the path and the outer quotes dropped,
  // and the rest becomes the sheet.
  TCellAddressHelper::SplitFileName(u"'C:\\dir\\[Book 1.xlsx]Sheet 1'", file, sheet);
  EXPECT_EQ(file, u"Book 1.xlsx");
  EXPECT_EQ(sheet, u"Sheet 1");
  // Nothing before the "]" names no file, so the whole text stays the sheet.
  TCellAddressHelper::SplitFileName(u"]Sheet", file, sheet);  // a leading "]" names no file
  EXPECT_EQ(file, u"");
  EXPECT_EQ(sheet, u"]Sheet");
}

// Random reference texts: each parse gives a value or fails, never crashes or reads past
// the text (the sanitizers watch), in both modes, with and without a workbook.
TEST(CellAddressHelperTest, RandomTextsParseOrFailCleanly) {
  SheetListWorkbook book({u"S", u"AB"});
  // The alphabet mixes reference characters, quotes, brackets and blanks, so short random texts
  // often come close to valid references; the pick range leaves out the array's closing NUL.
  const char16_t alphabet[] = u"ARCrc$:!'[]-0159 XFDab";
  // A fixed seed makes every run test the same texts.
  std::mt19937 rng(13);
  std::uniform_int_distribution<size_t> pick(0, std::size(alphabet) - 2);
  std::uniform_int_distribution<int> len(0, 14);
  for (int i = 0; i < 20000; ++i) {
    u16 text;
    for (int n = len(rng); n > 0; --n) text += alphabet[pick(rng)];
    TParsedAddress p;
    for (int mode = 0; mode < 2; ++mode) {
      // Odd iterations pass the workbook so sheet names can resolve; only A1 results that have a
      // row are checked against the sheet's limits.
      if (TCellAddressHelper::TryParseAddress(i % 2 ? &book : nullptr, text, 1, mode, 3, 3, p) && mode == 0 &&
          p.Row1 != 0) {
        EXPECT_GE(p.Row1, 1) << U8(text);
        EXPECT_LE(p.Row1, 1048576) << U8(text);
        EXPECT_LE(p.Col2, 16384) << U8(text);
      }
    }
    TCellAddress a;
    // Any accepted A1 text must write back to text that parses to an equal address.
    if (a.TrySetCellRef(text)) {
      TCellAddress back;
      EXPECT_TRUE(back.TrySetCellRef(a.CellRef())) << U8(text);
      EXPECT_EQ(back, a) << U8(text);
    }
    (void)TCellAddress::NameIsReserved(text);
    (void)TCellAddress::QuoteSheet(text);
  }
}

}  // namespace
}  // namespace moravex
