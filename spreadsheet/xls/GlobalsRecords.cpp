// Workbook tables and workbook settings: the records whose destination is the globals.
#include <cstring>

#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/crypto/FilePassRecord.h"
#include "spreadsheet/formula/NameRecord.h"
#include "spreadsheet/model/ExternNameRecord.h"
#include "spreadsheet/model/FontRecord.h"
#include "spreadsheet/model/FormatRecord.h"
#include "spreadsheet/model/References.h"
#include "spreadsheet/model/SST.h"
#include "spreadsheet/model/SheetDirectory.h"
#include "spreadsheet/model/StyleRecord.h"
#include "spreadsheet/model/SupBookRecord.h"
#include "spreadsheet/model/XFExtRecord.h"
#include "spreadsheet/model/XFRecord.h"
#include "spreadsheet/workbook/WorkbookGlobals.h"
#include "spreadsheet/xls/DispatchContext.h"
#include "spreadsheet/xls/RecordIds.h"
#include "spreadsheet/xls/XlsRecordLoader.h"

namespace moravex {

namespace {

namespace Ids = XlsRecordId;

// A double body value; a body too short for it reads as 0.
double DoubleValue(const TBytes& body) {
  if (body.size() < sizeof(double)) return 0.0;
  double value = 0.0;
  std::memcpy(&value, body.data(), sizeof(double));
  return value;
}

// The workbook settings the model holds, each from a one-value record; true when id is one.
// A flag is set only by the value 1 (a damaged 2 is no "yes").
bool LoadWorkbookValue(uint16_t id, const TBytes& body, TWorkbookGlobals& globals) {
  TCalcOptions& calc = globals.CalcOptions();
  switch (id) {
    case Ids::Date1904:
      globals.Dates1904 = TBoolRecord::Value(body);
      return true;
    // The record says "full precision"; the model keeps the opposite, "as displayed".
    case Ids::Precision:
      globals.PrecisionAsDisplayed = !TBoolRecord::Value(body);
      return true;
    case Ids::RefMode:
      calc.A1 = TBoolRecord::Value(body);
      return true;
    case Ids::Delta:
      calc.Delta = DoubleValue(body);
      return true;
    case Ids::Iteration:
      calc.Iteration = TBoolRecord::Value(body);
      return true;
    case Ids::Backup:
      globals.Backup = TBoolRecord::Value(body);
      return true;
    case Ids::SaveRecalc:
      calc.SaveRecalc = TBoolRecord::Value(body);
      return true;
    case Ids::Template:
      globals.IsXltTemplate = true;
      return true;
    case Ids::HideObj:
      globals.HideObj = TWordRecord::Value(body);
      return true;
    case Ids::UsesElfs:
      globals.UsesElfs = TBoolRecord::Value(body);
      return true;
    case Ids::RefreshAll:
      globals.RefreshAll = TBoolRecord::Value(body);
      return true;
    default:
      return false;
  }
}

void LoadXF(TXlsRecord& record, TWorkbookGlobals& globals) {
  TBiff8XFMap* map = globals.Biff8XFMap();
  if (map == nullptr) {
    // Only a BIFF8 load numbers XFs; without its map the record is kept as read.
    globals.MiscRecords().Add(OpaqueRecord(record));
    return;
  }
  map->Add(TXFRecord::CreateFromBiff8(record.Body, globals.Borders(), globals.Patterns(), map));
}

// XFCRC and XFEXT are checked against the XF records at the end of the globals; met
// anywhere else they describe nothing that is being loaded and are dropped.
void LoadXFCheck(TDispatchContext& context, TXlsRecord& record) {
  TWorkbookLoader* state = context.WorkbookLoader;
  if (state == nullptr) return;
  if (record.Id == Ids::XfCrc)
    state->XFCRC = std::make_unique<TXFCRCRecord>(record.Body);
  else
    state->XFExts.push_back(std::make_unique<TXFExtRecord>(record.Id, std::move(record.Body), record.Chain));
}

bool LoadWorkbookTable(TDispatchContext& context, TXlsRecord& record, TWorkbookGlobals& globals) {
  switch (record.Id) {
    case Ids::Sst: {
      TxBaseRecord sst(record.Id, std::move(record.Body), record.Chain);
      globals.SST().Load(sst);
      return true;
    }
    case Ids::Xf:
      LoadXF(record, globals);
      return true;
    case Ids::XfCrc:
    case Ids::XfExt:
      LoadXFCheck(context, record);
      return true;
    case Ids::Format:
      globals.Formats().SetBucket(TFormatRecord(record.Body));
      return true;
    case Ids::Font:
      globals.Fonts().Add(std::make_unique<TFontRecord>(record.Id, record.Body, nullptr));
      return true;
    case Ids::Style:
      globals.Styles().Add(
          std::make_unique<TStyleRecord>(record.Id, record.Body, globals.Biff8XFMap(), nullptr));
      return true;
    case Ids::StyleEx:
      globals.Styles().AddStyleEx(TStyleExRecord(record.Id, std::move(record.Body), record.Chain));
      return true;
    case Ids::BoundSheet:
      globals.BoundSheets().AddFromFile(
          std::make_unique<TBoundSheetRecord>(record.Id, std::move(record.Body), record.Chain));
      return true;
    case Ids::TabId:
      globals.BoundSheets().AddTabIdFromFile(TxBaseRecord(record.Id, std::move(record.Body)));
      return true;
    case Ids::CodePage:
      globals.SetCodePage(std::make_unique<TCodePageRecord>(record.Id, std::move(record.Body), record.Chain));
      return true;
    default:
      return false;
  }
}

bool LoadNamesAndReferences(TXlsRecord& record, TWorkbookGlobals& globals) {
  switch (record.Id) {
    case Ids::Name:
      globals.Names().Add(TNameRecord::CreateFromBiff8(globals.FormulaServices(), record.Id, record.Body));
      return true;
    case Ids::NameCmt:
      globals.Names().AddComment(TNameCmtRecord(record.Id, record.Body));
      return true;
    case Ids::ExternSheet:
      globals.References().AddExternRef(TExternSheetRecord(record.Id, std::move(record.Body), record.Chain));
      return true;
    case Ids::SupBook:
      globals.References().AddSupBook(
          std::make_unique<TSupBookRecord>(record.Id, std::move(record.Body), record.Chain));
      return true;
    case Ids::ExternName:
    case Ids::ExternNameBiff4:
      // Without a SUPBOOK before it the name belongs to no book: reader message 4.
      globals.References().AddExternName(
          std::make_unique<TExternNameRecord>(record.Id, std::move(record.Body), record.Chain));
      return true;
    default:
      return false;
  }
}

}  // namespace

std::unique_ptr<TxBaseRecord> OpaqueRecord(TXlsRecord& record) {
  return std::make_unique<TxBaseRecord>(record.Id, std::move(record.Body), record.Chain);
}

bool LoadWorkbookRecord(TDispatchContext& context, TXlsRecord& record, TWorkbookGlobals& globals) {
  if (record.Id == XlsRecordId::FilePass) {
    // Every record body after it is decrypted by the engine this gives the BIFF8 loader's
    // password holder; the record itself is not kept. Only BIFF8 decrypts here: without its
    // loader there is no holder and the password error is raised.
    TEncryptionData* encryption = context.Biff8Loader != nullptr ? context.Biff8Loader->Get_Encryption() : nullptr;
    ApplyFilePass(encryption, record.Body);
    return true;
  }
  if (record.Id == Ids::DrawingGroup) {
    // Kept as read; sheet drawings may follow only because it exists.
    context.HasDrawingGroup = true;
    globals.MiscRecords().Add(OpaqueRecord(record));
    return true;
  }
  if (LoadWorkbookValue(record.Id, record.Body, globals)) return true;
  if (LoadWorkbookTable(context, record, globals)) return true;
  return LoadNamesAndReferences(record, globals);
}

}  // namespace moravex
