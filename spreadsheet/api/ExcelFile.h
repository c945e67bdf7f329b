// The workbook interface the converter talks to: open a workbook whatever its format, walk
// the cells of its active sheet, and save the active sheet as delimited text. The readers
// of the binary and XML workbook formats stand behind it; the converter never sees their
// cell model.
//
// Rows, columns, sheets and cell indexes are 1-based in every operation here; the model
// behind is 0-based. The operations that name no sheet work on the active sheet and raise
// core message 2 ("There is no open file.") while no file is open.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/Stream.h"
#include "platform/TextUtils.h"
#include "spreadsheet/api/numfmt/UIColor.h"
#include "spreadsheet/core/CellValue.h"
#include "spreadsheet/core/ExcelFileQueries.h"
#include "spreadsheet/core/FileFormats.h"
#include "spreadsheet/core/RichString.h"
#include "spreadsheet/core/VadApplyFormat.h"
#include "spreadsheet/core/VadFormat.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/core/VevoZedObject.h"
#include "spreadsheet/core/XlsCellRange.h"
#include "spreadsheet/model/SheetSettings.h"
#include "spreadsheet/xlsx/OpenXmlReader.h"

namespace moravex {

// Settings of the delimited-text import, which only the Text format reads.
using TColumnImportTypes = std::vector<int32_t>;
using TDateFormats = std::vector<u16>;

// "No encoding given": the text import and export then use UTF-8.
constexpr int NoEncoding = 0;

// Where a comment's box stands: anchored at its cell (1-based). The box's size and look are
// not kept.
struct TCommentProperties {
  int32_t Row = 1;
  int32_t Col = 1;
  static TCommentProperties CreateStandard(int32_t row, int32_t col) { return {row, col}; }
};

// What CopyCell carries: the value and the format, only the value, or only the format.
enum class TCellCopyMode : int32_t { All = 0, Values = 1, Formats = 2 };

// How a sheet is shown: its layout and its zoom (10 .. 400 percent).
enum class TSheetViewType : int32_t { Normal = 0, PageBreakPreview = 1, PageLayout = 2 };
struct TSheetView {
  TSheetViewType ViewType = TSheetViewType::Normal;
  int32_t Zoom = 100;
  bool operator==(const TSheetView&) const = default;
};

class TExcelFile : public TVevoZedObject, public TExcelFileQueries {
 public:
  ~TExcelFile() override = default;

  // The open chain: each form fills in the defaults of the next (automatic detection, tab,
  // first row and column 1, no column or date formats, no encoding, byte-order marks
  // detected). The file and stream forms end in the two virtual ones. A normal return
  // means a workbook is loaded; every failure raises.
  void Open(u16v fileName) { Open(fileName, TFileFormats::Automatic, u'\t', 1, 1, {}); }
  void Open(TStream& stream) { Open(stream, TFileFormats::Automatic, u'\t', 1, 1, {}); }
  void Open(u16v fileName, TFileFormats fileFormat, char16_t delimiter, int32_t firstRow,
            int32_t firstCol, const TColumnImportTypes& columnFormats) {
    Open(fileName, fileFormat, delimiter, firstRow, firstCol, columnFormats, NoEncoding, true);
  }
  void Open(TStream& stream, TFileFormats fileFormat, char16_t delimiter, int32_t firstRow,
            int32_t firstCol, const TColumnImportTypes& columnFormats) {
    Open(stream, fileFormat, delimiter, firstRow, firstCol, columnFormats, NoEncoding, true);
  }
  void Open(u16v fileName, TFileFormats fileFormat, char16_t delimiter, int32_t firstRow,
            int32_t firstCol, const TColumnImportTypes& columnFormats, int encoding,
            bool detectBom) {
    Open(fileName, fileFormat, delimiter, firstRow, firstCol, columnFormats, {}, encoding, detectBom);
  }
  void Open(TStream& stream, TFileFormats fileFormat, char16_t delimiter, int32_t firstRow,
            int32_t firstCol, const TColumnImportTypes& columnFormats, int encoding, bool detectBom) {
    Open(stream, fileFormat, delimiter, firstRow, firstCol, columnFormats, {}, encoding, detectBom);
  }
  virtual void Open(u16v fileName, TFileFormats fileFormat, char16_t delimiter, int32_t firstRow,
                    int32_t firstCol, const TColumnImportTypes& columnFormats,
                    const TDateFormats& dateFormats, int encoding, bool detectBom) = 0;
  // The stream stays the caller's; an opener that does not recognise it leaves it where the
  // open began.
  virtual void Open(TStream& stream, TFileFormats fileFormat, char16_t delimiter, int32_t firstRow,
                    int32_t firstCol, const TColumnImportTypes& columnFormats,
                    const TDateFormats& dateFormats, int encoding, bool detectBom) = 0;

