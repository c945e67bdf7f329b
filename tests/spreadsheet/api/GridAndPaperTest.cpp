// The grid-line colour of the sheet window, the paper a sheet prints on and the version that
// last saved the workbook, on an XLSX written by openpyxl and a BIFF8 file written by xlwt
// (both patched with printer settings and, for the XLSX, a file version: the fixture script
// says how), against each writer's own view and LibreOffice's page sizes; and the setters.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "OtherReaderView.h"
#include "TestFolders.h"
#include "platform/TextUtils.h"
#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/workbook/Sheet.h"
#include "spreadsheet/xls/BiffBuilder.h"

namespace moravex {
namespace {

using testing::FileCaseName;
using testing::TFileCase;

// LibreOffice keeps page sizes in hundredths of a millimetre and some papers a millimetre
// off the printers' own measure; half a millimetre either way is the same paper.
constexpr double PaperTolerance = 0.5 / 25.4;

std::string Folder() { return std::string(MORAVEX_FIXTURES) + "/sheetview/"; }

// A colour as the views write it: RRGGBB, "-" for the automatic one.
std::string ViewRgb(const TXlsFile& book, const TExcelColor& color) {
  if (color.IsAutomatic()) return "-";
  const auto rgb = color.ToRgb(&book);
  if (!rgb) return "no RGB";
  char text[8];
  std::snprintf(text, sizeof text, "%06X", *rgb);
  return text;
}

const char* FormatName(TExcelFileFormat format) {
  static const char* const names[] = {"v2003", "v2007", "v2010", "v2013", "v2016", "v2019"};
  return names[static_cast<int32_t>(format)];
}

class GridAndPaper : public ::testing::TestWithParam<TFileCase> {
 protected:
  void SetUp() override {
    FBook.Open(Utf8ToUtf16(Folder() + GetParam().File));
    FView = testing::ReadViewItems(Folder() + GetParam().View);
  }

