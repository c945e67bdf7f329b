// The dispatcher's loading context and the routines that put one family of BIFF8 records
// into the model, shared by the dispatcher's source files (not used outside this folder).
//
// Each routine answers whether it handled the record; a record no routine handles goes
// where the id table routes it (RecordRoutes.h).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "spreadsheet/formula/SharedFormulas.h"
#include "spreadsheet/xls/XlsRecord.h"

namespace moravex {

class TRCX;
class TRecordLoader;
class TSheet;
class TWorkbookGlobals;
class TWorkbookLoader;
class TXlsRecordLoader;

// What the dispatcher remembers while one sheet (or the globals) loads. A nested section
// (an embedded chart) gets a fresh one and the sheet's comes back after it.
struct TSheetLoadInfo {
  // Shared formulas and the formula read last; made on the first formula record.
  std::unique_ptr<TSheetFormulaLoader> Formulas;
  // The id of the record read before the one being dispatched.
  uint16_t LastId = 0;
  // Between USERSVIEWBEGIN and USERSVIEWEND.
  bool CustomViewOpen = false;
  // After a QSI record, while the query records that follow belong to its query table.
  bool QueryTable = false;
  // A CONDFMT or CONDFMT12 record started a conditional format that CF records extend.
  bool CondFmtOpen = false;
};

struct TDispatchContext {
  TDispatchContext(TRecordLoader& loader, TXlsRecordLoader* biff8Loader) : Loader(loader), Biff8Loader(biff8Loader) {}

  // The loader whose records are being dispatched; the records a record pulls after it (an
  // ARRAY after its FORMULA) are read through it, whatever the file's format.
  TRecordLoader& Loader;
  // The same loader when it reads BIFF8, else null: only BIFF8 records (a sheet drawing's
  // walk, FILEPASS) need more of it than the section loaders' interface.
  TXlsRecordLoader* Biff8Loader;
  // The globals' load-time state (XFCRC, XFEXT); null outside the globals substream.
  TWorkbookLoader* WorkbookLoader = nullptr;
  TSheet* CurrentSheet = nullptr;
  std::vector<TSheet*> SheetStack;
  std::vector<TSheetLoadInfo> InfoStack;
  TSheetLoadInfo Info;
  // The globals held an MSODRAWINGGROUP record, which every sheet drawing refers to.
  bool HasDrawingGroup = false;
};

// Workbook tables and workbook settings (GlobalsRecords.cpp): records whose destination is
// always the globals, from the globals substream or from a sheet.
bool LoadWorkbookRecord(TDispatchContext& context, TXlsRecord& record, TWorkbookGlobals& globals);

// Cells, rows and formulas (SheetCellRecords.cpp).
bool LoadCellRecord(TDispatchContext& context, TXlsRecord& record, TSheet& sheet, TRCX& rcx);

// Sheet settings and the sheet records that need more than storing (SheetSettingRecords.cpp).
bool LoadSheetSettingRecord(TDispatchContext& context, TXlsRecord& record, TSheet& sheet, TRCX& rcx);

// The record kept as read, with its continuation chain.
std::unique_ptr<TxBaseRecord> OpaqueRecord(TXlsRecord& record);

}  // namespace moravex
