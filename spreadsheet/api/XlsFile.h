// The workbook object: opens a workbook in any supported format with automatic detection,
// answers the cell and format queries of its sheets, and saves the active sheet as
// delimited text. It owns the whole model of the workbook it opened.
//
// Detection tries the binary family (compound file with a "Workbook" or "Book" stream, then
// a bare Excel 2-4 record stream), then an XML package (encrypted package, then ZIP), then
// Pocket Excel; each opener that declines leaves the stream where the open began, and when
// all decline the open raises reader message 0x41. The binary opener reads the BIFF8
// "Workbook" and Excel 5/95 "Book" streams of compound files and bare Excel 2-4 worksheet
// files, the package opener XLSX and XLSM packages, the last opener Pocket Excel files. An
// Excel 4 workbook, as a "Book" stream or a bare stream, has no reader and is refused with
// reader message 16; a damaged Pocket Excel file fails with 60, and an encryption no reader
// here decrypts with 54 or the encryption factory's error, so that a caller can tell why
// (OpenFailure.h).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Stream.h"
#include "platform/TextUtils.h"
#include "spreadsheet/api/ExcelFile.h"
#include "spreadsheet/workbook/Workbook.h"
#include "spreadsheet/crypto/Protection.h"

namespace moravex {

class TBinRecordLoader;
class TOle2File;
class TSheet;
class TXmlStreamWriter;

class TXlsFile : public TExcelFile {
 public:
  // No file open: ActiveSheet 0, FileFormatWhenOpened Xls, RecalcMode 0.
  TXlsFile();
  ~TXlsFile() override;
  TXlsFile(const TXlsFile&) = delete;
  TXlsFile& operator=(const TXlsFile&) = delete;

  using TExcelFile::Open;
  void Open(u16v fileName, TFileFormats fileFormat, char16_t delimiter, int32_t firstRow,
            int32_t firstCol, const TColumnImportTypes& columnFormats,
            const TDateFormats& dateFormats, int encoding, bool detectBom) override;
  void Open(TStream& stream, TFileFormats fileFormat, char16_t delimiter, int32_t firstRow,
            int32_t firstCol, const TColumnImportTypes& columnFormats,
            const TDateFormats& dateFormats, int encoding, bool detectBom) override;

  using TExcelFile::Save;
  void Save(TStream& stream, TFileFormats fileFormat, char16_t delimiter, int encoding) override;
  void Save(u16v fileName, TFileFormats fileFormat, char16_t delimiter, int encoding) override;
  // For a caller that opens a workbook only to turn it into text: with this set, a save as
  // delimited text (Save as TFileFormats::Text) lets each row of the sheet
  // go once written, so that the sheet and its text are not held whole side by side, and
  // closes the file when it ends, written or failed: every query then raises "There is no
  // open file." as before an open. Off by default; the setting stays for the next file.
  bool Get_CloseAfterTextSave() const { return FCloseAfterTextSave; }
  void Set_CloseAfterTextSave(bool value) { FCloseAfterTextSave = value; }

  using TExcelFile::Recalc;
  // This program has no calculation engine: the cached results stand, and a pending
  // recalculation is only marked done. Core message 2 while no file is open.
  void Recalc(bool forced) override;

  // State of the last open.
  const u16& Get_ActiveFileName() const { return FActiveFileName; }
  TFileFormats Get_FileFormatWhenOpened() const { return FFileFormatWhenOpened; }
  // Whether the last package opened uses the strict vocabulary of the format.
  bool Get_StrictOpenXml() const { return FStrictOpenXml; }
  TProtection& Protection() { return FProtection; }
  // 0 recalculate when needed, 1 and 3 always before saving, 2 clear cached results when
  // opening. Can be changed only before any file is opened (core message 0x3B).
  int32_t Get_RecalcMode() const { return FRecalcMode; }
  void Set_RecalcMode(int32_t mode);
  bool Get_NeedsRecalc() const { return FNeedsRecalc; }
  void Set_NeedsRecalc(bool value);
  bool Get_Recalculating() const { return FRecalculating; }
  // Whether the workbook asks for a full recalculation when it is opened (XLSX only).
  bool Get_OptionsFullRecalcOnLoad() const;
  // Core message 2 when no workbook was ever loaded.
  bool Get_IsXltTemplate() const;
  void Set_IsXltTemplate(bool value);
  // The compound file the workbook was read from, without the content of its "Workbook"
  // stream, kept only for a later save in the same container. Empty when the workbook came
  // from anything else (a "Book" stream too), and when the copy could not be made: making
  // it is best effort and never fails an open.
  const std::vector<uint8_t>& Get_KeptContainerBytes() const { return FKeptContainer; }
  // The model, for the readers that fill it.
  TWorkbook& Workbook() { return *FWorkbook; }
  const TWorkbook& Workbook() const { return *FWorkbook; }