  // Saves the active sheet; Text writes delimited text in the code page (NoEncoding:
  // UTF-8, with its byte-order mark when the stream stands at position 0). The stream form
  // writes at the stream's position and does not rewind it. The file form makes a new file:
  // an existing one raises, unless AllowOverwritingFiles; any failure leaves an existing
  // file as it was and no file of its own behind.
  virtual void Save(TStream& stream, TFileFormats fileFormat, char16_t delimiter, int encoding) = 0;
  virtual void Save(u16v fileName, TFileFormats fileFormat, char16_t delimiter, int encoding) = 0;
  bool Get_AllowOverwritingFiles() const { return FAllowOverwritingFiles; }
  void Set_AllowOverwritingFiles(bool value) { FAllowOverwritingFiles = value; }

  void Recalc() { Recalc(true); }
  virtual void Recalc(bool forced) = 0;

  // The sheet the queries without a sheet argument address; 0 while no file is open.
  virtual int32_t Get_ActiveSheet() const = 0;
  // 1 .. SheetCount, else core message 5 naming "ActiveSheet".
  virtual void Set_ActiveSheet(int32_t sheet) = 0;
  virtual int32_t Get_SheetCount() const = 0;
  // The number of cell formats; a format index outside 0 .. FormatCount - 1 reads as 0.
  virtual int32_t Get_FormatCount() const = 0;

  // The row slots of the active sheet's cell store.
  virtual int32_t RowCount() const = 0;
  virtual int32_t GetRowCount(int32_t sheet) const = 0;
  // The highest column holding a cell record in any row (format-only cells count), 0
  // without cells; with column formats at least the columns that column records describe.
  virtual int32_t GetColCount(int32_t sheet, bool includeColumnFormats) const = 0;
  int32_t ColCount() const { return GetColCount(OpenActiveSheet(), true); }
  int32_t ColCountOnlyData() const { return GetColCount(OpenActiveSheet(), false); }

  // The cells of one row by position: the number of cell records; the position of the cell
  // at a column, or of the first right of it (count + 1 when all lie left), 0 for an empty
  // row; the column at a position, 0 outside the row's cells.
  virtual int32_t ColCountInRow(int32_t row) const = 0;
  virtual int32_t ColToIndex(int32_t row, int32_t col) const = 0;
  virtual int32_t ColFromIndex(int32_t row, int32_t index) const = 0;
  virtual bool IsEmptyRow(int32_t row) const = 0;

  // Value and cell format (-1: no cell) of the cell at a position of a row; a position past
  // the row's cells raises reader message 38.
  virtual TCellValue GetCellValueIndexed(int32_t sheet, int32_t row, int32_t index, int32_t& xf) const = 0;
  TCellValue GetCellValueIndexed(int32_t row, int32_t index, int32_t& xf) const {
    return GetCellValueIndexed(OpenActiveSheet(), row, index, xf);
  }
  // The same by column; the empty value and -1 where no cell is.
  virtual TCellValue GetCellValue(int32_t sheet, int32_t row, int32_t col, int32_t& xf) const = 0;
  TCellValue GetCellValue(int32_t row, int32_t col, int32_t& xf) const {
    return GetCellValue(OpenActiveSheet(), row, col, xf);
  }
  TCellValue GetCellValue(int32_t row, int32_t col) const {
    int32_t xf = -1;
    return GetCellValue(row, col, xf);
  }

