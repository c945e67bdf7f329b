// The workbook globals: everything of a workbook that lies outside its sheets. The sheet
// directory, the shared strings, the cell and style formats with their fonts, number
// formats, styles, borders and fills, the defined names and external references with the
// function cache that parsed formulas share, the WINDOW1 records (the active sheet) and the
// workbook-wide flags such as the 1904 date system.
//
// The BIFF globals substream is loaded into it record by record (the loader stores each
// record in its place); the XLSX reader fills the same members from the workbook and styles
// parts. The formula model reaches the sheet directory, names, references and function
// cache through FormulaServices(), which the workbook object forwards to.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/TextUtils.h"
#include "spreadsheet/core/ExcelFileQueries.h"
#include "spreadsheet/formula/FormulaWorkbookServices.h"
#include "spreadsheet/formula/FunctionCache.h"
#include "spreadsheet/formula/NameRecordList.h"
#include "spreadsheet/model/BorderList.h"
#include "spreadsheet/model/FontRecord.h"
#include "spreadsheet/model/FormatRecord.h"
#include "spreadsheet/model/RecordBase.h"
#include "spreadsheet/model/References.h"
#include "spreadsheet/model/SST.h"
#include "spreadsheet/model/SectionRecords.h"
#include "spreadsheet/model/SheetDirectory.h"
#include "spreadsheet/model/SheetSettings.h"
#include "spreadsheet/model/StyleRecord.h"
#include "spreadsheet/model/XFExtRecord.h"
#include "spreadsheet/model/XFRecord.h"
#include "spreadsheet/workbook/RecordLoader.h"
#include "spreadsheet/workbook/Section.h"

namespace moravex {

// The calculation settings a file stores (REFMODE, SAVERECALC and the XLSX calcPr values).
struct TCalcOptions {
  bool A1 = true;           // REFMODE: false when the file asks for R1C1 references
  bool SaveRecalc = true;   // recalculate before saving
  int32_t CalcMode = 1;     // 0 manual, 1 automatic, 2 automatic except tables
  int32_t CalcCount = 100;  // iteration count
  bool Iteration = false;
  double Delta = 0.001;
};

// Workbook options the XLSX reader sets; kept only to be written back.
struct TWorkbookOptions {
  u16 CodeName;
  u16 FileVersionCodeName;  // the XML fileVersion's code name
  int32_t UpdateLinks = 0;
  bool HideBorderUnselLists = false;
  bool SaveExternalLinkValues = true;
  bool CheckCompatibility = true;
  bool AutoCompressPictures = false;
  int32_t MultithreadRecalc = -1;  // negative: no setting
  bool ForceFullRecalc = false;
};

// What the globals keep while their BIFF substream loads: the XFCRC record (none until
// read) and the XFEXT records met, which extend the XFs only when they belong to them.
class TWorkbookLoader {
 public:
  std::unique_ptr<TXFCRCRecord> XFCRC;
  TXFExtRecordList XFExts;
};

class TWorkbookGlobals : public TBaseSection, public ISheetPositions {
 public:
  // owner: the workbook object, not owned (may be null); the cell stores ask it for fonts.
  explicit TWorkbookGlobals(TExcelFileQueries* owner);
  ~TWorkbookGlobals() override;

  TExcelFileQueries* Owner() const { return FOwner; }

