// Sheet settings the model holds, and the sheet records that are kept as read but must
// first be checked against the records around them (notes, hyperlinks, conditional
// formats, query tables, custom views, drawings, charts).
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/model/BodyCheck.h"
#include "spreadsheet/workbook/Sheet.h"
#include "spreadsheet/workbook/WorkbookGlobals.h"
#include "spreadsheet/xls/DispatchContext.h"
#include "spreadsheet/xls/RecordIds.h"
#include "spreadsheet/xls/DrawingReader.h"

namespace moravex {

namespace {

namespace Ids = XlsRecordId;

// CALCMODE stores "automatic except tables" as -1; the model numbers it 2.
int32_t CalcModeValue(uint16_t stored) { return stored == 0xFFFF ? 2 : stored; }

// Settings with a place in the model: the record's value goes there and the record is not
// kept. CALCCOUNT and CALCMODE sit in each sheet but set the workbook's calculation.
bool LoadSheetValue(TXlsRecord& record, TSheet& sheet) {
  switch (record.Id) {
    case Ids::CalcCount:
      sheet.Globals().CalcOptions().CalcCount = TWordRecord::Value(record.Body);
      return true;
    case Ids::CalcMode:
      sheet.Globals().CalcOptions().CalcMode = CalcModeValue(TWordRecord::Value(record.Body));
      return true;
    case Ids::WsBool:
      sheet.SheetGlobals().WsBool = TWsBool::FromBody(record.Body);
      return true;
    case Ids::Guts:
      sheet.SheetGlobals().Guts =
          std::make_unique<TGutsRecord>(record.Id, std::move(record.Body), record.Chain);
      return true;
    case Ids::Window2:
      sheet.Window().Window2 =
          std::make_unique<TWindow2Record>(record.Id, std::move(record.Body), record.Chain);
      return true;
    case Ids::International:
      // Only a macro sheet has the setting; elsewhere the record means nothing.
      if (auto* macro = dynamic_cast<TMacroSheet*>(&sheet)) macro->Set_International(true);
      return true;
    default:
      return false;
  }
}

// The records a query table's QSI record is followed by.
bool IsQueryRecord(uint16_t id) {
  return id == Ids::Qsi || id == Ids::SxString || id == Ids::SxExt || id == Ids::SxAddl ||
         id == Ids::SxViewEx9 || id == Ids::DbQueryExt;
}

// Records whose only check is their place after an earlier record. Each is then kept.
void CheckPlace(TDispatchContext& context, const TXlsRecord& record, TSheet& sheet) {
  TSheetLoadInfo& info = context.Info;
  switch (record.Id) {
    case Ids::HLinkTooltip:
      // A tooltip belongs to the hyperlink record right before it.
      if (info.LastId != Ids::HLink) XlsMessages::ThrowException(TXlsErr::ExcelInvalid);
      break;
    case Ids::CondFmt:
    case Ids::CondFmt12:
      info.CondFmtOpen = true;
      break;
    case Ids::Cf:
    case Ids::Cf12:
      if (!info.CondFmtOpen) XlsMessages::ThrowException(TXlsErr::InvalidConditionalFormat);
      break;
    case Ids::Qsi:
      info.QueryTable = true;
      break;
    case Ids::SxString:
    case Ids::SxExt:
    case Ids::SxAddl:
    case Ids::SxViewEx9:
    case Ids::DbQueryExt:
      // Inside a query table while query records follow each other; a pivot view after.
      if (!(info.QueryTable && IsQueryRecord(info.LastId))) info.QueryTable = false;
      break;
    // The records of a custom view (page setup, selection, filter) are kept in order
    // between its begin and end records, so they never replace the sheet's own.
    case Ids::UserSViewBegin:
      info.CustomViewOpen = true;
      break;
    case Ids::UserSViewEnd:
      info.CustomViewOpen = false;
      break;
    case Ids::Chart:
      // Chart sheets keep their substream as read; a chart met here is out of place.
      if (sheet.Get_SheetType() != SheetType::Chart) XlsMessages::ThrowException(TXlsErr::ExcelInvalid);
      break;
    default:
      break;
  }
}

// A note keeps its row's ROW record at the end of loading.
void LoadNote(TXlsRecord& record, TSheet& sheet, TRCX& rcx) {
  RequireBodyBytes(record.Body, 4);
  rcx.Col = record.Body[2] | (record.Body[3] << 8);
  sheet.AddNoteRow(rcx.Row);
  sheet.MiscRecords().Add(OpaqueRecord(record));
}

// The drawing takes its OBJ, TXO and CONTINUE records (and embedded charts) with it.
void LoadDrawing(TDispatchContext& context, TXlsRecord& record, TSheet& sheet) {
  // Every sheet drawing refers to the workbook's drawing group.
  if (!context.HasDrawingGroup) XlsMessages::ThrowException(TXlsErr::ExcelInvalid);
  ReadSheetDrawing(*context.Biff8Loader, std::move(record), sheet.MiscRecords());
}

}  // namespace

bool LoadSheetSettingRecord(TDispatchContext& context, TXlsRecord& record, TSheet& sheet, TRCX& rcx) {
  if (LoadSheetValue(record, sheet)) return true;
  if (record.Id == Ids::Note) {
    LoadNote(record, sheet, rcx);
    return true;
  }
  // Drawings are BIFF8's: only its loader can walk one (the others have no such records).
  if (record.Id == Ids::MsoDrawing && context.Biff8Loader != nullptr) {
    LoadDrawing(context, record, sheet);
    return true;
  }
  CheckPlace(context, record, sheet);
  return false;
}

}  // namespace moravex
