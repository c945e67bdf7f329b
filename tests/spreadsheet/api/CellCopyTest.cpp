// Copying cells, column settings and sheets, within one workbook object and from another:
// formats arrive in the target's own lists, named styles with them, and formulas keep
// pointing the same distance away from their new cell.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DefinedNames.h"
#include "TestFolders.h"
#include "TestSettings.h"
#include "platform/Stream.h"
#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/core/VevoZedFormatSettings.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/formula/FormulaTextConverter.h"
#include "spreadsheet/formula/FormulaTextWriter.h"
#include "spreadsheet/formula/NameRecord.h"
#include "spreadsheet/formula/ParsedTokenList.h"
#include "spreadsheet/workbook/Workbook.h"

namespace moravex {
namespace {

std::string Export(TXlsFile& book) {
  TMemoryStream out;
  book.Save(out, TFileFormats::Text, u',', NoEncoding);
  return std::string(out.Bytes().substr(3));
}

u16 FormulaAt(TXlsFile& book, int32_t row, int32_t col) { return book.GetCellValue(row, col).AsFormula().Text; }

class CellCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    FSource.NewFile(2);
    FSource.SetStyle(u"Money", MoneyStyle());
    TVadFormat format = FSource.GetStyle(u"Money");
    format.IsStyle = false;
    format.ParentStyle = u"Money";
    format.LinkedStyle = TLinkedStyle::Create();
    format.Font.Name = u"Courier New";
    format.Font.Color = TExcelColor::FromRgb(0x336699);
    FMoney = FSource.AddFormat(format);
    FSource.SetCellValue(1, 2, TCellValue(1234.5), FMoney);
    FTarget.NewFile(1);
  }

  TVadFormat MoneyStyle() {
    TVadFormat style = FSource.GetStyle(u"Normal");
    style.Format = u"#,##0.00 \"EUR\"";
    return style;
  }

  TVevoZedFormatSettings FSettings{u"en_US", testing::UsGoldenSettings()};
  TCurrentSettingsScope FScope{FSettings};
  TXlsFile FSource;
  TXlsFile FTarget;
  int32_t FMoney = 0;
};

TEST_F(CellCopy, RelativeReferencesKeepTheirDistanceAbsoluteOnesStay) {
  struct Case {
    const char16_t* Formula;
    int32_t Row, Col;
    const char16_t* Copied;
  };
  const Case cases[] = {
      {u"=B1+$C$1", 3, 2, u"=C3+$C$1"},
      {u"=SUM(B1:B2)*$A2", 5, 4, u"=SUM(E5:E6)*$A6"},
      {u"=B$1&Sheet2!A1", 2, 1, u"=B$1&Sheet2!A2"},
      {u"=A1", 1, 1, u"=A1"},  // onto itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Formula));
    FSource.SetCellValue(1, 1, TCellValue(TFormula::Create(c.Formula)));
    FSource.CopyCell(nullptr, 1, 1, 1, 1, c.Row, c.Col, TCellCopyMode::All);
    EXPECT_EQ(Utf16ToUtf8(FormulaAt(FSource, c.Row, c.Col)), Utf16ToUtf8(c.Copied));
  }
  FSource.SetCellValue(1, 1, TCellValue(TFormula::Create(u"=A1")));
  // The source still reads in A1 style afterwards.
  EXPECT_EQ(Utf16ToUtf8(FormulaAt(FSource, 1, 1)), "=A1");
}