  // The cell and format queries.
  int32_t Get_ActiveSheet() const override { return FActiveSheet; }
  void Set_ActiveSheet(int32_t sheet) override;
  int32_t Get_SheetCount() const override;
  int32_t Get_FormatCount() const override;
  int32_t RowCount() const override;
  int32_t GetRowCount(int32_t sheet) const override;
  int32_t GetColCount(int32_t sheet, bool includeColumnFormats) const override;
  int32_t ColCountInRow(int32_t row) const override;
  int32_t ColToIndex(int32_t row, int32_t col) const override;
  int32_t ColFromIndex(int32_t row, int32_t index) const override;
  bool IsEmptyRow(int32_t row) const override;
  using TExcelFile::GetCellValueIndexed;
  TCellValue GetCellValueIndexed(int32_t sheet, int32_t row, int32_t index, int32_t& xf) const override;
  using TExcelFile::GetCellValue;
  TCellValue GetCellValue(int32_t sheet, int32_t row, int32_t col, int32_t& xf) const override;
  u16 GetFormatString(int32_t xf) const override;
  TVadFormat GetFormat(int32_t xf) const override;
  using TExcelFile::GetStringFromCell;
  TRichString GetStringFromCell(int32_t sheet, int32_t row, int32_t col, int32_t& xf,
                                TUIColor& color) const override;
  using TExcelFile::GetCellFormat;
  int32_t GetCellFormat(int32_t sheet, int32_t row, int32_t col) const override;
  int32_t GetRowFormat(int32_t sheet, int32_t row) const override;
  int32_t GetColFormat(int32_t sheet, int32_t col) const override;
  using TExcelFile::GetRowHidden;
  bool GetRowHidden(int32_t sheet, int32_t row) const override;
  using TExcelFile::GetColHidden;
  bool GetColHidden(int32_t sheet, int32_t col) const override;
  // The comment of a cell of the active sheet (row and column 1-based); empty when the cell
  // has none.
  TRichString GetComment(int32_t row, int32_t col) const;
  using TExcelFile::SetComment;
  void SetComment(int32_t row, int32_t col, const TRichString& text, const TCommentProperties& properties) override;

  using TExcelFile::NewFile;
  void NewFile(int32_t sheetCount, TExcelFileFormat version) override;

  u16 Get_ActiveSheetByName() const override;
  void Set_ActiveSheetByName(u16v name) override;
  int32_t Get_SheetCountVisible() const override;
  int32_t PartialSheetCount() const override;
  int32_t GetSheetVisible(int32_t sheet) const override;
  void SetSheetVisible(int32_t sheet, int32_t visibility) override;
  bool GetSheetSelected(int32_t sheet) const override;
  void SetSheetSelected(int32_t sheet, bool value) override;
  int32_t GetSheetType(int32_t sheet) const override;
  int64_t GetSheetID(int32_t sheet) const override;
  int32_t GetSheetIndexFromID(int64_t id) const override;
  int32_t Get_FirstSheetVisible() const override;
  void Set_FirstSheetVisible(int32_t sheet) override;
  using TExcelFile::InsertAndCopySheets;
  void InsertAndCopySheets(int32_t copyFrom, int32_t insertBefore, int32_t count, TExcelFile* sourceWorkbook) override;
  void InsertAndCopySheets(std::span<const int32_t> sheets, int32_t insertBefore, TExcelFile* sourceWorkbook) override;
  void CopyCell(TExcelFile* sourceWorkbook, int32_t sourceSheet, int32_t destSheet, int32_t sourceRow,
                int32_t sourceCol, int32_t destRow, int32_t destCol, TCellCopyMode mode) override;
  void CopyColFormats(TExcelFile* sourceWorkbook, int32_t sourceSheet, int32_t firstCol, int32_t lastCol,
                      int32_t destCol) override;
  void ClearSheet(int32_t sheet) override;
  void DeleteSheet(int32_t count) override;

