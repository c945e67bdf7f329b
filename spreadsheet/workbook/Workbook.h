// The in-memory workbook: its globals and its sheets in tab order, and the frame of loading
// either a BIFF record stream or an XLSX package into them.
//
// The BIFF road cuts the stream into substreams at BOF and EOF records and hands each to the
// section it belongs to (the globals, or a new sheet of the kind its BOF names); the XLSX
// road calls the package reader part by part in a fixed order. Sheet i is the sheet of the
// i-th sheet-directory entry: both roads keep the two in step, and a load that leaves sheets
// out fills them in empty, so an index of the directory (the active sheet among them)
// always names a sheet.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/TextUtils.h"
#include "spreadsheet/core/ExcelFileQueries.h"
#include "spreadsheet/workbook/RecordLoader.h"
#include "spreadsheet/workbook/Sheet.h"
#include "spreadsheet/workbook/WorkbookGlobals.h"
#include "spreadsheet/workbook/XlsxRecordLoader.h"

namespace moravex {

class TFileProps;

class TWorkbook {
 public:
  // owner: the workbook object (the globals pass it on to the cell stores); fileProps: its
  // document-properties holder. Neither is owned; either may be null.
  explicit TWorkbook(TExcelFileQueries* owner, TFileProps* fileProps = nullptr);
  ~TWorkbook();
  TWorkbook(const TWorkbook&) = delete;
  TWorkbook& operator=(const TWorkbook&) = delete;

  TWorkbookGlobals& Globals() { return *FGlobals; }
  const TWorkbookGlobals& Globals() const { return *FGlobals; }
  TSheetList& Sheets() { return *FSheets; }
  const TSheetList& Sheets() const { return *FSheets; }
  // False while a load is under way and before the first one.
  bool Get_Loaded() const { return FLoaded; }

  // Frees the sheets and globals and starts empty, with the same owner.
  void NewFile();

  // The BIFF road. A record other than BOF or EOF before the globals, or no BOF where a
  // sheet's entry says it starts, raises reader message 4; so does a load that yields no
  // sheet at all. Sheets the directory declares but the stream ends before are added empty.
  void LoadFromStream(TRecordLoader& loader);
  // The XLSX road; a package that declares no sheet raises reader message 4.
  void LoadFromStream(IXlsxRecordLoader& loader);

  // The 0-based active sheet of the first WINDOW1 record.
  int32_t Get_ActiveSheet() const { return FGlobals->Get_ActiveSheet(); }
  // Deselects every sheet, shows the tabs from the first, makes index active and selects it
  // (when it names a sheet).
  void Set_ActiveSheet(int32_t index);
  // The position of the sheet of that name, without regard to case, or -1; true when found.
  bool FindSheet(u16v name, int32_t& index) const;
  // Appends empty worksheets until there are count sheets.
  void AddEmptySheets(int32_t count);
  // Editing. count empty worksheets before position (0 .. sheet count), each named
  // "Sheet" and the first free number; the active sheet stays on the sheet it was.
  void InsertSheets(int32_t position, int32_t count);
  // "Sheet" and the first number from the sheet count + 1 on that no sheet has.
  u16 FreeSheetName() const;
  // count sheets from position (both inside the sheets, and at least one sheet left); the
  // active sheet moves back into range. Their names go with them; references to them read
  // "#REF!", a span that keeps some of its sheets shrinks to those, and references to later
  // sheets follow them back.
  void DeleteSheets(int32_t position, int32_t count);
  // The sheet at index becomes an empty worksheet of the same name.
  void ClearSheet(int32_t index);
  // The last step of the Pocket Excel road, on a new file (the loader numbered the file's
  // XFs after this workbook's cell formats): the loaded workbook's globals and sheets take
  // the place of this one's, with the shared strings, names, references, sheet directory,
  // windows and function cache of the loaded file; this workbook's fonts, styles and cell
  // formats come first, in their order, and the loaded cell formats and fonts are merged
  // after them (their number formats, borders and fills moved into these tables). source
  // is left empty.
  void MergeFromPxlWorkbook(TWorkbook& source);

  bool Get_IsXltTemplate() const { return FGlobals->IsXltTemplate; }
  void Set_IsXltTemplate(bool value) { FGlobals->IsXltTemplate = value; }
  // The file asks for R1C1 references.
  bool Get_R1C1() const { return !FGlobals->CalcOptions().A1; }

 private:
  void InitLoading() { FLoaded = false; }
  void LoadBinWorkbook(TRecordLoader& loader);
  void LoadSubstream(TRecordLoader& loader, std::unique_ptr<TBOFRecord> bof);
  std::unique_ptr<TBOFRecord> MoveToSheetBOF(TRecordLoader& loader);
  bool AllSheetsLoaded() const;
  void LoadXlsxWorkbook(IXlsxRecordLoader& loader);
  void LoadXlsxSheets(IXlsxRecordLoader& loader);
  void CompleteSheets();
  void EndLoading();
  void RenumberNames(std::span<const int32_t> newPositions);

  TExcelFileQueries* FOwner;
  TFileProps* FFileProps;
  std::unique_ptr<TWorkbookGlobals> FGlobals;
  std::unique_ptr<TSheetList> FSheets;
  bool FLoaded = false;
};

}  // namespace moravex