  // The number-format string of a cell format: its stored FORMAT, else the built-in
  // format of its id, else "" (General).
  virtual u16 GetFormatString(int32_t xf) const = 0;
  virtual TVadFormat GetFormat(int32_t xf) const = 0;
  // The text a cell displays, its format index clamped as in the text export.
  // color receives the colour the applied section asks for.
  virtual TRichString GetStringFromCell(int32_t sheet, int32_t row, int32_t col, int32_t& xf,
                                        TUIColor& color) const = 0;
  TRichString GetStringFromCell(int32_t row, int32_t col, int32_t& xf, TUIColor& color) const {
    color = TUIColor::EmptyColor();
    return GetStringFromCell(OpenActiveSheet(), row, col, xf, color);
  }
  TRichString GetStringFromCell(int32_t row, int32_t col) const {
    int32_t xf = -1;
    TUIColor color;
    return GetStringFromCell(row, col, xf, color);
  }

  // The format indexes of a cell, row and column; -1 for none.
  virtual int32_t GetCellFormat(int32_t sheet, int32_t row, int32_t col) const = 0;
  int32_t GetCellFormat(int32_t row, int32_t col) const { return GetCellFormat(OpenActiveSheet(), row, col); }
  virtual int32_t GetRowFormat(int32_t sheet, int32_t row) const = 0;
  virtual int32_t GetColFormat(int32_t sheet, int32_t col) const = 0;
  // The format a cell shows: its own, else its row's, else its column's, else 0.
  int32_t GetCellVisibleFormat(int32_t row, int32_t col) const;
  // That format whole.
  TVadFormat GetCellVisibleFormatDef(int32_t row, int32_t col) const {
    return GetFormat(GetCellVisibleFormat(row, col));
  }

  virtual bool GetRowHidden(int32_t sheet, int32_t row) const = 0;
  bool GetRowHidden(int32_t row) const { return GetRowHidden(OpenActiveSheet(), row); }
  virtual bool GetColHidden(int32_t sheet, int32_t col) const = 0;
  bool GetColHidden(int32_t col) const { return GetColHidden(OpenActiveSheet(), col); }

  // ---- a new workbook ----
  // An empty workbook of sheetCount sheets ("Sheet1" ...), 1 .. 65531, else core message 5
  // naming "SheetCount". The version is accepted for every format: their empty workbooks
  // differ in nothing a caller of this program sees.
  virtual void NewFile(int32_t sheetCount, TExcelFileFormat version) = 0;
  void NewFile(int32_t sheetCount) { NewFile(sheetCount, TExcelFileFormat::v2003); }
  void NewFile() { NewFile(3); }

  // ---- sheets ----
  virtual u16 Get_ActiveSheetByName() const = 0;
  // Core message 9 when no sheet has that name.
  virtual void Set_ActiveSheetByName(u16v name) = 0;
  virtual int32_t Get_SheetCountVisible() const = 0;
  // The number of sheets read so far (all of them once an open has returned).
  virtual int32_t PartialSheetCount() const = 0;
  // 0 visible, 1 hidden, 2 very hidden (TSheetVisibility).
  virtual int32_t GetSheetVisible(int32_t sheet) const = 0;
  virtual void SetSheetVisible(int32_t sheet, int32_t visibility) = 0;
  virtual bool GetSheetSelected(int32_t sheet) const = 0;
  virtual void SetSheetSelected(int32_t sheet, bool value) = 0;
  // 0 worksheet, 1 chart, 2 dialog, 3 macro sheet, 4 other.
  virtual int32_t GetSheetType(int32_t sheet) const = 0;
  // The sheet's tab id (its position + 1 when the file gives none), and back; -1 for none.
  virtual int64_t GetSheetID(int32_t sheet) const = 0;
  virtual int32_t GetSheetIndexFromID(int64_t id) const = 0;
  // 1 .. SheetCount; core message 5 naming "FirstSheetVisible".
  virtual int32_t Get_FirstSheetVisible() const = 0;
  virtual void Set_FirstSheetVisible(int32_t sheet) = 0;
  // count empty sheets (copyFrom 0) or copies of sheet copyFrom (values and formats) before
  // insertBefore; the checks name "SheetFrom", "SheetDest" and "SheetCount".
  // sourceWorkbook: the workbook object copyFrom counts in (null, or this object, for this
  // one). Copies from another workbook carry their formats into this one's lists and take
  // the source sheet's name where it is free.
  virtual void InsertAndCopySheets(int32_t copyFrom, int32_t insertBefore, int32_t count,
                                   TExcelFile* sourceWorkbook) = 0;
  void InsertAndCopySheets(int32_t copyFrom, int32_t insertBefore, int32_t count) {
    InsertAndCopySheets(copyFrom, insertBefore, count, nullptr);
  }
  // Copies of the listed sheets of sourceWorkbook (which must be given: core message 0x3C)
  // before insertBefore, in the order listed.
  virtual void InsertAndCopySheets(std::span<const int32_t> sheets, int32_t insertBefore,
                                   TExcelFile* sourceWorkbook) = 0;
  virtual void ClearSheet(int32_t sheet) = 0;
  // count sheets from the active one on; count must be 1 .. SheetCount - ActiveSheet + 1
  // (core message 5 naming "SheetCount") and leave a sheet (reader message 0x2A).
  virtual void DeleteSheet(int32_t count) = 0;