  int32_t Get_SheetZoom() const override;
  void Set_SheetZoom(int32_t percent) override;
  int32_t Get_SheetOptions() const override;
  void Set_SheetOptions(int32_t options) override;
  bool Get_ShowGridLines() const override;
  void Set_ShowGridLines(bool value) override;
  void Set_HideZeroValues(bool value) override;
  int32_t Get_DefaultRowHeight() const override;
  void Set_DefaultRowHeight(int32_t height) override;
  int32_t Get_DefaultColWidth() const override;
  void Set_DefaultColWidth(int32_t width) override;
  const TSheetSettings& Get_SheetSettings() const override;
  u16 Get_PageHeader() const override;
  void Set_PageHeader(u16v text) override;
  u16 Get_PageFooter() const override;
  void Set_PageFooter(u16v text) override;
  TPageSetup Get_PageSetup() const override;
  void Set_PageSetup(const TPageSetup& setup) override;
  bool Get_PrintLandscape() const override;
  void Set_PrintLandscape(bool value) override;
  bool Get_PrintToFit() const override;
  void Set_PrintToFit(bool value) override;
  TPrintMargins GetPrintMargins() const override;
  void SetPrintMargins(const TPrintMargins& margins) override;
  int32_t Get_HPageBreakCount() const override;
  int32_t Get_VPageBreakCount() const override;
  bool HasHPageBreak(int32_t row) const override;
  bool HasVPageBreak(int32_t col) const override;
  void InsertHPageBreak(int32_t row) override;
  void InsertVPageBreak(int32_t col) override;
  void DeleteHPageBreak(int32_t row) override;
  void DeleteVPageBreak(int32_t col) override;
  void ClearPageBreaks() override;
  bool Get_HasSheetPassword() const override;
  int32_t Get_SheetProtectionOptions() const override;
  void Set_SheetProtectionOptions(int32_t options) override;
  int32_t Get_HyperLinkCount() const override;
  bool Get_OutlineSummaryRowsBelowDetail() const override;
  bool Get_OutlineSummaryColsRightToDetail() const override;

  bool Get_HasWorkbookPassword() const override;
  TWorkbookProtection Get_WorkbookProtectionOptions() const override;
  void Set_WorkbookProtectionOptions(const TWorkbookProtection& options) override;
  bool Get_HasModifyPassword() const override;
  bool Get_RecommendReadOnly() const override;
  void Set_RecommendReadOnly(bool value) override;
  bool Get_HasSharedWorkbookPassword() const override;
  TSharedWorkbookProtection Get_SharedWorkbookProtectionOptions() const override;
  void Set_SharedWorkbookProtectionOptions(const TSharedWorkbookProtection& options) override;
  u16 Get_WriteAccess() const override;
  void Set_WriteAccess(u16v userName) override;
  bool HasMacros() const override { return FHasMacros; }
  bool Get_PreserveCreationDate() const override { return FPreserveCreationDate; }
  void Set_PreserveCreationDate(bool value) override { FPreserveCreationDate = value; }
  bool Get_PreserveModifiedDate() const override { return FPreserveModifiedDate; }
  void Set_PreserveModifiedDate(bool value) override { FPreserveModifiedDate = value; }
  u16 Get_SheetCodeName() const override;
  void Set_SheetCodeName(u16v name) override;
  TExcelColor Get_SheetTabColor() const override;
  void Set_SheetTabColor(const TExcelColor& color) override;

  int32_t Get_ScreenScaling() const override { return FScreenScaling; }
  void Set_ScreenScaling(int32_t percent) override;

