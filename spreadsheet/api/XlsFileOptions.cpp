// The workbook object's options, workbook facts, sheet view and page setup properties: each
// reads or writes the place the loaders fill (the calculation and compatibility settings of
// the globals, the sheet's WINDOW2 and default row settings, its print options).
#include <algorithm>
#include <set>

#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/workbook/Sheet.h"

namespace moravex {

namespace {

// The default row flags: the height is the user's own (not following the content), rows
// are hidden.
namespace DefaultRow {
// With this bit set the default row height is one the user chose; Get_DefaultRowHeightAutomatic
// reports automatic only while it is clear.
constexpr uint16_t CustomHeight = 0x0001;
constexpr uint16_t Hidden = 0x0002;
}  // namespace DefaultRow

// Sets or clears the given bit and keeps every other bit as it was. For example, options 0x06 with
// bit 0x02 and on false gives 0x04, and with on true it stays 0x06.
int32_t WithBit(int32_t options, int32_t bit, bool on) { return on ? options | bit : options & ~bit; }

// Only indexed colours mark the palette. The palette is 1-based, so value 3 sets used[2].
// Automatic, RGB and theme colours are ignored, and so is an index outside 1 .. used.size().
void MarkPalette(const TExcelColor& color, std::vector<bool>& used) {
  if (color.ColorType == TColorType::Indexed && color.Value >= 1 && color.Value <= static_cast<int32_t>(used.size()))
    used[static_cast<size_t>(color.Value - 1)] = true;
}

// Covers the font colour, both fill colours and all five border sides, so any colour the format
// shows marks its palette entry.
void MarkPalette(const TVadFormat& format, std::vector<bool>& used) {
  MarkPalette(format.Font.Color, used);
  MarkPalette(format.FillPattern.FgColor, used);
  MarkPalette(format.FillPattern.BgColor, used);
  for (const TVadOneBorder* side : {&format.Borders.Left, &format.Borders.Right, &format.Borders.Top,
                                    &format.Borders.Bottom, &format.Borders.Diagonal})
    MarkPalette(side->Color, used);
}

// Converts the driver's paper measures to inches. For example, 2100 x 2970 tenths of a millimetre
// gives about 8.27 x 11.69 inches.
constexpr double TenthsOfMmPerInch = 254;

// The levels in force over runs, cut where any run starts or ends, 1-based.
std::vector<TKeepTogether> DumpLevels(const std::vector<TKeepTogether>& runs) {
  // Each run adds its first index and one past its last. Between two neighbouring cuts no run
  // starts or ends, so every piece is covered by one unchanging set of runs.
  std::set<int32_t> cuts;
  for (const TKeepTogether& r : runs) {
    cuts.insert(r.First);
    cuts.insert(r.Last + 1);
  }
  std::vector<TKeepTogether> dump;
  // The last cut only closes the piece before it, so the loop stops one cut short. A piece runs
  // from one cut to one below the next.
  for (auto it = cuts.begin(); it != cuts.end() && std::next(it) != cuts.end(); ++it) {
    const int32_t first = *it;
    const int32_t last = *std::next(it) - 1;
    // The level is read at the piece's first index. Because no run boundary falls inside the
    // piece, that level holds for the whole piece.
    const int32_t level = TSheetSettings::KeepLevel(runs, first);
    // Pieces covered by no run, such as gaps between runs, are left out of the dump.
    if (level == 0) continue;
    // The last entry stores its end as 1-based, so it equals this piece's 0-based first only when
    // the two pieces touch. For runs 0..2 and 3..5 that read at the same level, the second piece
    // extends the entry {1, 3} to {1, 6} instead of adding a new one.
    if (!dump.empty() && dump.back().Level == level && dump.back().Last == first) {
      dump.back().Last = last + 1;
      continue;
    }
    dump.push_back({first + 1, last + 1, level});
  }
  return dump;
}

}  // namespace

// ---- workbook options ----

TWorkbookGlobals& TXlsFile::OpenGlobals() const {
  // Every workbook option goes through here, so each getter and setter raises on a closed workbook
  // before it touches the globals.
  CheckOpen();
  return FWorkbook->Globals();
}

// The globals store the A1 flag, so R1C1 is its inverse both when read and when written.
bool TXlsFile::Get_OptionsR1C1() const { return !OpenGlobals().CalcOptions().A1; }

void TXlsFile::Set_OptionsR1C1(bool value) { OpenGlobals().CalcOptions().A1 = !value; }

// Several options are read straight from the options but written through the globals' own setters,
// not by assigning the field.
bool TXlsFile::Get_OptionsSaveExternalLinkValues() const { return OpenGlobals().Options().SaveExternalLinkValues; }

void TXlsFile::Set_OptionsSaveExternalLinkValues(bool value) { OpenGlobals().Set_SaveExternalLinkValues(value); }

bool TXlsFile::Get_OptionsPrecisionAsDisplayed() const { return OpenGlobals().PrecisionAsDisplayed; }

void TXlsFile::Set_OptionsPrecisionAsDisplayed(bool value) { OpenGlobals().PrecisionAsDisplayed = value; }

int32_t TXlsFile::Get_OptionsMultithreadRecalc() const { return OpenGlobals().Options().MultithreadRecalc; }

void TXlsFile::Set_OptionsMultithreadRecalc(int32_t threads) { OpenGlobals().Set_MultithreadRecalc(threads); }

bool TXlsFile::Get_OptionsForceFullRecalc() const { return OpenGlobals().Options().ForceFullRecalc; }

void TXlsFile::Set_OptionsForceFullRecalc(bool value) { OpenGlobals().Set_ForceFullRecalc(value); }

int32_t TXlsFile::Get_OptionsFullRecalcOnLoadMode() const { return OpenGlobals().FullRecalcOnLoadMode; }

void TXlsFile::Set_OptionsFullRecalcOnLoadMode(int32_t mode) { OpenGlobals().FullRecalcOnLoadMode = mode; }

bool TXlsFile::Get_OptionsRecalcCircularReferences() const { return OpenGlobals().CalcOptions().Iteration; }

void TXlsFile::Set_OptionsRecalcCircularReferences(bool value) { OpenGlobals().CalcOptions().Iteration = value; }

int32_t TXlsFile::Get_OptionsRecalcMaxIterations() const { return OpenGlobals().CalcOptions().CalcCount; }

void TXlsFile::Set_OptionsRecalcMaxIterations(int32_t count) { OpenGlobals().CalcOptions().CalcCount = count; }

double TXlsFile::Get_OptionsRecalcMaxChange() const { return OpenGlobals().CalcOptions().Delta; }

void TXlsFile::Set_OptionsRecalcMaxChange(double change) { OpenGlobals().CalcOptions().Delta = change; }

bool TXlsFile::Get_OptionsAutoCompressPictures() const { return OpenGlobals().Options().AutoCompressPictures; }

void TXlsFile::Set_OptionsAutoCompressPictures(bool value) { OpenGlobals().Set_AutoCompressPictures(value); }

bool TXlsFile::Get_OptionsCheckCompatibility() const { return OpenGlobals().Options().CheckCompatibility; }

void TXlsFile::Set_OptionsCheckCompatibility(bool value) { OpenGlobals().Set_CheckCompatibility(value); }

bool TXlsFile::Get_OptionsBackup() const { return OpenGlobals().Backup; }

void TXlsFile::Set_OptionsBackup(bool value) { OpenGlobals().Backup = value; }

int32_t TXlsFile::Get_OptionsRecalcMode() const { return OpenGlobals().CalcOptions().CalcMode; }

void TXlsFile::Set_OptionsRecalcMode(int32_t mode) { OpenGlobals().CalcOptions().CalcMode = mode; }

// Only the first workbook window is read. With no window, or a null first entry, the result is 0.
int32_t TXlsFile::Get_SheetWindowOptions() const {
  CheckLoadedWorkbook();
  const auto& windows = FWorkbook->Globals().Windows();
  return windows.empty() || windows.front() == nullptr ? 0 : windows.front()->Get_Options();
}

// Without a window the call does nothing. The value is cut to 16 bits, so 0x10001 is stored as
// 0x0001.
void TXlsFile::Set_SheetWindowOptions(int32_t options) {
  CheckLoadedWorkbook();
  const auto& windows = FWorkbook->Globals().Windows();
  if (windows.empty() || windows.front() == nullptr) return;
  windows.front()->Set_Options(static_cast<uint16_t>(options));
}

// ---- workbook facts ----

TExcelFileFormat TXlsFile::Get_ExcelFileFormat() const {
  CheckLoadedWorkbook();
  const TBOFRecord* bof = FWorkbook->Globals().Get_BOF();
  // Loading always leaves the globals a BOF; the model's own is that of 2007.
  return bof != nullptr ? bof->Get_ExcelFileFormat() : TExcelFileFormat::v2007;
}

// Style XF 0 is taken as the Normal style's format. A workbook without style XFs falls back to the
// default font.
TVadFont TXlsFile::Get_GetDefaultFontNormalStyle() const {
  CheckLoadedWorkbook();
  TWorkbookGlobals& globals = FWorkbook->Globals();
  if (globals.StyleXF().Count() == 0) return Get_GetDefaultFont();
  return globals.StyleXF()[0]->VadFormat(globals.XFTables()).Font;
}

// Entry k is true when palette colour k + 1 is used by any font, cell format or style format. Null
// font slots are skipped.
std::vector<bool> TXlsFile::Get_GetUsedPaletteColors() const {
  std::vector<bool> used(PaletteSize, false);
  TWorkbookGlobals& globals = FWorkbook->Globals();
  for (int32_t k = 0; k < globals.Fonts().Count(); ++k)
    if (const TFontRecord* font = globals.Fonts()[k]) MarkPalette(font->VadFont().Color, used);
  for (const TXFRecordList* list : {&globals.CellXF(), &globals.StyleXF()})
    for (int32_t k = 0; k < list->Count(); ++k) MarkPalette((*list)[k]->VadFormat(globals.XFTables()), used);
  return used;
}

int32_t TXlsFile::Get_NamedRangeCount() const {
  CheckLoadedWorkbook();
  return FWorkbook->Globals().Names().Count();
}

// Counts only the supporting books that are neither local nor add-ins.
int32_t TXlsFile::Get_LinkCount() const {
  CheckOpen();
  const TReferences& references = FWorkbook->Globals().References();
  int32_t links = 0;
  for (int32_t k = 0; k < references.SupBookCount(); ++k)
    if (!references.IsLocal(k) && !references.IsAddin(k)) ++links;
  return links;
}

int32_t TXlsFile::Get_ColFormatCount() const {
  CheckOpen();
  return Active().Columns().Get_ColCount();
}

std::optional<TBookExtension> TXlsFile::Get_BookExtension() const {
  CheckOpen();
  return FWorkbook->Globals().BookExtension;
}

int64_t TXlsFile::Get_RecalcId() const {
  CheckOpen();
  return FWorkbook->Globals().RecalcId;
}

bool TXlsFile::Get_WriteProtected() const {
  CheckOpen();
  return FWorkbook->Globals().WriteProtected;
}

// ---- sheet view ----

TSheetView TXlsFile::Get_SheetView() const {
  // The view type stays at TSheetView's default when the sheet has neither a page layout view nor
  // the preview bit.
  TSheetView view;
  // The page-layout view stands over the window's page-break-preview flag, as it is the
  // view the sheet opens in.
  if (Get_SheetSettings().PageLayoutView.has_value())
    view.ViewType = TSheetViewType::PageLayout;
  else if ((Get_SheetOptions() & TWindow2Options::PageBreakPreview) != 0)
    view.ViewType = TSheetViewType::PageBreakPreview;
  view.Zoom = Get_SheetZoom();
  return view;
}

// The zoom is set first, and its 10..400 range check raises before any flag changes. The preview
// bit then follows the view type.
void TXlsFile::Set_SheetView(const TSheetView& view) {
  Set_SheetZoom(view.Zoom);
  Set_SheetOptions(WithBit(Get_SheetOptions(), TWindow2Options::PageBreakPreview,
                           view.ViewType == TSheetViewType::PageBreakPreview));
  // An existing page layout view is kept as it is, so its settings survive. One is created only
  // when missing, and any other view type removes it.
  std::optional<TPageLayoutView>& layout = EditActive().Settings().PageLayoutView;
  if (view.ViewType != TSheetViewType::PageLayout)
    layout.reset();
  else if (!layout.has_value())
    layout.emplace();
}

bool TXlsFile::Get_SheetIsRightToLeft() const { return (Get_SheetOptions() & TWindow2Options::RightToLeft) != 0; }

void TXlsFile::Set_SheetIsRightToLeft(bool value) {
  Set_SheetOptions(WithBit(Get_SheetOptions(), TWindow2Options::RightToLeft, value));
}

bool TXlsFile::Get_ShowGridHeadings() const { return (Get_SheetOptions() & TWindow2Options::ShowHeaders) != 0; }

void TXlsFile::Set_ShowGridHeadings(bool value) {
  Set_SheetOptions(WithBit(Get_SheetOptions(), TWindow2Options::ShowHeaders, value));
}

bool TXlsFile::Get_ShowFormulaText() const { return (Get_SheetOptions() & TWindow2Options::ShowFormulas) != 0; }

void TXlsFile::Set_ShowFormulaText(bool value) {
  Set_SheetOptions(WithBit(Get_SheetOptions(), TWindow2Options::ShowFormulas, value));
}

// A closed workbook raises before the flags are read.
bool TXlsFile::Get_DefaultRowHeightAutomatic() const {
  CheckOpen();
  return (Active().Get_DefRowFlags() & DefaultRow::CustomHeight) == 0;
}

void TXlsFile::Set_DefaultRowHeightAutomatic(bool value) {
  // Makes sure the default row height record exists, so the flags can be written through it.
  TSheet& sheet = EditActive();
  sheet.SheetGlobals().EnsureRequiredRecords();
  // The new flags start from the sheet's current flags, so the Hidden bit is kept.
  sheet.SheetGlobals().DefRowHeight->Set_Flags(
      static_cast<uint16_t>(WithBit(sheet.Get_DefRowFlags(), DefaultRow::CustomHeight, !value)));
}

bool TXlsFile::Get_DefaultRowHidden() const {
  CheckOpen();
  return (Active().Get_DefRowFlags() & DefaultRow::Hidden) != 0;
}

void TXlsFile::Set_DefaultRowHidden(bool value) {
  TSheet& sheet = EditActive();
  sheet.SheetGlobals().EnsureRequiredRecords();
  // Starts from the current flags in the same way, so the CustomHeight bit is kept.
  sheet.SheetGlobals().DefRowHeight->Set_Flags(
      static_cast<uint16_t>(WithBit(sheet.Get_DefRowFlags(), DefaultRow::Hidden, value)));
}

// ---- page setup ----

void TXlsFile::Set_PrintGridLines(bool value) { EditActive().Settings().PrintGridLines = value; }
void TXlsFile::Set_PrintHeadings(bool value) { EditActive().Settings().PrintHeadings = value; }
void TXlsFile::Set_PrintHCentered(bool value) { EditActive().Settings().PrintHCentered = value; }
void TXlsFile::Set_PrintVCentered(bool value) { EditActive().Settings().PrintVCentered = value; }

// Get_SheetSettings raises on a closed workbook before any paper number is looked up.
TPaperDimensions TXlsFile::Get_PrintPaperDimensions() const {
  const TSheetSettings& settings = Get_SheetSettings();
  const int32_t paperSize = settings.PageSetup.PaperSize;
  const std::optional<TPaperDimensions> named = PaperDimensions(paperSize);
  // The driver measured the paper it was given; once the page setup names another paper
  // that measure is no longer this sheet's.
  if (const auto& driver = settings.DriverPaper;
      driver.has_value() && driver->Width > 0 && driver->Length > 0 && (driver->PaperSize == paperSize || !named))
    return {driver->Width / TenthsOfMmPerInch, driver->Length / TenthsOfMmPerInch};
  // A paper number no paper has prints on the default paper of both formats, Letter.
  return named.value_or(*PaperDimensions(TPageSetup().PaperSize));
}

// ---- operations ----

void TXlsFile::SetColWidthInternal(int32_t col, int32_t width) {
  // EditActive comes first, so a closed workbook raises before the column or width is checked.
  TSheet& sheet = EditActive();
  CheckCol(col);
  // Width may range from 0 to 255 * 256 = 65280.
  CheckRange(width, 0, 255 * 256, TVadParam::Index);
  // The 1-based column becomes the 0-based index that Columns() uses.
  sheet.Columns().ChangeCols(col - 1, col - 1, [&](TColInfo& c) { c.Width = width; });
}

std::vector<TKeepTogether> TXlsFile::DumpKeepRowsTogetherLevels() const {
  // Gives the same run dump for the kept row runs that DumpKeepColsTogetherLevels gives for
  // columns.
  return DumpLevels(Get_SheetSettings().KeepRows);
}

std::vector<TKeepTogether> TXlsFile::DumpKeepColsTogetherLevels() const {
  return DumpLevels(Get_SheetSettings().KeepCols);
}

}  // namespace moravex