  // ---- the active sheet's window, page setup and protection ----
  virtual int32_t Get_SheetZoom() const = 0;
  virtual void Set_SheetZoom(int32_t percent) = 0;
  virtual int32_t Get_SheetOptions() const = 0;
  virtual void Set_SheetOptions(int32_t options) = 0;
  virtual bool Get_ShowGridLines() const = 0;
  virtual void Set_ShowGridLines(bool value) = 0;
  virtual void Set_HideZeroValues(bool value) = 0;
  virtual int32_t Get_DefaultRowHeight() const = 0;
  virtual void Set_DefaultRowHeight(int32_t height) = 0;
  virtual int32_t Get_DefaultColWidth() const = 0;
  virtual void Set_DefaultColWidth(int32_t width) = 0;
  virtual const TSheetSettings& Get_SheetSettings() const = 0;
  virtual u16 Get_PageHeader() const = 0;
  virtual void Set_PageHeader(u16v text) = 0;
  virtual u16 Get_PageFooter() const = 0;
  virtual void Set_PageFooter(u16v text) = 0;
  virtual TPageSetup Get_PageSetup() const = 0;
  virtual void Set_PageSetup(const TPageSetup& setup) = 0;
  virtual bool Get_PrintLandscape() const = 0;
  virtual void Set_PrintLandscape(bool value) = 0;
  virtual bool Get_PrintToFit() const = 0;
  virtual void Set_PrintToFit(bool value) = 0;
  virtual TPrintMargins GetPrintMargins() const = 0;
  virtual void SetPrintMargins(const TPrintMargins& margins) = 0;
  virtual int32_t Get_HPageBreakCount() const = 0;
  virtual int32_t Get_VPageBreakCount() const = 0;
  // Rows and columns 0 .. limit + 1: a break after that row or column (0: before the first).
  virtual bool HasHPageBreak(int32_t row) const = 0;
  virtual bool HasVPageBreak(int32_t col) const = 0;
  virtual void InsertHPageBreak(int32_t row) = 0;
  virtual void InsertVPageBreak(int32_t col) = 0;
  virtual void DeleteHPageBreak(int32_t row) = 0;
  virtual void DeleteVPageBreak(int32_t col) = 0;
  virtual void ClearPageBreaks() = 0;
  virtual bool Get_HasSheetPassword() const = 0;
  virtual int32_t Get_SheetProtectionOptions() const = 0;
  virtual void Set_SheetProtectionOptions(int32_t options) = 0;
  virtual int32_t Get_HyperLinkCount() const = 0;
  virtual bool Get_OutlineSummaryRowsBelowDetail() const = 0;
  virtual bool Get_OutlineSummaryColsRightToDetail() const = 0;

  // The name macros know the active sheet by; empty when it has none. Setting it in a
  // workbook with macros raises reader message 0x30.
  virtual u16 Get_SheetCodeName() const = 0;
  virtual void Set_SheetCodeName(u16v name) = 0;
  // The active sheet's tab colour; the automatic colour when it has none.
  virtual TExcelColor Get_SheetTabColor() const = 0;
  // An RGB colour is kept opaque, a palette entry (1..56) as the RGB it has in this
  // workbook's palette, and the automatic colour removes the tab colour. A palette index
  // outside the palette raises core message 5; a theme colour raises core message 6 (no
  // theme colours to choose from), as the workbook keeps no theme to give it an RGB value.
  virtual void Set_SheetTabColor(const TExcelColor& color) = 0;