  int32_t GetRowOptions(int32_t sheet, int32_t row) const override;
  int32_t GetColOptions(int32_t sheet, int32_t col) const override;
  using TExcelFile::GetRowHeight;
  int32_t GetRowHeight(int32_t sheet, int32_t row) const override;
  int32_t GetColWidth(int32_t sheet, int32_t col) const override;
  int32_t DefaultRowHeightVisual() const override;
  bool GetAutoRowHeight(int32_t row) const override;
  bool IsNotFormattedCol(int32_t col) const override;
  std::vector<TXlsCellRange> GetColumnBlocks(int32_t sheet, int32_t firstCol, int32_t lastCol) const override;
  THVadAlignment GetFormatHorizontalAlign(int32_t sheet, int32_t row, int32_t col) const override;
  bool GetFormatWraps(int32_t sheet, int32_t row, int32_t col) const override;

  void KeepRowsTogether(int32_t row1, int32_t row2, int32_t level, bool replace) override;
  void KeepColsTogether(int32_t col1, int32_t col2, int32_t level, bool replace) override;
  int32_t GetKeepRowsTogether(int32_t row) const override;
  int32_t GetKeepColsTogether(int32_t col) const override;
  bool HasKeepRowsTogether() const override;
  bool HasKeepColsTogether() const override;

  int32_t Get_CellMergedListCount() const override;
  TXlsCellRange CellMergedBounds(int32_t row, int32_t col) const override;
  TXlsCellRange CellMergedList(int32_t index) const override;
  TXlsCellRange CellMergedNext(int32_t row, int32_t col, int32_t& index) const override;
  void MergeCells(int32_t row1, int32_t col1, int32_t row2, int32_t col2) override;
  void UnMergeCells(int32_t row1, int32_t col1, int32_t row2, int32_t col2) override;
  void UnMergeAllCellsInRange(const TXlsCellRange& range) override;

  using TExcelFile::SetCellValue;
  void SetCellValue(int32_t sheet, int32_t row, int32_t col, const TCellValue& value, int32_t xf) override;
  TCellValue ConvertString(const TRichString& text, int32_t& xf, const TDateFormats& dateFormats) override;
  using TExcelFile::SetCellFromString;
  void SetCellFromString(int32_t sheet, int32_t row, int32_t col, const TRichString& text, int32_t xf,
                         const TDateFormats& dateFormats) override;

  int32_t AddFormat(const TVadFormat& format) override;
  void SetFormat(int32_t xf, const TVadFormat& format) override;
  void SetFont(int32_t fontIndex, const TVadFont& font) override;
  int32_t Get_FontCount() const override;
  using TExcelFile::SetCellFormat;
  void SetCellFormat(int32_t sheet, int32_t row, int32_t col, int32_t xf) override;
  void SetCellFormat(int32_t row1, int32_t col1, int32_t row2, int32_t col2, int32_t xf) override;
  void SetCellFormat(int32_t row1, int32_t col1, int32_t row2, int32_t col2, const TVadFormat& format,
                     const TVadApplyFormat& apply, bool exteriorBorders) override;
  int32_t Get_StyleCount() const override;
  u16 GetStyleName(int32_t index) const override;
  TVadFormat GetStyle(u16v name) const override;
  void SetStyle(u16v name, const TVadFormat& format) override;
  void RenameStyle(u16v oldName, u16v newName) override;
  void DeleteStyle(u16v name) override;

  void SetRowFormat(int32_t row, int32_t xf) override;
  using TExcelFile::SetColFormat;
  void SetColFormat(int32_t col, int32_t xf) override;
  void SetRowFormat(int32_t row, const TVadFormat& format, const TVadApplyFormat& apply) override;
  void SetColFormat(int32_t firstCol, int32_t lastCol, const TVadFormat& format, const TVadApplyFormat& apply) override;
  void SetRowOptions(int32_t row, int32_t options) override;
  void SetColOptions(int32_t col, int32_t options) override;
  void SetRowHeight(int32_t row, int32_t height) override;
  using TExcelFile::SetColWidth;
  void SetColWidth(int32_t firstCol, int32_t lastCol, int32_t width) override;
  void SetRowHidden(int32_t row, bool hidden) override;
  using TExcelFile::SetColHidden;
  void SetColHidden(int32_t firstCol, int32_t lastCol, bool hidden) override;

