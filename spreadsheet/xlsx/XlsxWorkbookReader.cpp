#include "spreadsheet/xlsx/XlsxWorkbookReader.h"

#include <memory>
#include <optional>

#include "platform/Errors.h"
#include "spreadsheet/formula/NameRecord.h"
#include "spreadsheet/model/SectionRecords.h"
#include "spreadsheet/model/SheetDirectory.h"
#include "spreadsheet/workbook/WorkbookGlobals.h"
#include "spreadsheet/xlsx/OpenXmlReader.h"
#include "spreadsheet/xlsx/XlsAdapterSwitch.h"
#include "spreadsheet/xlsx/XlsxChildElements.h"
#include "spreadsheet/xlsx/XlsxSheetSettings.h"

namespace moravex {

namespace {

using namespace XlsAdapterSwitch;

// Option bits of a workbook window.
namespace Window {
constexpr uint16_t Hidden = 0x01;
constexpr uint16_t Minimized = 0x02;
constexpr uint16_t VeryHidden = 0x04;
constexpr uint16_t HorizontalScroll = 0x08;
constexpr uint16_t VerticalScroll = 0x10;
constexpr uint16_t SheetTabs = 0x20;
constexpr uint16_t NoAutoFilterDateGrouping = 0x40;
}  // namespace Window

// Option bits of a defined name.
namespace NameOption {
constexpr int32_t Hidden = 0x0001;
constexpr int32_t Function = 0x0002;
constexpr int32_t VbProcedure = 0x0004;
constexpr int32_t Xlm = 0x0008;
constexpr int32_t BuiltIn = 0x0020;
constexpr int32_t FunctionGroupShift = 6;
constexpr int32_t PublishToServer = 0x2000;
constexpr int32_t WorkbookParameter = 0x4000;
}  // namespace NameOption

// Sheet visibility as the directory stores it.
constexpr uint16_t SheetHidden = 1;
constexpr uint16_t SheetVeryHidden = 2;

constexpr u16v BuiltInPrefix = u"_xlnm.";

// A window option; a damaged value reads as the default (the rule for settings).
uint16_t Bit(const TOpenXmlReader& reader, u16v name, bool defaultValue, uint16_t bit) {
  return reader.GetSettingAsBool(name, defaultValue) ? bit : 0;
}

// A sheet position kept in a 16-bit window field. A value no sheet can have reads as the
// first sheet rather than wrapping round onto some other sheet.
uint16_t SheetPosition(int32_t value) { return value < 0 || value > 0xFFFF ? 0 : static_cast<uint16_t>(value); }

class TWorkbookPartReader {
 public:
  TWorkbookPartReader(TOpenXmlReader& reader, TWorkbookGlobals& globals, std::vector<TXlsxDefinedName>& names,
                      TStringList& nameTexts)
      : FReader(reader), FGlobals(globals), FNames(names), FNameTexts(nameTexts) {}

  void ReadRoot() {
    ForEachChildElement(FReader, [&] {
      switch (HashReadActualWorkbook(FReader.RecordName())) {
        case TXlsxName::workbookPr:
          ReadWorkbookPr();
          break;
        case TXlsxName::bookViews:
          ForEachChildElement(FReader, [&] { ReadChild(TXlsxName::workbookView, [&] { ReadWorkbookView(); }); });
          break;
        case TXlsxName::sheets:
          ForEachChildElement(FReader, [&] { ReadChild(TXlsxName::sheet, [&] { ReadSheet(); }); });
          break;
        case TXlsxName::definedNames:
          ForEachChildElement(FReader, [&] { ReadChild(TXlsxName::definedName, [&] { ReadDefinedName(); }); });
          break;
        case TXlsxName::calcPr:
          ReadCalcPr();
          break;
        case TXlsxName::workbookProtection:
          ReadWorkbookProtection();
          break;
        case TXlsxName::fileSharing:
          ReadFileSharing();
          break;
        case TXlsxName::fileVersion:
          ReadFileVersion();
          break;
        default:
          // External references, pivot caches, extensions and
          // custom views: nothing the export shows.
          FReader.Skip();
          break;
      }
    });
  }

 private:
  // Runs read when the current child is named wanted (the element switch of the parent
  // knows exactly one child), else passes over it.
  template <class F>
  void ReadChild(TXlsxName wanted, F&& read) {
    const u16v name = FReader.RecordName();
    const TXlsxName found = wanted == TXlsxName::workbookView ? HashReadBookViews(name)
                            : wanted == TXlsxName::sheet      ? HashReadSheets(name)
                                                              : HashReadDefinedNames(name);
    if (found == wanted)
      read();
    else
      FReader.Skip();
  }

