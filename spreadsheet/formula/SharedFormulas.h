// Shared formulas of one sheet, and the steps the binary loader takes with the formula
// records of a sheet.
//
// A block of cells with the same relative formula is stored once: each cell's FORMULA
// record holds one tExp token naming the block's master cell, and a SHRFMLA record after the
// master's FORMULA record holds the shared tokens. While a sheet loads, its shared formulas
// are kept by master cell so that every tExp formula can take the shared tokens, made
// absolute for its own row and column. ARRAY and TABLE records likewise attach to the
// formula read just before them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "spreadsheet/core/UDictionary.h"

namespace moravex {

class IFormulaWorkbook;
class TParsedTokenList;
class TFormulaRecord;

// One SHRFMLA record's tokens, kept relative; key = master row << 32 | master column.
class TSharedFormula {
 public:
  // Decodes length token bytes at start of body, with relative 3-D references and no cell
  // (a failure names row 0, column 0). The tokens are kept by the workbook's function cache,
  // so that the cells of the block can build their own from them after the sheet has loaded.
  TSharedFormula(IFormulaWorkbook& workbook, uint64_t key, std::span<const uint8_t> body, int32_t start,
                 int32_t length);

  uint64_t Key() const { return FKey; }
  const TParsedTokenList& Tokens() const { return *FTokens; }

 private:
  uint64_t FKey;
  const TParsedTokenList* FTokens;
};

// The shared formulas of one sheet by master cell; owns them.
class TShrFmlaRecordList {
 public:
  // Enters the formula unless its key is already there: the first one for a master stays.
  // True when the table took it.
  bool Add(std::unique_ptr<TSharedFormula>& formula);
  bool TryGetValue(uint64_t key, const TSharedFormula*& formula) const;

 private:
  TFVDictionary<uint64_t, TSharedFormula> FItems;
};

// What the loader keeps about formulas while one sheet loads: the sheet's shared formulas
// and the formula record read last (held by the cell store, not owned here). Made for each
// sheet and dropped when its loading ends, so sheets never share entries.
class TSheetFormulaLoader {
 public:
  static constexpr int32_t SharedFormulaFixedSize = 10;  // range, use count, token length

  // grid: the sheet size on which relative offsets wrap (1 for BIFF8).
  TSheetFormulaLoader(IFormulaWorkbook& workbook, int32_t grid) : FWorkbook(workbook), FGrid(grid) {}

  // A FORMULA record arrived and went to the cell store: it becomes the last formula, and a
  // single tExp pointing at a known shared formula takes its tokens.
  void FormulaRead(TFormulaRecord& formula);
  // A SHRFMLA body: it belongs to the last formula, which must be a single tExp token
  // (reader message 4 otherwise, and also without a formula before it); a body shorter
  // than 10 bytes raises message 14. The last formula takes the shared tokens.
  void SharedFormulaRead(std::span<const uint8_t> body);
  // ARRAY and TABLE bodies belong to the last formula (reader message 4 without one); a
  // second one replaces the first.
  void ArrayRead(int32_t recordId, std::span<const uint8_t> body);
  void TableRead(int32_t recordId, std::span<const uint8_t> body);

  // Another record went to the cell store at (row, col): when that is the last formula's
  // cell, the store has freed the formula, and what follows must not attach to it.
  void CellStored(int32_t row, int32_t col);

  TFormulaRecord* LastFormula() const { return FLastFormula; }
  const TShrFmlaRecordList& SharedFormulas() const { return FShared; }

 private:
  TFormulaRecord& RequireLastFormula() const;

  IFormulaWorkbook& FWorkbook;
  int32_t FGrid;
  TShrFmlaRecordList FShared;
  TFormulaRecord* FLastFormula = nullptr;
  int32_t FLastRow = -1;  // the last formula's cell, read while the formula is alive
  int32_t FLastCol = -1;
};

}  // namespace moravex