  // ---- workbook options: the calculation and compatibility settings the file gives ----
  // (core message 2 while no file is open).
  bool Get_OptionsR1C1() const;
  void Set_OptionsR1C1(bool value);
  bool Get_OptionsSaveExternalLinkValues() const;
  void Set_OptionsSaveExternalLinkValues(bool value);
  bool Get_OptionsPrecisionAsDisplayed() const;
  void Set_OptionsPrecisionAsDisplayed(bool value);
  // 0 off, a positive count of threads, -1 as many threads as processors.
  int32_t Get_OptionsMultithreadRecalc() const;
  void Set_OptionsMultithreadRecalc(int32_t threads);
  bool Get_OptionsForceFullRecalc() const;
  void Set_OptionsForceFullRecalc(bool value);
  int32_t Get_OptionsFullRecalcOnLoadMode() const;
  void Set_OptionsFullRecalcOnLoadMode(int32_t mode);
  bool Get_OptionsRecalcCircularReferences() const;
  void Set_OptionsRecalcCircularReferences(bool value);
  int32_t Get_OptionsRecalcMaxIterations() const;
  void Set_OptionsRecalcMaxIterations(int32_t count);
  double Get_OptionsRecalcMaxChange() const;
  void Set_OptionsRecalcMaxChange(double change);
  bool Get_OptionsAutoCompressPictures() const;
  void Set_OptionsAutoCompressPictures(bool value);
  bool Get_OptionsCheckCompatibility() const;
  void Set_OptionsCheckCompatibility(bool value);
  bool Get_OptionsBackup() const;
  void Set_OptionsBackup(bool value);
  // 0 manual, 1 automatic, 2 automatic except data tables.
  int32_t Get_OptionsRecalcMode() const;
  void Set_OptionsRecalcMode(int32_t mode);
  // The options of the workbook's window (the first WINDOW1: 1 hidden, 2 minimised, 8, 0x10
  // and 0x20 the scroll bars and tabs shown ...); core message 2 when no workbook loaded.
  int32_t Get_SheetWindowOptions() const;
  void Set_SheetWindowOptions(int32_t options);

  // ---- workbook facts ----
  // The version that last saved the workbook, as the globals' BOF record says it (the model's
  // own BOF, that of 2007, for a workbook from a format that keeps no such record; an XLSX
  // file's fileVersion makes it); core message 2 when no workbook loaded.
  TExcelFileFormat Get_ExcelFileFormat() const;
  // Font 0, which every cell without a font of its own shows; no check.
  TVadFont Get_GetDefaultFont() const { return GetFont(0); }
  // The font of the Normal style; core message 2 when no workbook loaded.
  TVadFont Get_GetDefaultFontNormalStyle() const;
  // For each of the 56 palette entries, whether a font or a cell or style format uses it.
  std::vector<bool> Get_GetUsedPaletteColors() const;
  // Defined names; core message 2 when no workbook loaded.
  int32_t Get_NamedRangeCount() const;
  // The other workbooks formulas refer to (neither this workbook nor the add-in functions).
  int32_t Get_LinkCount() const;
  // The columns the active sheet's column records describe.
  int32_t Get_ColFormatCount() const;
  // The book-extension options the file gives (none when it gives none), the build of the
  // engine that last calculated it (0: not given), and whether it asks to be opened
  // read-only unless its reservation password is given; core message 2 while no file is
  // open.
  std::optional<TBookExtension> Get_BookExtension() const;
  int64_t Get_RecalcId() const;
  bool Get_WriteProtected() const;

  // ---- the active sheet's view (core message 2 while no file is open) ----
  TSheetView Get_SheetView() const;
  void Set_SheetView(const TSheetView& view);
  bool Get_SheetIsRightToLeft() const;
  void Set_SheetIsRightToLeft(bool value);
  bool Get_ShowGridHeadings() const;
  void Set_ShowGridHeadings(bool value);
  bool Get_ShowFormulaText() const;
  void Set_ShowFormulaText(bool value);
  // The colour of the grid lines: automatic while the window takes its default colour, else
  // that of the window's colour index (BIFF8 numbering: the eight fixed colours as RGB,
  // palette entries as such).
  TExcelColor Get_GridLinesColor() const;
  // An automatic colour gives the grid its default colour back; a palette entry (1..56) is
  // kept as it is; an RGB colour takes the nearest entry of the workbook's palette, since
  // the window keeps an index only. An entry outside the palette raises core message 5
  // naming "GridLinesColor", a theme colour core message 6; neither changes the window.
  void Set_GridLinesColor(const TExcelColor& color);
  // Rows without a height of their own follow their content (no custom default height).
  bool Get_DefaultRowHeightAutomatic() const;
  void Set_DefaultRowHeightAutomatic(bool value);
  bool Get_DefaultRowHidden() const;
  void Set_DefaultRowHidden(bool value);