  void ReadWorkbookProtection() {
    TWorkbookProtection& protection = FGlobals.WorkbookProtection;
    protection.LockStructure = FReader.GetSettingAsBool(u"lockStructure", false);
    protection.LockWindows = FReader.GetSettingAsBool(u"lockWindows", false);
    // The hashed form, where the file gives one, stands in place of the short hash.
    protection.Hashed = XlsxSheetSettings::HashedPassword(
        FReader, {u"workbookAlgorithmName", u"workbookHashValue", u"workbookSaltValue", u"workbookSpinCount"});
    protection.PasswordHash =
        protection.Hashed.IsEmpty() ? XlsxSheetSettings::PasswordHash(FReader, u"workbookPassword") : 0;
    TSharedWorkbookProtection& shared = FGlobals.SharedWorkbookProtection;
    shared.SharingWithTrackChanges = FReader.GetSettingAsBool(u"lockRevision", false);
    shared.PasswordHash = XlsxSheetSettings::PasswordHash(FReader, u"revisionsPassword");
    FReader.FinishTagAndIgnoreChildren();
  }

  // The code name the file was saved under, and the application version and build that
  // last saved it, which make the globals' BOF record as a binary file would have it.
  // Neither decides anything of the cells: numbers a writer damaged read as the defaults.
  void ReadFileVersion() {
    FGlobals.Options().FileVersionCodeName = u16(FReader.GetAttribute(u"codeName"));
    const int32_t lastEdited = FReader.GetSettingAsInt(u"lastEdited", 4);
    const int32_t build = FReader.GetSettingAsInt(u"rupBuild", -1);
    FGlobals.SetBOF(TBOFRecord::CreateEmptyWorkbook(lastEdited, build));
    FReader.FinishTagAndIgnoreChildren();
  }

  void ReadFileSharing() {
    TFileSharing sharing;
    sharing.RecommendReadOnly = FReader.GetSettingAsBool(u"readOnlyRecommended", false);
    sharing.UserName = u16(FReader.GetAttribute(u"userName"));
    const std::optional<uint16_t> reservation =
        XlsxSheetSettings::ReadPasswordHash(FReader, u"reservationPassword");
    sharing.PasswordHash = reservation.value_or(0);
    FGlobals.WriteAccess = sharing.UserName;
    FGlobals.FileSharing = sharing;
    // A reservation password write-protects the file. One that reads as no hash is a
    // damaged setting and reads as left out, as every damaged setting outside the cells does.
    if (reservation) FGlobals.WriteProtected = true;
    FReader.FinishTagAndIgnoreChildren();
  }

  void ReadWorkbookPr() {
    const TOpenXmlReader& r = FReader;
    // The date system decides the text of every date: a damaged value fails the open. The
    // other options decide nothing of the cells.
    FGlobals.Dates1904 = r.GetAttributeAsBool(u"date1904", false);
    FGlobals.Set_AutoCompressPictures(r.GetSettingAsBool(u"autoCompressPictures", true));
    FGlobals.Backup = r.GetSettingAsBool(u"backupFile", false);
    FGlobals.Set_CheckCompatibility(r.GetSettingAsBool(u"checkCompatibility", false));
    FGlobals.Set_CodeName(r.GetAttribute(u"codeName"));
    FGlobals.RefreshAll = r.GetSettingAsBool(u"refreshAllConnections", false);
    FGlobals.Set_SaveExternalLinkValues(r.GetSettingAsBool(u"saveExternalLinkValues", true));
    FGlobals.Set_HideBorderUnselLists(!r.GetSettingAsBool(u"showBorderUnselectedTables", true));
    ReadBookExtension();
    switch (HashReadWorkbookPr(r.GetAttribute(u"showObjects"))) {
      case TXlsxName::none:
        FGlobals.HideObj = 2;
        break;
      case TXlsxName::placeholders:
        FGlobals.HideObj = 1;
        break;
      default:
        FGlobals.HideObj = 0;
        break;
    }
    switch (HashReadWorkbookPr(r.GetAttribute(u"updateLinks"))) {
      case TXlsxName::always:
        FGlobals.Set_UpdateLinks(2);
        break;
      case TXlsxName::never:
        FGlobals.Set_UpdateLinks(1);
        break;
      default:
        FGlobals.Set_UpdateLinks(0);
        break;
    }
    FReader.FinishTagAndIgnoreChildren();
  }