  // Tables.
  TBoundSheetList& BoundSheets() { return FBoundSheets; }
  const TBoundSheetList& BoundSheets() const { return FBoundSheets; }
  TFontRecordList& Fonts() { return FFonts; }
  const TFontRecordList& Fonts() const { return FFonts; }
  TFormatRecordList& Formats() { return FFormats; }
  const TFormatRecordList& Formats() const { return FFormats; }
  TXFRecordList& StyleXF() { return FStyleXF; }
  const TXFRecordList& StyleXF() const { return FStyleXF; }
  TXFRecordList& CellXF() { return FCellXF; }
  const TXFRecordList& CellXF() const { return FCellXF; }
  TStyleRecordList& Styles() { return FStyles; }
  const TStyleRecordList& Styles() const { return FStyles; }
  TBorderList& Borders() { return FBorders; }
  TPatternList& Patterns() { return FPatterns; }
  TNameRecordList& Names() { return FNames; }
  const TNameRecordList& Names() const { return FNames; }
  TReferences& References() { return FReferences; }
  const TReferences& References() const { return FReferences; }
  TSST& SST() { return FSST; }
  const TSST& SST() const { return FSST; }
  TFunctionCache& FunctionCache() { return FFunctionCache; }
  TCalcOptions& CalcOptions() { return FCalcOptions; }
  const TCalcOptions& CalcOptions() const { return FCalcOptions; }
  TWorkbookOptions& Options() { return FOptions; }
  const TWorkbookOptions& Options() const { return FOptions; }
  // Records of the globals kept as read.
  TMiscRecordList& MiscRecords() { return FMiscRecords; }
  // Every table an XF reads or fills.
  TXFTables XFTables();
  // The complete format of a cell XF; an index outside the cell XFs reads cell XF 0 (and a
  // list without XFs the standard format).
  TVadFormat GetCellFormat(int32_t index);
  // Replaces the style XF at index (0..count - 1) by one made from format (a style format)
  // and brings the cell XFs based on it up to date. Style XF 0 is the Normal style, whose
  // font is the workbook's default font 0.
  void ReplaceStyleFormat(int32_t index, const TVadFormat& format);
  // The style XF for the named style made from format (marked as a style): the one the name
  // already has is replaced, else a new one is appended. Returns its index; the caller names
  // it in the style list.
  int32_t AddStyleFormat(const TVadFormat& format, u16v name);
  // What formulas ask of this workbook, over the tables above.
  TFormulaWorkbookServices& FormulaServices() { return FFormulaServices; }

  // The BIFF XF map: exists between InitBiff8X and DestroyBiff8X (null otherwise).
  void InitBiff8X();
  void DestroyBiff8X() { FBiff8XFMap.reset(); }
  TBiff8XFMap* Biff8XFMap() const { return FBiff8XFMap.get(); }

  // WINDOW1 records in file order; the first one counts.
  void AddNewWindow1() { FWindows.emplace_back(); }
  // Stores record in the last slot AddNewWindow1 made (a slot is made when there is none).
  void SetLastWindow1(std::unique_ptr<TWindow1Record> record);
  const std::vector<std::unique_ptr<TWindow1Record>>& Windows() const { return FWindows; }
  // The first WINDOW1's active sheet and first visible tab; without a WINDOW1 record
  // "Index out of bounds" (EnsureRequiredRecords always makes one).
  int32_t Get_ActiveSheet() const;
  void Set_ActiveSheet(int32_t index);
  int32_t GetFirstSheetVisible() const;
  void SetFirstSheetVisible(int32_t index);

  TCodePageRecord* CodePage() const { return FCodePage.get(); }
  void SetCodePage(std::unique_ptr<TCodePageRecord> record) { FCodePage = std::move(record); }

  // Flags.
  bool Dates1904 = false;
  bool PrecisionAsDisplayed = false;  // PRECISION record value / XLSX fullPrecision
  bool FullRecalcOnLoad = false;      // XLSX fullCalcOnLoad; only stored (no engine here)
  int32_t FullRecalcOnLoadMode = 0;
  bool IsXltTemplate = false;
  // The one sheet TWorkbook::Set_ActiveSheet left selected, while no sheet's selection was
  // set since; -1: unknown (the file's own marks, or a sheet set its own). Lets a caller
  // that visits every sheet as the active one switch in constant time, where clearing every
  // sheet's mark on each switch made the visit grow with the square of the sheet count.
  int32_t SoleSelectedSheet = -1;
  bool Backup = false;
  uint16_t HideObj = 0;
  bool RefreshAll = false;
  bool UsesElfs = false;
  // Protection of the workbook's structure and of its change history, the write
  // reservation (none until a file or a caller gives one), its writer and the palette.
  TWorkbookProtection WorkbookProtection;
  TSharedWorkbookProtection SharedWorkbookProtection;
  std::optional<TFileSharing> FileSharing;
  // The file asks to be opened read-only unless the write-reservation password is given
  // (WRITEPROT; an XML fileSharing with a reservationPassword).
  bool WriteProtected = false;
  // The book-extension options, none until a file gives them.
  std::optional<TBookExtension> BookExtension;
  // The build of the calculation engine that last recalculated the file (RECALCID, the
  // XML calcId); 0: not given.
  int64_t RecalcId = 0;
  // The user who last wrote the file (WRITEACCESS; the XML fileSharing userName).
  u16 WriteAccess;
  // Whether the binary file holds a macro project (an OBPROJ record).
  bool HasMacroProject = false;
  TColorPalette Palette;