  // ---- page setup, one property each ----
  bool Get_PrintGridLines() const { return Get_SheetSettings().PrintGridLines; }
  void Set_PrintGridLines(bool value);
  bool Get_PrintHeadings() const { return Get_SheetSettings().PrintHeadings; }
  void Set_PrintHeadings(bool value);
  bool Get_PrintHCentered() const { return Get_SheetSettings().PrintHCentered; }
  void Set_PrintHCentered(bool value);
  bool Get_PrintVCentered() const { return Get_SheetSettings().PrintVCentered; }
  void Set_PrintVCentered(bool value);
  // The paper the active sheet prints on, in inches: as the printer driver's settings kept
  // with the page setup measure it, where they do and name the page setup's paper (or the
  // page setup names a paper of the printer's own), else as the page setup's paper number
  // says; a number no paper has gives Letter, the default of both formats.
  TPaperDimensions Get_PrintPaperDimensions() const;

  // ---- object settings: kept by the object for a caller, used by nothing here ----
  int32_t Get_RecalcVersion() const { return FRecalcVersion; }
  void Set_RecalcVersion(int32_t version) { FRecalcVersion = version; }
  bool Get_XlsxExtraCompatibility() const { return FXlsxExtraCompatibility; }
  void Set_XlsxExtraCompatibility(bool value) { FXlsxExtraCompatibility = value; }
  bool Get_AllowEnteringEmptyStrings() const { return FAllowEnteringEmptyStrings; }
  void Set_AllowEnteringEmptyStrings(bool value) { FAllowEnteringEmptyStrings = value; }
  bool Get_AllowEnteringUnknownFunctionsAndNames() const { return FAllowEnteringUnknownFunctionsAndNames; }
  void Set_AllowEnteringUnknownFunctionsAndNames(bool value) { FAllowEnteringUnknownFunctionsAndNames = value; }
  double Get_WidthCorrection() const { return FWidthCorrection; }
  void Set_WidthCorrection(double value) { FWidthCorrection = value; }
  double Get_HeightCorrection() const { return FHeightCorrection; }
  void Set_HeightCorrection(double value) { FHeightCorrection = value; }
  double Get_Linespacing() const { return FLinespacing; }
  void Set_Linespacing(double value) { FLinespacing = value; }
  double Get_CellMarginFactor() const { return FCellMarginFactor; }
  void Set_CellMarginFactor(double value) { FCellMarginFactor = value; }
  // -1: as wide (high) as the text needs.
  int32_t Get_HeadingColWidth() const { return FHeadingColWidth; }
  void Set_HeadingColWidth(int32_t width) { FHeadingColWidth = width; }
  int32_t Get_HeadingRowHeight() const { return FHeadingRowHeight; }
  void Set_HeadingRowHeight(int32_t height) { FHeadingRowHeight = height; }

  // ---- operations ----
  // The column's width (1/256 character) as it comes, its options left as they are (a
  // width so set does not count as the user's own).
  void SetColWidthInternal(int32_t col, int32_t width);
  // The keep-together levels of the active sheet in force, as runs of 1-based rows
  // (columns) of one level each, in order; rows at level 0 are left out.
  std::vector<TKeepTogether> DumpKeepRowsTogetherLevels() const;
  std::vector<TKeepTogether> DumpKeepColsTogetherLevels() const;