  // The options a binary file keeps in its book-extension record, which is made here when
  // the workbook has none yet.
  void ReadBookExtension() {
    const TOpenXmlReader& r = FReader;
    TBookExtension& ext = FGlobals.BookExtension.has_value() ? *FGlobals.BookExtension : FGlobals.BookExtension.emplace();
    ext.FilterPrivacy = r.GetSettingAsBool(u"filterPrivacy", false);
    ext.HidePivotFieldList = r.GetSettingAsBool(u"hidePivotFieldList", false);
    ext.PromptedSolutions = r.GetSettingAsBool(u"promptedSolutions", false);
    ext.PublishItems = r.GetSettingAsBool(u"publishItems", false);
    ext.ShowInkAnnotation = r.GetSettingAsBool(u"showInkAnnotation", true);
    ext.ShowPivotChartFilter = r.GetSettingAsBool(u"showPivotChartFilter", false);
  }

  void ReadWorkbookView() {
    const TOpenXmlReader& r = FReader;
    uint16_t options = Bit(r, u"minimized", false, Window::Minimized) |
                       Bit(r, u"showHorizontalScroll", true, Window::HorizontalScroll) |
                       Bit(r, u"showVerticalScroll", true, Window::VerticalScroll) |
                       Bit(r, u"showSheetTabs", true, Window::SheetTabs);
    if (!r.GetSettingAsBool(u"autoFilterDateGrouping", true)) options |= Window::NoAutoFilterDateGrouping;
    const TXlsxName visibility = HashReadWindow1(r.GetAttribute(u"visibility"));
    if (visibility == TXlsxName::hidden) options |= Window::Hidden;
    if (visibility == TXlsxName::veryHidden) options |= Window::VeryHidden;

    auto window = std::make_unique<TWindow1Record>();
    window->Set_xWin(static_cast<int16_t>(r.GetSettingAsInt(u"xWindow", 0)));
    window->Set_yWin(static_cast<int16_t>(r.GetSettingAsInt(u"yWindow", 0)));
    window->Set_dxWin(static_cast<uint16_t>(r.GetSettingAsInt(u"windowWidth", 0)));
    window->Set_dyWin(static_cast<uint16_t>(r.GetSettingAsInt(u"windowHeight", 0)));
    window->Set_TabRatio(static_cast<uint16_t>(r.GetSettingAsInt(u"tabRatio", 600)));
    window->Set_Options(options);
    // The active tab picks the sheet whose cells are exported: a damaged value fails the
    // open rather than silently giving another sheet's text.
    window->Set_ActiveSheet(SheetPosition(r.GetAttributeAsInt(u"activeTab", 0)));
    window->Set_FirstSheetVisible(SheetPosition(r.GetSettingAsInt(u"firstSheet", 0)));
    FGlobals.AddNewWindow1();
    FGlobals.SetLastWindow1(std::move(window));
    FReader.FinishTagAndIgnoreChildren();
  }

  void ReadSheet() {
    const TOpenXmlReader& r = FReader;
    uint16_t state = 0;
    switch (HashReadSheet(r.GetAttribute(u"state"))) {
      case TXlsxName::hidden:
        state = SheetHidden;
        break;
      case TXlsxName::veryHidden:
        state = SheetVeryHidden;
        break;
      default:
        break;
    }
    // The tab id is required: a sheet without one is a damaged directory.
    if (!r.HasAttribute(u"sheetId")) throw EConvertError(u"'' is not a valid integer value");
    const auto tabId = static_cast<uint32_t>(r.GetAttributeAsInt(u"sheetId", 0));
    auto record = std::make_unique<TBoundSheetRecord>(state, r.GetAttribute(u"name"), r.GetRelationship(u"id"));
    FGlobals.AddBoundSheetFromFile(tabId, std::move(record));
    FReader.FinishTagAndIgnoreChildren();
  }

