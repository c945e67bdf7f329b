#include "spreadsheet/xls/RecordDispatcher.h"

#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/model/SectionRecords.h"
#include "spreadsheet/workbook/RecordLoader.h"
#include "spreadsheet/workbook/Sheet.h"
#include "spreadsheet/workbook/WorkbookGlobals.h"
#include "spreadsheet/xls/DispatchContext.h"
#include "spreadsheet/xls/RecordIds.h"
#include "spreadsheet/xls/RecordRoutes.h"

namespace moravex {

namespace {

void RaiseIfInvalid(TRecordRoute route) {
  if (route == TRecordRoute::Invalid) XlsMessages::ThrowException(TXlsErr::ExcelInvalid);
}

}  // namespace

struct TRecordDispatcher::TState : TDispatchContext {
  using TDispatchContext::TDispatchContext;
};

TRecordDispatcher::TRecordDispatcher(TRecordLoader& loader, TXlsRecordLoader* biff8Loader)
    : FLoader(loader), FState(std::make_unique<TState>(loader, biff8Loader)) {}

TRecordDispatcher::~TRecordDispatcher() = default;

void TRecordDispatcher::LoadIntoWorkbook(TXlsRecord&& record, TWorkbookGlobals& globals) {
  const TRecordRoute route = RecordRoute(record.Id);
  RaiseIfInvalid(route);
  if (record.Id == XlsRecordId::Eof) {
    globals.SetEOF();
    return;
  }
  if (record.Id == XlsRecordId::Window1) {
    // Each WINDOW1 is a window of the workbook; the first one names the active sheet.
    globals.AddNewWindow1();
    globals.SetLastWindow1(std::make_unique<TWindow1Record>(record.Id, std::move(record.Body), record.Chain));
    return;
  }
  if (LoadWorkbookRecord(*FState, record, globals)) return;
  // A sheet record has no sheet to go to while the globals load: it is skipped.
  if (route == TRecordRoute::Sheet || route == TRecordRoute::Dropped) return;
  globals.MiscRecords().Add(OpaqueRecord(record));
}

void TRecordDispatcher::LoadIntoSheet(TXlsRecord&& record, TSheet& sheet, TRCX& rcx) {
  // Cells make nearly all of a sheet's records, so they are offered first. No cell record
  // has the id of an invalid, EOF, WINDOW1 or workbook record: the order decides nothing.
  if (LoadCellRecord(*FState, record, sheet, rcx)) return;
  const TRecordRoute route = RecordRoute(record.Id);
  RaiseIfInvalid(route);
  if (record.Id == XlsRecordId::Eof) {
    sheet.SetEOF();
    return;
  }
  // The workbook has one window list, read from the globals; a sheet's copy is dropped.
  if (record.Id == XlsRecordId::Window1) return;
  if (LoadWorkbookRecord(*FState, record, sheet.Globals())) return;
  if (LoadSheetSettingRecord(*FState, record, sheet, rcx)) return;
  switch (route) {
    case TRecordRoute::Dropped:
      return;
    case TRecordRoute::Globals:
      sheet.Globals().MiscRecords().Add(OpaqueRecord(record));
      return;
    default:
      sheet.MiscRecords().Add(OpaqueRecord(record));
      return;
  }
}

void TRecordDispatcher::PushCurrentSheet(TSheet& sheet) {
  FState->SheetStack.push_back(FState->CurrentSheet);
  FState->CurrentSheet = &sheet;
  FState->InfoStack.push_back(std::move(FState->Info));
  FState->Info = TSheetLoadInfo();
}

void TRecordDispatcher::PopCurrentSheet() {
  // An unbalanced pop has nothing to restore; the context stays as it is.
  if (FState->SheetStack.empty() || FState->InfoStack.empty()) return;
  FState->CurrentSheet = FState->SheetStack.back();
  FState->SheetStack.pop_back();
  FState->Info = std::move(FState->InfoStack.back());
  FState->InfoStack.pop_back();
}

void TRecordDispatcher::SetWorkbookLoader(TWorkbookLoader* workbookLoader) {
  FState->WorkbookLoader = workbookLoader;
}

// Conditional formats are kept as read, so there is nothing to complete at the end of a
// sheet; a new sheet starts with none open (its context is fresh).
void TRecordDispatcher::EndReadingConditionalFormats() { FState->Info.CondFmtOpen = false; }

void TRecordDispatcher::SetLastId(uint16_t id) { FState->Info.LastId = id; }

uint16_t TRecordDispatcher::LastId() const { return FState->Info.LastId; }

}  // namespace moravex
