// Deleting sheets keeps every formula pointing where it pointed: a reference to a deleted
// sheet reads #REF!, a span keeps the sheets it has left, references to later sheets follow
// them back, and the deleted sheets' own names go with them, in cells and in names alike.
#include <gtest/gtest.h>

#include <string>

#include "DefinedNames.h"
#include "platform/TextUtils.h"
#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/core/Formula.h"
#include "spreadsheet/model/References.h"
#include "spreadsheet/workbook/Workbook.h"

namespace moravex {
namespace {

using testing::AddName;
using testing::NameFormula;
using testing::NameSheets;

std::string FormulaAt(TXlsFile& book, int32_t sheet, int32_t row, int32_t col) {
  int32_t xf = -1;
  return Utf16ToUtf8(book.GetCellValue(sheet, row, col, xf).AsFormula().Text);
}

void SetFormula(TXlsFile& book, int32_t sheet, int32_t row, int32_t col, const std::u16string& text) {
  book.SetCellValue(sheet, row, col, TCellValue(TFormula::Create(text, TSingleFormulaValue(1.0))), -1);
}

// Deletes count sheets from the 1-based first on, as the user does: the active sheet and
// those after it.
void DeleteFrom(TXlsFile& book, int32_t first, int32_t count) {
  book.Set_ActiveSheet(first);
  book.DeleteSheet(count);
}

// Main, Two, Three, Four, Five: the formulas stand on Main and on Five; Two:Four is the span.
void MakeBook(TXlsFile& book) {
  book.NewFile(5);
  NameSheets(book, {u"Main", u"Two", u"Three", u"Four", u"Five"});
  AddName(book, 3, u"Here", u"=Three!$A$1");          // Three's own: goes with it
  AddName(book, 0, u"Total", u"=SUM(Two:Four!$B$1)");
  AddName(book, 5, u"There", u"=Two!$A$1");         // Five's own, about Two
  AddName(book, 0, u"Last", u"=Main!$C$3");        // after Here: its position changes
  AddName(book, 0, u"Twice", u"=Last*2");          // a name that uses a name
  SetFormula(book, 1, 1, 1, u"=Three!A1");
  SetFormula(book, 1, 2, 1, u"=SUM(Two:Four!A1)");
  SetFormula(book, 1, 3, 1, u"=Five!A1*2");
  SetFormula(book, 1, 4, 1, u"=Last+Total");
  SetFormula(book, 1, 5, 1, u"=Three!Here");
  SetFormula(book, 5, 1, 1, u"=There");
}

TEST(SheetDeletion, ReferencesToDeletedSheetsBreakSpansShrinkAndLaterSheetsFollow) {
  struct TCase {
    const char* Name;
    int32_t First, Count;  // 1-based, from the active sheet
    const char* One;       // =Three!A1
    const char* Span;      // =SUM(Two:Four!A1)
    const char* Later;     // =Five!A1*2
    const char* OwnName;   // =Three!Here
    const char* Total;     // the name Total
    const char* There;     // Five's name There
  } cases[] = {
      {"one sheet, inside the span", 3, 1, "='#REF!'!A1", "=SUM('Two:Four'!A1)", "=Five!A1*2", "=#REF!",
       "=SUM('Two:Four'!$B$1)", "=Two!$A$1"},
      {"the first sheet of the span", 2, 1, "=Three!A1", "=SUM('Three:Four'!A1)", "=Five!A1*2", "=Three!Here",
       "=SUM('Three:Four'!$B$1)", "='#REF!'!$A$1"},
      {"the last sheet of the span", 4, 1, "=Three!A1", "=SUM('Two:Three'!A1)", "=Five!A1*2", "=Three!Here",
       "=SUM('Two:Three'!$B$1)", "=Two!$A$1"},
      {"the middle and the last", 3, 2, "='#REF!'!A1", "=SUM(Two!A1)", "=Five!A1*2", "=#REF!", "=SUM(Two!$B$1)",
       "=Two!$A$1"},
      {"the whole span", 2, 3, "='#REF!'!A1", "=SUM('#REF!'!A1)", "=Five!A1*2", "=#REF!", "=SUM('#REF!'!$B$1)",
       "='#REF!'!$A$1"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TXlsFile book;
    MakeBook(book);
    DeleteFrom(book, c.First, c.Count);
    ASSERT_EQ(book.Get_SheetCount(), 5 - c.Count);
    EXPECT_EQ(FormulaAt(book, 1, 1, 1), c.One);
    EXPECT_EQ(FormulaAt(book, 1, 2, 1), c.Span);
    EXPECT_EQ(FormulaAt(book, 1, 3, 1), c.Later);
    EXPECT_EQ(FormulaAt(book, 1, 4, 1), "=Last+Total");
    EXPECT_EQ(FormulaAt(book, 1, 5, 1), c.OwnName);
    const int32_t five = 5 - c.Count;
    EXPECT_EQ(FormulaAt(book, five, 1, 1), "=There");
    EXPECT_EQ(NameFormula(book, 0, u"Total"), c.Total);
    EXPECT_EQ(NameFormula(book, five, u"There"), c.There);
    EXPECT_EQ(NameFormula(book, 0, u"Last"), "=Main!$C$3");
    EXPECT_EQ(NameFormula(book, 0, u"Twice"), "=Last*2");
    // Three's own name went with Three and with nothing else.
    const bool threeGone = c.First <= 3 && c.First + c.Count > 3;
    EXPECT_EQ(book.Workbook().Globals().Names().Count(), threeGone ? 4 : 5);
    if (!threeGone) {
      EXPECT_EQ(NameFormula(book, c.First < 3 ? 3 - c.Count : 3, u"Here"), "=Three!$A$1");
    }
  }
}

// The model's deletion may start anywhere: an active sheet after the deleted ones stays on
// the same sheet, one inside them moves to the sheet after them.
TEST(SheetDeletion, TheActiveSheetStaysOnItsSheetOrMovesToTheNextOneLeft) {
  struct TCase {
    int32_t Active, Position, Count, ActiveAfter;  // 0-based
  } cases[] = {{4, 1, 2, 2}, {3, 1, 1, 2}, {2, 1, 2, 1}, {0, 1, 2, 0}, {4, 3, 2, 2}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Active) + " " + std::to_string(c.Position));
    TXlsFile book;
    MakeBook(book);
    TWorkbook& workbook = book.Workbook();
    workbook.Set_ActiveSheet(c.Active);
    const u16 name = workbook.Globals().GetSheetName(c.Active);
    workbook.DeleteSheets(c.Position, c.Count);
    EXPECT_EQ(workbook.Get_ActiveSheet(), c.ActiveAfter);
    if (c.Active < c.Position || c.Active >= c.Position + c.Count) {
      EXPECT_EQ(Utf16ToUtf8(workbook.Globals().GetSheetName(c.ActiveAfter)), Utf16ToUtf8(name));
    }
  }
}

// A reference broken by one deletion stays broken through the next: it names no sheet any
// more, so no later deletion moves it (onto the workbook itself, or any other place). Each
// case deletes a sheet, then another; the references that still name sheets follow them
// both times.
TEST(SheetDeletion, ABrokenReferenceStaysBrokenThroughLaterDeletions) {
  struct TCase {
    const char* Name;
    int32_t First, Count, Second;  // 1-based; then one sheet, counted after the first deletion
    const char* One;               // =Three!A1
    const char* Span;              // =SUM(Two:Four!A1)
    const char* Later;             // =Five!A1*2
    const char* Total;             // the name Total
  } cases[] = {
      {"Three, then Two", 3, 1, 2, "='#REF!'!A1", "=SUM(Four!A1)", "=Five!A1*2", "=SUM(Four!$B$1)"},
      {"Three, then Four", 3, 1, 3, "='#REF!'!A1", "=SUM(Two!A1)", "=Five!A1*2", "=SUM(Two!$B$1)"},
      {"the whole span, then Five", 2, 3, 2, "='#REF!'!A1", "=SUM('#REF!'!A1)", "='#REF!'!A1*2",
       "=SUM('#REF!'!$B$1)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TXlsFile book;
    MakeBook(book);
    DeleteFrom(book, c.First, c.Count);
    DeleteFrom(book, c.Second, 1);
    EXPECT_EQ(FormulaAt(book, 1, 1, 1), c.One);
    EXPECT_EQ(FormulaAt(book, 1, 2, 1), c.Span);
    EXPECT_EQ(FormulaAt(book, 1, 3, 1), c.Later);
    EXPECT_EQ(NameFormula(book, 0, u"Total"), c.Total);
    EXPECT_EQ(FormulaAt(book, 1, 5, 1), "=#REF!");
    // The formulas' text reads any sheet past the last as #REF!: the reference table says
    // what each entry of this workbook names, a sheet it has or the deleted sheet.
    const TReferences& references = book.Workbook().Globals().References();
    for (int32_t k = 0; k < references.Get_ExternRefsCount(); ++k) {
      int32_t first = 0, last = 0;
      bool external = false;
      u16 bookName;
      references.GetSheetsFromExternSheet(k, first, last, external, bookName);
      if (external) continue;
      const bool deleted = first == TReferences::DeletedSheet && last == TReferences::DeletedSheet;
      EXPECT_TRUE(deleted || (0 <= first && first <= last && last < book.Get_SheetCount()))
          << "entry " << k << ": " << first << ".." << last;
    }
  }
}

}  // namespace
}  // namespace moravex
