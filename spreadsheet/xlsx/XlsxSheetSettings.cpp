#include "spreadsheet/xlsx/XlsxSheetSettings.h"

#include <algorithm>
#include <exception>

#include "spreadsheet/core/VadConsts.h"
#include "spreadsheet/xlsx/OpenXmlReader.h"
#include "spreadsheet/xlsx/XlsxChildElements.h"

namespace moravex {

namespace XlsxSheetSettings {

namespace {

// The settings read here decide nothing of the cells: an attribute a writer damaged reads
// as its default rather than failing a workbook whose cells are sound.
template <class F>
auto Lenient(F&& read, decltype(read()) defaultValue) {
  try {
    return read();
  } catch (const std::exception&) {
    return defaultValue;
  }
}

bool Flag(const TOpenXmlReader& reader, u16v name, bool defaultValue) {
  return Lenient([&] { return reader.GetAttributeAsBool(name, defaultValue); }, defaultValue);
}

// A range inside the grid, else none: a damaged reference must not become an area
// reaching outside the sheet.
bool InGrid(const TXlsCellRange& r) {
  return !r.IsNull() && r.Top >= 0 && r.Left >= 0 && r.Bottom <= TVadConsts::Get_Max_Rows() &&
         r.Right <= TVadConsts::Get_Max_Columns() && r.Top <= r.Bottom && r.Left <= r.Right;
}

// A range attribute, 0-based, or null when it is missing or not a range.
TXlsCellRange RangeAttribute(const TOpenXmlReader& reader, u16v name) {
  const TXlsCellRange range =
      Lenient([&] { return reader.GetAttributeAsRange(name, false); }, TXlsCellRange::Null());
  return InGrid(range) ? range : TXlsCellRange::Null();
}

int32_t Bit(const TOpenXmlReader& reader, u16v name, bool defaultValue, int32_t bit) {
  return Flag(reader, name, defaultValue) ? bit : 0;
}

int32_t Int(const TOpenXmlReader& reader, u16v name, int32_t defaultValue) {
  return Lenient([&] { return reader.GetAttributeAsInt(name, defaultValue); }, defaultValue);
}

// The attribute as a double; the default when missing, damaged or not finite.
double FiniteDouble(const TOpenXmlReader& reader, u16v name, double defaultValue) {
  const double value = Lenient([&] { return reader.GetAttributeAsDouble(name, defaultValue); }, defaultValue);
  return value == value && value - value == 0 ? value : defaultValue;
}

// Calls use with the "ref" range of every child named child that has one inside the grid.
template <class F>
void ForEachRef(TOpenXmlReader& reader, u16v child, F&& use) {
  ForEachChildElement(reader, [&] {
    if (reader.RecordName() != child) return reader.Skip();
    const TXlsCellRange range = RangeAttribute(reader, u"ref");
    if (!range.IsNull()) use(range);
    reader.FinishTagAndIgnoreChildren();
  });
}

}  // namespace

uint16_t PasswordHash(const TOpenXmlReader& reader, u16v attribute) {
  return static_cast<uint16_t>(Lenient([&] { return reader.GetAttributeAsHex(attribute, 0, false); }, int64_t(0)) & 0xFFFF);
}

uint32_t ArgbAttribute(const TOpenXmlReader& reader, u16v attribute) {
  return static_cast<uint32_t>(Lenient([&] { return reader.GetAttributeAsHex(attribute, 0, false); }, int64_t(0)));
}

void ReadMergeCells(TOpenXmlReader& reader, TSheetSettings& settings) {
  ForEachRef(reader, u"mergeCell", [&](const TXlsCellRange& range) { settings.Merged.Merge(range); });
}

void ReadPageSetup(TOpenXmlReader& reader, TSheetSettings& settings) {
  TPageSetup& setup = settings.PageSetup;
  setup.PaperSize = Int(reader, u"paperSize", 1);
  setup.Scale = Int(reader, u"scale", 100);
  setup.FirstPageNumber = Int(reader, u"firstPageNumber", 1);
  setup.FitWidth = Int(reader, u"fitToWidth", 1);
  setup.FitHeight = Int(reader, u"fitToHeight", 1);
  setup.XResolution = Int(reader, u"horizontalDpi", 600);
  setup.YResolution = Int(reader, u"verticalDpi", 600);
  setup.Copies = Int(reader, u"copies", 1);
  const u16v orientation = reader.GetAttribute(u"orientation");
  int32_t options = 0;
  if (orientation == u"portrait") options |= TPrintOptionBits::Portrait;
  if (orientation.empty() || orientation == u"default") options |= TPrintOptionBits::NoOrientation;
  if (reader.GetAttribute(u"pageOrder") == u"overThenDown") options |= TPrintOptionBits::LeftToRight;
  options |= Bit(reader, u"blackAndWhite", false, TPrintOptionBits::BlackAndWhite);
  options |= Bit(reader, u"draft", false, TPrintOptionBits::Draft);
  if (reader.GetAttribute(u"cellComments") == u"atEnd" || reader.GetAttribute(u"cellComments") == u"asDisplayed")
    options |= TPrintOptionBits::Notes;
  options |= Bit(reader, u"useFirstPageNumber", false, TPrintOptionBits::UseFirstPageNumber);
  setup.Options = options;
  reader.FinishTagAndIgnoreChildren();
}

void ReadPageMargins(TOpenXmlReader& reader, TSheetSettings& settings) {
  TPrintMargins& m = settings.Margins;
  m.Left = FiniteDouble(reader, u"left", m.Left);
  m.Right = FiniteDouble(reader, u"right", m.Right);
  m.Top = FiniteDouble(reader, u"top", m.Top);
  m.Bottom = FiniteDouble(reader, u"bottom", m.Bottom);
  m.Header = FiniteDouble(reader, u"header", m.Header);
  m.Footer = FiniteDouble(reader, u"footer", m.Footer);
  reader.FinishTagAndIgnoreChildren();
}

void ReadPrintOptions(TOpenXmlReader& reader, TSheetSettings& settings) {
  settings.PrintHCentered = Flag(reader, u"horizontalCentered", false);
  settings.PrintVCentered = Flag(reader, u"verticalCentered", false);
  settings.PrintHeadings = Flag(reader, u"headings", false);
  settings.PrintGridLines = Flag(reader, u"gridLines", false);
  reader.FinishTagAndIgnoreChildren();
}

// The odd-page header and footer are the sheet's; the even and first-page ones are for
// writers only.
void ReadHeaderFooter(TOpenXmlReader& reader, TSheetSettings& settings) {
  ForEachChildElement(reader, [&] {
    const u16v name = reader.RecordName();
    if (name == u"oddHeader")
      reader.ReadValueAsString(settings.PageHeader);
    else if (name == u"oddFooter")
      reader.ReadValueAsString(settings.PageFooter);
    else
      reader.Skip();
  });
}

void ReadBreaks(TOpenXmlReader& reader, std::vector<int32_t>& breaks) {
  ForEachChildElement(reader, [&] {
    if (reader.RecordName() == u"brk") {
      // The id is the first row (column) of the new page, 0-based.
      const int32_t id = Int(reader, u"id", -1);
      if (id >= 0 && id <= TVadConsts::Get_Max_Rows() + 1) TSheetSettings::InsertBreak(breaks, id);
      reader.FinishTagAndIgnoreChildren();
    } else {
      reader.Skip();
    }
  });
}

void ReadSheetProtection(TOpenXmlReader& reader, TSheetSettings& settings) {
  namespace B = TSheetProtectionBits;
  const TOpenXmlReader& r = reader;
  // Each XML flag is true where the action is locked; the model keeps what is allowed for
  // the actions and what is locked for the sheet, objects and scenarios.
  int32_t options = Bit(r, u"sheet", false, B::Contents) | Bit(r, u"objects", false, B::Objects) |
                    Bit(r, u"scenarios", false, B::Scenarios);
  const struct {
    const char16_t* Name;
    bool LockedByDefault;
    int32_t Bit;
  } allowed[] = {
      {u"formatCells", true, B::FormatCells},     {u"formatColumns", true, B::FormatColumns},
      {u"formatRows", true, B::FormatRows},       {u"insertColumns", true, B::InsertColumns},
      {u"insertRows", true, B::InsertRows},       {u"insertHyperlinks", true, B::InsertHyperlinks},
      {u"deleteColumns", true, B::DeleteColumns}, {u"deleteRows", true, B::DeleteRows},
      {u"selectLockedCells", false, B::SelectLockedCells}, {u"sort", true, B::Sort},
      {u"autoFilter", true, B::AutoFilter},       {u"pivotTables", true, B::PivotTables},
      {u"selectUnlockedCells", false, B::SelectUnlockedCells},
  };
  for (const auto& a : allowed)
    if (!Flag(r, a.Name, a.LockedByDefault)) options |= a.Bit;
  settings.Protection.Options = options;
  settings.Protection.PasswordHash = PasswordHash(r, u"password");
  reader.FinishTagAndIgnoreChildren();
}

void ReadHyperlinks(TOpenXmlReader& reader, TSheetSettings& settings) {
  ForEachRef(reader, u"hyperlink", [&](const TXlsCellRange& range) { settings.HyperLinks.push_back(range); });
}

void ReadColors(TOpenXmlReader& reader, TColorPalette& palette) {
  ForEachChildElement(reader, [&] {
    if (reader.RecordName() != u"indexedColors") {
      reader.Skip();
      return;
    }
    int32_t index = 0;
    ForEachChildElement(reader, [&] {
      if (reader.RecordName() == u"rgbColor") {
        // Entries 0..7 are the fixed colours; the palette proper starts at index 8.
        const int32_t entry = index - 8;
        if (entry >= 0 && entry < TColorPalette::Size)
          palette.Set(entry, ArgbAttribute(reader, u"rgb"));
        ++index;
        reader.FinishTagAndIgnoreChildren();
      } else {
        reader.Skip();
      }
    });
  });
}

}  // namespace XlsxSheetSettings

}  // namespace moravex