  // ---- the workbook's protection ----
  virtual bool Get_HasWorkbookPassword() const = 0;
  virtual TWorkbookProtection Get_WorkbookProtectionOptions() const = 0;
  virtual void Set_WorkbookProtectionOptions(const TWorkbookProtection& options) = 0;
  virtual bool Get_HasModifyPassword() const = 0;
  virtual bool Get_RecommendReadOnly() const = 0;
  virtual void Set_RecommendReadOnly(bool value) = 0;
  virtual bool Get_HasSharedWorkbookPassword() const = 0;
  virtual TSharedWorkbookProtection Get_SharedWorkbookProtectionOptions() const = 0;
  virtual void Set_SharedWorkbookProtectionOptions(const TSharedWorkbookProtection& options) = 0;
  // The user who last wrote the file.
  virtual u16 Get_WriteAccess() const = 0;
  virtual void Set_WriteAccess(u16v userName) = 0;
  // Whether the file holds macros (an XLSM package, or a binary file with a macro project).
  virtual bool HasMacros() const = 0;

  // ---- file properties: whether a save keeps the file's dates (cleared by each open) ----
  virtual bool Get_PreserveCreationDate() const = 0;
  virtual void Set_PreserveCreationDate(bool value) = 0;
  virtual bool Get_PreserveModifiedDate() const = 0;
  virtual void Set_PreserveModifiedDate(bool value) = 0;

  // ---- object settings ----
  // 100 .. 500, else core message 5 naming "ScreenScaling".
  virtual int32_t Get_ScreenScaling() const = 0;
  virtual void Set_ScreenScaling(int32_t percent) = 0;

  // ---- row and column queries ----
  virtual int32_t GetRowOptions(int32_t sheet, int32_t row) const = 0;
  virtual int32_t GetColOptions(int32_t sheet, int32_t col) const = 0;
  // Twips; a row without a record has the sheet's default height.
  virtual int32_t GetRowHeight(int32_t sheet, int32_t row) const = 0;
  int32_t GetRowHeight(int32_t row, bool hiddenIsZero) const {
    if (hiddenIsZero && GetRowHidden(row)) return 0;
    return GetRowHeight(OpenActiveSheet(), row);
  }
  // 1/256 of a character; a column without a record has the default width.
  virtual int32_t GetColWidth(int32_t sheet, int32_t col) const = 0;
  virtual int32_t DefaultRowHeightVisual() const = 0;
  virtual bool GetAutoRowHeight(int32_t row) const = 0;
  virtual bool IsNotFormattedCol(int32_t col) const = 0;
  // The column records (first and last 1-based column each) that cover first .. last.
  virtual std::vector<TXlsCellRange> GetColumnBlocks(int32_t sheet, int32_t firstCol, int32_t lastCol) const = 0;
  virtual THVadAlignment GetFormatHorizontalAlign(int32_t sheet, int32_t row, int32_t col) const = 0;
  virtual bool GetFormatWraps(int32_t sheet, int32_t row, int32_t col) const = 0;

  // ---- keep-together levels of the active sheet ----
  // Levels 0 .. 2147483647 (core message 5 naming "Level"); replace sets the level, else the
  // higher of the old and the new stands.
  virtual void KeepRowsTogether(int32_t row1, int32_t row2, int32_t level, bool replace) = 0;
  virtual void KeepColsTogether(int32_t col1, int32_t col2, int32_t level, bool replace) = 0;
  virtual int32_t GetKeepRowsTogether(int32_t row) const = 0;
  virtual int32_t GetKeepColsTogether(int32_t col) const = 0;
  virtual bool HasKeepRowsTogether() const = 0;
  virtual bool HasKeepColsTogether() const = 0;

  // ---- merged cells of the active sheet ----
  virtual int32_t Get_CellMergedListCount() const = 0;
  // The merged area holding the cell, or the cell itself (1-based).
  virtual TXlsCellRange CellMergedBounds(int32_t row, int32_t col) const = 0;
  // 1 .. CellMergedListCount, else core message 5 naming "CellMergedIndex".
  virtual TXlsCellRange CellMergedList(int32_t index) const = 0;
  // Walks the merged areas that cross row, from list position index (0 to start) on: the
  // next one whose first column is col or right of it; index moves past it. A null range
  // when there is none.
  virtual TXlsCellRange CellMergedNext(int32_t row, int32_t col, int32_t& index) const = 0;
  virtual void MergeCells(int32_t row1, int32_t col1, int32_t row2, int32_t col2) = 0;
  virtual void UnMergeCells(int32_t row1, int32_t col1, int32_t row2, int32_t col2) = 0;
  virtual void UnMergeAllCellsInRange(const TXlsCellRange& range) = 0;