  // Sheet directory.
  int32_t Get_SheetCount() const override { return FBoundSheets.Count(); }
  u16 GetSheetName(int32_t index) const { return FBoundSheets.Sheets().GetSheetName(index); }
  // The package relationship id of the entry (empty for BIFF files).
  u16 SheetRelationshipId(int32_t index) const;
  int32_t GetSheetVisible(int32_t index) const { return FBoundSheets.Sheets().GetSheetVisible(index); }
  void SetSheetVisible(int32_t index, int32_t value) { FBoundSheets.Sheets().SetSheetVisible(index, value); }
  uint16_t SheetOptionFlags(int32_t index) const;
  // The stream position of the sheet's BOF as its entry states it.
  uint32_t SheetOffset(int32_t index) const override;
  void SheetSetOffset(int32_t index, uint32_t offset);
  void AddBoundSheetFromFile(uint32_t tabId, std::unique_ptr<TBoundSheetRecord> record);

  // The BIFF globals substream, up to and with its EOF.
  void LoadFromStream(TRecordLoader& loader, std::unique_ptr<TBOFRecord> bof) override;
  // What a loaded or new globals section must have: the template BOF (withBOF, when none),
  // an EOF, one WINDOW1, the minimum XFs and styles, one font.
  void EnsureRequiredRecords(bool withBOF);
  // Gives every XF the canonical border and fill object equal to its own.
  void MakeXFUnique();

  // XLSX option setters, kept for writing.
  void Set_CodeName(u16v name) { FOptions.CodeName = u16(name); }
  void Set_UpdateLinks(int32_t value) { FOptions.UpdateLinks = value; }
  void Set_HideBorderUnselLists(bool value) { FOptions.HideBorderUnselLists = value; }
  void Set_SaveExternalLinkValues(bool value) { FOptions.SaveExternalLinkValues = value; }
  void Set_CheckCompatibility(bool value) { FOptions.CheckCompatibility = value; }
  void Set_AutoCompressPictures(bool value) { FOptions.AutoCompressPictures = value; }
  void Set_MultithreadRecalc(int32_t threads) { FOptions.MultithreadRecalc = threads < 0 ? -1 : threads; }
  void Set_ForceFullRecalc(bool value) { FOptions.ForceFullRecalc = value; }

 private:
  void MakeXFsUnique(TXFRecordList& list);
  TWindow1Record& FirstWindow1() const;

  TExcelFileQueries* FOwner;
  TBoundSheetList FBoundSheets;
  TFontRecordList FFonts;
  TFormatRecordList FFormats;
  TXFRecordList FStyleXF;
  TXFRecordList FCellXF;
  TStyleRecordList FStyles;
  TBorderList FBorders;
  TPatternList FPatterns;
  std::unique_ptr<TBiff8XFMap> FBiff8XFMap;
  // Before the names and references, whose parsed formulas share its tokens: it is freed
  // after them.
  TFunctionCache FFunctionCache;
  TNameRecordList FNames;
  TReferences FReferences;
  TSST FSST;
  TCalcOptions FCalcOptions;
  TWorkbookOptions FOptions;
  std::vector<std::unique_ptr<TWindow1Record>> FWindows;
  std::unique_ptr<TCodePageRecord> FCodePage;
  TMiscRecordList FMiscRecords;
  TFormulaWorkbookServices FFormulaServices;
};

}  // namespace moravex
