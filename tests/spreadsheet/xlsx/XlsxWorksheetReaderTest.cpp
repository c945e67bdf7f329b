// Sheet parts read into sheets: the kind of sheet each root makes, the settings the model
// keeps (default row height, columns, the sheet window, damaged kept elements), elements
// passed over, alternate content inside worksheets, and parts cut short.
#include "spreadsheet/xlsx/XlsxWorksheetReader.h"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "XlsxSheetTestFixture.h"
#include "spreadsheet/core/VadConsts.h"
#include "spreadsheet/model/ColumnInfo.h"
#include "spreadsheet/model/RowRecord.h"
#include "spreadsheet/xlsx/XlsxSheetSettings.h"

namespace moravex {
namespace {

using namespace xlsxtest;

const std::string OneValue = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";

TEST(XlsxWorksheetReader, TheRootElementPicksTheKindOfSheet) {
  const std::string macroNs = "http://schemas.microsoft.com/office/excel/2006/main";
  struct {
    std::string Xml;
    int32_t Type;
    const char* A1;
  } const cases[] = {
      {Sheet(OneValue), SheetType::Worksheet, "n:1"},
      {"<dialogsheet xmlns=\"" + Main + "\"><sheetData>" + OneValue + "</sheetData></dialogsheet>", SheetType::Dialog,
       "n:1"},
      {"<chartsheet xmlns=\"" + Main + "\"><sheetPr/></chartsheet>", SheetType::Chart, ""},
      {"<xm:macrosheet xmlns:xm=\"" + macroNs + "\" xmlns=\"" + Main + "\"><sheetData>" + OneValue +
           "</sheetData></xm:macrosheet>",
       SheetType::Macro, "n:1"},
      {"<xm:other xmlns:xm=\"" + macroNs + "\"/>", SheetType::Macro, ""},
      // A root this reader does not know keeps no cells.
      {"<somethingElse xmlns=\"" + Main + "\"><sheetData>" + OneValue + "</sheetData></somethingElse>",
       SheetType::Other, ""},
  };
  for (const auto& c : cases) {
    TSheetFixture fx;
    const TSheet& sheet = fx.Load(c.Xml);
    EXPECT_EQ(fx.Sheets.Get_Count(), 1) << c.Xml;
    EXPECT_EQ(sheet.Get_SheetType(), c.Type) << c.Xml;
    EXPECT_EQ(ValueAt(sheet, 0, 0), c.A1) << c.Xml;
  }
}

TEST(XlsxWorksheetReader, ABlankRelationshipIdGivesAnEmptyWorksheet) {
  TSheetFixture fx;
  const TSheet& sheet = fx.Load(Sheet(OneValue), " ");
  EXPECT_EQ(fx.Sheets.Get_Count(), 1);
  EXPECT_EQ(sheet.Get_SheetType(), SheetType::Worksheet);
  EXPECT_EQ(sheet.Cells().Get_Count(), 0);
}

TEST(XlsxWorksheetReader, TheUsedAreaFollowsTheCellsNotTheDimension) {
  TSheetFixture fx;
  const TSheet& sheet =
      fx.Load(Sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2</v></c></row><row r=\"2\"/>",
                    "<dimension ref=\"A1:Z1000\"/>"));
  EXPECT_EQ(sheet.Cells().Get_Count(), 2);
  EXPECT_EQ(sheet.Cells().Get_ColCount(), 2);
}

TEST(XlsxWorksheetReader, DefaultRowHeightAppliesToRowsWithoutHeight) {
  TSheetFixture fx;
  const TSheet& sheet = fx.Load(Sheet("<row r=\"1\"/><row r=\"2\" ht=\"10\"/>",
                                      "<sheetFormatPr defaultRowHeight=\"20\" zeroHeight=\"1\" baseColWidth=\"10\"/>"));
  EXPECT_EQ(sheet.Get_DefRowHeight(), 400);
  EXPECT_EQ(sheet.Get_DefRowFlags(), 2);
  EXPECT_EQ(sheet.Cells().RowRecordOf(0)->Height(), 400);
  EXPECT_EQ(sheet.Cells().RowRecordOf(1)->Height(), 200);
}

TEST(XlsxWorksheetReader, ColumnsAreKeptWithinTheGrid) {
  TSheetFixture fx;
  const TSheet& sheet = fx.Load(Sheet(OneValue,
                                      "<cols><col min=\"2\" max=\"2\" hidden=\"1\" width=\"12.5\" customWidth=\"1\"/>"
                                      "<col min=\"16000\" max=\"99999\" width=\"3\"/>"
                                      "<col min=\"16385\" max=\"16390\" hidden=\"1\"/>"
                                      "<col min=\"0\" max=\"4\" hidden=\"1\"/></cols>"));
  const TColInfoList& cols = sheet.Columns();
  ASSERT_NE(cols.ColumnAtCol(1), nullptr);
  EXPECT_TRUE(cols.ColumnAtCol(1)->IsHidden());
  EXPECT_EQ(cols.ColumnAtCol(1)->Width, 3200);
  EXPECT_EQ(cols.GetColOptions(0), 0);  // min 0: no run
  ASSERT_NE(cols.ColumnAtCol(16383), nullptr);
  EXPECT_EQ(cols.ColumnAtCol(16383)->Width, 768);
  EXPECT_FALSE(cols.ColumnAtCol(16383)->IsHidden());  // the run starting past the grid is dropped
  // A hidden column still holds its cells.
  EXPECT_EQ(ValueAt(sheet, 0, 0), "n:1");
}

TEST(XlsxWorksheetReader, TheLastSheetViewStands) {
  TSheetFixture fx;
  const TSheet& sheet = fx.Load(Sheet(OneValue,
                                      "<sheetViews><sheetView workbookViewId=\"0\" tabSelected=\"1\"/>"
                                      "<sheetView showZeros=\"0\" workbookViewId=\"1\"><pane state=\"frozen\" "
                                      "ySplit=\"1\"/><selection activeCell=\"A2\"/></sheetView></sheetViews>"));
  EXPECT_TRUE(sheet.Get_HideZeroValues());
  EXPECT_FALSE(sheet.Get_Selected());
  TSheetFixture plain;
  EXPECT_FALSE(plain.Load(Sheet(OneValue, "<sheetViews><sheetView/></sheetViews>")).Get_HideZeroValues());
  // Nothing of an earlier view stays: not its pane, selections, zoom or first cell.
  TSheetFixture twice;
  const TSheetSettings& s = twice.Load(Sheet(OneValue,
                                             "<sheetViews><sheetView zoomScale=\"150\" topLeftCell=\"C4\">"
                                             "<pane state=\"frozen\" ySplit=\"1\"/><selection activeCell=\"A2\"/>"
                                             "</sheetView><sheetView/></sheetViews>")).Settings();
  EXPECT_FALSE(s.Pane.has_value());
  EXPECT_TRUE(s.Selections.empty());
  EXPECT_EQ(s.Zoom, 100);
  EXPECT_EQ(s.TopRow, 0);
  EXPECT_EQ(s.LeftCol, 0);
}

TEST(XlsxWorksheetReader, TheDefaultColumnWidthGrowsWithTheBaseWidthAndTheFontsMargins) {
  struct {
    const char* Attributes;
    int32_t Width;
    int32_t Height;
  } const cases[] = {
      {"", 2340, 300},  // base 8; no height: a line of the default font
      {"baseColWidth=\"10\" defaultRowHeight=\"12.75\"", 2925, 255},
      {"baseColWidth=\"12\"", 3510, 300},
      {"baseColWidth=\"1\"", 585, 300},
      {"baseColWidth=\"0\"", 2340, 300},  // no base width: 8
      {"baseColWidth=\"12\" defaultColWidth=\"20.5\"", 5248, 300},
  };
  for (const auto& c : cases) {
    TSheetFixture fx;
    const TSheet& sheet = fx.Load(Sheet(OneValue, std::string("<sheetFormatPr ") + c.Attributes + "/>"));
    EXPECT_EQ(sheet.Columns().Get_DefColWidth(), c.Width) << c.Attributes;
    EXPECT_EQ(sheet.Get_DefRowHeight(), c.Height) << c.Attributes;
  }
  // Fonts of other widths: the margins are whole steps of 8 pixels kept within the font's
  // bounds.
  EXPECT_EQ(TXlsxWorksheetReader::GetDefColWidth(8, 9) * 256, 2275);
  EXPECT_EQ(TXlsxWorksheetReader::GetDefColWidth(8, 7) * 256, 2340);
}

TEST(XlsxWorksheetReader, OnlyManualBreaksAreBreaks) {
  TSheetFixture fx;
  const TSheetSettings& s = fx.Load(Sheet(OneValue, "",
                                          "<rowBreaks><brk id=\"3\" man=\"1\" min=\"2\" max=\"9\"/><brk id=\"4\"/>"
                                          "<brk id=\"5\" man=\"0\"/><brk id=\"x\" man=\"1\"/><brk id=\"7\" man=\"true\"/>"
                                          "</rowBreaks><colBreaks><brk id=\"2\" max=\"16383\" man=\"1\"/>"
                                          "<brk id=\"6\" man=\"maybe\"/></colBreaks>")).Settings();
  EXPECT_EQ(s.HPageBreaks, (std::vector<TPageBreak>{{3, 2, 9}, {7, 0, 0}}));
  EXPECT_EQ(s.VPageBreaks, (std::vector<TPageBreak>{{2, 0, 16383}}));
}

// Breaks of several elements add up, in row order, the later of two at one row standing.
TEST(XlsxWorksheetReader, BreaksOfSeveralElementsAddUp) {
  TSheetFixture fx;
  const TSheetSettings& s = fx.Load(Sheet(OneValue, "",
                                          "<rowBreaks><brk id=\"9\" man=\"1\" max=\"1\"/><brk id=\"3\" man=\"1\"/>"
                                          "</rowBreaks><colBreaks><brk id=\"4\" man=\"1\"/></colBreaks>"
                                          "<rowBreaks><brk id=\"5\" man=\"1\"/><brk id=\"9\" man=\"1\" max=\"2\"/>"
                                          "</rowBreaks><colBreaks><brk id=\"1\" man=\"1\"/></colBreaks>"))
                                  .Settings();
  EXPECT_EQ(s.HPageBreaks, (std::vector<TPageBreak>{{3, 0, 0}, {5, 0, 0}, {9, 0, 2}}));
  EXPECT_EQ(s.VPageBreaks, (std::vector<TPageBreak>{{1, 0, 0}, {4, 0, 0}}));
}

// Every form of colour: RGB made opaque, a theme colour with its tint, a palette index as
// the colour of the workbook's own palette, a fixed colour; none for the automatic or a
// window colour, or where a writer damaged the only part given. A damaged part beside a
// sound one reads as its default.
TEST(XlsxWorksheetReader, TabColoursComeInEveryFormOfColour) {
  struct {
    const char* Color;
    std::optional<TExcelColor> Expected;
  } const cases[] = {
      {"rgb=\"00112233\"", TExcelColor::FromRgb(0x112233)},
      {"theme=\"4\" tint=\"-0.25\"", TExcelColor::FromTheme(4, -0.25)},
      {"indexed=\"12\"", TExcelColor::FromRgb(0x123456)},  // palette entry 5, set below
      {"indexed=\"2\"", TExcelColor::FromRgb(0xFF0000)},
      {"indexed=\"64\"", std::nullopt},
      {"auto=\"1\" rgb=\"FF112233\"", std::nullopt},
      {"theme=\"x\"", std::nullopt},
      {"rgb=\"FF00FF00\" tint=\"maybe\"", TExcelColor::FromRgb(0x00FF00)},
      {"theme=\"x\" tint=\"-0.5\" rgb=\"FF00FF00\"", TExcelColor::FromArgb(0xFF00FF00, -0.5)},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    TSheetFixture fx;
    fx.Globals.Palette.Set(4, 0x123456);
    const TSheetSettings& s =
        fx.Load(Sheet(OneValue, std::string("<sheetPr><tabColor ") + c.Color + "/></sheetPr>")).Settings();
    EXPECT_EQ(s.TabColor, c.Expected) << c.Color;
  }
}

// The settings outside the cells that only writers and printers use: what a writer damaged
// reads as the default, and a later sheet view leaves nothing of an earlier page-layout
// view.
TEST(XlsxWorksheetReader, SheetOptionsDamagedReadAsDefaults) {
  TSheetFixture fx;
  const TSheet& sheet = fx.Load(Sheet(
      OneValue,
      "<sheetPr syncRef=\"nowhere\" syncHorizontal=\"1\" published=\"x\" filterMode=\"?\" transitionEntry=\"1\"/>"
      "<sheetViews><sheetView view=\"pageLayout\" zoomScalePageLayoutView=\"60\" showRuler=\"0\"/>"
      "<sheetView zoomScaleNormal=\"abc\" zoomScaleSheetLayoutView=\"9999\" zoomToFit=\"maybe\"/></sheetViews>",
      "<printOptions gridLinesSet=\"x\"/><pageSetup usePrinterDefaults=\"x\" errors=\"bogus\" cellComments=\"none\"/>"
      "<headerFooter differentFirst=\"?\" scaleWithDoc=\"0\"><firstHeader>F</firstHeader></headerFooter>"));
  const TSheetSettings& s = sheet.Settings();
  EXPECT_FALSE(s.Sync.has_value());
  EXPECT_TRUE(sheet.SheetGlobals().WsBool.SyncHoriz);
  EXPECT_TRUE(sheet.SheetGlobals().WsBool.AltFormulaEntry);
  EXPECT_FALSE(sheet.SheetGlobals().WsBool.AltExprEval);
  EXPECT_TRUE(s.Published);
  EXPECT_FALSE(s.FilterMode);
  EXPECT_FALSE(s.PageLayoutView.has_value());
  EXPECT_EQ(s.ZoomNormal, 0);
  EXPECT_EQ(s.ZoomPageBreakPreview, 0);
  EXPECT_FALSE(s.ZoomToFit);
  EXPECT_TRUE(s.PrintGridLinesSet);
  EXPECT_EQ(s.PageSetup.Options & ~(TPrintOptionBits::Portrait | TPrintOptionBits::NoOrientation), 0);
  EXPECT_FALSE(s.HeaderFooter.DifferentFirst);
  EXPECT_FALSE(s.HeaderFooter.ScaleWithDoc);
  EXPECT_EQ(s.HeaderFooter.FirstHeader, u"F");
  // A sync cell of the grid is one.
  TSheetFixture synced;
  const auto& sync = synced.Load(Sheet(OneValue, "<sheetPr syncRef=\"AB12\"/>")).Settings().Sync;
  ASSERT_TRUE(sync.has_value());
  EXPECT_EQ(*sync, (TSheetSync{11, 27}));
}

TEST(XlsxWorksheetReader, PrintErrorsByName) {
  struct {
    const char* Text;
    int32_t Errors;
  } const cases[] = {{"displayed", TPrintErrors::Displayed}, {"blank", TPrintErrors::Blank},
                     {"dash", TPrintErrors::Dash},           {"NA", TPrintErrors::NA},
                     {"na", TPrintErrors::Displayed},        {"", TPrintErrors::Displayed}};
  for (const auto& c : cases) EXPECT_EQ(XlsxSheetSettings::GetPrintErrors(U(c.Text)), c.Errors) << c.Text;
}

// What a writer damaged in the elements kept outside the cells reads as the default, or is
// left out, while the rest of the element stands: these decide nothing of the cells.
TEST(XlsxWorksheetReader, DamagedKeptElementsReadAsTheirDefaults) {
  const std::string before =
      "<sheetViews><sheetView><pane xSplit=\"abc\" ySplit=\"-5\" topLeftCell=\"nowhere\" activePane=\"middle\"/>"
      "<selection activeCell=\"?\" activeCellId=\"x\" sqref=\"A1 !! C3:D4\"/></sheetView></sheetViews>";
  const std::string after =
      "<sheetProtection password=\"CC1A\" algorithmName=\"SHA-512\" hashValue=\"aGFzaA==\" saltValue=\"c2FsdA==\" "
      "spinCount=\"many\" sheet=\"1\"/>"
      "<protectedRanges><protectedRange sqref=\"A1:B2 XFE1\" name=\"p\"/></protectedRanges>"
      "<autoFilter ref=\"A0:B\"/>"
      "<hyperlinks><hyperlink ref=\"A1\" r:id=\"rIdNone\" location=\"Sheet1!B2\"/>"
      "<hyperlink ref=\"XFE1\" location=\"lost\"/><hyperlink ref=\"B1\" r:id=\"rIdFile\"/></hyperlinks>"
      "<picture r:id=\"rIdNone\"/>";
  TSheetFixture fx;
  const TSheetSettings& s =
      fx.Load(Sheet(OneValue, before, after), {{"rIdFile", "hyperlink", "file:///C:/a.xlsx"}}, {}).Settings();
  ASSERT_TRUE(s.Pane.has_value());
  EXPECT_EQ(s.Pane->XSplit, 0);
  EXPECT_EQ(s.Pane->YSplit, 0);
  EXPECT_EQ(s.Pane->TopRow, 0);
  EXPECT_EQ(s.Pane->ActivePane, TPanePosition::TopLeft);
  ASSERT_EQ(s.Selections.size(), 1u);
  EXPECT_EQ(s.Selections[0].ActiveRow, 0);
  EXPECT_EQ(s.Selections[0].ActiveCellId, 0);
  ASSERT_EQ(s.Selections[0].Ranges.size(), 2u);
  EXPECT_EQ(s.Selections[0].Ranges[1], TXlsCellRange::Create(2, 2, 3, 3));
  // The hashed form stands in place of the short hash.
  EXPECT_EQ(s.Protection.PasswordHash, 0);
  EXPECT_EQ(s.Protection.Hashed.HashValue, u"aGFzaA==");
  EXPECT_EQ(s.Protection.Hashed.SpinCount, 0);
  ASSERT_EQ(s.ProtectedRanges.size(), 1u);
  EXPECT_EQ(s.ProtectedRanges[0].Ranges, std::vector<TXlsCellRange>{TXlsCellRange::Create(0, 0, 1, 1)});
  EXPECT_TRUE(s.AutoFilterRange.IsNull());
  // A link whose relationship is missing leads nowhere; one anchored outside the grid goes.
  ASSERT_EQ(s.HyperLinks.size(), 2u);
  EXPECT_EQ(s.HyperLinks[0].Target, u"");
  EXPECT_EQ(s.HyperLinks[0].Type, THyperLinkType::CurrentWorkbook);
  EXPECT_EQ(s.HyperLinks[0].Location, u"Sheet1!B2");
  EXPECT_EQ(s.HyperLinks[1].Target, u"C:/a.xlsx");
  EXPECT_EQ(s.HyperLinks[1].Type, THyperLinkType::AbsoluteFile);
  EXPECT_FALSE(s.Background.has_value());
}

// A selection keeps the pieces of its list that are ranges of the grid, in order, and leaves
// out the others, however many; a list of which no piece is one selects A1, as a missing
// list does.
TEST(XlsxWorksheetReader, ASelectionKeepsItsSoundPiecesAndIsA1WithoutThem) {
  const TXlsCellRange a1 = TXlsCellRange::Create(0, 0, 0, 0);
  std::string thousands;
  for (int k = 0; k < 20000; ++k) thousands += k == 10000 ? "E5 " : "A0 ";
  const struct {
    const char* Name;
    std::optional<std::string> Sqref;
    std::vector<TXlsCellRange> Ranges;
  } cases[] = {
      {"no list", std::nullopt, {a1}},
      {"an empty list", "", {a1}},
      {"one damaged piece", "A0", {a1}},
      {"damaged pieces of every kind", "A0 XFE1 A1048577 !! Sheet1!B2 A1:B2:C3 0:0 B2:", {a1}},
      {"sound pieces among damaged ones",
       "A0 B2:C3  A0 D4 XFE1 A:A",
       {TXlsCellRange::Create(1, 1, 2, 2), TXlsCellRange::Create(3, 3, 3, 3),
        TXlsCellRange::Create(0, 0, TVadConsts::Get_Max_Rows(), 0)}},
      {"one sound piece among thousands of damaged ones", thousands, {TXlsCellRange::Create(4, 4, 4, 4)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string selection = c.Sqref ? "<selection sqref=\"" + *c.Sqref + "\"/>" : "<selection/>";
    TSheetFixture fx;
    const TSheetSettings& s =
        fx.Load(Sheet(OneValue, "<sheetViews><sheetView>" + selection + "</sheetView></sheetViews>"))
            .Settings();
    ASSERT_EQ(s.Selections.size(), 1u);
    EXPECT_EQ(s.Selections[0].Ranges, c.Ranges);
  }
}

// A background picture whose part the package lacks is a missing part like any other.
TEST(XlsxWorksheetReader, APictureWhosePartIsMissingIsAMissingPart) {
  TSheetFixture fx;
  const std::string xml = Sheet(OneValue, "", "<picture r:id=\"rIdPicture\"/>");
  const std::vector<oxtest::TRel> rels = {{"rIdPicture", "image", "../media/image1.bin"}};
  EXPECT_THROW(fx.Load(xml, rels, {}), EVevoZedXlsAdapterException);
  TSheetFixture present;
  const TSheetSettings& s = present.Load(xml, rels, {{"xl/media/image1.bin", "PNG!"}}).Settings();
  ASSERT_TRUE(s.Background.has_value() && s.Background->Data);
  EXPECT_EQ(*s.Background->Data, (TBytes{'P', 'N', 'G', '!'}));
  EXPECT_EQ(s.Background->Source, u"/xl/media/image1.bin");
}

TEST(XlsxWorksheetReader, ElementsNotReadArePassedOverWhole) {
  // Each would stop the reading or be taken for cells if it were not passed over whole.
  const std::string before =
      "<sheetPr codeName=\"x\"><tabColor rgb=\"FF0000\"/><outlinePr summaryBelow=\"0\"><x/></outlinePr></sheetPr>"
      "<conditionalFormatting sqref=\"A1\"><cfRule type=\"expression\"><formula>1</formula></cfRule>"
      "</conditionalFormatting>"
      "<mergeCells count=\"1\"><mergeCell ref=\"A1:B1\"/></mergeCells>";
  const std::string after =
      "<hyperlinks><hyperlink ref=\"A1\" r:id=\"\"/></hyperlinks>"
      "<extLst><ext uri=\"{x}\"><sheetData><row r=\"9\"/></sheetData></ext></extLst>";
  TSheetFixture fx;
  const TSheet& sheet = fx.Load(Sheet(OneValue, before, after));
  EXPECT_EQ(ValueAt(sheet, 0, 0), "n:1");
  EXPECT_EQ(sheet.Cells().Get_Count(), 1);
  EXPECT_FALSE(sheet.SheetGlobals().WsBool.RowSumsBelow);
}

// Custom properties and views, data consolidation, web publishing items and elements no
// reader knows are kept whole as the sheet's raw XML, in file order; the elements read or
// dropped on purpose are not.
TEST(XlsxWorksheetReader, ElementsWithoutAReaderAreKeptAsRawXml) {
  const std::string before =
      "<dimension ref=\"A1\"/><customSheetViews><customSheetView guid=\"{1}\"><pane ySplit=\"1\"/>"
      "</customSheetView></customSheetViews><dataConsolidate function=\"sum\"/>";
  const std::string after =
      "<customProperties><customPr name=\"k\" r:id=\"rId9\"/></customProperties>"
      "<webPublishItems count=\"1\"><webPublishItem id=\"1\" divId=\"d\" "
      "sourceType=\"sheet\"/></webPublishItems>"
      "<futureThing a=\"1\"><x/></futureThing><extLst><ext uri=\"{x}\"/></extLst>";
  TSheetFixture fx;
  const TSheet& sheet = fx.Load(Sheet(OneValue, before, after));
  const std::vector<TFutureStorageRecord>& kept = sheet.FutureStorage();
  const char* expected[] = {"customSheetViews", "dataConsolidate", "customProperties", "webPublishItems",
                            "futureThing"};
  ASSERT_EQ(kept.size(), std::size(expected));
  for (size_t k = 0; k < kept.size(); ++k) {
    const std::string xml = kept[k].Text();
    EXPECT_TRUE(xml.starts_with(std::string("<") + expected[k])) << xml;
  }
  // Whole, children and all.
  EXPECT_NE(kept[0].Text().find("<pane ySplit=\"1\""), std::string::npos) << kept[0].Text();
  EXPECT_NE(kept[3].Text().find("divId=\"d\""), std::string::npos) << kept[3].Text();
  // The custom view's pane is the view's, not the sheet's.
  EXPECT_FALSE(sheet.Settings().Pane.has_value());
  EXPECT_EQ(ValueAt(sheet, 0, 0), "n:1");
}

// A pageMargins element gives the whole setting, each margin it leaves out 0; a later
// element replaces an earlier one, as a later headerFooter replaces every text and flag.
TEST(XlsxWorksheetReader, MarginsAndHeaderFooterAreReplacedWhole) {
  struct {
    const char* Elements;
    TPrintMargins Margins;
  } const cases[] = {
      {"", TPrintMargins()},  // no element: the model's defaults
      {"<pageMargins left=\"1\"/>", {1, 0, 0, 0, 0, 0}},
      {"<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"
       "<pageMargins top=\"2\" footer=\"0.5\"/>",
       {0, 0, 2, 0, 0, 0.5}},
      {"<pageMargins left=\"x\" right=\"0.25\" top=\"NaN\" bottom=\"1e999\" header=\"-0.5\"/>",
       {0, 0.25, 0, 0, -0.5, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Elements);
    TSheetFixture fx;
    const TPrintMargins m = fx.Load(Sheet(OneValue, "", c.Elements)).Settings().Margins;
    const TPrintMargins& e = c.Margins;
    EXPECT_EQ((std::vector<double>{m.Left, m.Right, m.Top, m.Bottom, m.Header, m.Footer}),
              (std::vector<double>{e.Left, e.Right, e.Top, e.Bottom, e.Header, e.Footer}));
  }
  TSheetFixture fx;
  const TSheetSettings& s =
      fx.Load(Sheet(OneValue, "",
                    "<headerFooter differentOddEven=\"1\" scaleWithDoc=\"0\"><oddHeader>H1"
                    "</oddHeader><oddFooter>F1</oddFooter><firstHeader>P1</firstHeader>"
                    "</headerFooter><headerFooter><evenHeader>E2</evenHeader></headerFooter>"))
          .Settings();
  EXPECT_EQ(s.PageHeader, u"");
  EXPECT_EQ(s.PageFooter, u"");
  EXPECT_EQ(s.HeaderFooter.EvenHeader, u"E2");
  EXPECT_EQ(s.HeaderFooter.FirstHeader, u"");
  EXPECT_FALSE(s.HeaderFooter.DifferentOddEven);
  EXPECT_TRUE(s.HeaderFooter.ScaleWithDoc);
}

// The settings of a sheet outside the cells, as one line of text.
std::string SettingsSeen(const TSheet& sheet) {
  std::string seen;
  const auto add = [&](const char* name, double value) {
    seen += std::string(name) + "=" + Number(value) + " ";
  };
  add("rowHeight", sheet.Get_DefRowHeight());
  add("rowFlags", sheet.Get_DefRowFlags());
  add("colWidth", sheet.Columns().Get_DefColWidth());
  for (int32_t k = 0; k < sheet.Columns().Get_Count(); ++k) {
    const TColInfo& col = *sheet.Columns().ColumnAtPos(k);
    add("col", col.Width);
    add("options", col.Options);
    add("xf", col.XF);
  }
  const TWsBool& ws = sheet.SheetGlobals().WsBool;
  for (const bool flag : {ws.ApplyStyles, ws.RowSumsBelow, ws.ColSumsRight, ws.DisplayGuts, ws.ShowAutoBreaks,
                          ws.FitToPage, ws.SyncHoriz, ws.AltFormulaEntry})
    add("ws", flag);
  if (const auto& w = sheet.Window().Window2) {
    add("window", w->Get_Options());
    add("grid", w->Get_GridColorIndex());
  }
  const TSheetSettings& s = sheet.Settings();
  add("zoom", s.Zoom);
  add("top", s.TopRow);
  add("zoomToFit", s.ZoomToFit);
  if (s.TabColor) {
    add("tab", static_cast<int32_t>(s.TabColor->ColorType));
    add("tabValue", s.TabColor->Value);
    add("tabTint", s.TabColor->Tint);
  }
  if (s.Pane)
    for (const int32_t v : {s.Pane->XSplit, s.Pane->YSplit, s.Pane->TopRow, s.Pane->LeftCol, s.Pane->ActivePane})
      add("pane", v);
  for (const TSheetSelection& selection : s.Selections) {
    for (const int32_t v : {selection.Pane, selection.ActiveRow, selection.ActiveCol, selection.ActiveCellId})
      add("selection", v);
    for (const TXlsCellRange& r : selection.Ranges)
      for (const int32_t v : {r.Top, r.Left, r.Bottom, r.Right}) add("selected", v);
  }
  const TPageSetup& p = s.PageSetup;
  for (const int32_t v : {p.PaperSize, p.Scale, p.FirstPageNumber, p.FitWidth, p.FitHeight, p.Options,
                          p.XResolution, p.YResolution, p.Copies})
    add("setup", v);
  for (const bool v :
       {s.PrintGridLines, s.PrintHeadings, s.PrintHCentered, s.PrintVCentered, s.PrintGridLinesSet,
        s.HeaderFooter.DifferentFirst, s.HeaderFooter.AlignWithMargins, s.Published, s.FilterMode})
    add("print", v);
  add("breaks", static_cast<double>(s.HPageBreaks.size()));
  return seen;
}

// Every setting of the worksheet part that decides no cell: a damaged value ("$" below)
// reads exactly as the element without that attribute, and the sheet's cells stand.
TEST(XlsxWorksheetReader, ADamagedSettingReadsAsItsDefault) {
  const std::string cases[] = {
      "<sheetFormatPr baseColWidth=\"$\" defaultColWidth=\"$\" defaultRowHeight=\"$\" customHeight=\"$\" "
      "zeroHeight=\"$\" thickTop=\"$\" thickBottom=\"$\"/>",
      "<cols><col min=\"$\" max=\"3\"/><col min=\"2\" max=\"$\"/><col min=\"5\" max=\"5\" width=\"$\" "
      "style=\"$\" "
      "hidden=\"$\" bestFit=\"$\" phonetic=\"$\" collapsed=\"$\" customWidth=\"$\" "
      "outlineLevel=\"$\"/></cols>",
      "<sheetViews><sheetView showFormulas=\"$\" showGridLines=\"$\" showRowColHeaders=\"$\" showZeros=\"$\" "
      "defaultGridColor=\"$\" rightToLeft=\"$\" showOutlineSymbols=\"$\" tabSelected=\"$\" colorId=\"$\" "
      "zoomScale=\"$\" topLeftCell=\"$\" zoomToFit=\"$\" view=\"$\"/></sheetViews>",
      "<sheetViews><sheetView><pane xSplit=\"$\" ySplit=\"2\" topLeftCell=\"$\" activePane=\"$\" state=\"$\"/>"
      "<selection pane=\"$\" activeCell=\"$\" activeCellId=\"$\" sqref=\"$\"/></sheetView></sheetViews>",
      // A sound colour stands beside a damaged tint, theme or auto flag.
      "<sheetPr><tabColor rgb=\"FF00FF00\" tint=\"$\" theme=\"$\" auto=\"$\"/></sheetPr>",
      "<sheetPr><tabColor theme=\"3\" tint=\"$\" rgb=\"$\"/></sheetPr>",
      "<sheetPr><tabColor rgb=\"$\" indexed=\"10\"/></sheetPr>",
      "<sheetPr filterMode=\"$\" published=\"$\" syncHorizontal=\"$\" transitionEntry=\"$\"><outlinePr "
      "applyStyles=\"$\" summaryBelow=\"$\" summaryRight=\"$\" showOutlineSymbols=\"$\"/><pageSetUpPr "
      "autoPageBreaks=\"$\" fitToPage=\"$\"/></sheetPr>",
  };
  const std::string afterCases[] = {
      "<pageSetup paperSize=\"$\" scale=\"$\" firstPageNumber=\"$\" fitToWidth=\"$\" fitToHeight=\"$\" "
      "horizontalDpi=\"$\" verticalDpi=\"$\" copies=\"$\" usePrinterDefaults=\"$\" blackAndWhite=\"$\" "
      "draft=\"$\" "
      "useFirstPageNumber=\"$\" orientation=\"$\" pageOrder=\"$\" cellComments=\"$\" errors=\"$\"/>",
      "<printOptions horizontalCentered=\"$\" verticalCentered=\"$\" headings=\"$\" gridLines=\"$\" "
      "gridLinesSet=\"$\"/><headerFooter differentFirst=\"$\" alignWithMargins=\"$\"/>",
      "<rowBreaks><brk id=\"$\" man=\"1\"/><brk id=\"4\" man=\"$\"/></rowBreaks>",
  };
  // Texts that are neither a flag nor a number.
  const char* damaged[] = {"maybe", "True", "1,5"};
  const std::regex attribute(" [A-Za-z]+=\"\\$\"");
  const auto check = [&](const std::string& before, const std::string& after) {
    TSheetFixture clean;
    const std::string asAbsent = SettingsSeen(clean.Load(Sheet(
        OneValue, std::regex_replace(before, attribute, ""), std::regex_replace(after, attribute, ""))));
    for (const char* value : damaged) {
      const auto put = [&](std::string xml) {
        for (size_t at = xml.find('$'); at != std::string::npos; at = xml.find('$', at + 1))
          xml.replace(at, 1, value);
        return xml;
      };
      SCOPED_TRACE(put(before + after));
      TSheetFixture fx;
      const TSheet* sheet = nullptr;
      ASSERT_NO_THROW(sheet = &fx.Load(Sheet(OneValue, put(before), put(after))));
      EXPECT_EQ(SettingsSeen(*sheet), asAbsent);
      EXPECT_EQ(ValueAt(*sheet, 0, 0), "n:1");
    }
  };
  for (const std::string& c : cases) check(c, "");
  for (const std::string& c : afterCases) check("", c);
  // A flag with a blank before its digit is damaged too.
  TSheetFixture fx;
  EXPECT_FALSE(fx.Load(Sheet(OneValue, "", "<printOptions gridLines=\" 1\"/>")).Settings().PrintGridLines);
}

TEST(XlsxWorksheetReader, WorksheetsTakeTheChoicesOfNewerVersions) {
  const std::string mc = "http://schemas.openxmlformats.org/markup-compatibility/2006";
  const std::string x14 = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main";
  const std::string xml = "<worksheet xmlns=\"" + Main + "\" xmlns:mc=\"" + mc + "\" xmlns:x14=\"" + x14 +
                          "\"><mc:AlternateContent><mc:Choice Requires=\"x14\"><sheetData>" + OneValue +
                          "</sheetData></mc:Choice><mc:Fallback><sheetData><row r=\"1\"><c r=\"A1\"><v>2</v></c>"
                          "</row></sheetData></mc:Fallback></mc:AlternateContent></worksheet>";
  TSheetFixture fx;
  EXPECT_EQ(ValueAt(fx.Load(xml), 0, 0), "n:1");
}

TEST(XlsxWorksheetReader, APartCutAnywhereFails) {
  const std::string sound = Sheet(
      "<row r=\"1\" spans=\"1:3\"><c r=\"A1\" t=\"s\"><v>1</v></c><c r=\"B1\"><f>A1&amp;\"x\"</f><v>1</v></c>"
      "<c r=\"C1\" t=\"inlineStr\"><is><r><t>a</t></r></is></c></row><row r=\"2\"/>",
      "<sheetViews><sheetView/></sheetViews><cols><col min=\"1\" max=\"1\"/></cols>",
      "<mergeCells><mergeCell ref=\"A2:B2\"/></mergeCells>");
  ASSERT_EQ(Failure(sound), "none");
  for (size_t length = 0; length < sound.size(); ++length) {
    const std::string seen = Failure(sound.substr(0, length));
    EXPECT_TRUE(seen == "xls 4" || seen == "other") << length << ": " << seen;
  }
  EXPECT_EQ(Failure("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"), "xls 4");
}

}  // namespace
}  // namespace moravex