  // What the spreadsheet core and the number-format engine ask of the workbook.
  int32_t GetSheetIndex(u16v name, bool raiseIfMissing) const override;
  u16 GetSheetName(int32_t sheetIndex) const override;
  TExcelFileQueries* GetSupportingFile(u16v fileName) const override;
  TVadFont GetFont(int32_t fontIndex) const override;
  int32_t AddFont(const TVadFont& font) override;
  uint32_t GetColorPalette(int32_t index) const override;
  bool Get_HideZeroValues() const override;
  bool Get_OptionsDates1904() const override;

 protected:
  // The format openers. Each returns true when it recognised the stream and loaded the
  // workbook; one that does not recognise it returns false and leaves the stream where it
  // began (with avoidExceptions off it may raise instead). A recognised stream whose
  // content is damaged raises the reader's error whatever the flag says.
  //
  // OpenXls: a compound file with a "Workbook" stream, or with a "Book" stream that begins
  // with a BIFF8 globals BOF, loads as BIFF8; a "Book" stream with a BIFF5 BOF loads as
  // Excel 5/95, one with any other BOF raises reader message 16; a compound file with
  // neither stream declines (an encrypted package is the package reader's). A bare record
  // stream that begins with an Excel 2-4 worksheet BOF loads as such (only with
  // avoidExceptions on: with it off any bare stream raises reader message 7); anything else
  // declines.
  // OpenPxl: a stream with a Pocket Excel header loads into a workbook of its own, merged
  // into a new one; any other declines, leaving the model as it was.
  virtual bool OpenXls(TStream& stream, bool avoidExceptions, int encoding, bool newFile);
  virtual bool OpenXlsx(TStream& stream, bool avoidExceptions);
  virtual bool OpenPxl(TStream& stream, bool avoidExceptions);

  // What every opener does once its reader has filled the model: the active sheet comes
  // from the workbook (0 when it lies outside the sheets), sheets the workbook declares but
  // the file lacked are appended empty, and the format is recorded.
  void FinishLoading(TFileFormats format);

