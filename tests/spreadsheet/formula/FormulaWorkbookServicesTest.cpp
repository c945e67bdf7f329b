/*
 * Checks the workbook services a formula parser calls: turning sheet texts into extern-sheet
 * entries (local sheets, ranges, other books, XLSX book numbers), extern and add-in names, defined
 * names made while parsing, and the sheet, table and settings lookups. Each test works on a fresh
 * TFormulaTestWorkbook with three sheets. Entries are compared through the index GetExternSheet
 * returns and read back from the references' extern-ref list. Many lookups ignore case, and the
 * same text or scope always gives back the same entry.
 */
#include <gtest/gtest.h>

#include "FormulaTestWorkbook.h"
#include "SpreadsheetErrorCodes.h"

namespace moravex {
namespace {

using testing::CoreErrorCode;
using testing::ReaderErrorCode;
using testing::TFormulaTestWorkbook;

// The fixture wraps the services and their extern-ref list so each test can check both the
// returned index and the stored entry.
class FormulaWorkbookServicesTest : public ::testing::Test {
 protected:
  // Defaults describe a plain formula that allows sheet ranges; the final argument is passed as
  // true on every call.
  TExternSheetResult Extern(u16v text, bool rangeAllowed = true, bool xlsx = false, bool conditional = false,
                            bool macro = false) {
    return services().GetExternSheet(text, rangeAllowed, xlsx, conditional, macro, true);
  }
  IFormulaWorkbook& services() { return wb.Workbook(); }
  const TExternRef& Entry(int32_t index) { return wb.References().ExternRefs().Get_Item(index); }

