// Cells, rows, formulas and column settings: the records the text export reads.
#include <optional>

#include "spreadsheet/core/ByteArray.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/formula/FormulaRecord.h"
#include "spreadsheet/model/BodyCheck.h"
#include "spreadsheet/model/CellXFMapping.h"
#include "spreadsheet/model/CellValueRecords.h"
#include "spreadsheet/model/ColumnInfo.h"
#include "spreadsheet/model/MultiCellRecords.h"
#include "spreadsheet/model/RowRecord.h"
#include "spreadsheet/model/SST.h"
#include "spreadsheet/workbook/RecordLoader.h"
#include "spreadsheet/workbook/Sheet.h"
#include "spreadsheet/workbook/WorkbookGlobals.h"
#include "spreadsheet/xls/DispatchContext.h"
#include "spreadsheet/xls/RecordIds.h"

namespace moravex {

namespace {

namespace Ids = XlsRecordId;

// Row, column and XF fields that every cell record starts with.
constexpr int32_t CellHeaderSize = 6;
// A BIFF8 sheet has 256 columns. A cell past them comes only from a damaged record, and it
// would make every line of the export as long as its column is far.
constexpr int32_t LastColumn = 0xFF;

void CheckColumn(int32_t col) {
  if (col > LastColumn) XlsMessages::ThrowException(TXlsErr::InvalidColumn, col + 1);
}

TSheetFormulaLoader& Formulas(TDispatchContext& context, TSheet& sheet) {
  auto& formulas = context.Info.Formulas;
  if (formulas == nullptr)
    formulas = std::make_unique<TSheetFormulaLoader>(sheet.Globals().FormulaServices(),
                                                     context.Loader.Get_GridSize());
  return *formulas;
}

// The column and the model's cell format of a cell record (its row the loader has set).
void LoadRCX(TRCX& rcx, const TBytes& body, const TWorkbookGlobals& globals) {
  RequireBodyBytes(body, CellHeaderSize);
  rcx.Col = body[2] | (body[3] << 8);
  CheckColumn(rcx.Col);
  rcx.XF = MapCellXF(globals.Biff8XFMap(), body[4] | (body[5] << 8));
}

// A cell replaced in the store frees its record: the formula read last may be gone.
void CellStored(TDispatchContext& context, int32_t row, int32_t col) {
  if (context.Info.Formulas != nullptr) context.Info.Formulas->CellStored(row, col);
}

void StoreSharedString(TDispatchContext& context, TSheet& sheet, const TRCX& rcx, uint32_t entry) {
  sheet.Cells().AddRecord(TCell::CreateSST(rcx.Col, rcx.XF, entry), rcx.Row);
  CellStored(context, rcx.Row, rcx.Col);
}

// The text of a LABEL whose string lies whole in its body with no runs or extra data (the
// older formats' cells come so, rewritten): read where it lies. False for any other, which
// the record object reads with its continuations and errors.
bool PlainLabelText(const TXlsRecord& record, u16& text) {
  constexpr size_t kCountAt = CellHeaderSize, kCharsAt = CellHeaderSize + 3;
  const TBytes& body = record.Body;
  if (record.Id != Ids::Label || record.Chain != nullptr || body.size() < kCharsAt) return false;
  const size_t count = body[kCountAt] | (body[kCountAt + 1] << 8);
  const uint8_t options = body[kCountAt + 2];
  if (options > 1 || count > (body.size() - kCharsAt) >> options) return false;
  const uint8_t* chars = body.data() + kCharsAt;
  if (options == 0) {
    text.assign(chars, chars + count);
  } else {
    text.resize(count);
    for (size_t k = 0; k < count; ++k)
      text[k] = static_cast<char16_t>(chars[2 * k] | (chars[2 * k + 1] << 8));
  }
  return true;
}

// Every text cell becomes a shared-string cell: equal texts share one entry of the table.
void LoadText(TDispatchContext& context, TXlsRecord& record, TSheet& sheet, const TRCX& rcx) {
  TWorkbookGlobals& globals = sheet.Globals();
  thread_local u16 plain;
  if (PlainLabelText(record, plain)) {
    StoreSharedString(context, sheet, rcx, globals.SST().AddString(globals.Owner(), plain, {}));
    return;
  }
  TxBaseRecord body(record.Id, std::move(record.Body));
  const TCellValue value = record.Id == Ids::RString ? TRStringRecord(body).GetValue(&sheet.Cells())
                                                     : TLabelRecord(body).GetValue(nullptr);
  // The body goes back to the loader, which reads the next record into it.
  record.Body = std::move(body.Data());
  StoreSharedString(context, sheet, rcx, globals.SST().AddString(value.AsString(), globals.Owner()));
}

void LoadMultipleCells(TDispatchContext& context, TXlsRecord& record, TSheet& sheet) {
  const TBiff8XFMap* map = sheet.Globals().Biff8XFMap();
  const bool rk = record.Id == Ids::MulRK;
  const int32_t elementSize = rk ? 6 : 2;
  // The record lives for this call only; its body goes back to the loader afterwards.
  std::optional<TMulRKRecord> rkCells;
  std::optional<TMulBlankRecord> blankCells;
  TMultipleValueRecord* cells = nullptr;
  if (rk)
    cells = &rkCells.emplace(std::move(record.Body), record.Chain, map);
  else
    cells = &blankCells.emplace(std::move(record.Body), record.Chain, map);
  const int32_t row = cells->Row();
  const int32_t first = cells->GetWord(2);
  const int32_t count = (cells->Get_DataSize() - CellHeaderSize) / elementSize;
  CheckColumn(first + count - 1);
  sheet.Cells().AddMultipleCells(*cells);
  for (int32_t k = 0; k < count; ++k) CellStored(context, row, first + k);
  record.Body = std::move(cells->Data());
}

// The formula goes to the store after its ARRAY or TABLE record, which follows it in the
// stream, has been attached. That record is read with a context of its own so that the
// formula's column and XF survive. The record is built in the store's record pool, which
// owns it from the start: one that never reaches a cell stays there until the store goes.
void LoadFormula(TDispatchContext& context, TXlsRecord& record, TSheet& sheet, TRCX& rcx) {
  LoadRCX(rcx, record.Body, sheet.Globals());
  IFormulaWorkbook& workbook = sheet.Globals().FormulaServices();
  TRecordPool& pool = sheet.Cells().RecordPool();
  TFormulaRecord* formula = record.Id == Ids::FormulaBiff4
                                ? TFormulaRecord::CreateFromFakeBiff4(workbook, record.Body, pool)
                                : TFormulaRecord::CreateFromBiff8(workbook, record.Body, pool);
  TSheetFormulaLoader& formulas = Formulas(context, sheet);
  formulas.FormulaRead(*formula);
  const int32_t row = formula->Row, col = formula->Col;
  try {
    const uint16_t next = context.Loader.Get_HeaderId();
    if (next == Ids::Array || next == Ids::ArrayBiff34 || next == Ids::Table) {
      TRCX scratch;
      context.Loader.LoadRecord(sheet, scratch);
    }
    sheet.Cells().AddPoolRecord(rcx.Row, rcx.Col, rcx.XF, formula);
  } catch (...) {
    // The formula is not in the sheet: nothing may attach to it any more.
    formulas.CellStored(row, col);
    throw;
  }
}

// The text result of the formula read last.
void LoadString(TDispatchContext& context, TXlsRecord& record, TSheet& sheet) {
  TFormulaRecord* formula = Formulas(context, sheet).LastFormula();
  if (formula == nullptr) XlsMessages::ThrowException(TXlsErr::ExcelInvalid);
  TStringRecord text(std::move(record.Body), record.Chain);
  formula->SetFormulaValue(text.Value());
  record.Body = std::move(text.Data());
}

// NUMBER, RK, BOOLERR, BLANK, LABELSST, LABEL and RSTRING.
bool LoadValueCell(TDispatchContext& context, TXlsRecord& record, TSheet& sheet, TRCX& rcx) {
  LoadRCX(rcx, record.Body, sheet.Globals());
  if (record.Id == Ids::Label || record.Id == Ids::RString) {
    LoadText(context, record, sheet, rcx);
    return true;
  }
  // The value records read their fields from the body and keep none of it: the body stays
  // the record's, whose array the loader reads the next record into. A field is checked
  // against the body's size (reader message 14) before anything is stored.
  const TBytes& body = record.Body;
  switch (record.Id) {
    case Ids::Number:
      RequireBodyBytes(body, CellHeaderSize + 8);
      sheet.Cells().AddNumber(rcx.Row, rcx.Col, rcx.XF, BitConverter::ToDouble(body, CellHeaderSize));
      CellStored(context, rcx.Row, rcx.Col);
      break;
    case Ids::RK:
      // The store keeps an RK number inline in the cell: no record object is made for it.
      RequireBodyBytes(body, CellHeaderSize + 4);
      sheet.Cells().AddRecord(TCell::CreateRK(rcx.Col, rcx.XF, BitConverter::ToUInt32(body, CellHeaderSize)),
                              rcx.Row);
      CellStored(context, rcx.Row, rcx.Col);
      break;
    case Ids::BoolErr:
      RequireBodyBytes(body, CellHeaderSize + 2);
      sheet.Cells().AddBoolErr(rcx.Row, rcx.Col, rcx.XF, body[CellHeaderSize], body[CellHeaderSize + 1]);
      CellStored(context, rcx.Row, rcx.Col);
      break;
    case Ids::Blank:
      sheet.Cells().AddRecord(TCell::CreateBlank(rcx.Col, rcx.XF), rcx.Row);
      CellStored(context, rcx.Row, rcx.Col);
      break;
    case Ids::LabelSst:
      RequireBodyBytes(body, CellHeaderSize + 4);
      StoreSharedString(context, sheet, rcx,
                        sheet.Globals().SST().AttachToSST(BitConverter::ToUInt32(body, CellHeaderSize)));
      break;
    default:
      break;
  }
  return true;
}

bool LoadFormulaPart(TDispatchContext& context, TXlsRecord& record, TSheet& sheet) {
  switch (record.Id) {
    case Ids::Array:
    case Ids::ArrayBiff34:
      Formulas(context, sheet).ArrayRead(record.Id, record.Body);
      return true;
    case Ids::Table:
      Formulas(context, sheet).TableRead(record.Id, record.Body);
      return true;
    case Ids::ShrFmla:
      Formulas(context, sheet).SharedFormulaRead(record.Body);
      return true;
    case Ids::String:
      LoadString(context, record, sheet);
      return true;
    default:
      return false;
  }
}

bool LoadRowAndColumns(TXlsRecord& record, TSheet& sheet, const TRCX& rcx) {
  const TBiff8XFMap* map = sheet.Globals().Biff8XFMap();
  switch (record.Id) {
    case Ids::Row: {
      // Lent like a value cell's body: the ROW record keeps its fields, not the bytes.
      TxBaseRecord body(record.Id, std::move(record.Body));
      sheet.Cells().AddRowRecord(rcx.Row, body, map);
      record.Body = std::move(body.Data());
      return true;
    }
    case Ids::ColInfo:
      sheet.Columns().AddBiff8Record(TColInfoRecord(record.Id, record.Body, map));
      return true;
    case Ids::DefColWidth:
      sheet.Columns().SetDefColWidthChars(TWordRecord::Value(record.Body));
      return true;
    case Ids::StandardWidth:
      sheet.Columns().SetStandardWidth(TWordRecord::Value(record.Body));
      return true;
    case Ids::Dimensions:
      sheet.SetDimensions(
          std::make_unique<TDimensionsRecord>(record.Id, std::move(record.Body), record.Chain));
      return true;
    case Ids::DefaultRowHeight:
      sheet.SheetGlobals().DefRowHeight =
          std::make_unique<TDefaultRowHeightRecord>(record.Id, std::move(record.Body), record.Chain);
      return true;
    default:
      return false;
  }
}

}  // namespace

// One switch on the id for every record of a sheet, most of which are cells.
bool LoadCellRecord(TDispatchContext& context, TXlsRecord& record, TSheet& sheet, TRCX& rcx) {
  switch (record.Id) {
    case Ids::Formula:
    case Ids::FormulaBiff4:
      LoadFormula(context, record, sheet, rcx);
      return true;
    case Ids::MulRK:
    case Ids::MulBlank:
      LoadMultipleCells(context, record, sheet);
      return true;
    case Ids::Number:
    case Ids::RK:
    case Ids::BoolErr:
    case Ids::Blank:
    case Ids::LabelSst:
    case Ids::Label:
    case Ids::RString:
      return LoadValueCell(context, record, sheet, rcx);
    case Ids::Array:
    case Ids::ArrayBiff34:
    case Ids::Table:
    case Ids::ShrFmla:
    case Ids::String:
      return LoadFormulaPart(context, record, sheet);
    case Ids::Row:
    case Ids::ColInfo:
    case Ids::DefColWidth:
    case Ids::StandardWidth:
    case Ids::Dimensions:
    case Ids::DefaultRowHeight:
      return LoadRowAndColumns(record, sheet, rcx);
    default:
      return false;
  }
}

}  // namespace moravex
