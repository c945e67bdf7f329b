// The XLSX road: the workbook calls the package reader part by part in a fixed order, one
// sheet part per directory entry, and refuses a package without sheets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/workbook/Workbook.h"
#include "ScriptedLoader.h"

namespace moravex {
namespace {

using testing::LoadError;

// Notes each call; the workbook part declares SheetCount sheets and one external link, and
// each sheet part appends SheetsPerPart sheets.
class TFakeXlsxLoader : public IXlsxRecordLoader {
 public:
  // Number of BOUNDSHEET entries ReadWorkbook adds, named Sheet1, Sheet2 and so on with
  // relationship ids rId1, rId2 and so on.
  int SheetCount = 2;
  // Sheets each ReadSheet call appends; 0 or 2 makes the load fail.
  int SheetsPerPart = 1;
  // One entry per call in call order, some with data from the globals appended, so a test can
  // check both order and state.
  std::vector<std::string> Calls;

  void ReadTheme(TWorkbookGlobals&) override { Calls.push_back("Theme"); }
  void ReadWorkbook(TWorkbookGlobals& globals, TStringList& links, TStringList& names) override {
    Calls.push_back("Workbook");
    for (int k = 0; k < SheetCount; ++k) {
      // A single-character suffix '1' + k: k = 0 gives "1", so Sheet1 and rId1; past nine sheets
      // it would stop being a digit.
      const u16 n = u16(1, static_cast<char16_t>(u'1' + k));
      // Sheet ids start at 1, one above the loop index.
      globals.AddBoundSheetFromFile(static_cast<uint32_t>(k + 1),
                                    std::make_unique<TBoundSheetRecord>(0, u"Sheet" + n, u"rId" + n));
    }
    // One link and one defined name, seen later as "Link rIdLink" and "Names 1".
    links.Add(u"rIdLink");
    names.Add(u"Total=Sheet1!A1");
  }
  void ReadCoreFileProperties(TFileProps*) override { Calls.push_back("Core"); }
  void ReadExtendedFileProperties(TFileProps*) override { Calls.push_back("Extended"); }
  void ReadCustomFileProperties(TFileProps*) override { Calls.push_back("Custom"); }
  void ReadCustomXMLData(TWorkbookGlobals&) override { Calls.push_back("CustomXML"); }
  void ReadCustomData(TWorkbookGlobals&) override { Calls.push_back("CustomData"); }
  void ReadUserCustomization(TWorkbookGlobals&) override { Calls.push_back("UserCustomization"); }
  void ReadWebAddinTaskPanes(TWorkbookGlobals&) override { Calls.push_back("TaskPanes"); }
  void ReadUnknownParts(TWorkbookGlobals&) override { Calls.push_back("Unknown"); }
  void ReadExternalLink(TWorkbookGlobals& globals, u16v id) override {
    // The local book is in place before the links, sized for the sheets.
    Calls.push_back("Link " + Narrow(id) + (globals.References().LocalSupBook() >= 0 ? " local" : ""));
  }
  void LoadNameDefinitions(TWorkbookGlobals&, const TStringList& names) override {
    Calls.push_back("Names " + std::to_string(names.Count()));
  }
  void ReadStyles(TWorkbookGlobals&) override { Calls.push_back("Styles"); }
  void ReadConnections(TWorkbookGlobals&) override { Calls.push_back("Connections"); }
  void ReadXmlMap(TWorkbookGlobals&) override { Calls.push_back("XmlMap"); }
  void ReadSST(TWorkbookGlobals& globals) override {
    // Styles are complete when the strings and cells come.
    Calls.push_back("SST fonts " + std::to_string(globals.Fonts().Count()));
  }
  void SwitchSheets() override { Calls.push_back("Switch"); }
  void ReadSheet(u16v id, TSheetList& sheets, TWorkbookGlobals& globals) override {
    Calls.push_back("Sheet " + Narrow(id));
    // Each sheet is a new worksheet with a fresh guid, added to the list the workbook passes in.
    for (int k = 0; k < SheetsPerPart; ++k) sheets.Add(std::make_unique<TWorkSheet>(globals, NewSheetGuid()));
  }
  void ReadMacros(TWorkbookGlobals&) override { Calls.push_back("Macros"); }

 private:
  // Cuts each char16_t down to char; the ids used here are ASCII only.
  static std::string Narrow(u16v s) { return std::string(s.begin(), s.end()); }
};

// A Switch call comes before each sheet part and once more before the macros, and the link is read
// after the local book exists.
TEST(XlsxLoadOrderTest, PartsAreReadInOrder) {
  TFakeXlsxLoader loader;
  TWorkbook workbook(nullptr);
  workbook.LoadFromStream(loader);
  const std::vector<std::string> expected = {"Theme",
                                             "Workbook",
                                             "Core",
                                             "Extended",
                                             "Custom",
                                             "CustomXML",
                                             "CustomData",
                                             "UserCustomization",
                                             "TaskPanes",
                                             "Unknown",
                                             "Link rIdLink local",
                                             "Names 1",
                                             "Styles",
                                             "Connections",
                                             "XmlMap",
                                             "SST fonts 1",
                                             "Switch",
                                             "Sheet rId1",
                                             "Switch",
                                             "Sheet rId2",
                                             "Switch",
                                             "Macros"};
  // Compares the whole sequence, so a part added, dropped or moved fails.
  EXPECT_EQ(loader.Calls, expected);
  EXPECT_TRUE(workbook.Get_Loaded());
  ASSERT_EQ(workbook.Sheets().Get_Count(), 2);
  // Every sheet part's sheet, and the globals, have what a loaded section must have.
  for (int32_t k = 0; k < 2; ++k) EXPECT_TRUE(workbook.Sheets().Get_Item(k).Get_Loaded()) << k;
  EXPECT_TRUE(workbook.Globals().Get_Loaded());
  // The active sheet is 0 after an XLSX load in which no part sets it.
  EXPECT_EQ(workbook.Get_ActiveSheet(), 0);
}

TEST(XlsxLoadOrderTest, PackageWithoutSheetsRaisesMessage4BeforeTheStrings) {
  TFakeXlsxLoader loader;
  loader.SheetCount = 0;
  EXPECT_EQ(LoadError(loader), TXlsErr::ExcelInvalid);
  // The load fails right after XmlMap, so the shared strings, the Switch calls and the sheets are
  // never read.
  EXPECT_EQ(loader.Calls.back(), "XmlMap");
}

TEST(XlsxLoadOrderTest, SheetPartMustAddExactlyOneSheet) {
  // Both too few and too many sheets from one part fail right after the first sheet part, before
  // any second part is read.
  for (int perPart : {0, 2}) {
    TFakeXlsxLoader loader;
    loader.SheetsPerPart = perPart;
    EXPECT_EQ(LoadError(loader), TXlsErr::ExcelInvalid) << perPart;
    EXPECT_EQ(loader.Calls.back(), "Sheet rId1") << perPart;
  }
}

}  // namespace
}  // namespace moravex
