// The workbook part's settings that decide no cell: a value a writer damaged reads exactly
// as the same element without it would, while the values that decide a cell's text (the
// date system, a recalculation asked for on load) still fail the open.
#include "spreadsheet/xlsx/XlsxWorkbookReader.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "OpenXmlReaderTestPackage.h"
#include "spreadsheet/model/SectionRecords.h"
#include "spreadsheet/workbook/WorkbookGlobals.h"

namespace moravex {
namespace {

const std::string OneSheet = "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets>";

// The workbook part around elements, read into fresh globals.
std::unique_ptr<TWorkbookGlobals> ReadWorkbook(const std::string& elements) {
  oxtest::TOverXml opened("<workbook xmlns=\"" + oxtest::TransitionalMain + "\" xmlns:r=\"" +
                          oxtest::TransitionalRels + "\">" + elements + "</workbook>");
  auto globals = std::make_unique<TWorkbookGlobals>(nullptr);
  std::vector<TXlsxDefinedName> names;
  TStringList texts;
  bool macro = false;
  TXlsxWorkbookReader::Read(*opened.Reader, *globals, names, texts, macro);
  return globals;
}

// Every setting the workbook part can set outside the cells, as one line of text.
std::string Seen(const TWorkbookGlobals& g) {
  std::string s;
  const auto add = [&](const char* name, double value) {
    s += std::string(name) + "=" + std::to_string(value) + " ";
  };
  const TWorkbookOptions& o = g.Options();
  add("autoCompress", o.AutoCompressPictures);
  add("checkCompat", o.CheckCompatibility);
  add("saveExternal", o.SaveExternalLinkValues);
  add("hideBorders", o.HideBorderUnselLists);
  add("threads", o.MultithreadRecalc);
  add("forceFull", o.ForceFullRecalc);
  add("backup", g.Backup);
  add("refreshAll", g.RefreshAll);
  add("precision", g.PrecisionAsDisplayed);
  add("recalcId", static_cast<double>(g.RecalcId));
  const TCalcOptions& c = g.CalcOptions();
  add("iterate", c.Iteration);
  add("count", c.CalcCount);
  add("delta", c.Delta);
  add("saveRecalc", c.SaveRecalc);
  if (g.BookExtension) {
    const TBookExtension& e = *g.BookExtension;
    add("filterPrivacy", e.FilterPrivacy);
    add("hidePivot", e.HidePivotFieldList);
    add("prompted", e.PromptedSolutions);
    add("publish", e.PublishItems);
    add("ink", e.ShowInkAnnotation);
    add("pivotFilter", e.ShowPivotChartFilter);
  }
  add("lockStructure", g.WorkbookProtection.LockStructure);
  add("lockWindows", g.WorkbookProtection.LockWindows);
  add("lockRevision", g.SharedWorkbookProtection.SharingWithTrackChanges);
  if (g.FileSharing) add("readOnly", g.FileSharing->RecommendReadOnly);
  for (const auto& w : g.Windows()) {
    add("xWin", w->Get_xWin());
    add("dxWin", w->Get_dxWin());
    add("windowOptions", w->Get_Options());
    add("activeTab", w->Get_ActiveSheet());
    add("firstSheet", w->Get_FirstSheetVisible());
    add("tabRatio", w->Get_TabRatio());
  }
  if (g.Get_BOF() != nullptr)
    s += "bof=" + std::string(g.Get_BOF()->Data().begin(), g.Get_BOF()->Data().end());
  return s;
}

// The element with every attribute set to value.
std::string With(const std::string& element, const std::vector<const char*>& attributes,
                 const std::string& value) {
  std::string xml = "<" + element;
  for (const char* a : attributes) xml += std::string(" ") + a + "=\"" + value + "\"";
  return xml + "/>";
}

TEST(XlsxWorkbookReader, ADamagedSettingReadsAsItsDefault) {
  struct {
    const char* Element;
    std::vector<const char*> Attributes;
  } const elements[] = {
      {"workbookPr",
       {"autoCompressPictures", "backupFile", "checkCompatibility", "refreshAllConnections",
        "saveExternalLinkValues", "showBorderUnselectedTables", "filterPrivacy", "hidePivotFieldList",
        "promptedSolutions", "publishItems", "showInkAnnotation", "showPivotChartFilter"}},
      {"workbookProtection", {"lockStructure", "lockWindows", "lockRevision"}},
      {"fileSharing", {"readOnlyRecommended"}},
      {"fileVersion", {"lastEdited", "rupBuild"}},
      {"calcPr",
       {"calcId", "iterate", "iterateCount", "iterateDelta", "fullPrecision", "calcOnSave", "concurrentCalc",
        "concurrentManualCount", "forceFullCalc"}},
  };
  // Texts that are neither a flag nor a number (" 1" is damaged for a flag only, which
  // is all workbookPr holds).
  const char* damaged[] = {"maybe", "True", "1,5"};
  for (const auto& e : elements) {
    const std::string asAbsent = Seen(*ReadWorkbook(std::string("<") + e.Element + "/>" + OneSheet));
    std::vector<const char*> values(std::begin(damaged), std::end(damaged));
    if (std::string(e.Element) == "workbookPr") values.push_back(" 1");
    for (const char* value : values) {
      const std::string xml = With(e.Element, e.Attributes, value);
      SCOPED_TRACE(xml);
      std::unique_ptr<TWorkbookGlobals> globals;
      ASSERT_NO_THROW(globals = ReadWorkbook(xml + OneSheet));
      EXPECT_EQ(Seen(*globals), asAbsent);
    }
  }
  // A window's options, size and first visible sheet.
  const std::string asAbsent = Seen(*ReadWorkbook("<bookViews><workbookView/></bookViews>" + OneSheet));
  const std::vector<const char*> window = {
      "minimized", "showHorizontalScroll", "showVerticalScroll", "showSheetTabs", "autoFilterDateGrouping",
      "xWindow",   "windowWidth",          "tabRatio",           "firstSheet"};
  for (const char* value : damaged) {
    const std::string xml = "<bookViews>" + With("workbookView", window, value) + "</bookViews>";
    SCOPED_TRACE(xml);
    std::unique_ptr<TWorkbookGlobals> globals;
    ASSERT_NO_THROW(globals = ReadWorkbook(xml + OneSheet));
    EXPECT_EQ(Seen(*globals), asAbsent);
  }
}

TEST(XlsxWorkbookReader, SoundSettingsAreRead) {
  // The damaged cases above would pass for a reader that read nothing at all.
  const auto g = ReadWorkbook(
      "<workbookPr filterPrivacy=\"1\" backupFile=\"true\"/><workbookProtection lockWindows=\"1\"/>"
      "<calcPr iterate=\"1\" iterateCount=\"7\" iterateDelta=\"0.5\" calcId=\"191029\"/>"
      "<bookViews><workbookView activeTab=\"2\" tabRatio=\"300\" showSheetTabs=\"0\"/></bookViews>" +
      OneSheet);
  ASSERT_TRUE(g->BookExtension.has_value());
  EXPECT_TRUE(g->BookExtension->FilterPrivacy);
  EXPECT_TRUE(g->Backup);
  EXPECT_TRUE(g->WorkbookProtection.LockWindows);
  EXPECT_TRUE(g->CalcOptions().Iteration);
  EXPECT_EQ(g->CalcOptions().CalcCount, 7);
  EXPECT_EQ(g->CalcOptions().Delta, 0.5);
  EXPECT_EQ(g->RecalcId, 191029);
  ASSERT_EQ(g->Windows().size(), 1u);
  EXPECT_EQ(g->Windows()[0]->Get_ActiveSheet(), 2);
  EXPECT_EQ(g->Windows()[0]->Get_TabRatio(), 300);
  EXPECT_EQ(g->Windows()[0]->Get_Options() & 0x20, 0);
}

// The date system decides every date's text, a recalculation asked for on load the
// formulas' text and the active tab which sheet is exported: there a damaged value still
// fails, with the conversion's message.
TEST(XlsxWorkbookReader, ADamagedValueThatDecidesCellTextStillFails) {
  const struct {
    std::string Xml;
    std::string Message;
  } cases[] = {
      {"<workbookPr date1904=\"True\"/>", "Invalid cell value"},
      {"<calcPr fullCalcOnLoad=\"maybe\"/>", "Invalid cell value"},
      {"<bookViews><workbookView activeTab=\"1,5\"/></bookViews>", "'1,5' is not a valid integer value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Xml);
    try {
      ReadWorkbook(c.Xml + OneSheet);
      ADD_FAILURE() << "opened";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace moravex