  // ---- cell writing ----
  // Sets NeedsRecalc. xf -1 keeps the cell's own format (0 for a new cell).
  virtual void SetCellValue(int32_t sheet, int32_t row, int32_t col, const TCellValue& value, int32_t xf) = 0;
  void SetCellValue(int32_t row, int32_t col, const TCellValue& value, int32_t xf = -1) {
    SetCellValue(OpenActiveSheet(), row, col, value, xf);
  }
  // The value a typed text stands for, and the format that suits it (xf may change).
  virtual TCellValue ConvertString(const TRichString& text, int32_t& xf, const TDateFormats& dateFormats) = 0;
  virtual void SetCellFromString(int32_t sheet, int32_t row, int32_t col, const TRichString& text, int32_t xf,
                                 const TDateFormats& dateFormats) = 0;
  void SetCellFromString(int32_t row, int32_t col, const TRichString& text, int32_t xf = -1) {
    SetCellFromString(OpenActiveSheet(), row, col, text, xf, {});
  }

  // One cell of sourceWorkbook (null: this one) onto a cell of this one. A formula is
  // written again for its new cell: relative references keep their distance, and it keeps
  // its cached result only where it stays at its own row and column. A reference to a
  // sheet this workbook lacks becomes a reference to a missing sheet (#REF!); a formula
  // that cannot be written here at all becomes the value it showed. An empty source cell
  // empties the value of a destination cell that exists.
  virtual void CopyCell(TExcelFile* sourceWorkbook, int32_t sourceSheet, int32_t destSheet, int32_t sourceRow,
                        int32_t sourceCol, int32_t destRow, int32_t destCol, TCellCopyMode mode) = 0;
  // The column settings (width, format, options) of columns firstCol .. lastCol of a sheet
  // of sourceWorkbook (null: this one) onto the active sheet from destCol on; the columns
  // the source does not describe stay as they are.
  virtual void CopyColFormats(TExcelFile* sourceWorkbook, int32_t sourceSheet, int32_t firstCol, int32_t lastCol,
                              int32_t destCol) = 0;

  // ---- comments ----
  // Sets the comment of a cell of the active sheet (row and column 1-based), replacing the
  // one there. A comment never reaches the exported text. The box properties are not
  // kept: nothing on the reading road shows a box.
  virtual void SetComment(int32_t row, int32_t col, const TRichString& text, const TCommentProperties& properties) = 0;
  // The text as one formatting run from its first character ("Tahoma", 9 points, colour
  // ARGB 0, no style) in a standard box at the cell.
  void SetComment(int32_t row, int32_t col, u16v text) {
    const TRTFRun run = TRTFRun::Create(
        0, TVadFont::Create(u"Tahoma", 180, TExcelColor::FromArgb(0), 0, TVadUnderline::None, 0, 0, TFontScheme::None));
    SetComment(row, col, TRichString(u16(text), std::span<const TRTFRun>(&run, 1)),
               TCommentProperties::CreateStandard(row, col));
  }