  void ReadDefinedName() {
    const TOpenXmlReader& r = FReader;
    TXlsxDefinedName name;
    name.OptionFlags = (r.GetAttributeAsBool(u"hidden", false) ? NameOption::Hidden : 0) |
                       (r.GetAttributeAsBool(u"function", false) ? NameOption::Function : 0) |
                       (r.GetAttributeAsBool(u"vbProcedure", false) ? NameOption::VbProcedure : 0) |
                       (r.GetAttributeAsBool(u"xlm", false) ? NameOption::Xlm : 0) |
                       (r.GetAttributeAsBool(u"publishToServer", false) ? NameOption::PublishToServer : 0) |
                       (r.GetAttributeAsBool(u"workbookParameter", false) ? NameOption::WorkbookParameter : 0) |
                       ((r.GetAttributeAsInt(u"functionGroupId", 0) & 0x3F) << NameOption::FunctionGroupShift);
    name.Name = InternalName(r.GetAttribute(u"name"), name.OptionFlags);
    name.SheetIndex = r.GetAttributeAsInt(u"localSheetId", -1);
    name.Texts = TNameTexts::Of(r.GetAttribute(u"shortcutKey"), r.GetAttribute(u"customMenu"),
                                r.GetAttribute(u"description"), r.GetAttribute(u"help"),
                                r.GetAttribute(u"statusBar"), r.GetAttribute(u"comment"));
    u16 text;
    if (FReader.Get_IsSimpleTag())
      FReader.NextTag();
    else
      FReader.ReadValueAsString(text);
    FNames.push_back(std::move(name));
    FNameTexts.Add(std::move(text));
  }

  // "_xlnm.Print_Area" and its kind are kept as the one-character code the model uses for
  // built-in names; any other text as it is.
  static u16 InternalName(u16v name, int32_t& optionFlags) {
    if (name.starts_with(BuiltInPrefix)) {
      const u16v rest = name.substr(BuiltInPrefix.size());
      for (char16_t code = 0; code < 0x20; ++code) {
        const u16 candidate(1, code);
        const u16 builtIn = TNameRecord::BuiltInName(candidate);
        if (builtIn.empty()) break;
        if (rest == builtIn) {
          optionFlags |= NameOption::BuiltIn;
          return candidate;
        }
      }
    }
    return u16(name);
  }

  void ReadCalcPr() {
    const TOpenXmlReader& r = FReader;
    TCalcOptions& calc = FGlobals.CalcOptions();
    switch (HashReadCalcPr(r.GetAttribute(u"calcMode"))) {
      case TXlsxName::manual:
        calc.CalcMode = 0;
        break;
      case TXlsxName::autoNoTable:
        calc.CalcMode = 2;
        break;
      default:
        break;
    }
    // No engine recalculates here: the flag only tells the workbook object that the stored
    // results are out of date, and they are what the export prints. It is the one option
    // here that asks for other cell texts, so a damaged value fails the open.
    FGlobals.FullRecalcOnLoad = r.GetAttributeAsBool(u"fullCalcOnLoad", false);
    calc.A1 = r.GetAttribute(u"refMode") != u"R1C1";
    calc.Iteration = r.GetSettingAsBool(u"iterate", false);
    calc.CalcCount = r.GetSettingAsInt(u"iterateCount", 100);
    calc.Delta = r.GetSettingAsDouble(u"iterateDelta", 0.001);
    FGlobals.PrecisionAsDisplayed = !r.GetSettingAsBool(u"fullPrecision", true);
    calc.SaveRecalc = r.GetSettingAsBool(u"calcOnSave", true);
    FGlobals.Set_MultithreadRecalc(
        r.GetSettingAsBool(u"concurrentCalc", true) ? r.GetSettingAsInt(u"concurrentManualCount", -1) : 0);
    FGlobals.Set_ForceFullRecalc(r.GetSettingAsBool(u"forceFullCalc", false));
    // The engine build that last calculated the file; 0 leaves the one the workbook has.
    if (const int64_t calcId = r.GetSettingAsLong(u"calcId", 0); calcId != 0) FGlobals.RecalcId = calcId;
    FReader.FinishTagAndIgnoreChildren();
  }

  TOpenXmlReader& FReader;
  TWorkbookGlobals& FGlobals;
  std::vector<TXlsxDefinedName>& FNames;
  TStringList& FNameTexts;
};

}  // namespace

void TXlsxWorkbookReader::Read(TOpenXmlReader& reader, TWorkbookGlobals& globals,
                               std::vector<TXlsxDefinedName>& names, TStringList& nameTexts, bool& macroEnabled) {
  bool isTemplate = false;
  reader.SelectWorkbook(macroEnabled, isTemplate);
  globals.IsXltTemplate = isTemplate;
  TWorkbookPartReader part(reader, globals, names, nameTexts);
  if (!reader.NextTag()) return;
  while (!reader.AtEndElement()) {
    if (HashReadWorkbook(reader.RecordName()) == TXlsxName::workbook)
      part.ReadRoot();
    else
      reader.Skip();
  }
}

}  // namespace moravex