  TXlsFile FBook;
  testing::TViewItems FView;
};

TEST_P(GridAndPaper, TheLastSavingVersionIsTheFilesOwn) {
  ASSERT_EQ(FView["E"].size(), 1u);
  EXPECT_STREQ(FormatName(FBook.Get_ExcelFileFormat()), FView["E"][0][0].c_str());
}

TEST_P(GridAndPaper, EachSheetsGridColourIsTheWritersOne) {
  ASSERT_EQ(FView["G"].size(), 4u);
  for (const auto& item : FView["G"]) {
    FBook.Set_ActiveSheet(std::stoi(item[0]) + 1);
    EXPECT_EQ(ViewRgb(FBook, FBook.Get_GridLinesColor()), item[1]) << "sheet " << item[0];
  }
}

// A4, the default Letter, Legal, and the driver's own measure of a paper of its own.
TEST_P(GridAndPaper, EachSheetPrintsOnThePaperLibreOfficeOrTheDriverMeasures) {
  ASSERT_EQ(FView["P"].size(), 4u);
  for (const auto& item : FView["P"]) {
    FBook.Set_ActiveSheet(std::stoi(item[0]) + 1);
    const TPaperDimensions paper = FBook.Get_PrintPaperDimensions();
    EXPECT_NEAR(paper.Width, std::stod(item[1]), PaperTolerance) << "sheet " << item[0];
    EXPECT_NEAR(paper.Height, std::stod(item[2]), PaperTolerance) << "sheet " << item[0];
  }
}

// The driver measured the paper its settings name; once the page setup names another paper
// that has a size of its own, the measure is no longer the sheet's. A paper number no paper
// has keeps the driver's measure, and without a driver gives Letter.
TEST_P(GridAndPaper, TheDriversMeasureStandsOnlyForItsOwnPaper) {
  FBook.Set_ActiveSheetByName(u"Driver");
  const TPaperDimensions driver = FBook.Get_PrintPaperDimensions();
  ASSERT_NEAR(driver.Width, 150 / 25.4, 1e-9);
  struct Case {
    int32_t paperSize;
    TPaperDimensions expected;
  } cases[] = {{9, {210 / 25.4, 297 / 25.4}}, {48, driver}, {0, driver}, {256, driver}};
  for (const Case& c : cases) {
    TPageSetup setup = FBook.Get_PageSetup();
    setup.PaperSize = c.paperSize;
    FBook.Set_PageSetup(setup);
    EXPECT_EQ(FBook.Get_PrintPaperDimensions(), c.expected) << c.paperSize;
  }
  FBook.Set_ActiveSheetByName(u"Plain");
  for (int32_t none : {0, 48, 300}) {
    TPageSetup setup = FBook.Get_PageSetup();
    setup.PaperSize = none;
    FBook.Set_PageSetup(setup);
    EXPECT_EQ(FBook.Get_PrintPaperDimensions(), (TPaperDimensions{8.5, 11})) << none;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, GridAndPaper,
                         ::testing::Values(TFileCase{"view.openpyxl.xlsx", "view.openpyxl.view.txt"},
                                           TFileCase{"view.xlwt.xls", "view.xlwt.view.txt"}),
                         FileCaseName);

// Every paper number LibreOffice knows, one sheet each, measured as LibreOffice measures it;
// but LibreOffice prints paper 43 on the double postcard (200 by 148 mm), where the printers'
// table has the single one (100 by 148 mm), whose rotated form, 81, LibreOffice itself
// prints on 148 by 100.
TEST(PaperSizes, EveryPaperIsTheOneLibreOfficePrintsOn) {
  TXlsFile book;
  book.Open(Utf8ToUtf16(Folder() + "papers.openpyxl.xlsx"));
  testing::TViewItems view = testing::ReadViewItems(Folder() + "papers.lo.view.txt");
  ASSERT_EQ(view["P"].size(), 80u);
  for (const auto& item : view["P"]) {
    book.Set_ActiveSheetByName(Utf8ToUtf16("P" + item[0]));
    ASSERT_EQ(book.Get_PageSetup().PaperSize, std::stoi(item[0]));
    const TPaperDimensions paper = book.Get_PrintPaperDimensions();
    if (item[0] == "43") {
      EXPECT_EQ(paper, (TPaperDimensions{100 / 25.4, 148 / 25.4}));
      continue;
    }
    EXPECT_NEAR(paper.Width, std::stod(item[1]), PaperTolerance) << "paper " << item[0];
    EXPECT_NEAR(paper.Height, std::stod(item[2]), PaperTolerance) << "paper " << item[0];
  }
}

// The colour set is what the window keeps: automatic gives the default colour back, a
// palette entry stays, an RGB colour takes the nearest entry; what the window cannot keep
// raises and changes nothing.
TEST(GridLinesColorSetter, TheWindowKeepsTheColourOrRefusesIt) {
  TXlsFile book;
  EXPECT_THROW(book.Get_GridLinesColor(), EVevoZedCoreException);
  EXPECT_THROW(book.Set_GridLinesColor(TExcelColor::FromIndex(3)), EVevoZedCoreException);
  book.NewFile(1);
  EXPECT_TRUE(book.Get_GridLinesColor().IsAutomatic());
  const auto window = [&]() -> const TWindow2Record& {
    return *book.Workbook().Sheets().Get_Item(0).Window().Window2;
  };
  struct Case {
    TExcelColor set, read;
    uint16_t index;
  } cases[] = {
      {TExcelColor::FromIndex(3), TExcelColor::FromIndex(3), 10},
      {TExcelColor::FromRgb(0xF00A0A), TExcelColor::FromIndex(3), 10},  // red, entry 3
      {TExcelColor::FromRgb(0x0000FE), TExcelColor::FromIndex(5), 12},
      {TExcelColor::FromIndex(56), TExcelColor::FromIndex(56), 63},
      {TExcelColor::Get_Automatic(), TExcelColor::Get_Automatic(), 64},
      {TExcelColor::FromIndex(17), TExcelColor::FromIndex(17), 24},
  };
  for (const Case& c : cases) {
    book.Set_GridLinesColor(c.set);
    EXPECT_EQ(book.Get_GridLinesColor(), c.read) << c.index;
    EXPECT_EQ(window().Get_GridColorIndex(), c.index);
    EXPECT_EQ((window().Get_Options() & TWindow2Options::DefaultGridColor) != 0, c.set.IsAutomatic()) << c.index;
  }
  const int32_t options = book.Get_SheetOptions();
  for (const TExcelColor& refused :
       {TExcelColor::FromIndex(0), TExcelColor::FromIndex(57), TExcelColor::FromTheme(1)}) {
    EXPECT_THROW(book.Set_GridLinesColor(refused), EVevoZedCoreException);
    EXPECT_EQ(book.Get_GridLinesColor(), TExcelColor::FromIndex(17));
    EXPECT_EQ(book.Get_SheetOptions(), options);
  }
  try {
    book.Set_GridLinesColor(TExcelColor::FromIndex(57));
  } catch (const EVevoZedCoreException& e) {
    EXPECT_NE(std::string(e.what()).find("GridLinesColor"), std::string::npos) << e.what();
  }
}

TEST(ExcelFileFormat, AskedBeforeAnyWorkbookLoadedRaises) {
  TXlsFile book;
  EXPECT_THROW(book.Get_ExcelFileFormat(), EVevoZedCoreException);
}

// A BIFF8 workbook of one sheet printing on paper number paper (SETUP), with printer driver
// settings (PLS: the Windows environment, then a DEVMODE of wide device names) that name
// paper driverPaper and mark as set the fields in fields (0x02 the paper number, 0x04 the
// length, 0x08 the width). The length and width bytes hold 250 and 150 mm whatever the
// fields say, as a driver may leave them.
std::string WorkbookWithDriverPaper(uint16_t paper, uint16_t driverPaper, uint32_t fields) {
  using testing::TBiffBuilder;
  namespace biff = testing::biff;
  TBytes setup(34, 0);
  TBiffBuilder::Set16(setup, 0, paper);
  TBiffBuilder::Set16(setup, 32, 1);      // copies
  TBytes pls = TBiffBuilder::Words({0});  // Windows
  TBytes devMode(220, 0);
  TBiffBuilder::Set16(devMode, 68, 220);  // dmSize
  TBiffBuilder::Set16(devMode, 72, static_cast<uint16_t>(fields));
  TBiffBuilder::Set16(devMode, 78, driverPaper);
  TBiffBuilder::Set16(devMode, 80, 2500);  // length, tenths of a millimetre
  TBiffBuilder::Set16(devMode, 82, 1500);  // width
  pls.insert(pls.end(), devMode.begin(), devMode.end());
  const auto globals = [](uint32_t sheetAt) {
    TBytes sheet;
    TBiffBuilder::Put32(sheet, sheetAt);
    for (const uint8_t b : {0, 0, 1, 0}) sheet.push_back(b);  // visible worksheet, name "S"
    sheet.push_back('S');
    TBiffBuilder g;
    g.Bof(biff::GlobalsType).Record(biff::BoundSheet, sheet).Eof();
    return g;
  };
  TBiffBuilder b = globals(static_cast<uint32_t>(globals(0).Position()));
  b.Bof(biff::WorksheetType).Record(0x00A1, setup).Record(0x004D, pls).Eof();
  return b.Compound();
}

// Driver settings that name a paper but give no measure of it measure nothing: the paper
// is the one its number names, and a number no paper has prints on Letter, as without a
// driver. Only a driver that gives both width and length measures the paper.
TEST(PaperSizes, DriverSettingsWithoutAMeasureLeaveThePaperToItsNumber) {
  const TPaperDimensions a4{210 / 25.4, 297 / 25.4};
  const TPaperDimensions letter{8.5, 11};
  struct Case {
    const char* name;
    uint16_t paper, driverPaper;
    uint32_t fields;
    TPaperDimensions expected;
  } cases[] = {
      {"A4, the paper number alone", 9, 9, 0x02, a4},
      {"A4, nothing marked as set", 9, 9, 0, a4},
      {"A4, the length alone", 9, 9, 0x06, a4},
      {"a paper of the printer's own, its number alone", 256, 256, 0x02, letter},
      {"a paper of the printer's own, measured", 256, 256, 0x0E, {150 / 25.4, 250 / 25.4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TXlsFile book;
    TMemoryStream stream(WorkbookWithDriverPaper(c.paper, c.driverPaper, c.fields));
    book.Open(stream);
    ASSERT_EQ(book.Get_PageSetup().PaperSize, c.paper);
    EXPECT_EQ(book.Get_PrintPaperDimensions(), c.expected);
  }
}

}  // namespace
}  // namespace moravex
