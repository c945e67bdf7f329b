// The sections of a workbook and its sheets.
//
// A sheet is a section (Section.h) of a workbook. It holds its cells, its row and
// column settings and its sheet-level records, and loads its substream by calling the
// record loader back until the substream's EOF has arrived. Loading makes four kinds:
// worksheets, macro sheets, chart sheets and sheets this reader does not interpret, which
// keep their records as read so the sheet indexes stay in step with the sheet directory.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "platform/TextUtils.h"
#include "spreadsheet/core/ByteStreams.h"
#include "spreadsheet/model/CellList.h"
#include "spreadsheet/model/ColumnInfo.h"
#include "spreadsheet/model/CommentList.h"
#include "spreadsheet/model/LazyPart.h"
#include "spreadsheet/model/RecordBase.h"
#include "spreadsheet/model/SectionRecords.h"
#include "spreadsheet/model/SheetSettings.h"
#include "spreadsheet/workbook/Section.h"
#include "spreadsheet/workbook/SheetRecords.h"

namespace moravex {

class TRecordLoader;
class TWorkbookGlobals;

// Sheet kinds as Get_SheetType reports them.
namespace SheetType {
constexpr int32_t Worksheet = 0;
constexpr int32_t Chart = 1;
constexpr int32_t Dialog = 2;
constexpr int32_t Macro = 3;
constexpr int32_t Other = 4;
}  // namespace SheetType

// A fresh random sheet id.
TGuid NewSheetGuid();

// The loader's scratch for one record: its row, column and XF.
class TRCX {
 public:
  int32_t Row = 0;
  int32_t Col = 0;
  int32_t XF = 0;
};

class TSheet : public TBaseSection {
 public:
  // globals: the workbook's, not owned; they outlive the sheet. macro: a macro sheet (its
  // cells read like a worksheet's, so the cell store is not told).
  TSheet(TWorkbookGlobals& globals, const TGuid& sheetId, bool macro = false);
  ~TSheet() override;

  TWorkbookGlobals& Globals() const { return FGlobals; }
  const TGuid& SheetId() const { return FSheetId; }
  TSheetGlobals& SheetGlobals() { return FSheetGlobals; }
  const TSheetGlobals& SheetGlobals() const { return FSheetGlobals; }
  TCellList& Cells() { return FCells; }
  const TCellList& Cells() const { return FCells; }
  // The column runs and widths. Most sheets set none: the list is made on the first
  // non-const call, and reads as a new one until then.
  TColInfoList& Columns();
  const TColInfoList& Columns() const;
  // Merged areas, page setup, protection and the other settings outside the cells. Most
  // sheets keep the defaults: the settings are made on the first non-const call, and read
  // as a new sheet's until then.
  TSheetSettings& Settings() { return FRare.Edit().Settings.Edit(); }
  const TSheetSettings& Settings() const { return FRare.Get().Settings.Get(); }
  TSheetWindow& Window() { return FWindow; }
  const TSheetWindow& Window() const { return FWindow; }
  // Records of the sheet kept as read (an unsupported or chart sheet keeps all of its own);
  // made, as the settings are, on the first non-const call.
  TMiscRecordList& MiscRecords() { return FRare.Edit().MiscRecords.Edit(); }
  const TMiscRecordList& MiscRecords() const { return FRare.Get().MiscRecords.Get(); }
  TDimensionsRecord* Dimensions() const { return FDimensions.get(); }
  void SetDimensions(std::unique_ptr<TDimensionsRecord> record) { FDimensions = std::move(record); }

  // 0 worksheet, 1 chart, 2 dialog sheet, 3 macro sheet, 4 other.
  virtual int32_t Get_SheetType() const = 0;

  // A worksheet or macro sheet: calls the loader for each record until the sheet's EOF
  // has arrived, then completes the sheet.
  void LoadFromStream(TRecordLoader& loader, std::unique_ptr<TBOFRecord> bof) override;
  // BOF, EOF, GUTS, DEFAULTROWHEIGHT and WINDOW2 when missing: a new sheet's.
  virtual void EnsureRequiredRecords();

  // 0-based. False without a ROW record / a column run.
  bool GetRowHidden(int32_t row) const;
  bool GetColHidden(int32_t col) const;
  // The DEFAULTROWHEIGHT record's height (255 without one) and flags (0 without one).
  int32_t Get_DefRowHeight() const;
  int32_t Get_DefRowFlags() const;
  // Makes the record when missing.
  void Set_DefRowHeight(int32_t height);
  // The end of loading: ROW records that say no more than the defaults go (the cell store's
  // operation, with this sheet's defaults), except those of rows holding a note.
  void DeleteEmptyRowRecords();
  // A note (cell comment) anchored in row (0-based): the row keeps its ROW record.
  void AddNoteRow(int32_t row) { FRare.Edit().NoteRows.Edit().Rows.insert(row); }
  // The cell comments (made from the older formats' notes); made on the first non-const call.
  TCommentList& Comments() { return FRare.Edit().Comments.Edit(); }
  const TCommentList& Comments() const { return FRare.Get().Comments.Get(); }
  bool HasNotes(int32_t row) const { return FRare.Get().NoteRows.Get().HasNotes(row); }