  // ---- formats, fonts and styles ----
  virtual int32_t AddFormat(const TVadFormat& format) = 0;
  virtual void SetFormat(int32_t xf, const TVadFormat& format) = 0;
  virtual void SetFont(int32_t fontIndex, const TVadFont& font) = 0;
  virtual int32_t Get_FontCount() const = 0;
  virtual void SetCellFormat(int32_t sheet, int32_t row, int32_t col, int32_t xf) = 0;
  void SetCellFormat(int32_t row, int32_t col, int32_t xf) { SetCellFormat(OpenActiveSheet(), row, col, xf); }
  // Every position of the range shows the format; a range of whole columns (or rows) sets
  // their column (row) formats instead and gives only the cells already there the format.
  // Another range is carried by blank cells, row formats or column formats, whichever adds
  // the fewest cells, every position outside keeping the format it showed; core message 28
  // naming the range, before any change, when that is more than TRangeFormatter::MaxNewCells.
  virtual void SetCellFormat(int32_t row1, int32_t col1, int32_t row2, int32_t col2, int32_t xf) = 0;
  // The parts of format that apply marks, merged into the format each position of the range
  // shows (its cell's, else its row's, else its column's); the other parts stay as they were.
  // exteriorBorders: the four sides go only around the range (the left border to its first
  // column ...), the inner cells keep theirs. Whole columns or rows merge into their column
  // or row formats and the cells already there; another range is carried and refused as the
  // form above.
  virtual void SetCellFormat(int32_t row1, int32_t col1, int32_t row2, int32_t col2, const TVadFormat& format,
                             const TVadApplyFormat& apply, bool exteriorBorders) = 0;
  virtual int32_t Get_StyleCount() const = 0;
  // 1 .. StyleCount.
  virtual u16 GetStyleName(int32_t index) const = 0;
  // Core message 156 for a name that is no style.
  virtual TVadFormat GetStyle(u16v name) const = 0;
  // Makes the named style's format (marked as a style); a new name adds the style, a
  // built-in name as that built-in style. The cell formats based on the style follow it.
  // Core message 154 or 155 for an invalid name.
  virtual void SetStyle(u16v name, const TVadFormat& format) = 0;
  // Only user-defined styles: core message 156 when there is no such style, 158 for a
  // built-in one, 157 when the new name is taken, 154 or 155 when it is invalid.
  virtual void RenameStyle(u16v oldName, u16v newName) = 0;
  // Only user-defined styles (core messages 156, 159); the cell formats based on the style
  // are based on Normal afterwards and take its parts they followed.
  virtual void DeleteStyle(u16v name) = 0;
  static u16 GetBuiltInStyleName(int32_t builtInId, int32_t level);
  static bool TryGetBuiltInStyleType(u16v name, int32_t& builtInId, int32_t& level);

  // ---- row and column settings of the active sheet ----
  virtual void SetRowFormat(int32_t row, int32_t xf) = 0;
  virtual void SetColFormat(int32_t col, int32_t xf) = 0;
  // The partial forms: merged into the row's (columns') format and into every cell of the
  // row (columns) that exists.
  virtual void SetRowFormat(int32_t row, const TVadFormat& format, const TVadApplyFormat& apply) = 0;
  virtual void SetColFormat(int32_t firstCol, int32_t lastCol, const TVadFormat& format,
                            const TVadApplyFormat& apply) = 0;
  void SetColFormat(int32_t col, const TVadFormat& format, const TVadApplyFormat& apply) {
    SetColFormat(col, col, format, apply);
  }
  virtual void SetRowOptions(int32_t row, int32_t options) = 0;
  virtual void SetColOptions(int32_t col, int32_t options) = 0;
  virtual void SetRowHeight(int32_t row, int32_t height) = 0;
  virtual void SetColWidth(int32_t firstCol, int32_t lastCol, int32_t width) = 0;
  void SetColWidth(int32_t col, int32_t width) { SetColWidth(col, col, width); }
  virtual void SetRowHidden(int32_t row, bool hidden) = 0;
  virtual void SetColHidden(int32_t firstCol, int32_t lastCol, bool hidden) = 0;
  void SetColHidden(int32_t col, bool hidden) { SetColHidden(col, col, hidden); }

  // ---- argument checks ----
  // Core message 6 when min > max, 5 naming the parameter when value lies outside them.
  static void CheckRange(int64_t value, int64_t min, int64_t max, TVadParam param);
  // An open file; every range not null (core message 28) with both corners inside the grid.
  void CheckRanges(std::span<const TXlsCellRange> ranges) const;

 protected:
  // Core message 3 for a row, 4 for a column outside 1 .. limit + 1.
  static void CheckRow(int32_t row);
  static void CheckCol(int32_t col);
  // The active sheet, or core message 2 while no file is open.
  int32_t OpenActiveSheet() const {
    const int32_t sheet = Get_ActiveSheet();
    if (sheet < 1) TVadMessages::ThrowException(TVadErr::NoOpenFile);
    return sheet;
  }

 private:
  bool FAllowOverwritingFiles = false;
};

inline int32_t TExcelFile::GetCellVisibleFormat(int32_t row, int32_t col) const {
  const int32_t sheet = OpenActiveSheet();
  int32_t xf = GetCellFormat(sheet, row, col);
  if (xf < 0) xf = GetRowFormat(sheet, row);
  if (xf < 0) xf = GetColFormat(sheet, col);
  return xf < 0 ? 0 : xf;
}

}  // namespace moravex
