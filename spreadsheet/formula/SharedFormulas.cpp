#include "spreadsheet/formula/SharedFormulas.h"

#include "spreadsheet/core/BitOps.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/formula/ArrayRecords.h"
#include "spreadsheet/formula/Biff8FormulaDecoder.h"
#include "spreadsheet/formula/FormulaRecord.h"
#include "spreadsheet/formula/FormulaSource.h"
#include "spreadsheet/formula/FormulaWorkbook.h"
#include "spreadsheet/formula/FunctionCache.h"
#include "spreadsheet/formula/ParsedTokenList.h"
#include "spreadsheet/model/BodyCheck.h"

namespace moravex {

TSharedFormula::TSharedFormula(IFormulaWorkbook& workbook, uint64_t key, std::span<const uint8_t> body,
                               int32_t start, int32_t length)
    : FKey(key),
      FTokens(&KeepSharedFormula(workbook.FunctionCache(),
                                 TFormulaConvertBiff8ToInternal::ParseRPN(workbook, -1, -1, body, start, length, true))) {}

bool TShrFmlaRecordList::Add(std::unique_ptr<TSharedFormula>& formula) {
  if (FItems.ContainsKey(formula->Key())) return false;
  const uint64_t key = formula->Key();
  FItems.Add(key, std::move(formula));
  return true;
}

bool TShrFmlaRecordList::TryGetValue(uint64_t key, const TSharedFormula*& formula) const {
  TSharedFormula* found = nullptr;
  const bool ok = FItems.TryGetValue(key, found);
  formula = found;
  return ok;
}

void TSheetFormulaLoader::FormulaRead(TFormulaRecord& formula) {
  FLastFormula = &formula;
  FLastRow = formula.Row;
  FLastCol = formula.Col;
  uint64_t key = 0;
  const TSharedFormula* shared = nullptr;
  if (formula.IsExp(key) && FShared.TryGetValue(key, shared)) formula.AdoptShared(shared->Tokens(), FGrid);
}

void TSheetFormulaLoader::CellStored(int32_t row, int32_t col) {
  // The formula may be freed already: only its remembered place is compared.
  if (FLastFormula != nullptr && FLastRow == row && FLastCol == col) FLastFormula = nullptr;
}

TFormulaRecord& TSheetFormulaLoader::RequireLastFormula() const {
  if (FLastFormula == nullptr) XlsMessages::ThrowException(TXlsErr::ExcelInvalid);
  return *FLastFormula;
}

void TSheetFormulaLoader::SharedFormulaRead(std::span<const uint8_t> body) {
  TFormulaRecord& formula = RequireLastFormula();
  uint64_t key = 0;
  if (!formula.IsExp(key)) XlsMessages::ThrowException(TXlsErr::ExcelInvalid);
  RequireBodyBytes(body, SharedFormulaFixedSize);
  auto shared = std::make_unique<TSharedFormula>(FWorkbook, key, body, SharedFormulaFixedSize,
                                                 BitOps::GetWord(body, 8));
  // The formula takes the tokens for its own row and column; the range fields of the
  // record are not trusted for that.
  formula.AdoptShared(shared->Tokens(), FGrid);
  // A second SHRFMLA for the same master is used by this formula only: the table keeps the
  // first, and the function cache keeps these tokens for this formula.
  FShared.Add(shared);
}

void TSheetFormulaLoader::ArrayRead(int32_t recordId, std::span<const uint8_t> body) {
  TFormulaRecord& formula = RequireLastFormula();
  formula.SetArrayRecord(TArrayRecord::CreateFromBiff8(FWorkbook, recordId, body));
}

void TSheetFormulaLoader::TableRead(int32_t recordId, std::span<const uint8_t> body) {
  TFormulaRecord& formula = RequireLastFormula();
  formula.SetTableRecord(TTableRecord::CreateFromBiff8(recordId, body));
}

}  // namespace moravex
