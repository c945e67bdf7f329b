// The formulas of cells: plain formulas, shared formulas (a master whose tokens later cells
// of the same sheetData take for their own place), array formulas and data tables (spread
// over a range whose other cells become formula records of their own).
#include <vector>

#include "spreadsheet/core/CellAddress.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/formula/FormulaRecord.h"
#include "spreadsheet/formula/FormulaSource.h"
#include "spreadsheet/formula/FormulaTextConverter.h"
#include "spreadsheet/formula/FormulaTokens.h"
#include "spreadsheet/formula/FunctionCache.h"
#include "spreadsheet/formula/ParsedTokenList.h"
#include "spreadsheet/formula/PlainFormulaText.h"
#include "spreadsheet/workbook/Sheet.h"
#include "spreadsheet/workbook/WorkbookGlobals.h"
#include "spreadsheet/xlsx/OpenXmlReader.h"
#include "spreadsheet/xlsx/XlsAdapterSwitch.h"
#include "spreadsheet/xlsx/XlsxCellReader.h"

namespace moravex {

namespace {

// References of shared formulas are taken on the model's own grid.
constexpr int32_t XlsxGrid = 2;

[[noreturn]] void FileInvalid() { XlsMessages::ThrowException(TXlsErr::ExcelInvalid); }

std::unique_ptr<TParsedTokenList> SingleToken(TBaseParsedToken* token) {
  return std::make_unique<TParsedTokenList>(std::vector<TBaseParsedToken*>{token});
}

// The record of a plain arithmetic formula kept compact, as the load would have made it.
class TPlainFormulaMaker final : public ICompactFormulaMaker {
 public:
  TPlainFormulaMaker(IFormulaWorkbook& workbook, int32_t sheet) : FWorkbook(workbook), FSheet(sheet) {}

  std::unique_ptr<TCellRecord> Make(const TCompactFormula& formula, int32_t row, int32_t column) const override {
    std::unique_ptr<TFormulaRecord> record = TFormulaRecord::CreateFromPlainText(
        FWorkbook, row, column, formula.Text(row), FSheet, false, formula.RecalcAlways() ? 1 : 0, formula.Bx());
    record->SetFormulaResult(TSingleFormulaValue(formula.Result()));
    return record;
  }

