// The properties of the workbook object: the active sheet's window, page setup and
// protection, the workbook's protection, and the object's own settings.
#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/workbook/Sheet.h"

namespace moravex {

namespace {

// Creates the sheet's WINDOW2 record if it is missing, so setters always have a record to write.
// Getters read the record without creating one.
TWindow2Record& Window2(TSheet& sheet) {
  sheet.Window().EnsureRequiredRecords();
  return *sheet.Window().Window2;
}

// A colour a sheet setting keeps as RGB or as a palette index: a palette entry must lie in
// the palette (core message 5 naming param); a theme colour has no RGB value without the
// theme, which the workbook does not keep: there are no theme colours to choose from (core
// message 6).
void CheckKeptColor(const TExcelColor& color, TVadParam param) {
  // Only indexed colours need a palette entry, which must lie in 1..PaletteSize. RGB and automatic
  // colours pass unchecked.
  if (color.ColorType == TColorType::Indexed)
    TExcelFile::CheckRange(color.Value, 1, TExcelFileQueries::PaletteSize, param);
  // The range 0..-1 holds no value, so every theme colour raises here.
  if (color.ColorType == TColorType::Theme) TExcelFile::CheckRange(color.Value, 0, -1, param);
}

// The workbook palette's entry (0-based) nearest to an RGB colour, the first of equals.
int32_t NearestPaletteEntry(const TXlsFile& book, uint32_t rgb) {
  // Squared distance over the three bytes. For example, colours that differ only by 10 in the top
  // byte are 100 apart.
  const auto distance = [rgb](uint32_t other) {
    int64_t sum = 0;
    for (int shift : {0, 8, 16}) {
      const int64_t d = static_cast<int64_t>((rgb >> shift) & 0xFF) - static_cast<int64_t>((other >> shift) & 0xFF);
      sum += d * d;
    }
    return sum;
  };
  // Starts at entry 0 and replaces the best only on a strictly smaller distance, so the first of
  // equal entries wins.
  int32_t best = 0;
  for (int32_t k = 1; k < TExcelFileQueries::PaletteSize; ++k)
    if (distance(book.GetColorPalette(k)) < distance(book.GetColorPalette(best))) best = k;
  return best;
}

}  // namespace

// FActiveSheet is 1-based, hence the - 1. The only check made is that a workbook is open.
TSheet& TXlsFile::EditActive() {
  CheckOpen();
  return FWorkbook->Sheets().Get_Item(FActiveSheet - 1);
}

// Unlike EditActive, this also checks that the 1-based sheet number exists.
TSheet& TXlsFile::EditSheet(int32_t sheet) {
  CheckOpen();
  CheckSheet(sheet);
  return FWorkbook->Sheets().Get_Item(sheet - 1);
}

void TXlsFile::Set_ScreenScaling(int32_t percent) {
  // Raises outside 100..500 and leaves the old scaling in place.
  CheckRange(percent, 100, 500, TVadParam::ScreenScaling);
  FScreenScaling = percent;
}

// ---- window ----

int32_t TXlsFile::Get_SheetZoom() const {
  CheckOpen();
  return Active().Settings().Zoom;
}

void TXlsFile::Set_SheetZoom(int32_t percent) {
  // The range both file formats can store.
  CheckRange(percent, 10, 400, TVadParam::Index);
  EditActive().Settings().Zoom = percent;
}

// A sheet without a WINDOW2 record reads the record's default options, and reading does not create
// a record.
int32_t TXlsFile::Get_SheetOptions() const {
  CheckOpen();
  const auto& window = Active().Window().Window2;
  return window != nullptr ? window->Get_Options() : TWindow2Record::DefaultOptions;
}

void TXlsFile::Set_SheetOptions(int32_t options) { Window2(EditActive()).Set_Options(static_cast<uint16_t>(options)); }

TExcelColor TXlsFile::Get_GridLinesColor() const {
  CheckOpen();
  const auto& window = Active().Window().Window2;
  // The colour is automatic when the window is missing or when its default grid colour bit is set.
  // Only otherwise is the stored index converted.
  if (window == nullptr || (window->Get_Options() & TWindow2Options::DefaultGridColor) != 0)
    return TExcelColor::Get_Automatic();
  return TExcelColor::FromBiff8ColorIndex(window->Get_GridColorIndex());
}

void TXlsFile::Set_GridLinesColor(const TExcelColor& color) {
  CheckOpen();
  // The colour check comes before the window record is created, so a rejected colour leaves the
  // sheet unchanged.
  CheckKeptColor(color, TVadParam::GridLinesColor);
  uint16_t index = TWindow2Record::AutomaticGridColorIndex;
  // The window keeps a BIFF8 colour index: palette entry n is index n + 7.
  if (color.ColorType == TColorType::Indexed) index = static_cast<uint16_t>(color.Value + 7);
  if (color.ColorType == TColorType::RGB)
    index = static_cast<uint16_t>(NearestPaletteEntry(*this, static_cast<uint32_t>(color.Value)) + 8);
  TWindow2Record& window = Window2(EditActive());
  constexpr uint16_t Default = TWindow2Options::DefaultGridColor;
  const uint16_t options = window.Get_Options();
  // Both the flag and the index are written. An automatic colour sets the default bit and keeps
  // the automatic index; any other colour clears the bit.
  window.Set_Options(color.IsAutomatic() ? uint16_t(options | Default) : uint16_t(options & ~Default));
  window.Set_GridColorIndex(index);
}

bool TXlsFile::Get_ShowGridLines() const { return (Get_SheetOptions() & TWindow2Options::ShowGridLines) != 0; }

void TXlsFile::Set_ShowGridLines(bool value) {
  const int32_t options = Get_SheetOptions();
  Set_SheetOptions(value ? options | TWindow2Options::ShowGridLines : options & ~TWindow2Options::ShowGridLines);
}

// The window keeps a show-zeros bit, so hiding zeros clears it and showing them sets it.
void TXlsFile::Set_HideZeroValues(bool value) {
  const int32_t options = Get_SheetOptions();
  Set_SheetOptions(value ? options & ~TWindow2Options::ShowZeros : options | TWindow2Options::ShowZeros);
}

int32_t TXlsFile::Get_DefaultRowHeight() const {
  CheckOpen();
  return Active().Get_DefRowHeight();
}

void TXlsFile::Set_DefaultRowHeight(int32_t height) {
  // The height is checked before the sheet is fetched, so an out-of-range height raises even on a
  // closed workbook.
  CheckRange(height, 0, 8192, TVadParam::Index);
  EditActive().Set_DefRowHeight(height);
}

int32_t TXlsFile::Get_DefaultColWidth() const {
  CheckOpen();
  return Active().Columns().Get_DefColWidth();
}

void TXlsFile::Set_DefaultColWidth(int32_t width) {
  // The same 0..65280 width range as a single column's width.
  CheckRange(width, 0, 255 * 256, TVadParam::Index);
  EditActive().Columns().Set_DefColWidth(width);
}

// ---- page setup ----

const TSheetSettings& TXlsFile::Get_SheetSettings() const {
  // Shared by every page setup getter, so each of them raises on a closed workbook.
  CheckOpen();
  return Active().Settings();
}

u16 TXlsFile::Get_PageHeader() const { return Get_SheetSettings().PageHeader; }
void TXlsFile::Set_PageHeader(u16v text) { EditActive().Settings().PageHeader = u16(text); }
u16 TXlsFile::Get_PageFooter() const { return Get_SheetSettings().PageFooter; }
void TXlsFile::Set_PageFooter(u16v text) { EditActive().Settings().PageFooter = u16(text); }
TPageSetup TXlsFile::Get_PageSetup() const { return Get_SheetSettings().PageSetup; }
void TXlsFile::Set_PageSetup(const TPageSetup& setup) { EditActive().Settings().PageSetup = setup; }

bool TXlsFile::Get_PrintLandscape() const {
  const int32_t options = Get_PageSetup().Options;
  // Landscape only when neither the no-orientation bit nor the portrait bit is set.
  return (options & TPrintOptionBits::NoOrientation) == 0 && (options & TPrintOptionBits::Portrait) == 0;
}

void TXlsFile::Set_PrintLandscape(bool value) {
  int32_t& options = EditActive().Settings().PageSetup.Options;
  // Clearing the no-orientation bit makes the orientation explicit before the portrait bit is set
  // or cleared.
  options &= ~TPrintOptionBits::NoOrientation;
  options = value ? options & ~TPrintOptionBits::Portrait : options | TPrintOptionBits::Portrait;
}

bool TXlsFile::Get_PrintToFit() const {
  CheckOpen();
  return Active().SheetGlobals().WsBool.FitToPage;
}

void TXlsFile::Set_PrintToFit(bool value) { EditActive().SheetGlobals().WsBool.FitToPage = value; }
TPrintMargins TXlsFile::GetPrintMargins() const { return Get_SheetSettings().Margins; }
void TXlsFile::SetPrintMargins(const TPrintMargins& margins) { EditActive().Settings().Margins = margins; }
int32_t TXlsFile::Get_HPageBreakCount() const { return static_cast<int32_t>(Get_SheetSettings().HPageBreaks.size()); }
int32_t TXlsFile::Get_VPageBreakCount() const { return static_cast<int32_t>(Get_SheetSettings().VPageBreaks.size()); }

// Page breaks name the row or column they stand before, 0 .. limit + 1.
bool TXlsFile::HasHPageBreak(int32_t row) const {
  // The settings are fetched first, so a closed workbook raises before the row check.
  const TSheetSettings& settings = Get_SheetSettings();
  CheckBreakRow(row);
  return TSheetSettings::HasBreak(settings.HPageBreaks, row);
}

bool TXlsFile::HasVPageBreak(int32_t col) const {
  const TSheetSettings& settings = Get_SheetSettings();
  CheckBreakCol(col);
  return TSheetSettings::HasBreak(settings.VPageBreaks, col);
}

void TXlsFile::InsertHPageBreak(int32_t row) {
  // The sheet is fetched first, so a closed workbook raises before the row is checked. Insert and
  // delete pass the validated index on to TSheetSettings.
  TSheet& sheet = EditActive();
  CheckBreakRow(row);
  TSheetSettings::InsertBreak(sheet.Settings().HPageBreaks, row);
}

void TXlsFile::InsertVPageBreak(int32_t col) {
  TSheet& sheet = EditActive();
  CheckBreakCol(col);
  TSheetSettings::InsertBreak(sheet.Settings().VPageBreaks, col);
}

void TXlsFile::DeleteHPageBreak(int32_t row) {
  TSheet& sheet = EditActive();
  CheckBreakRow(row);
  TSheetSettings::DeleteBreak(sheet.Settings().HPageBreaks, row);
}

void TXlsFile::DeleteVPageBreak(int32_t col) {
  TSheet& sheet = EditActive();
  CheckBreakCol(col);
  TSheetSettings::DeleteBreak(sheet.Settings().VPageBreaks, col);
}

void TXlsFile::ClearPageBreaks() {
  // Removes the breaks in both directions in one call.
  TSheetSettings& settings = EditActive().Settings();
  settings.HPageBreaks.clear();
  settings.VPageBreaks.clear();
}

void TXlsFile::CheckBreakRow(int32_t row) {
  // Row 0 is accepted without CheckRow; every other row must pass it.
  if (row != 0) CheckRow(row);
}

void TXlsFile::CheckBreakCol(int32_t col) {
  if (col != 0) CheckCol(col);
}

// ---- protection and links ----

bool TXlsFile::Get_HasSheetPassword() const { return Get_SheetSettings().Protection.HasPassword(); }
int32_t TXlsFile::Get_SheetProtectionOptions() const { return Get_SheetSettings().Protection.Options; }
void TXlsFile::Set_SheetProtectionOptions(int32_t options) { EditActive().Settings().Protection.Options = options; }
int32_t TXlsFile::Get_HyperLinkCount() const { return static_cast<int32_t>(Get_SheetSettings().HyperLinks.size()); }

bool TXlsFile::Get_OutlineSummaryRowsBelowDetail() const {
  CheckOpen();
  return Active().SheetGlobals().WsBool.RowSumsBelow;
}

bool TXlsFile::Get_OutlineSummaryColsRightToDetail() const {
  CheckOpen();
  return Active().SheetGlobals().WsBool.ColSumsRight;
}

// True when the workbook protection options report a password.
bool TXlsFile::Get_HasWorkbookPassword() const { return Get_WorkbookProtectionOptions().HasPassword(); }

TWorkbookProtection TXlsFile::Get_WorkbookProtectionOptions() const {
  CheckOpen();
  return FWorkbook->Globals().WorkbookProtection;
}

void TXlsFile::Set_WorkbookProtectionOptions(const TWorkbookProtection& options) {
  CheckOpen();
  FWorkbook->Globals().WorkbookProtection = options;
}

bool TXlsFile::Get_HasModifyPassword() const {
  CheckOpen();
  // Without a file-sharing setting there is no modify password. With one, a zero hash also means
  // none.
  const auto& sharing = FWorkbook->Globals().FileSharing;
  return sharing.has_value() && sharing->PasswordHash != 0;
}

bool TXlsFile::Get_RecommendReadOnly() const {
  CheckOpen();
  const auto& sharing = FWorkbook->Globals().FileSharing;
  return sharing.has_value() && sharing->RecommendReadOnly;
}

void TXlsFile::Set_RecommendReadOnly(bool value) {
  CheckOpen();
  // Writing either value creates a default file-sharing setting when there is none, so setting
  // false still adds one.
  auto& sharing = FWorkbook->Globals().FileSharing;
  if (!sharing.has_value()) sharing.emplace();
  sharing->RecommendReadOnly = value;
}

// A zero hash is read as no password.
bool TXlsFile::Get_HasSharedWorkbookPassword() const { return Get_SharedWorkbookProtectionOptions().PasswordHash != 0; }

TSharedWorkbookProtection TXlsFile::Get_SharedWorkbookProtectionOptions() const {
  CheckOpen();
  return FWorkbook->Globals().SharedWorkbookProtection;
}

void TXlsFile::Set_SharedWorkbookProtectionOptions(const TSharedWorkbookProtection& options) {
  CheckOpen();
  FWorkbook->Globals().SharedWorkbookProtection = options;
}

u16 TXlsFile::Get_WriteAccess() const {
  CheckOpen();
  return FWorkbook->Globals().WriteAccess;
}

void TXlsFile::Set_WriteAccess(u16v userName) {
  CheckOpen();
  FWorkbook->Globals().WriteAccess = u16(userName);
}

// ---- the active sheet's names and tab ----

u16 TXlsFile::Get_SheetCodeName() const { return Get_SheetSettings().CodeName; }

void TXlsFile::Set_SheetCodeName(u16v name) {
  // EditActive comes first, so a closed workbook raises before the macro check.
  TSheet& sheet = EditActive();
  // Macros find their sheets by code name: renaming one would cut them off.
  if (FHasMacros) XlsMessages::ThrowException(TXlsErr::CantRenameCodeName);
  sheet.Settings().CodeName = u16(name);
}

TExcelColor TXlsFile::Get_SheetTabColor() const {
  const auto& color = Get_SheetSettings().TabColor;
  // A sheet with no stored tab colour reads as automatic.
  return color.has_value() ? *color : TExcelColor::Get_Automatic();
}

void TXlsFile::Set_SheetTabColor(const TExcelColor& color) {
  TSheet& sheet = EditActive();
  std::optional<TExcelColor>& tab = sheet.Settings().TabColor;
  // Checked before any change, so a theme colour or an index outside the palette leaves the tab
  // colour as it was.
  CheckKeptColor(color, TVadParam::SheetTabColor);
  // An automatic colour removes the stored colour, and other colours are stored as RGB.
  if (color.IsAutomatic()) {
    tab.reset();
    return;
  }
  // The readers keep tab colours opaque: a tab has no transparency to show.
  tab = TExcelColor::FromRgb(*color.ToRgb(this));
}

}  // namespace moravex
