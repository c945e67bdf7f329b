#include "spreadsheet/xlsx/XlsxSheetSettings.h"

#include <algorithm>

#include "spreadsheet/core/VadConsts.h"
#include "spreadsheet/xlsx/OpenXmlNamespaces.h"
#include "spreadsheet/xlsx/OpenXmlReader.h"
#include "spreadsheet/xlsx/XlsAdapterSwitch.h"
#include "spreadsheet/xlsx/XlsxChildElements.h"
#include "spreadsheet/xlsx/XlsxStyleElements.h"

namespace moravex {

namespace XlsxSheetSettings {

// Every attribute read here is a setting that decides nothing of the cells: a value a writer
// damaged reads as its default (TOpenXmlReader's rule for settings, its GetSetting readers).

namespace {

// A range inside the grid, else none: a damaged reference must not become an area
// reaching outside the sheet.
bool InGrid(const TXlsCellRange& r) {
  return !r.IsNull() && r.Top >= 0 && r.Left >= 0 && r.Bottom <= TVadConsts::Get_Max_Rows() &&
         r.Right <= TVadConsts::Get_Max_Columns() && r.Top <= r.Bottom && r.Left <= r.Right;
}

// A1 range text as a 0-based range, or null when it is empty or no range inside the grid.
// Attributes a file may repeat by the million hold such texts, so a damaged one is refused
// without raising: it costs what a sound one does.
TXlsCellRange GridRange(u16v text) {
  TXlsCellRange range;
  if (!TXlsCellRange::TryCreate(text, range)) return TXlsCellRange::Null();
  range = range.Dec();
  return InGrid(range) ? range : TXlsCellRange::Null();
}

// A range attribute, 0-based, or null when it is missing or not a range.
TXlsCellRange RangeAttribute(const TOpenXmlReader& reader, u16v name) {
  return GridRange(reader.GetAttribute(name));
}

int32_t Bit(const TOpenXmlReader& reader, u16v name, bool defaultValue, int32_t bit) {
  return reader.GetSettingAsBool(name, defaultValue) ? bit : 0;
}

// A cell attribute as 0-based row and column; left as they are when it is missing or no
// cell of the grid.
void CellAttribute(const TOpenXmlReader& reader, u16v name, int32_t& row, int32_t& col) {
  const TCellAddress cell = reader.GetSettingAsAddress(name);
  if (cell.IsNull()) return;
  const TXlsCellRange range = TXlsCellRange::Create(cell.Row() - 1, cell.Col() - 1, cell.Row() - 1, cell.Col() - 1);
  if (!InGrid(range)) return;
  row = range.Top;
  col = range.Left;
}

// The same into a sync record, which is made only for a cell of the grid.
void CellAttribute(const TOpenXmlReader& reader, u16v name, std::optional<TSheetSync>& sync) {
  TSheetSync cell{-1, -1};
  CellAttribute(reader, name, cell.Row, cell.Col);
  if (cell.Row >= 0) sync = cell;
}

// A zoom in percent; 0 (the default) when missing, damaged or not a zoom (10..400).
int32_t Zoom(const TOpenXmlReader& reader, u16v name) {
  const int32_t zoom = reader.GetSettingAsInt(name, 0);
  return zoom >= 10 && zoom <= 400 ? zoom : 0;
}

// A list of ranges separated by blanks; a piece that is no range inside the grid is left
// out, the others kept.
std::vector<TXlsCellRange> RangesAttribute(const TOpenXmlReader& reader, u16v name) {
  std::vector<TXlsCellRange> ranges;
  const u16v value = reader.GetAttribute(name);
  for (size_t start = 0; start < value.size();) {
    size_t end = value.find(u' ', start);
    if (end == u16v::npos) end = value.size();
    const u16v piece = value.substr(start, end - start);
    if (!piece.empty()) {
      const TXlsCellRange range = GridRange(piece);
      if (!range.IsNull()) ranges.push_back(range);
    }
    start = end + 1;
  }
  return ranges;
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

std::optional<uint16_t> ReadPasswordHash(const TOpenXmlReader& reader, u16v attribute) {
  // -1 is no value eight hex digits give, so it tells a damaged or missing text apart.
  const int64_t hash = reader.GetSettingAsHex(attribute, -1, false);
  if (hash < 0 || hash > 0xFFFF) return std::nullopt;
  return static_cast<uint16_t>(hash);
}

uint16_t PasswordHash(const TOpenXmlReader& reader, u16v attribute) {
  return ReadPasswordHash(reader, attribute).value_or(0);
}

uint32_t ArgbAttribute(const TOpenXmlReader& reader, u16v attribute) {
  return static_cast<uint32_t>(reader.GetSettingAsHex(attribute, 0, false));
}

THashedPassword HashedPassword(const TOpenXmlReader& reader, const THashedPasswordNames& names) {
  THashedPassword password;
  password.HashValue = u16(reader.GetAttribute(names.HashValue));
  if (password.HashValue.empty()) return password;
  password.AlgorithmName = u16(reader.GetAttribute(names.AlgorithmName));
  password.SaltValue = u16(reader.GetAttribute(names.SaltValue));
  password.SpinCount = reader.GetSettingAsInt(names.SpinCount, 0);
  return password;
}

void ReadMergeCells(TOpenXmlReader& reader, TSheetSettings& settings) {
  ForEachRef(reader, u"mergeCell", [&](const TXlsCellRange& range) { settings.Merged.Merge(range); });
}

namespace {

// The paper the printer-settings part of relationship "id" names. An id the sheet part has
// no relationship for leaves none, as a missing part does once reported (GetRelationshipData).
// Only the bytes up to the paper fields are read: a driver's settings may run long, and a
// part every sheet names would otherwise be inflated whole for each of them.
std::optional<TDriverPaper> DriverPaper(TOpenXmlReader& reader) {
  if (!reader.HasRelationship(reader.GetRelationship(u"id"))) return std::nullopt;
  u16 target;
  u16 contentType;
  TBytes devMode;
  reader.GetRelationshipData(u"id", reader.Namespaces().RelationshipsNamespace, target, contentType, devMode,
                             DriverPaperBytes);
  return DecodeDriverPaper(devMode);
}

}  // namespace

int32_t GetPrintErrors(u16v text) {
  switch (XlsAdapterSwitch::HashGetPrintErrors(text)) {
    case TXlsxName::blank:
      return TPrintErrors::Blank;
    case TXlsxName::dash:
      return TPrintErrors::Dash;
    case TXlsxName::NA:
      return TPrintErrors::NA;
    default:
      return TPrintErrors::Displayed;
  }
}

namespace {

int32_t PageSetupOptions(const TOpenXmlReader& reader) {
  namespace B = TPrintOptionBits;
  // An orientation none of the three names is damaged and reads as the one left out, as
  // is a comments placement that is neither "asDisplayed" nor "atEnd".
  const u16v orientation = reader.GetAttribute(u"orientation");
  int32_t options = 0;
  if (orientation == u"portrait")
    options |= B::Portrait;
  else if (orientation != u"landscape")
    options |= B::NoOrientation;
  if (reader.GetAttribute(u"pageOrder") == u"overThenDown") options |= B::LeftToRight;
  // Without the printer's defaults the paper, scale, resolutions and copies are the page
  // setup's own.
  if (!reader.GetSettingAsBool(u"usePrinterDefaults", true)) options |= B::NoPrinterSettings;
  options |= Bit(reader, u"blackAndWhite", false, B::BlackAndWhite);
  options |= Bit(reader, u"draft", false, B::Draft);
  const u16v comments = reader.GetAttribute(u"cellComments");
  if (comments == u"asDisplayed") options |= B::Notes;
  if (comments == u"atEnd") options |= B::Notes | B::NotesAtEnd;
  options |= Bit(reader, u"useFirstPageNumber", false, B::UseFirstPageNumber);
  options |= GetPrintErrors(reader.GetAttribute(u"errors")) << B::ErrorsShift;
  return options;
}

}  // namespace

void ReadPageSetup(TOpenXmlReader& reader, TSheetSettings& settings) {
  TPageSetup& setup = settings.PageSetup;
  setup.PaperSize = reader.GetSettingAsInt(u"paperSize", 1);
  setup.Scale = reader.GetSettingAsInt(u"scale", 100);
  setup.FirstPageNumber = reader.GetSettingAsInt(u"firstPageNumber", 1);
  setup.FitWidth = reader.GetSettingAsInt(u"fitToWidth", 1);
  setup.FitHeight = reader.GetSettingAsInt(u"fitToHeight", 1);
  setup.XResolution = reader.GetSettingAsInt(u"horizontalDpi", 600);
  setup.YResolution = reader.GetSettingAsInt(u"verticalDpi", 600);
  setup.Copies = reader.GetSettingAsInt(u"copies", 1);
  setup.Options = PageSetupOptions(reader);
  settings.DriverPaper = DriverPaper(reader);
  reader.FinishTagAndIgnoreChildren();
}

void ReadSheetPrAttributes(const TOpenXmlReader& reader, TSheetSettings& settings, TWsBool& flags) {
  settings.CodeName = u16(reader.GetAttribute(u"codeName"));
  // The window this one scrolls with, and in which directions.
  settings.Sync.reset();
  CellAttribute(reader, u"syncRef", settings.Sync);
  flags.SyncHoriz = reader.GetSettingAsBool(u"syncHorizontal", false);
  flags.SyncVert = reader.GetSettingAsBool(u"syncVertical", false);
  // The transition options are those of the binary WSBOOL record.
  flags.AltFormulaEntry = reader.GetSettingAsBool(u"transitionEntry", false);
  flags.AltExprEval = reader.GetSettingAsBool(u"transitionEvaluation", false);
  settings.Published = reader.GetSettingAsBool(u"published", true);
  settings.EnableFormatConditionsCalculation = reader.GetSettingAsBool(u"enableFormatConditionsCalculation", true);
  settings.FilterMode = reader.GetSettingAsBool(u"filterMode", false);
}

std::optional<TExcelColor> ReadTabColor(TOpenXmlReader& reader, const TColorPalette& palette) {
  const TExcelColor color = TXlsxColorReaderWriter::GetSettingColor(reader, 0);
  reader.FinishTagAndIgnoreChildren();
  switch (color.ColorType) {
    case TColorType::RGB:
      // A tab shows no transparency.
      return TExcelColor::FromArgb(0xFF000000u | (static_cast<uint32_t>(color.Value) & 0xFFFFFFu), color.Tint);
    case TColorType::Theme:
      return color;
    case TColorType::Indexed: {
      // Indexes 0..7 are the fixed colours, 8 and up the palette's entries; past the
      // palette (the window colours) the tab has no colour of its own.
      const TExcelColor indexed = TExcelColor::FromBiff8ColorIndex(color.Value + 7);
      if (indexed.ColorType == TColorType::RGB) return indexed;
      if (indexed.ColorType == TColorType::Indexed) return TExcelColor::FromRgb(palette.Get(indexed.Value - 1));
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

void ReadViewSettings(const TOpenXmlReader& reader, TSheetSettings& settings) {
  settings.ZoomToFit = reader.GetSettingAsBool(u"zoomToFit", false);
  settings.ZoomNormal = Zoom(reader, u"zoomScaleNormal");
  settings.ZoomPageBreakPreview = Zoom(reader, u"zoomScaleSheetLayoutView");
  settings.PageLayoutView.reset();
  if (reader.GetAttribute(u"view") == u"pageLayout") {
    TPageLayoutView& view = settings.PageLayoutView.emplace();
    view.Zoom = Zoom(reader, u"zoomScalePageLayoutView");
    view.ShowRuler = reader.GetSettingAsBool(u"showRuler", true);
    view.ShowWhiteSpace = reader.GetSettingAsBool(u"showWhiteSpace", true);
  }
}

void ReadPageMargins(TOpenXmlReader& reader, TSheetSettings& settings) {
  // The element gives the whole setting: a margin it leaves out is 0, not what the sheet
  // had before it (the model's defaults, or an earlier pageMargins).
  TPrintMargins& m = settings.Margins;
  m.Left = reader.GetSettingAsDouble(u"left", 0);
  m.Right = reader.GetSettingAsDouble(u"right", 0);
  m.Top = reader.GetSettingAsDouble(u"top", 0);
  m.Bottom = reader.GetSettingAsDouble(u"bottom", 0);
  m.Header = reader.GetSettingAsDouble(u"header", 0);
  m.Footer = reader.GetSettingAsDouble(u"footer", 0);
  reader.FinishTagAndIgnoreChildren();
}

void ReadPrintOptions(TOpenXmlReader& reader, TSheetSettings& settings) {
  settings.PrintHCentered = reader.GetSettingAsBool(u"horizontalCentered", false);
  settings.PrintVCentered = reader.GetSettingAsBool(u"verticalCentered", false);
  settings.PrintHeadings = reader.GetSettingAsBool(u"headings", false);
  settings.PrintGridLines = reader.GetSettingAsBool(u"gridLines", false);
  settings.PrintGridLinesSet = reader.GetSettingAsBool(u"gridLinesSet", true);
  reader.FinishTagAndIgnoreChildren();
}

void ReadHeaderFooter(TOpenXmlReader& reader, TSheetSettings& settings) {
  // A later headerFooter replaces the whole setting, the odd-page texts with the rest.
  THeaderFooterPages& pages = settings.HeaderFooter;
  pages = THeaderFooterPages();
  settings.PageHeader.clear();
  settings.PageFooter.clear();
  pages.DifferentOddEven = reader.GetSettingAsBool(u"differentOddEven", false);
  pages.DifferentFirst = reader.GetSettingAsBool(u"differentFirst", false);
  pages.ScaleWithDoc = reader.GetSettingAsBool(u"scaleWithDoc", true);
  pages.AlignWithMargins = reader.GetSettingAsBool(u"alignWithMargins", true);
  ForEachChildElement(reader, [&] {
    u16* text = nullptr;
    switch (XlsAdapterSwitch::HashReadHeaderFooter(reader.RecordName())) {
      case TXlsxName::oddHeader: text = &settings.PageHeader; break;
      case TXlsxName::oddFooter: text = &settings.PageFooter; break;
      case TXlsxName::evenHeader: text = &pages.EvenHeader; break;
      case TXlsxName::evenFooter: text = &pages.EvenFooter; break;
      case TXlsxName::firstHeader: text = &pages.FirstHeader; break;
      case TXlsxName::firstFooter: text = &pages.FirstFooter; break;
      default: break;
    }
    if (text != nullptr)
      reader.ReadValueAsString(*text);
    else
      reader.Skip();
  });
}

void ReadBreaks(TOpenXmlReader& reader, std::vector<TPageBreak>& Found) {
  ForEachChildElement(reader, [&] {
    if (reader.RecordName() == u"brk") {
      // Only a manual break is one; the others are where the last writer's pagination fell.
      // The id is the first row (column) of the new page, 0-based.
      const int32_t id = reader.GetSettingAsInt(u"id", -1);
      if (reader.GetSettingAsBool(u"man", false) && id >= 0 && id <= TVadConsts::Get_Max_Rows() + 1)
        Found.push_back(TPageBreak{id, reader.GetSettingAsInt(u"min", 0), reader.GetSettingAsInt(u"max", 0)});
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
    if (!r.GetSettingAsBool(a.Name, a.LockedByDefault)) options |= a.Bit;
  settings.Protection.Options = options;
  // The hashed form, where the file gives one, stands in place of the short hash.
  settings.Protection.Hashed = HashedPassword(r, {u"algorithmName", u"hashValue", u"saltValue", u"spinCount"});
  settings.Protection.PasswordHash = settings.Protection.Hashed.IsEmpty() ? PasswordHash(r, u"password") : 0;
  reader.FinishTagAndIgnoreChildren();
}

namespace {

int32_t PanePosition(u16v text) {
  switch (XlsAdapterSwitch::HashGetPanePosition(text)) {
    case TXlsxName::bottomRight:
      return TPanePosition::BottomRight;
    case TXlsxName::topRight:
      return TPanePosition::TopRight;
    case TXlsxName::bottomLeft:
      return TPanePosition::BottomLeft;
    default:
      return TPanePosition::TopLeft;
  }
}

// A split position, truncated; one a split cannot have (negative, or past what a position
// holds) reads as no split.
int32_t SplitAttribute(const TOpenXmlReader& reader, u16v name) {
  const double value = reader.GetSettingAsDouble(name, 0);
  return value >= 0 && value < 2147483648.0 ? static_cast<int32_t>(value) : 0;
}


}  // namespace

void ReadPane(TOpenXmlReader& reader, TSheetSettings& settings) {
  TSheetPane pane;
  pane.XSplit = SplitAttribute(reader, u"xSplit");
  pane.YSplit = SplitAttribute(reader, u"ySplit");
  CellAttribute(reader, u"topLeftCell", pane.TopRow, pane.LeftCol);
  pane.ActivePane = PanePosition(reader.GetAttribute(u"activePane"));
  settings.Pane = pane;
}

void ReadSelection(TOpenXmlReader& reader, TSheetSettings& settings) {
  TSheetSelection selection;
  selection.Pane = PanePosition(reader.GetAttribute(u"pane"));
  CellAttribute(reader, u"activeCell", selection.ActiveRow, selection.ActiveCol);
  selection.ActiveCellId = reader.GetSettingAsInt(u"activeCellId", 0);
  // Without a list the file format's default stands: the cell A1. A list of which no piece
  // is a range of the grid is damaged and reads as that default too.
  selection.Ranges = RangesAttribute(reader, u"sqref");
  if (selection.Ranges.empty()) selection.Ranges.push_back(TXlsCellRange::Create(0, 0, 0, 0));
  settings.Selections.push_back(std::move(selection));
  reader.FinishTagAndIgnoreChildren();
}

void ReadProtectedRanges(TOpenXmlReader& reader, TSheetSettings& settings) {
  ForEachChildElement(reader, [&] {
    if (XlsAdapterSwitch::HashReadProtectedRanges(reader.RecordName()) != TXlsxName::protectedRange)
      return reader.Skip();
    TProtectedRange range;
    range.Ranges = RangesAttribute(reader, u"sqref");
    range.Name = u16(reader.GetAttribute(u"name"));
    range.PasswordHash = u16(reader.GetAttribute(u"password"));
    range.SecurityDescriptor = u16(reader.GetAttribute(u"securityDescriptor"));
    settings.ProtectedRanges.push_back(std::move(range));
    reader.FinishTagAndIgnoreChildren();
  });
}

void ReadAutoFilter(TOpenXmlReader& reader, TSheetSettings& settings) {
  settings.AutoFilterRange = RangeAttribute(reader, u"ref");
  // The filter columns and sort state inside are for writers only.
  reader.Skip();
}

void ReadPicture(TOpenXmlReader& reader, TSheetSettings& settings) {
  // An id the part has no relationship for leaves the sheet without a picture: it decides
  // nothing of the cells. A relationship to a part the package lacks is a missing part like
  // any other (GetRelationshipData). Sheets that show the same part share its bytes, and
  // past the reader's budget for such parts a picture is kept by its part name alone.
  if (reader.HasRelationship(reader.GetRelationship(u"id"))) {
    const auto part = reader.GetSharedRelationshipData(u"id", reader.Namespaces().RelationshipsNamespace);
    // An empty part shows nothing.
    if (part && !(part->Data && part->Data->empty()))
      settings.Background = TSheetBackground{part->ContentType, part->PartName, part->Data};
  }
  reader.FinishTagAndIgnoreChildren();
}

namespace {

// A target with a scheme ("://" after its first character) or a mail address.
bool IsAbsoluteUri(u16v target) {
  return target.find(u"://", 1) != u16v::npos || target.starts_with(u"mailto:");
}

THyperLink ReadHyperlink(TOpenXmlReader& reader, const TXlsCellRange& range) {
  constexpr u16v LocalFilePrefix = u"file:///";
  THyperLink link;
  link.Range = range;
  const u16 id(reader.GetRelationship(u"id"));
  // An id the part has no relationship for leads nowhere, like a link without one.
  if (reader.HasRelationship(id)) link.Target = reader.GetExternalLink(id);
  if (link.Target.empty()) {
    link.Type = THyperLinkType::CurrentWorkbook;
  } else if (link.Target.starts_with(LocalFilePrefix)) {
    link.Type = THyperLinkType::AbsoluteFile;
    link.Target.erase(0, LocalFilePrefix.size());
  } else {
    link.Type = IsAbsoluteUri(link.Target) ? THyperLinkType::Url : THyperLinkType::LocalFile;
  }
  link.Location = u16(reader.GetAttribute(u"location"));
  link.ToolTip = u16(reader.GetAttribute(u"tooltip"));
  link.Display = u16(reader.GetAttribute(u"display"));
  return link;
}

}  // namespace

void ReadHyperlinks(TOpenXmlReader& reader, TSheetSettings& settings) {
  ForEachRef(reader, u"hyperlink",
             [&](const TXlsCellRange& range) { settings.HyperLinks.push_back(ReadHyperlink(reader, range)); });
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
