// Where each BIFF8 record goes: the table from record id to record object, and the
// operations that put the objects into the sheet being loaded or into the workbook globals.
//
// The export reads cells, rows, shared strings, XFs and number formats, the sheet list, the
// active sheet and the 1904 flag; every other record the table names is stored so the model
// is complete. The loading context (the sheet being loaded, the formula read last, the
// shared formulas of the sheet, the open custom view, the last hyperlink, the id of the
// record before) belongs to one sheet and is suspended while a nested section loads.
#pragma once

#include <cstdint>
#include <memory>

#include "spreadsheet/xls/XlsRecord.h"

namespace moravex {

class TRCX;
class TRecordLoader;
class TSheet;
class TWorkbookGlobals;
class TWorkbookLoader;
class TXlsRecordLoader;

class TRecordDispatcher {
 public:
  // loader: the loader that owns this dispatcher; records that a record pulls after it
  // (an ARRAY after its FORMULA) are read through it. biff8Loader: the same loader when it
  // reads BIFF8 (a drawing's OBJ and TXO records are pulled through it), else null.
  TRecordDispatcher(TRecordLoader& loader, TXlsRecordLoader* biff8Loader);
  ~TRecordDispatcher();
  TRecordDispatcher(const TRecordDispatcher&) = delete;
  TRecordDispatcher& operator=(const TRecordDispatcher&) = delete;

  // A record read while the globals substream loads. The record is taken by reference so
  // that the loader gets back a body no record object kept, and reads the next one into it.
  void LoadIntoWorkbook(TXlsRecord&& record, TWorkbookGlobals& globals);
  // A record of the sheet being loaded; rcx holds the row the loader read from the body.
  void LoadIntoSheet(TXlsRecord&& record, TSheet& sheet, TRCX& rcx);

  void PushCurrentSheet(TSheet& sheet);
  void PopCurrentSheet();
  void SetWorkbookLoader(TWorkbookLoader* workbookLoader);
  void EndReadingConditionalFormats();
  // The id of the record read before the one being dispatched.
  void SetLastId(uint16_t id);
  uint16_t LastId() const;

 private:
  struct TState;
  TRecordLoader& FLoader;
  std::unique_ptr<TState> FState;
};

}  // namespace moravex
