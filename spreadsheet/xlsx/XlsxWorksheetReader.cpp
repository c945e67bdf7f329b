// The root of a sheet part and the sheet-level elements the model keeps.
#include "spreadsheet/xlsx/XlsxWorksheetReader.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "spreadsheet/core/VadConsts.h"
#include "spreadsheet/core/VadMath.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/workbook/Sheet.h"
#include "spreadsheet/workbook/WorkbookGlobals.h"
#include "spreadsheet/xlsx/OpenXmlNamespaces.h"
#include "spreadsheet/xlsx/OpenXmlReader.h"
#include "spreadsheet/xlsx/XlsAdapterSwitch.h"
#include "spreadsheet/xlsx/XlsxChildElements.h"
#include "spreadsheet/xlsx/XlsxCellReader.h"
#include "spreadsheet/xlsx/XlsxSheetSettings.h"

namespace moravex {

namespace {

using XlsAdapterSwitch::HashReadSheet;

namespace Window = TWindow2Options;

// Everything this file reads outside the cells (the format properties, columns, views and
// sheet properties) decides nothing of a cell's text: a value a writer damaged reads as its
// default (TOpenXmlReader's rule for settings).
uint16_t Flag(const TOpenXmlReader& reader, u16v name, bool defaultValue, uint16_t bit) {
  return reader.GetSettingAsBool(name, defaultValue) ? bit : 0;
}

// ---- sheetFormatPr ----

// The default font as the sheet's default sizes measure it: a character (digit) 7 pixels
// wide and a line 20 pixels high, at 96 pixels an inch (15 twips a pixel). These are the
// metrics of an 11 pt font, used whatever the workbook's default font is: nothing here
// measures fonts.
constexpr double DefaultFontCharPixels = 7;
constexpr double DefaultFontRowPixels = 20;
constexpr double TwipsPerPixel = 15;

void ReadSheetFormatPr(TOpenXmlReader& reader, TSheet& sheet) {
  // The default row height (twips) and flags of the sheet: rows without "ht" take this
  // height, and rows hidden by default (zeroHeight) count as such when empty rows go.
  // Without a height of its own the sheet's rows are as high as a line of the default font.
  const double twips =
      reader.GetSettingAsDouble(u"defaultRowHeight", DefaultFontRowPixels * TwipsPerPixel / 20) * 20;
  const uint16_t height = !(twips >= 0) ? uint16_t(TDefaultRowHeightRecord::DefaultHeight)
                                        : uint16_t(twips > 8192 ? 8192 : static_cast<int32_t>(twips));
  const uint16_t flags = Flag(reader, u"customHeight", false, 1) | Flag(reader, u"zeroHeight", false, 2) |
                         Flag(reader, u"thickTop", false, 4) | Flag(reader, u"thickBottom", false, 8);
  TBytes body{uint8_t(flags & 0xFF), uint8_t(flags >> 8), uint8_t(height & 0xFF), uint8_t(height >> 8)};
  sheet.SheetGlobals().DefRowHeight =
      std::make_unique<TDefaultRowHeightRecord>(TDefaultRowHeightRecord::RecordId, std::move(body));

  // The default column width in characters: from the base width (characters of the default
  // font without the margins), unless the file gives the width itself.
  double base = reader.GetSettingAsDouble(u"baseColWidth", 8);
  if (!(base > 0) || base > 255) base = 8;
  double width = reader.GetSettingAsDouble(u"defaultColWidth", -1);
  if (!(width >= 0)) width = TXlsxWorksheetReader::GetDefColWidth(base, DefaultFontCharPixels);
  sheet.Columns().Set_DefColWidth(width > 255 ? 255 * 256 : static_cast<int32_t>(width * 256));
  reader.FinishTagAndIgnoreChildren();
}

// ---- cols ----

void ReadCol(TOpenXmlReader& reader, TSheet& sheet) {
  const int32_t maxColumn = TVadConsts::Get_Max_Columns() + 1;
  const int32_t first = reader.GetSettingAsInt(u"min", -1);
  int32_t last = reader.GetSettingAsInt(u"max", -1);
  // Columns past the grid do not exist: a run is cut at the last column, and one that
  // starts past it is dropped, as is a run without columns.
  if (last > maxColumn) last = maxColumn;
  if (first > 0 && last > 0 && first <= last) {
    const bool hasWidth = reader.HasAttribute(u"width");
    const int32_t width = TXlsxWorksheetReader::ConvertWidth(reader.GetSettingAsDouble(u"width", 8.43));
    const int32_t xf = reader.GetSettingAsInt(u"style", 0);
    int32_t options = Flag(reader, u"hidden", false, 1) | Flag(reader, u"bestFit", false, 4) |
                      Flag(reader, u"phonetic", false, 8) | Flag(reader, u"collapsed", false, 0x1000);
    if (hasWidth && reader.GetSettingAsBool(u"customWidth", false)) options |= 2;
    options |= (reader.GetSettingAsInt(u"outlineLevel", 0) & 7) << 8;
    sheet.Columns().AddCol(std::make_unique<TColInfo>(first - 1, last - 1, width, xf < 0 ? 0 : xf, options, true));
  }
  reader.FinishTagAndIgnoreChildren();
}

void ReadCols(TOpenXmlReader& reader, TSheet& sheet) {
  ForEachChildElement(reader, [&] {
    if (reader.RecordName() == u"col")
      ReadCol(reader, sheet);
    else
      reader.Skip();
  });
}

// ---- sheetViews ----

void ReadPane(TOpenXmlReader& reader, uint16_t& options, TSheetSettings& settings) {
  const TXlsxName state = XlsAdapterSwitch::HashReadPane(reader.GetAttribute(u"state"));
  if (state == TXlsxName::frozen) options |= Window::Frozen | Window::FrozenNoSplit;
  if (state == TXlsxName::frozenSplit) options |= Window::Frozen;
  XlsxSheetSettings::ReadPane(reader, settings);
  reader.FinishTagAndIgnoreChildren();
}

// Zoom and the top-left cell shown, each the default where a writer damaged it.
void ReadViewPosition(const TOpenXmlReader& reader, TSheetSettings& settings) {
  const int32_t zoom = reader.GetSettingAsInt(u"zoomScale", 100);
  if (zoom >= 10 && zoom <= 400) settings.Zoom = zoom;
  const TCellAddress topLeft = reader.GetSettingAsAddress(u"topLeftCell");
  if (!topLeft.ValueMarker.empty()) {
    settings.TopRow = std::max(topLeft.Row() - 1, 0);
    settings.LeftCol = std::max(topLeft.Col() - 1, 0);
  }
}

// The colour index of the grid lines, which shows only where the view says the colour is
// not the default one. An index no colour has is damage: the automatic colour stands.
uint16_t GridColorIndex(const TOpenXmlReader& reader) {
  const int32_t index = reader.GetSettingAsInt(u"colorId", TWindow2Record::AutomaticGridColorIndex);
  return index >= 0 && index <= 0xFFFF ? static_cast<uint16_t>(index) : TWindow2Record::AutomaticGridColorIndex;
}

void ReadSheetView(TOpenXmlReader& reader, TSheet& sheet) {
  const TOpenXmlReader& r = reader;
  uint16_t options = Flag(r, u"showFormulas", false, Window::ShowFormulas) |
                     Flag(r, u"showGridLines", true, Window::ShowGridLines) |
                     Flag(r, u"showRowColHeaders", true, Window::ShowHeaders) |
                     Flag(r, u"showZeros", true, Window::ShowZeros) |
                     Flag(r, u"defaultGridColor", true, Window::DefaultGridColor) |
                     Flag(r, u"rightToLeft", false, Window::RightToLeft) |
                     Flag(r, u"showOutlineSymbols", true, Window::ShowOutline) |
                     Flag(r, u"tabSelected", false, Window::Selected);
  if (r.GetAttribute(u"view") == u"pageBreakPreview") options |= Window::PageBreakPreview;
  const uint16_t gridColor = GridColorIndex(r);
  // The last view of the sheet stands, whole: nothing of an earlier one stays.
  TSheetSettings& settings = sheet.Settings();
  const TSheetSettings fresh;
  settings.Zoom = fresh.Zoom;
  settings.TopRow = fresh.TopRow;
  settings.LeftCol = fresh.LeftCol;
  settings.Pane.reset();
  settings.Selections.clear();
  ReadViewPosition(reader, settings);
  XlsxSheetSettings::ReadViewSettings(reader, settings);
  ForEachChildElement(reader, [&] {
    switch (XlsAdapterSwitch::HashReadSheetView(reader.RecordName())) {
      case TXlsxName::pane:
        ReadPane(reader, options, settings);
        break;
      case TXlsxName::selection:
        XlsxSheetSettings::ReadSelection(reader, settings);
        break;
      default:
        reader.Skip();
        break;
    }
  });
  auto window = std::make_unique<TWindow2Record>();
  window->Set_Options(options);
  window->Set_GridColorIndex(gridColor);
  sheet.Window().Window2 = std::move(window);
}

void ReadSheetViews(TOpenXmlReader& reader, TSheet& sheet) {
  ForEachChildElement(reader, [&] {
    if (XlsAdapterSwitch::HashReadSheetViews(reader.RecordName()) == TXlsxName::sheetView)
      ReadSheetView(reader, sheet);
    else
      reader.Skip();
  });
}

// ---- sheetPr ----

// The sheet's own attributes, the outline and page-setup flags and the tab colour.
void ReadSheetPr(TOpenXmlReader& reader, TSheet& sheet) {
  TWsBool& flags = sheet.SheetGlobals().WsBool;
  XlsxSheetSettings::ReadSheetPrAttributes(reader, sheet.Settings(), flags);
  ForEachChildElement(reader, [&] {
    const TXlsxName name = XlsAdapterSwitch::HashReadSheetPr(reader.RecordName());
    if (name == TXlsxName::outlinePr) {
      flags.ApplyStyles = reader.GetSettingAsBool(u"applyStyles", false);
      flags.RowSumsBelow = reader.GetSettingAsBool(u"summaryBelow", true);
      flags.ColSumsRight = reader.GetSettingAsBool(u"summaryRight", true);
      flags.DisplayGuts = reader.GetSettingAsBool(u"showOutlineSymbols", true);
      reader.FinishTagAndIgnoreChildren();
    } else if (name == TXlsxName::tabColor) {
      sheet.Settings().TabColor = XlsxSheetSettings::ReadTabColor(reader, sheet.Globals().Palette);
    } else if (name == TXlsxName::pageSetUpPr) {
      flags.ShowAutoBreaks = reader.GetSettingAsBool(u"autoPageBreaks", true);
      flags.FitToPage = reader.GetSettingAsBool(u"fitToPage", false);
      reader.FinishTagAndIgnoreChildren();
    } else {
      reader.Skip();
    }
  });
}

// ---- the part's root ----

void KeepRawXml(TOpenXmlReader& reader, TSheet& sheet) {
  TFutureStorageRecord xml;
  if (reader.KeepXml(xml)) sheet.AddFutureStorage(std::move(xml));
}

std::unique_ptr<TSheet> MakeSheet(TOpenXmlReader& reader, TWorkbookGlobals& globals, bool& unsupported) {
  unsupported = false;
  const TGuid id = NewSheetGuid();
  if (reader.RecordNameNN() == u"macrosheet" || reader.RecordNamespace() == TOpenXmlNamespaces::ExcelMainNamespace)
    return std::make_unique<TMacroSheet>(globals, id);
  switch (HashReadSheet(reader.RecordName())) {
    case TXlsxName::worksheet:
      return std::make_unique<TWorkSheet>(globals, id);
    case TXlsxName::dialogsheet: {
      auto sheet = std::make_unique<TWorkSheet>(globals, id);
      sheet->SheetGlobals().WsBool.Dialog = true;
      return sheet;
    }
    case TXlsxName::chartsheet:
      return std::make_unique<TVadChart>(globals, id);
    default:
      unsupported = true;
      return std::make_unique<TVadUnsupportedSheet>(globals, id);
  }
}

}  // namespace

double TXlsxWorksheetReader::GetDefColWidth(double baseWidth, double charPixels) {
  const double w = charPixels;
  const auto nearest = [](double v) { return static_cast<int64_t>(std::nearbyint(v)); };
  // The margins of a column in pixels: a whole number of 8-pixel steps around a base that
  // grows with the font, kept between what the font's width allows.
  const int64_t a = (static_cast<int64_t>((w + 3) / 16) + 1) * 8;
  const int64_t d = 4 - (nearest(w) + 4) % 8;
  const int64_t e = nearest(baseWidth) % 8 * d;
  const int64_t high = static_cast<int64_t>((w - 1) / 4) * 2 + 10;
  const int64_t low = high - 7;
  int64_t x = a + e;
  while (x < low) x += 8;
  while (x > high) x -= 8;
  return std::trunc((baseWidth * w + static_cast<double>(x)) / w * 256) / 256;
}

int32_t TXlsxWorksheetReader::ConvertWidth(double width) {
  const double units = width * 256;
  if (!(units > 0)) return 0;  // NaN too
  // Wider than any column can be (255 characters) is damaged; kept at the widest.
  if (units > 255 * 256) return 255 * 256;
  return static_cast<int32_t>(VadMath::Round(units));
}

void TXlsxWorksheetReader::ReadSheet(TOpenXmlReader& reader, u16v relationshipId, TSheetList& sheets,
                                     TWorkbookGlobals& globals, TPendingStructRefList* pendingStructRefs) {
  const int32_t sheetIndex = sheets.Get_Count() + 1;
  std::unique_ptr<TSheet> sheet;
  if (!TrimView(relationshipId).empty()) {
    reader.SelectSheet(relationshipId);
    // A part without a root element is no XML document: one cut short, or emptied.
    if (!reader.NextTag()) XlsMessages::ThrowException(TXlsErr::ExcelInvalid);
    bool unsupported = false;
    sheet = MakeSheet(reader, globals, unsupported);
    if (unsupported)
      reader.Skip();  // kept by writers for saving only; nothing of it is read
    else
      ReadSheetContent(reader, *sheet, sheetIndex, globals, pendingStructRefs);
  }
  // A sheet without a part still takes its place and exports empty.
  if (sheet == nullptr) sheet = std::make_unique<TWorkSheet>(globals, NewSheetGuid());
  sheets.Add(std::move(sheet));
}

void TXlsxWorksheetReader::ReadSheetContent(TOpenXmlReader& reader, TSheet& sheet, int32_t sheetIndex,
                                            TWorkbookGlobals& globals, TPendingStructRefList* pendingStructRefs) {
  sheet.InitXlsx();
  reader.PushAlternateContent(TExcelFileFormat::v2013);
  if (reader.Get_IsSimpleTag()) {
    reader.PopAlternateContent();
    reader.NextTag();
    return;
  }
  const u16 rootName(reader.RecordRawName());
  reader.NextTag();
  // The manual breaks of every rowBreaks and colBreaks element, in file order, put into the
  // sheet's lists once the sheet is read (the later of two breaks at one row stands).
  std::vector<TPageBreak> rowBreaks, colBreaks;
  while (!reader.AtEndElementAndPopAlternateContent(rootName)) {
    switch (HashReadSheet(reader.RecordName())) {
      case TXlsxName::sheetData:
        TXlsxCellReader(reader, globals, sheet, sheetIndex, pendingStructRefs).ReadSheetData();
        break;
      case TXlsxName::sheetFormatPr:
        ReadSheetFormatPr(reader, sheet);
        break;
      case TXlsxName::cols:
        ReadCols(reader, sheet);
        break;
      case TXlsxName::sheetViews:
        ReadSheetViews(reader, sheet);
        break;
      case TXlsxName::sheetPr:
        ReadSheetPr(reader, sheet);
        break;
      case TXlsxName::mergeCells:
        XlsxSheetSettings::ReadMergeCells(reader, sheet.Settings());
        break;
      case TXlsxName::pageSetup:
        XlsxSheetSettings::ReadPageSetup(reader, sheet.Settings());
        break;
      case TXlsxName::pageMargins:
        XlsxSheetSettings::ReadPageMargins(reader, sheet.Settings());
        break;
      case TXlsxName::printOptions:
        XlsxSheetSettings::ReadPrintOptions(reader, sheet.Settings());
        break;
      case TXlsxName::headerFooter:
        XlsxSheetSettings::ReadHeaderFooter(reader, sheet.Settings());
        break;
      case TXlsxName::rowBreaks:
        XlsxSheetSettings::ReadBreaks(reader, rowBreaks);
        break;
      case TXlsxName::colBreaks:
        XlsxSheetSettings::ReadBreaks(reader, colBreaks);
        break;
      case TXlsxName::sheetProtection:
        XlsxSheetSettings::ReadSheetProtection(reader, sheet.Settings());
        break;
      case TXlsxName::hyperlinks:
        XlsxSheetSettings::ReadHyperlinks(reader, sheet.Settings());
        break;
      case TXlsxName::protectedRanges:
        XlsxSheetSettings::ReadProtectedRanges(reader, sheet.Settings());
        break;
      case TXlsxName::autoFilter:
        XlsxSheetSettings::ReadAutoFilter(reader, sheet.Settings());
        break;
      case TXlsxName::picture:
        XlsxSheetSettings::ReadPicture(reader, sheet.Settings());
        break;
      // Read and dropped: the used range, settings only a calculation or an editor uses,
      // and what only the drawing, control, conditional-format, validation, table and
      // extension readers would make something of, which the model leaves out.
      case TXlsxName::dimension:
      case TXlsxName::sheetCalcPr:
      case TXlsxName::phoneticPr:
      case TXlsxName::ignoredErrors:
      case TXlsxName::cellWatches:
      case TXlsxName::scenarios:
      case TXlsxName::smartTags:
      case TXlsxName::sortState:
      case TXlsxName::drawing:
      case TXlsxName::legacyDrawing:
      case TXlsxName::legacyDrawingHF:
      case TXlsxName::oleObjects:
      case TXlsxName::controls:
      case TXlsxName::conditionalFormatting:
      case TXlsxName::dataValidations:
      case TXlsxName::tableParts:
      case TXlsxName::extLst:
        reader.Skip();
        break;
      default:
        // Custom properties and views, data consolidation, web publishing items and any
        // element this reader does not know: kept whole as the sheet's raw XML, so nothing
        // of the sheet goes unseen, as long as the workbook's budget for such elements lasts.
        KeepRawXml(reader, sheet);
        break;
    }
  }
  // A sheet without breaks leaves its settings unmade.
  if (!rowBreaks.empty()) TSheetSettings::InsertBreaks(sheet.Settings().HPageBreaks, std::move(rowBreaks));
  if (!colBreaks.empty()) TSheetSettings::InsertBreaks(sheet.Settings().VPageBreaks, std::move(colBreaks));
}

}  // namespace moravex