 private:
  IFormulaWorkbook& FWorkbook;
  int32_t FSheet;
};

}  // namespace

std::unique_ptr<TFormulaRecord> TXlsxCellReader::GetFormula(int32_t col) {
  TOpenXmlReader& r = FReader;
  // Most formulas of a sheet are written without attributes: each one then takes its default
  // without being looked for.
  const bool plainTag = r.AttributeCount() == 0;
  const TXlsxName kind = XlsAdapterSwitch::HashGetFormula(plainTag ? u16v() : r.GetAttribute(u"t"));
  const int32_t si = plainTag ? -1 : r.GetAttributeAsInt(u"si", -1);
  const bool ca = !plainTag && r.GetAttributeAsBool(u"ca", false);
  const bool aca = !plainTag && r.GetAttributeAsBool(u"aca", false);
  const bool bx = !plainTag && r.GetAttributeAsBool(u"bx", false);
  const int32_t options = ca ? 1 : 0;
  const int32_t arrayOptions = aca ? 1 : 0;
  IFormulaWorkbook& workbook = FGlobals.FormulaServices();
  FPlainFormula = false;

  bool sharedMaster = false;
  switch (kind) {
    case TXlsxName::array:
      FArrayRange = ReadFormulaReferences();
      break;
    case TXlsxName::dataTable:
      return GetDataTableFormula(col, options, bx);
    case TXlsxName::shared:
      if (si >= 0) {
        const auto master = FShared.find(si);
        if (master == FShared.end()) {
          sharedMaster = true;
          break;
        }
        // A dependent cell: the master's tokens moved to this cell; its own text, if the
        // writer left one, is not read.
        auto formula = std::make_unique<TFormulaRecord>(workbook, FRow, col, TXlsCellRange::Null(), nullptr, nullptr,
                                                        TSingleFormulaValue(), options, arrayOptions, bx);
        formula->AdoptShared(*master->second.Tokens, XlsxGrid);
        r.Skip();
        return formula;
      }
      break;
    default:
      break;
  }

  if (!ReadFormulaText()) return nullptr;  // no text: the cell reads as a cell without formula
  // Most formulas of a statement sheet are plain arithmetic on cells, which always parses
  // alike: their text is kept without the full parse. Shared and array masters, and loads
  // that keep every formula's tokens, take the parse.
  if (!sharedMaster && FArrayRange.IsNull() && !FMacroSheet && !TKeepFormulaTokens::Active() &&
      IsPlainArithmetic(FFormulaText)) {
    FPlainFormula = true;
    FPlainRecalc = ca;
    FPlainBx = bx;
    return nullptr;
  }
  std::unique_ptr<TParsedTokenList> tokens = ParseFormulaText(col, sharedMaster);
  if (tokens == nullptr) return nullptr;
  if (sharedMaster) return GetSharedMaster(col, si, std::move(tokens), options, bx);
  if (FArrayRange.IsNull())
    return TFormulaRecord::CreateFromText(workbook, FRow, col, FFormulaText, FSheetIndex, FMacroSheet,
                                          std::move(tokens), options, bx);
  // The master keeps the array's formula; its own formula points at the array's corner,
  // like every other cell of the range.
  return std::make_unique<TFormulaRecord>(workbook, FRow, col, FArrayRange,
                                          SingleToken(new TExp_Token(FArrayRange.Top, FArrayRange.Left)),
                                          std::move(tokens), TSingleFormulaValue(), options, arrayOptions, bx);
}

bool TXlsxCellReader::TakeScannedFormula(std::string_view ascii) {
  // As GetFormula takes an f element without attributes: a formula of its own cell, its
  // text with "=" first; only plain arithmetic is kept for later without the parse.
  FScannedFormula.clear();
  if (ascii.front() != '=') FScannedFormula += u'=';
  FScannedFormula.append(ascii.begin(), ascii.end());
  return !FMacroSheet && !TKeepFormulaTokens::Active() && IsPlainArithmetic(FScannedFormula);
}

// A plain formula GetFormula left for later: kept compact in the store where its result is a
// number and nothing can merge into it; otherwise its record, as for any formula.
void TXlsxCellReader::StorePlainFormula(int32_t col, int32_t xf, TValueType type, bool hasValue) {
  FPlainFormula = false;
  TCellList& cells = FSheet.Cells();
  IFormulaWorkbook& workbook = FGlobals.FormulaServices();
  const bool number = type == TValueType::Number || type == TValueType::Date;
  if (hasValue && !ValueEmpty() && number && !FArrayExpanded) {
    // A plain number is read from the value's bytes, as a cell's own is.
    const double result = NumberOfValue(type);
    if (!cells.HasCompactFormulaMaker())
      cells.SetCompactFormulaMaker(std::make_unique<TPlainFormulaMaker>(workbook, FSheetIndex));
    if (cells.AddCompactFormula(FRow, col, xf, result, FFormulaText, FPlainRecalc, FPlainBx)) return;
  }
  std::unique_ptr<TFormulaRecord> formula = TFormulaRecord::CreateFromPlainText(
      workbook, FRow, col, FFormulaText, FSheetIndex, FMacroSheet, FPlainRecalc ? 1 : 0, FPlainBx);
  SetFormulaValue(*formula, type, hasValue);
  cells.AddRecord(FRow, col, xf, std::move(formula), FArrayExpanded);
}

// The master of shared formula si, whose tokens (relative to its cell) the later cells of the
// block take too.
std::unique_ptr<TFormulaRecord> TXlsxCellReader::GetSharedMaster(int32_t col, int32_t si,
                                                                 std::unique_ptr<TParsedTokenList> tokens,
                                                                 int32_t options, bool bx) {
  IFormulaWorkbook& workbook = FGlobals.FormulaServices();
  TFunctionCache& cache = workbook.FunctionCache();
  if (CanBuildLater(*tokens)) {
    const TParsedTokenList& kept = KeepSharedFormula(cache, std::move(tokens));
    FShared[si] = TSharedFmlaData{FRow, col, &kept};
    auto formula = std::make_unique<TFormulaRecord>(workbook, FRow, col, TXlsCellRange::Null(), nullptr, nullptr,
                                                    TSingleFormulaValue(), options, 0, bx);
    formula->AdoptShared(kept, XlsxGrid);
    return formula;
  }
  // The master keeps the very tokens the parse made: their table references are completed
  // after loading, and the block's other cells take a copy made before that.
  FShared[si] = TSharedFmlaData{FRow, col, &KeepSharedFormula(cache, tokens->Clone(false, &cache))};
  auto formula = std::make_unique<TFormulaRecord>(workbook, FRow, col, TXlsCellRange::Null(), std::move(tokens),
                                                  nullptr, TSingleFormulaValue(), options, 0, bx);
  formula->MixShared(formula->GetData(), FRow, col, XlsxGrid);
  return formula;
}

// Reads the text of the current f element into FFormulaText, "=" first; false for no text.
bool TXlsxCellReader::ReadFormulaText() {
  if (FReader.Get_IsSimpleTag()) {
    FReader.NextTag();
    return false;
  }
  FReader.ReadValueAsString(FFormulaText);
  if (FFormulaText.empty()) return false;
  if (FFormulaText[0] != u'=') FFormulaText.insert(FFormulaText.begin(), u'=');
  return true;
}

// FFormulaText parsed for the cell (FRow, col). A shared master's references are kept
// relative to its cell.
std::unique_ptr<TParsedTokenList> TXlsxCellReader::ParseFormulaText(int32_t col, bool sharedMaster) {
  return ParseCellFormulaText(FGlobals.FormulaServices(), FSheetIndex, FFormulaText, FRow, col, sharedMaster,
                              FMacroSheet, FPendingStructRefs);
}

std::unique_ptr<TFormulaRecord> TXlsxCellReader::GetDataTableFormula(int32_t col, int32_t options, bool bx) {
  TOpenXmlReader& r = FReader;
  FTableRange = ReadFormulaReferences();
  int32_t flags = options != 0 ? 1 : 0;
  if (r.GetAttributeAsBool(u"dtr", false)) flags |= TTableRecord::OptRowInput;
  if (r.GetAttributeAsBool(u"dt2D", false)) flags |= TTableRecord::OptTwoInputs;
  const bool deleted1 = r.GetAttributeAsBool(u"del1", false);
  const bool deleted2 = r.GetAttributeAsBool(u"del2", false);
  if (deleted1) flags |= TTableRecord::OptDeleted1;
  if (deleted2) flags |= TTableRecord::OptDeleted2;
  const TCellAddress input1 = deleted1 ? TCellAddress::Create(0, 0) : ReadCellInput(u"r1");
  const TCellAddress input2 = deleted2 ? TCellAddress::Create(0, 0) : ReadCellInput(u"r2");

  auto formula = std::make_unique<TFormulaRecord>(
      FGlobals.FormulaServices(), FRow, col, TXlsCellRange::Null(),
      SingleToken(new TTableToken(FTableRange.Top, FTableRange.Left)), nullptr, TSingleFormulaValue(), options, 0, bx);
  formula->SetTableRecord(std::make_unique<TTableRecord>(
      TTableRecord::Id, flags, FTableRange.Top, FTableRange.Left, FTableRange.Bottom, FTableRange.Right,
      input1.Row() - 1, input1.Col() - 1, input2.Row() - 1, input2.Col() - 1));
  r.Skip();
  return formula;
}

// The "ref" of an f element as a 0-based range.
TXlsCellRange TXlsxCellReader::ReadFormulaReferences() {
  const u16v ref = FReader.GetAttribute(u"ref");
  // A spread formula lives on its own sheet; one naming another is damaged.
  if (ref.empty() || ref.find(u'!') != u16v::npos) FileInvalid();
  const TXlsCellRange range = TXlsCellRange::Create(ref).Dec();
  const int64_t rows = int64_t(range.Bottom) - range.Top + 1;
  const int64_t cols = int64_t(range.Right) - range.Left + 1;
  // Every cell of the range becomes a record: a whole-sheet range would be 17 billion of
  // them, so the size is checked before one is made.
  if (rows <= 0 || cols <= 0 || rows * cols > MaxArrayCells) FileInvalid();
  if (range.Top < 0 || range.Left < 0) FileInvalid();  // whole rows or columns ("A:A")
  return range;
}

TCellAddress TXlsxCellReader::ReadCellInput(u16v name) const {
  const TCellAddress address = FReader.GetAttributeAsAddress(name);
  return address.ValueMarker.empty() ? TCellAddress::Create(0, 0) : address;
}

void TXlsxCellReader::PopulateArrayFormula(const TXlsCellRange& range) {
  const int64_t cells = int64_t(range.Bottom - range.Top + 1) * (range.Right - range.Left + 1);
  if (cells > 1) FArrayExpanded = true;
  FExpandedCells += cells;
  if (FExpandedCells > MaxArrayCells) FileInvalid();

  TCellList& store = FSheet.Cells();
  const TCellAndRowRecordList& row = store.Cells(FRow);
  int32_t index = 0;
  TCellRecord* stored = row.Find(FCol, index) ? store.Get_AsCell(row.Get_Item(index)) : nullptr;
  if (stored == nullptr || !stored->IsFormula())
    TVadMessages::ThrowException(TVadErr::InternalError);  // an array whose master has no formula text
  // What the other cells copy is taken first: the range may cover the master's own place.
  const auto& master = static_cast<const TFormulaRecord&>(*stored);
  const std::unique_ptr<TParsedTokenList> tokens = master.CloneData();
  const bool bx = master.bx;
  const int32_t xf = row.Get_Item(index).Get_XF();
  IFormulaWorkbook& workbook = FGlobals.FormulaServices();
  for (int32_t r = range.Top; r <= range.Bottom; ++r) {
    for (int32_t c = range.Left; c <= range.Right; ++c) {
      if (r == range.Top && c == range.Left) continue;
      store.AddRecord(r, c, xf,
                      std::make_unique<TFormulaRecord>(workbook, r, c, TXlsCellRange::Null(),
                                                       tokens->Clone(false, &workbook.FunctionCache()), nullptr,
                                                       TSingleFormulaValue(), 0, 0, bx));
    }
  }
}

}  // namespace moravex