  bool Get_Selected() const { return FWindow.Get_Selected(); }
  // Also tells the workbook that its record of the one selected sheet no longer holds.
  void Set_Selected(bool value);
  bool Get_HideZeroValues() const { return FWindow.Get_HideZeroValues(); }

  // The column's XF; a column without a run gets one of the default width. resetCells is
  // for editing and has no effect on a sheet being read.
  void SetColFormat(int32_t col, int32_t xf, bool resetCells);
  // A new file's first sheet: the window, default row height, column records and the
  // settings above go back to those of a new sheet (selected, showing zeros); cells stay.
  void ResetSheetSettings();
  // The page setup came from an XLSX package (kept for writing).
  void InitXlsx() { FFromXlsx = true; }
  bool Get_FromXlsx() const { return FFromXlsx; }

 protected:
  // Worksheets and macro sheets: the column widths may come from a STANDARDWIDTH record.
  void MayUseStandardWidth() {
    FMayUseStandardWidth = true;
    if (FColumns != nullptr) FColumns->Set_MayUseStandardWidth(true);
  }

 private:
  // The end of a substream's loading: BOF and EOF when missing. GUTS, DEFAULTROWHEIGHT and
  // WINDOW2 stay unmade where the file has none: every reader takes a missing one as the
  // defaults a made one holds, whatever writes one makes it first, and a workbook may hold
  // thousands of sheets, where three made-up records each cost more than a sheet's cell.
  void EnsureLoadedRecords();

  TWorkbookGlobals& FGlobals;
  TGuid FSheetId;
  TSheetGlobals FSheetGlobals;
  // Made by Columns(); a worksheet's and a macro sheet's may use the STANDARDWIDTH.
  std::unique_ptr<TColInfoList> FColumns;
  std::unique_ptr<TDimensionsRecord> FDimensions;
  // Laid in the sheet rather than beside it: one heap block less for each of the thousands
  // of sheets a workbook may hold.
  TCellList FCells;
  TSheetWindow FWindow;
  bool FMayUseStandardWidth = false;
  bool FFromXlsx = false;

  // The rows that hold notes; one entry per NOTE record read, so bounded by the input.
  struct TNoteRows : INotesQuery {
    std::unordered_set<int32_t> Rows;
    bool HasNotes(int32_t row) const override { return Rows.count(row) != 0; }
  };
  // The parts a sheet of a few cells seldom has, behind one pointer made with the first of
  // them; each part is still made on its own first write.
  struct TRareParts {
    TLazyPart<TMiscRecordList> MiscRecords;
    TLazyPart<TSheetSettings> Settings;
    TLazyPart<TNoteRows> NoteRows;
    TLazyPart<TCommentList> Comments;
  };
  TLazyPart<TRareParts> FRare;
};

class TWorkSheet : public TSheet {
 public:
  TWorkSheet(TWorkbookGlobals& globals, const TGuid& sheetId);
  // 2 when the WSBOOL dialog flag is set, else 0.
  int32_t Get_SheetType() const override;
};

class TMacroSheet : public TSheet {
 public:
  TMacroSheet(TWorkbookGlobals& globals, const TGuid& sheetId);
  int32_t Get_SheetType() const override { return SheetType::Macro; }
  bool Get_International() const { return FInternational; }
  void Set_International(bool value) { FInternational = value; }

 private:
  bool FInternational = false;
};

// A sheet this reader does not interpret (modules, workspaces, ...): its whole substream,
// nested BOF/EOF pairs included, is kept in MiscRecords.
class TVadUnsupportedSheet : public TSheet {
 public:
  TVadUnsupportedSheet(TWorkbookGlobals& globals, const TGuid& sheetId);
  int32_t Get_SheetType() const override { return SheetType::Other; }
  void LoadFromStream(TRecordLoader& loader, std::unique_ptr<TBOFRecord> bof) override;
};

// A chart sheet: charts are not read, so its substream (with the charts nested in it) is
// kept as read, like an unsupported sheet; it still takes its place in the sheet list.
class TVadChart : public TVadUnsupportedSheet {
 public:
  using TVadUnsupportedSheet::TVadUnsupportedSheet;
  int32_t Get_SheetType() const override { return SheetType::Chart; }
};

// The sheets of a workbook in tab order; owns them.
class TSheetList {
 public:
  // The new sheet's index.
  int32_t Add(std::unique_ptr<TSheet> sheet);
  int32_t Get_Count() const { return static_cast<int32_t>(FSheets.size()); }
  // "Index out of bounds" outside 0 .. Get_Count - 1.
  TSheet& Get_Item(int32_t index) const;
  // Editing: sheet goes to position (0 .. Get_Count); count sheets go from position.
  void Insert(int32_t position, std::unique_ptr<TSheet> sheet);
  void Delete(int32_t position, int32_t count);
  // The index of the first sheet with that id, or -1.
  int32_t FindSheetID(const TGuid& sheetId) const;

 private:
  std::vector<std::unique_ptr<TSheet>> FSheets;
};

}  // namespace moravex