 private:
  static void CheckInvalidStream(TStream& stream);
  // True when the selected stream begins with a BIFF8 BOF of the workbook globals; the
  // position is put back.
  static bool GetBOF97(TOle2File& file);
  // True when the selected stream begins with the BOF of Excel 5 or 95 (version 0x0500);
  // the position is put back.
  static bool GetBOF95(TOle2File& file);
  void LoadBiff8(TOle2File& file);
  // codePage: the caller's encoding for 8-bit text, 0 for the file's own.
  void LoadBiff5(TOle2File& file, int codePage);
  // Empties the model for a binary load (until it has loaded, no sheet is open to the
  // queries), then has the loader fill it.
  void PrepareBinaryLoad();
  void RunBinaryLoad(TBinRecordLoader& loader);
  // An Excel 2-4 worksheet file (a bare record stream); false, with the model and the
  // stream's position as they were, for any other stream. encoding: the caller's code page
  // for 8-bit text, 0 for the file's own.
  bool OpenBiff2To4(TStream& stream, int encoding);
  void DoSave(TStream& stream, TFileFormats fileFormat, char16_t delimiter, int encoding);
  // The active sheet as text through writer, then the file closed when the setting asks
  // for it (Set_CloseAfterTextSave).
  void WriteText(TXmlStreamWriter& writer, char16_t delimiter);
  TFileFormats GetFinalFileFormat(u16v fileName, TFileFormats fileFormat, bool& isTemplate) const;
  TFileFormats GetFileFormat(u16v fileName, TFileFormats fileFormat) const;
  bool GetFileIsTemplate(u16v fileName) const;
  bool PendingRecalc() const;
  void MarkSelectedSheets();
  // Argument checks of the queries; each raises the message of its kind.
  void CheckOpen() const;
  void CheckLoadedWorkbook() const;
  // The globals, after the open-file check.
  TWorkbookGlobals& OpenGlobals() const;
  void CheckSheet(int32_t sheet) const;
  const TSheet& SheetAt(int32_t sheet) const;
  const TSheet& Active() const { return SheetAt(FActiveSheet); }
  // The active sheet for a change, after the open-file check.
  TSheet& EditActive();
  TSheet& EditSheet(int32_t sheet);
  static void CheckBreakRow(int32_t row);
  static void CheckBreakCol(int32_t col);
  // Makes the format index of a value-typed text (built-in number format id).
  int32_t ChangeCellFormat(int32_t xf, u16v numberFormat);
  bool FormulaParses(const u16& text) const;
  void StoreFormula(TSheet& sheet, int32_t sheetIndex, int32_t row, int32_t col, const TFormula& formula, int32_t xf);
  // The workbook object a copy reads: this one for null or this, else the other one, which
  // must be open.
  TXlsFile& SourceBook(TExcelFile* source);
  // One copy's formats: the cell format each source format became here.
  struct TFormatImport {
    explicit TFormatImport(TXlsFile& source);
    TXlsFile& Source;
    std::map<int32_t, int32_t> Done;
  };
  int32_t ImportFormat(int32_t xf, TFormatImport& import);
  void ImportStyle(const u16& name, TFormatImport& import);
  void CopyOneCell(TFormatImport& import, int32_t sourceSheet, int32_t sourceRow, int32_t sourceCol,
                   int32_t destSheet, int32_t destRow, int32_t destCol, TCellCopyMode mode);
  void CopyColumns(TFormatImport& import, int32_t sourceSheet, int32_t firstCol, int32_t lastCol, TSheet& dest,
                   int32_t destCol);
  void CopySheetContent(TFormatImport& import, int32_t from, int32_t to);
  // The names of source sheet from (1-based, its place now) become names of sheet to of
  // this workbook, their formulas written again there: a reference to the copied sheet
  // points at the copy, one to a sheet this workbook lacks makes the name #REF!.
  // standIn is the name each of the two sheets bears while its names are written or read.
  void CopySheetNames(TXlsFile& source, int32_t from, int32_t to, u16v standIn);
  // The start of the names a sheet copy gives sheets for a moment: one that begins the name
  // of no sheet of this workbook nor of source.
  u16 StandInPrefix(const TXlsFile& source) const;
  // The copied sheet at index takes name when no other sheet has it.
  void TakeFreeName(int32_t index, const u16& name);
  int32_t ClampedXF(int32_t xf) const;
  // One partial-format edit: what merges, and the cell format each format it met became
  // (keyed by the old format and the range sides the cell lies on).
  struct TFormatMerge {
    TFormatMerge(const TVadFormat& format, const TVadApplyFormat& apply, bool exteriorBorders);
    const TVadFormat& Format;
    const TVadApplyFormat& Apply;
    bool ExteriorBorders;
    std::map<std::pair<int32_t, int32_t>, int32_t> Done;
  };
  int32_t MergedFormat(int32_t xf, int32_t edges, TFormatMerge& merge);
  // Merges the format into the cells that exist in the range on the active sheet (1-based),
  // borders by the range's edges.
  void FormatCells(int32_t top, int32_t left, int32_t bottom, int32_t right, TFormatMerge& merge);

  TProtection FProtection;
  std::unique_ptr<TWorkbook> FWorkbook;
  u16 FActiveFileName;
  int32_t FActiveSheet = 0;
  TFileFormats FFileFormatWhenOpened = TFileFormats::Xls;
  TFileFormats FDefaultSaveFormat = TFileFormats::Automatic;
  int32_t FRecalcMode = 0;
  bool FNeedsRecalc = false;
  bool FStrictOpenXml = false;
  bool FRecalculating = false;
  bool FCloseAfterTextSave = false;
  std::vector<uint8_t> FKeptContainer;
  int32_t FScreenScaling = 100;
  bool FAllowEnteringEmptyStrings = false;
  bool FAllowEnteringUnknownFunctionsAndNames = false;
  bool FXlsxExtraCompatibility = false;
  int32_t FRecalcVersion = 0;
  double FWidthCorrection = 1.0;
  double FHeightCorrection = 1.0;
  double FLinespacing = 1.0;
  double FCellMarginFactor = 1.0;
  int32_t FHeadingColWidth = -1;
  int32_t FHeadingRowHeight = -1;
  // Set while a copied formula is stored: a reference it pushes off the grid becomes #REF!.
  bool FStoringMovedFormula = false;
  bool FHasMacros = false;
  bool FPreserveCreationDate = false;
  bool FPreserveModifiedDate = false;
  mutable std::mutex FRecalcLock;
};

}  // namespace moravex
