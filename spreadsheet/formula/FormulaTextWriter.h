// Formula text from parsed tokens: "=" followed by the expression as a user types it, with
// the recorded spaces and line breaks, references in A1 or R1C1 style, sheet prefixes, names,
// functions, constants and array constants. It writes what the formula text parser reads.
//
// Every cell formula whose value the export asks for comes through here, so a damaged token
// list must fail in one way only: whatever goes wrong while writing leaves AsString as an
// EVevoZedException (the formula record then shows =#N/A and keeps its cached result).
// Writing keeps no state between calls and never moves the token list's read position.
#pragma once

#include <cstdint>

#include "platform/TextUtils.h"

namespace moravex {

class IFormulaWorkbook;
class TParsedTokenList;
class TTableRecord;

// What formula text needs of the sheet that holds the formula: the definitions kept at the
// master cells of array formulas and data tables (0-based row and column of the master).
class IFormulaCellSource {
 public:
  virtual ~IFormulaCellSource() = default;
  // The tokens of the ARRAY record of the formula at the cell. No such record raises an
  // EVevoZedException (reader messages 37, 38, 8 or 40, as the cell store has them).
  virtual const TParsedTokenList& ArrayFormula(int32_t row, int32_t col) const = 0;
  // The TABLE record of the formula at the cell; the same errors.
  virtual const TTableRecord& TableFormula(int32_t row, int32_t col) const = 0;
};

// How to write. The defaults are what the export uses, apart from the reference style, which
// the first AsString form takes from the workbook.
struct TFormulaTextOptions {
  bool R1C1 = false;              // references as R1C1 (never in SpreadsheetML mode)
  int32_t MaxStringLength = -1;   // string constants longer than this raise core message 165; <= 0: no limit
  bool SpreadsheetML = false;     // the form XLSX stores: no "=", "_xlfn." names, no braces for array formulas
  bool KeepFileNames = false;     // book parts of sheet prefixes keep their file names in SpreadsheetML mode
  bool BookItself = false;        // passed to the sheet-prefix query for references to the book itself
  bool NoLeadingEqual = false;    // leave out the leading "="
};

class TFormulaConvertInternalToText {
 public:
  TFormulaConvertInternalToText() = delete;

  // The text of the formula of the cell at 0-based (row, col), as the export shows it: A1
  // or R1C1 as the workbook's reference style says, no string limit. cells may be null (a
  // formula that is not in a cell): array formulas and data tables then write placeholders.
  // An empty token list gives "".
  static u16 AsString(const TParsedTokenList& tokens, int32_t row, int32_t col, const IFormulaCellSource* cells,
                      IFormulaWorkbook& workbook);
  static u16 AsString(const TParsedTokenList& tokens, int32_t row, int32_t col, const IFormulaCellSource* cells,
                      IFormulaWorkbook& workbook, const TFormulaTextOptions& options);
};

}  // namespace moravex