  TFormulaTestWorkbook wb{u"Sheet1", u"My Sheet", u"Sheet3"};
};

// Local sheet numbers count from 0; names match without case, and a name not found gives 0xFFFF
// for both first and last sheet.
TEST_F(FormulaWorkbookServicesTest, LocalSheetTexts) {
  struct Case {
    const char16_t* text;
    bool xlsx, macro;
    int32_t first, last;
  };
  const Case cases[] = {
      {u"Sheet1", false, false, 0, 0},
      {u"my sheet", false, false, 1, 1},
      {u"Sheet1:Sheet3", false, false, 0, 2},
      {u"Missing", false, false, 0xFFFF, 0xFFFF},
      {u"", false, false, 0xFFFF, 0xFFFF},
      {u"", true, true, 0xFFFE, 0xFFFE},  // the book itself, in a macro sheet read from XLSX
      {u"", false, true, 0xFFFF, 0xFFFF},
      {u"[]Sheet3", false, false, 2, 2},  // an empty book part is this workbook
      {u"[0]My Sheet", true, false, 1, 1},  // book 0 of an XML workbook is this workbook
  };
  // Each local text must give an entry that the reference list itself also marks as local.
  for (const Case& c : cases) {
    const TExternSheetResult r = Extern(c.text, true, c.xlsx, false, c.macro);
    ASSERT_GE(r.ExternSheet, 0);
    EXPECT_TRUE(r.IsLocal);
    EXPECT_EQ(r.FirstSheet, c.first);
    EXPECT_EQ(Entry(r.ExternSheet).FirstSheet, c.first);
    EXPECT_EQ(Entry(r.ExternSheet).LastSheet, c.last);
    EXPECT_TRUE(wb.References().IsLocalSheet(r.ExternSheet));
  }
  // The same sheets give the same entry; the first form is the second with ranges allowed.
  EXPECT_EQ(Extern(u"SHEET1").ExternSheet, Extern(u"Sheet1").ExternSheet);
  // The four-argument overload returns the index alone and must match the result with ranges
  // allowed.
  EXPECT_EQ(services().GetExternSheet(u"Sheet1:Sheet3", false, false, false), Extern(u"Sheet1:Sheet3").ExternSheet);
  EXPECT_EQ(services().AddSheetRef(0), Extern(u"Sheet1").ExternSheet);
  EXPECT_NE(services().AddSheetRef(2), Extern(u"Sheet1").ExternSheet);
}

// A missing second sheet raises core error 9; a range where none is allowed, three parts, or a
// range of unknown sheets raises 26. No failing text may add an entry.
TEST_F(FormulaWorkbookServicesTest, MalformedSheetTextsRaise) {
  const int32_t before = wb.References().Get_ExternRefsCount();
  EXPECT_EQ(CoreErrorCode([&] { Extern(u"Sheet1:Nope"); }), 9);
  EXPECT_EQ(CoreErrorCode([&] { Extern(u"Sheet1:Sheet3", false); }), 26);
  EXPECT_EQ(CoreErrorCode([&] { Extern(u"Sheet1:My Sheet:Sheet3"); }), 26);
  EXPECT_EQ(CoreErrorCode([&] { services().GetExternSheet(u"A:B:C", false, false, false); }), 26);
  EXPECT_EQ(wb.References().Get_ExternRefsCount(), before);
}

// Book and sheet names of another book match without case, so "[BOOK.XLS]data" reuses the first
// entry.
TEST_F(FormulaWorkbookServicesTest, OtherBooks) {
  const TExternSheetResult data = Extern(u"[Book.xls]Data");
  ASSERT_GE(data.ExternSheet, 0);
  EXPECT_FALSE(data.IsLocal);
  EXPECT_EQ(data.FirstSheet, 0);
  EXPECT_EQ(Extern(u"[BOOK.XLS]data").ExternSheet, data.ExternSheet);

  // The path stays in the book name, brackets removed, and a sheet range keeps both end names.
  const TExternSheetResult range = Extern(u"C:\\dir\\[Other.xls]Jan:Mar");
  ASSERT_GE(range.ExternSheet, 0);
  const TSheetsOfExternSheet sheets = services().GetSheetsFromExternSheet(range.ExternSheet);
  EXPECT_TRUE(sheets.IsExternalBook);
  EXPECT_EQ(sheets.BookName, u"C:\\dir\\Other.xls");
  EXPECT_EQ(sheets.FirstSheetName, u"Jan");
  EXPECT_EQ(sheets.LastSheetName, u"Mar");

  const TSheetsOfExternSheet local = services().GetSheetsFromExternSheet(Extern(u"My Sheet:Sheet3").ExternSheet);
  EXPECT_FALSE(local.IsExternalBook);
  EXPECT_EQ(local.BookName, u"");
  EXPECT_EQ(local.FirstSheetName, u"My Sheet");
  EXPECT_EQ(local.LastSheetName, u"Sheet3");

  // A book alone stands for the book itself, where its workbook-level names live.
  const TExternSheetResult book = Extern(u"[Book.xls]", false);
  ASSERT_GE(book.ExternSheet, 0);
  EXPECT_EQ(book.FirstSheet, 0xFFFE);
}

// The loaded entries {0, 1, 2} and {7, 0, 0} resolve through the SUPBOOK list; index 7 names no
// SUPBOOK, so it reads back with an empty book name and "#REF!" as its sheet.
TEST_F(FormulaWorkbookServicesTest, EntriesLoadedFromRecords) {
  wb.LoadSupBook({0x03, 0x00, 0x01, 0x04});  // this workbook, 3 sheets
  wb.LoadExternSheets({{0, 1, 2}, {7, 0, 0}});  // the second names a SUPBOOK the file lacks
  const TSheetsOfExternSheet local = services().GetSheetsFromExternSheet(0);
  EXPECT_FALSE(local.IsExternalBook);
  EXPECT_EQ(local.FirstSheetName, u"My Sheet");
  EXPECT_EQ(local.LastSheetName, u"Sheet3");
  const TSheetsOfExternSheet missing = services().GetSheetsFromExternSheet(1);
  EXPECT_EQ(missing.BookName, u"");
  EXPECT_EQ(missing.FirstSheetName, u"#REF!");
  // Parsing reuses the loaded entry.
  EXPECT_EQ(Extern(u"My Sheet:Sheet3").ExternSheet, 0);
}

// In XML workbooks "[n]" is a position in the SUPBOOK list; here 1 is the linked book added after
// the local one.
TEST_F(FormulaWorkbookServicesTest, XlsxBookNumbers) {
  wb.References().EnsureLocalSupBook(3);                           // SUPBOOK 0
  wb.References().AddSupBook(TSupBookRecord::CreateExternalRef(u"Linked.xlsx", u"Data"));  // SUPBOOK 1
  const TExternSheetResult linked = Extern(u"[1]Data", true, true);
  ASSERT_GE(linked.ExternSheet, 0);
  EXPECT_FALSE(linked.IsLocal);
  EXPECT_EQ(wb.References().GetSupBook(linked.ExternSheet), 1);

  // A book number outside the list gives no entry, or raises when the error actions say so.
  EXPECT_EQ(Extern(u"[7]Data", true, true).ExternSheet, -1);
  EXPECT_EQ(Extern(u"[x]Data", true, true).ExternSheet, -1);
  wb.Settings().ErrorActions |= static_cast<uint8_t>(TExcelFileErrorAction::RaiseOnXlsxInvalidName);
  EXPECT_EQ(ReaderErrorCode([&] { Extern(u"[7]Data", true, true); }), 4);
  wb.Settings().Tolerate = true;
  EXPECT_EQ(Extern(u"[7]Data", true, true).ExternSheet, -1);

  // Inside conditional formats the book part is a file name even in an XML workbook.
  const TExternSheetResult file = Extern(u"[7]Data", true, true, true);
  ASSERT_GE(file.ExternSheet, 0);
  EXPECT_EQ(services().GetSheetsFromExternSheet(file.ExternSheet).BookName, u"7");
}

// Extern names are numbered per book from 0 and match without case, so "RATE" reuses 0 and "Other"
// gets 1.
TEST_F(FormulaWorkbookServicesTest, ExternalAndAddinNames) {
  const int32_t book = Extern(u"[Book.xls]", false).ExternSheet;
  const int32_t first = services().EnsureExternName(book, u"Rate");
  EXPECT_EQ(first, 0);
  EXPECT_EQ(services().EnsureExternName(book, u"RATE"), 0);
  EXPECT_EQ(services().EnsureExternName(book, u"Other"), 1);
  // Entries that cannot hold a name: a sheet range, an index outside the list.
  EXPECT_LT(services().EnsureExternName(Extern(u"[Book.xls]A:B").ExternSheet, u"Rate"), 0);
  EXPECT_LT(services().EnsureExternName(99, u"Rate"), 0);
  EXPECT_LT(services().EnsureExternName(-1, u"Rate"), 0);

  // Add-in functions get a sheet entry of their own; asking again in another case must return the
  // same sheet and name indices.
  int32_t addinSheet = -1, addinName = -1;
  services().EnsureAddInExternalName(u"EuroConvert", addinSheet, addinName);
  ASSERT_GE(addinSheet, 0);
  EXPECT_TRUE(wb.References().IsAddinSheet(addinSheet));
  EXPECT_LT(services().EnsureExternName(addinSheet, u"Rate"), 0);
  int32_t againSheet = -1, againName = -1;
  services().EnsureAddInExternalName(u"EUROCONVERT", againSheet, againName);
  EXPECT_EQ(againSheet, addinSheet);
  EXPECT_EQ(againName, addinName);
}

// The book-level "Total" from AddName is index 0 and is found again by AddEmptyName with scope 0;
// scope 2 makes a new name stored with SheetIndex 1, that is sheet 2 counted from 1.
TEST_F(FormulaWorkbookServicesTest, DefinedNamesMadeWhileParsing) {
  EXPECT_EQ(wb.AddName(u"Total"), 0);
  // An empty name is made once per text and scope (sheet counted from 1, 0 for the book).
  EXPECT_EQ(services().AddEmptyName(u"total", 0, 0), 0);
  EXPECT_EQ(services().AddEmptyName(u"Total", 2, 12), 1);
  EXPECT_EQ(wb.Name(1).SheetIndex(), 1);
  EXPECT_EQ(wb.Name(1).OptionFlags(), 12);
  EXPECT_EQ(services().AddEmptyName(u"TOTAL", 2, 12), 1);
  EXPECT_EQ(wb.Names().GetNamedRangeIndex(u"total", 2, true), 1);

  // Future-function names are made once as add-in names; the lookup ignores case, so
  // "_XLFN.aggregate" returns the same index.
  const int32_t future = services().EnsureAddInInternalName(u"_xlfn.AGGREGATE", true);
  EXPECT_EQ(future, 2);
  EXPECT_TRUE(wb.Name(future).Get_IsAddin());
  EXPECT_EQ(services().EnsureAddInInternalName(u"_XLFN.aggregate", true), future);
  EXPECT_EQ(services().EnsureAddInInternalName(u"MyFunc", false), 3);
}

// GetSheetIndex and GetSheetName count sheets from 1, so "MY SHEET" is 2; sheet 4 is past the
// three sheets and raises reader error 34.
TEST_F(FormulaWorkbookServicesTest, SheetsTablesAndSettings) {
  EXPECT_EQ(services().SheetCount(), 3);
  EXPECT_EQ(services().GetSheetIndex(u"MY SHEET", false), 2);
  EXPECT_EQ(services().GetSheetIndex(u"Nope", false), -1);
  EXPECT_EQ(CoreErrorCode([&] { services().GetSheetIndex(u"Nope", true); }), 9);
  EXPECT_EQ(services().GetSheetName(3), u"Sheet3");
  EXPECT_EQ(ReaderErrorCode([&] { services().GetSheetName(4); }), 34);
  EXPECT_EQ(services().GetSheetType(1), 0);

  // No tables exist, so lookups give empty results; sheet 0 for GetTableName raises reader error
  // 34 like any sheet outside 1..3.
  EXPECT_FALSE(services().HasTable(u"Table1"));
  EXPECT_EQ(services().GetTable(u"Table1"), nullptr);
  EXPECT_EQ(services().GetTableSheet(u"Table1"), -1);
  EXPECT_EQ(services().GetTableName(1, 1, 1), u"");
  EXPECT_EQ(ReaderErrorCode([&] { services().GetTableName(0, 1, 1); }), 34);
  EXPECT_EQ(services().GetSupportingFile(u"Book.xls"), nullptr);

  // The converter's settings unless a caller changes them.
  EXPECT_EQ(services().FormulaReferenceStyle(), 0);
  EXPECT_FALSE(services().IgnoreFormulaText());
  EXPECT_FALSE(services().Tolerate());
  EXPECT_FALSE(services().AllowEnteringUnknownFunctionsAndNames());
  EXPECT_EQ(services().ErrorActions(), DefaultErrorActions);
  // ActiveFileName and ReferenceGlobals read the settings when called, so a later change shows
  // through both.
  wb.Settings().FileName = u"book.xls";
  EXPECT_EQ(services().ActiveFileName(), u"book.xls");
  EXPECT_EQ(services().ReferenceGlobals().FileName, u"book.xls");
  EXPECT_EQ(services().ReferenceGlobals().SheetCount(), 3);
}

}  // namespace
}  // namespace moravex