// A reference the copy pushes off the grid becomes #REF! on its own, as one to a missing
// sheet does; the rest of the formula stays, and the copy carries no result.
TEST_F(CellCopy, AReferenceMovedOffTheGridAloneBecomesRefError) {
  struct Case {
    const char16_t* Formula;
    int32_t Row, Col;  // the source; the copy goes one column to the left
    const char16_t* Copied;
  };
  const Case cases[] = {
      {u"=A1*2", 2, 2, u"=#REF!*2"},
      {u"=SUM(A1:B2)+$C$3", 3, 2, u"=SUM(#REF!)+$C$3"},
      {u"=Sheet2!A1+B1", 2, 2, u"=Sheet2!#REF!+A1"},
      {u"=SUM(A:A)*C1", 1, 2, u"=SUM(#REF!)*B1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Formula));
    FSource.SetCellValue(c.Row, c.Col, TCellValue(TFormula::Create(c.Formula, TSingleFormulaValue(5.0))));
    FSource.CopyCell(nullptr, 1, 1, c.Row, c.Col, c.Row, c.Col - 1, TCellCopyMode::All);
    const TCellValue copied = FSource.GetCellValue(c.Row, c.Col - 1);
    ASSERT_EQ(copied.Kind(), TCellValueKind::Formula);
    EXPECT_EQ(Utf16ToUtf8(copied.AsFormula().Text), Utf16ToUtf8(c.Copied));
    EXPECT_EQ(copied.AsFormula().Result.Kind, TFormulaValueKind::Empty);
  }
}

TEST_F(CellCopy, TheModeChoosesValueFormatOrBoth) {
  FSource.SetCellValue(4, 4, TCellValue(7.0), 0);
  struct Case {
    TCellCopyMode Mode;
    double Value;
    bool MoneyFormat;
  };
  for (const Case& c : {Case{TCellCopyMode::All, 1234.5, true}, Case{TCellCopyMode::Values, 1234.5, false},
                        Case{TCellCopyMode::Formats, 7.0, true}}) {
    SCOPED_TRACE(static_cast<int>(c.Mode));
    FSource.SetCellValue(4, 4, TCellValue(7.0), 0);
    FSource.CopyCell(nullptr, 1, 1, 1, 2, 4, 4, c.Mode);
    EXPECT_EQ(FSource.GetCellValue(4, 4).AsNumber(), c.Value);
    EXPECT_EQ(FSource.GetCellFormat(4, 4) == FMoney, c.MoneyFormat);
  }
  // An empty source cell empties the value of the cell there, and makes none elsewhere.
  FSource.CopyCell(nullptr, 1, 1, 9, 9, 4, 4, TCellCopyMode::All);
  EXPECT_EQ(FSource.GetCellValue(4, 4).Kind(), TCellValueKind::Empty);
  FSource.CopyCell(nullptr, 1, 1, 9, 9, 8, 8, TCellCopyMode::All);
  EXPECT_EQ(FSource.GetCellFormat(8, 8), -1);
}

TEST_F(CellCopy, AFormatFromAnotherWorkbookArrivesWithItsFontNumberFormatAndStyle) {
  FTarget.CopyCell(&FSource, 1, 1, 1, 2, 2, 3, TCellCopyMode::All);
  const TVadFormat copied = FTarget.GetFormat(FTarget.GetCellFormat(2, 3));
  EXPECT_EQ(copied.Font.Name, u"Courier New");
  EXPECT_EQ(copied.Font.Color, TExcelColor::FromRgb(0x336699));
  EXPECT_EQ(copied.Format, u"#,##0.00 \"EUR\"");
  EXPECT_EQ(copied.ParentStyle, u"Money");
  EXPECT_EQ(FTarget.GetStyle(u"Money").Format, u"#,##0.00 \"EUR\"");
  EXPECT_EQ(Utf16ToUtf8(FTarget.GetStringFromCell(2, 3).ToString()), "1,234.50 EUR");
  // A second copy of the same format finds it.
  const int32_t formats = FTarget.Get_FormatCount();
  FTarget.CopyCell(&FSource, 1, 1, 1, 2, 3, 3, TCellCopyMode::All);
  EXPECT_EQ(FTarget.Get_FormatCount(), formats);
}

TEST_F(CellCopy, ASheetTheTargetLacksBecomesAMissingSheetAndTheResultStaysInPlace) {
  FSource.SetCellValue(1, 1, TCellValue(TFormula::Create(u"=Sheet2!A1*2", TSingleFormulaValue(14.0))));
  FTarget.CopyCell(&FSource, 1, 1, 1, 1, 1, 1, TCellCopyMode::All);
  EXPECT_EQ(Utf16ToUtf8(FormulaAt(FTarget, 1, 1)), "='#REF!'!A1*2");
  EXPECT_EQ(Export(FTarget), "14\n");
  FTarget.InsertAndCopySheets(0, 2, 1);  // now the target has a Sheet2
  FTarget.CopyCell(&FSource, 1, 1, 1, 1, 1, 1, TCellCopyMode::All);
  EXPECT_EQ(Utf16ToUtf8(FormulaAt(FTarget, 1, 1)), "=Sheet2!A1*2");
  // Elsewhere the result would belong to other cells: the copy has none.
  FTarget.CopyCell(&FSource, 1, 1, 1, 1, 2, 1, TCellCopyMode::All);
  EXPECT_EQ(Utf16ToUtf8(FormulaAt(FTarget, 2, 1)), "=Sheet2!A2*2");
  EXPECT_EQ(Export(FTarget), "14\n\n");
}

TEST_F(CellCopy, ChecksNameTheArgumentOutOfRange) {
  EXPECT_THROW(FTarget.CopyCell(&FSource, 3, 1, 1, 1, 1, 1, TCellCopyMode::All), EVevoZedXlsAdapterException);
  EXPECT_THROW(FTarget.CopyCell(&FSource, 1, 2, 1, 1, 1, 1, TCellCopyMode::All), EVevoZedXlsAdapterException);
  EXPECT_THROW(FTarget.CopyCell(&FSource, 1, 1, 0, 1, 1, 1, TCellCopyMode::All), EVevoZedCoreException);
  EXPECT_THROW(FTarget.CopyCell(&FSource, 1, 1, 1, 1, 1, 16385, TCellCopyMode::All), EVevoZedCoreException);
  TXlsFile closed;
  EXPECT_THROW(FTarget.CopyCell(&closed, 1, 1, 1, 1, 1, 1, TCellCopyMode::All), EVevoZedCoreException);
  EXPECT_THROW(closed.CopyCell(&FSource, 1, 1, 1, 1, 1, 1, TCellCopyMode::All), EVevoZedCoreException);
}

TEST_F(CellCopy, ColumnSettingsCopyFromTheirRangeOntoTheDestination) {
  FSource.SetColWidth(2, 3, 5000);
  FSource.SetColFormat(3, FMoney);
  FSource.SetColHidden(3, true);
  FTarget.SetColWidth(4, 4, 999);
  FTarget.CopyColFormats(&FSource, 1, 1, 3, 5);  // A..C onto E..G
  EXPECT_EQ(FTarget.GetColWidth(1, 4), 999);     // left alone
  EXPECT_TRUE(FTarget.IsNotFormattedCol(5));     // A has no settings to copy
  EXPECT_EQ(FTarget.GetColWidth(1, 6), 5000);
  EXPECT_EQ(FTarget.GetColWidth(1, 7), 5000);
  EXPECT_TRUE(FTarget.GetColHidden(7));
  EXPECT_EQ(FTarget.GetFormat(FTarget.GetColFormat(1, 7)).Format, u"#,##0.00 \"EUR\"");
  EXPECT_THROW(FTarget.CopyColFormats(&FSource, 1, 1, 3, 16383), EVevoZedCoreException);
}

TEST(SheetCopy, ASheetFromAnotherWorkbookShowsWhatItShowedThereUnderItsName) {
  TVevoZedFormatSettings settings{u"en_US", testing::UsGoldenSettings()};
  TCurrentSettingsScope scope{settings};
  for (const char* file : {"/display/fractions_biff.xls", "/display/styled_edge.xlsx"}) {
    SCOPED_TRACE(file);
    TXlsFile source;
    source.Open(Utf8ToUtf16(std::string(MORAVEX_FIXTURES) + file));
    const std::string shown = Export(source);
    TXlsFile target;
    target.NewFile(1);
    target.InsertAndCopySheets(source.Get_ActiveSheet(), 1, 1, &source);
    EXPECT_EQ(target.GetSheetName(1), source.GetSheetName(source.Get_ActiveSheet()));
    target.Set_ActiveSheet(1);
    EXPECT_EQ(Export(target), shown);
  }
}

TEST(SheetCopy, ListedSheetsNeedTheirWorkbookAndTakeTheirNamesWhereFree) {
  TXlsFile source;
  source.NewFile(3);
  source.SetCellValue(2, 1, 1, TCellValue(2.0), -1);
  source.SetCellValue(3, 1, 1, TCellValue(3.0), -1);
  TXlsFile target;
  target.NewFile(1);  // has its own "Sheet1"
  const std::vector<int32_t> sheets = {3, 1, 2};
  try {
    target.InsertAndCopySheets(sheets, 1, nullptr);
    FAIL();
  } catch (const EVevoZedCoreException& e) {
    EXPECT_EQ(std::string(e.what()), "\"Workbook\" parameter cannot be null for this method.");
  }
  target.InsertAndCopySheets(sheets, 2, &source);
  ASSERT_EQ(target.Get_SheetCount(), 4);
  EXPECT_EQ(Utf16ToUtf8(target.GetSheetName(2)), "Sheet3");
  EXPECT_NE(Utf16ToUtf8(target.GetSheetName(3)), "Sheet1");  // taken by the target's own
  EXPECT_EQ(Utf16ToUtf8(target.GetSheetName(4)), "Sheet2");
  int32_t xf = -1;
  EXPECT_EQ(target.GetCellValue(2, 1, 1, xf).AsNumber(), 3.0);
  EXPECT_EQ(target.GetCellValue(4, 1, 1, xf).AsNumber(), 2.0);
}

using testing::AddName;
using testing::NameFormula;
using testing::NameSheets;

// A copied sheet takes its own names along: a reference to itself points at the copy (not
// at a sheet of the same name), one to another sheet at the target's sheet of that name,
// #REF! where the target has none; the names of the sheets already there stay theirs.
TEST(SheetCopy, ASheetsOwnNamesComeWithItRebasedOntoTheCopy) {
  const auto makeSource = [](TXlsFile& source) {
    source.NewFile(3);
    NameSheets(source, {u"Data", u"Other", u"Rates"});
    AddName(source, 1, u"Self", u"=Data!$A$1:$B$2");
    AddName(source, 1, u"Total", u"=SUM(Self)*2");  // another name of the same sheet
    AddName(source, 1, u"Near", u"=Other!$C$3");
    AddName(source, 1, u"Far", u"=Rates!$B$1");
    AddName(source, 0, u"Book", u"=Data!$D$4");   // the workbook's, not the sheet's
    AddName(source, 2, u"Near", u"=Other!$Z$9");  // another sheet's, not copied
  };
  struct Case {
    const char* Name;
    bool SameBook;
    const char* Far;
  };
  for (const Case& c :
       {Case{"same workbook", true, "=Rates!$B$1"}, Case{"other workbook", false, "='#REF!'!$B$1"}}) {
    SCOPED_TRACE(c.Name);
    TXlsFile source;
    makeSource(source);
    TXlsFile other;
    if (!c.SameBook) {
      other.NewFile(2);
      NameSheets(other, {u"Other", u"Data"});  // its own "Data": the copy gets another name
      AddName(other, 2, u"Self", u"=Data!$H$8");
    }
    TXlsFile& target = c.SameBook ? source : other;
    target.InsertAndCopySheets(1, 1, 1, c.SameBook ? nullptr : &source);  // the copy goes first
    const std::string copy = Utf16ToUtf8(target.GetSheetName(1));
    ASSERT_NE(copy, "Data");
    EXPECT_EQ(NameFormula(target, 1, u"Self"), "=" + copy + "!$A$1:$B$2");
    EXPECT_EQ(NameFormula(target, 1, u"Total"), "=SUM(Self)*2");
    EXPECT_EQ(NameFormula(target, 1, u"Near"), "=Other!$C$3");
    EXPECT_EQ(NameFormula(target, 1, u"Far"), c.Far);
    EXPECT_EQ(NameFormula(target, 1, u"Book"), "-");
    // The sheets that were there keep their own names, one place further on.
    if (c.SameBook) {
      EXPECT_EQ(NameFormula(target, 2, u"Self"), "=Data!$A$1:$B$2");
      EXPECT_EQ(NameFormula(target, 3, u"Near"), "=Other!$Z$9");
      EXPECT_EQ(NameFormula(target, 0, u"Book"), "=Data!$D$4");
    } else {
      EXPECT_EQ(NameFormula(target, 3, u"Self"), "=Data!$H$8");
      EXPECT_EQ(NameFormula(target, 2, u"Near"), "-");
    }
  }
}

TEST(SheetCopy, ListedSheetsTakeTheirNamesToo) {
  TXlsFile source;
  source.NewFile(2);
  NameSheets(source, {u"Data", u"Other"});
  AddName(source, 1, u"Here", u"=Data!$A$1");
  AddName(source, 2, u"Here", u"=Data!$B$2");
  TXlsFile target;
  target.NewFile(1);
  const std::vector<int32_t> sheets = {2, 1};
  target.InsertAndCopySheets(sheets, 1, &source);
  EXPECT_EQ(NameFormula(target, 1, u"Here"),
            "=Data!$B$2");  // Other's name: the sheet it names is the copy of Data
  EXPECT_EQ(NameFormula(target, 2, u"Here"), "=Data!$A$1");
  EXPECT_EQ(NameFormula(target, 3, u"Here"), "-");
}

// Sheets of either workbook may bear the names a copy lends its sheets for a moment: the
// copy still completes, every copy arrives under its own name where that is free, and the
// names of a copied sheet still point at the copy.
TEST(SheetCopy, SheetsNamedLikeTheStandInsDoNotStopACopy) {
  struct Case {
    const char* Name;
    std::vector<std::u16string> Source, Target;
    bool Listed;  // both sheets of the source by list, else the first one by count
  };
  const Case cases[] = {
      {"target holds the stand-in of a copy", {u"Data", u"Other"}, {u"#&#&__#$$$$$_self"}, false},
      {"source holds the stand-in of a copy", {u"Data", u"#&#&__#$$$$$_self"}, {u"Sheet1"}, false},
      {"target holds numbered stand-ins", {u"Data", u"Other"}, {u"#&#&__#$$$$$_0", u"#&#&__#$$$$$_1"}, true},
      {"copied sheets named like stand-ins", {u"#&#&__#$$$$$_1", u"#&#&__#$$$$$_self"}, {u"Sheet1"}, true},
      {"a copied name that begins like one", {u"#&#&__#mine", u"Other"}, {u"Sheet1"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TXlsFile source;
    source.NewFile(2);
    NameSheets(source, c.Source);
    for (int32_t k = 1; k <= 2; ++k) {
      source.SetCellValue(k, 1, 1, TCellValue(10.0 * k), -1);
      AddName(source, k, u"Here", u"='" + c.Source[static_cast<size_t>(k - 1)] + u"'!$A$1");
    }
    TXlsFile target;
    target.NewFile(static_cast<int32_t>(c.Target.size()));
    NameSheets(target, c.Target);
    const int32_t first = static_cast<int32_t>(c.Target.size()) + 1;
    const std::vector<int32_t> both = {1, 2};
    if (c.Listed)
      target.InsertAndCopySheets(both, first, &source);
    else
      target.InsertAndCopySheets(1, first, 1, &source);
    const int32_t copies = c.Listed ? 2 : 1;
    ASSERT_EQ(target.Get_SheetCount(), first - 1 + copies);
    for (int32_t k = 0; k < copies; ++k) {
      const std::u16string& name = c.Source[static_cast<size_t>(k)];
      EXPECT_EQ(Utf16ToUtf8(target.GetSheetName(first + k)), Utf16ToUtf8(name));
      int32_t xf = -1;
      EXPECT_EQ(target.GetCellValue(first + k, 1, 1, xf).AsNumber(), 10.0 * (k + 1));
      const std::string shown = name.starts_with(u"#") ? "'" + Utf16ToUtf8(name) + "'" : Utf16ToUtf8(name);
      EXPECT_EQ(NameFormula(target, first + k, u"Here"), "=" + shown + "!$A$1");
    }
    for (size_t k = 0; k < c.Target.size(); ++k)
      EXPECT_EQ(Utf16ToUtf8(target.GetSheetName(static_cast<int32_t>(k) + 1)), Utf16ToUtf8(c.Target[k]));
  }
}

}  // namespace
}  // namespace moravex
