// Formula text to parsed tokens: the parser's reports become tokens in reverse Polish order,
// with their operand class (reference, value or array), absolute or offset references, 3-D
// references through the workbook's external-sheet table, names, structured references and
// whitespace.
//
// Use: create, set the flags and the base cell, Parse once, GetTokens. Every failure raises
// an EVevoZedException; tokens added before it are released.
#pragma once

#include <cstdint>
#include <memory>

#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/formula/FormulaParser.h"
#include "spreadsheet/formula/ParsedTokenList.h"

namespace moravex {

class TFunctionCache;
class TPendingStructRefList;

class TFormulaConvertTextToInternal : public TBaseFormulaParser {
 public:
  // A cell formula; workbook may be null (no names, sheets or external references). sheet is
  // counted from 1, -1 for none. raiseOnError: the converter's own errors raise; when clear
  // an operator it cannot represent becomes an unsupported token and ErrorSeen is set.
  TFormulaConvertTextToInternal(IFormulaWorkbook* workbook, int32_t sheet, u16v text, bool raiseOnError,
                                bool relative = false);
  // A defined name: plain references become 3-D references on namesModeSheet, the whole
  // formula is read as finalValueKind (1: reference).
  TFormulaConvertTextToInternal(IFormulaWorkbook* workbook, int32_t sheet, u16v text, bool raiseOnError,
                                bool relative, bool namesMode, u16v namesModeSheet, int32_t finalValueKind,
                                bool defaultAbsolute);
  ~TFormulaConvertTextToInternal() override;

  // SpreadsheetML text (always A1). Structured references are then left unparsed and
  // recorded in pendingStructRefs (may be null), to be completed once all tables are known.
  void SetReadingXlsx(TPendingStructRefList* pendingStructRefs);
  void SetEnteringMacros() { FEnteringMacros = true; }
  void SetReadingCFsOrDVs() { FReadingCFsOrDVs = true; }
  void SetInMacroSheet() { FInMacroSheet = true; }
  // An R1C1 reference that points off the grid becomes "#REF!" rather than an error.
  void SetOffGridRefsAsErrors() { FOffGridRefsAsErrors = true; }
  // The 0-based cell that relative references count from.
  void SetStartForRelativeRefs(int32_t row, int32_t col) {
    FBaseRow = row;
    FBaseCol = col;
  }

  void Parse();
  // Hands the token list over to the caller.
  std::unique_ptr<TParsedTokenList> GetTokens() { return std::move(FResult); }
  bool ErrorSeen() const { return FErrorSeen; }

  // Operand classes: mode 0 value, 1 reference, 2 array.
  static int32_t GetRealPtg(int32_t baseCode, int32_t mode);
  static int32_t GetPtgMode(int32_t code);

 protected:
  void AddParsedUInt16(uint16_t value) override;
  void AddParsed(double value) override;
  void AddParsed(const u16& value) override;
  void AddParsed(bool value) override;
  void AddParsed(TVadFormulaErrorValue value) override;
  void AddParsedName(int32_t nameIndex) override;
  void AddParsedExternName(int32_t externSheet, int32_t nameIndex) override;
  void AddParsedExternName(const u16& sheetText, const u16& nameText) override;
  void AddParsedRef(int32_t row, int32_t col, bool rowAbs, bool colAbs) override;
  void AddParsedRefErr() override;
  void AddParsedArea(int32_t row1, int32_t row2, int32_t col1, int32_t col2, bool rowAbs1, bool rowAbs2,
                     bool colAbs1, bool colAbs2) override;
  void AddParsed3dRef(const u16& sheetText, int32_t row, int32_t col, bool rowAbs, bool colAbs) override;
  void AddParsed3dRefErr(const u16& sheetText) override;
  void AddParsed3dArea(const u16& sheetText, int32_t row1, int32_t row2, int32_t col1, int32_t col2, bool rowAbs1,
                       bool rowAbs2, bool colAbs1, bool colAbs2) override;
  void AddParsedStructRef(int32_t externBook, const u16& tableName, const u16& argsText) override;
  void AddParsedSpace(uint8_t count, int32_t kind) override;
  void AddParsedParen() override;
  void AddParsedSep(uint8_t op) override;
  void AddParsedOp(uint8_t op) override;
  void AddParsedFunction(const TCellFunctionData* function, int32_t argCount) override;
  void AddParsedMissingArg() override;
  void AddParsedArray(TFormulaValueArray2 values) override;
  void ConvertLastRefValueType(int32_t valueKind, const TParseState& state, bool keepArray) override;
  bool LastIsReference() override;
  const TCellFunctionData* FuncNameArray(const u16& name) override;

 private:
  // Reports the pending whitespace, then adds the token.
  void Push(TBaseParsedToken* token);
  // Adds the token; every token but parentheses and attributes becomes the last operand.
  void AddParsedNoPop(TBaseParsedToken* token);
  void SetLastRefOp(int32_t code, int32_t mode);
  int32_t GetLastRefOp() const;
  void DoError(TVadErr code, int32_t argCount);
  int32_t ExternSheetOf(const u16& sheetText);
  bool CheckStringLength() const;
  int32_t RelRow(int32_t row, bool absolute) const { return absolute ? row : row - FBaseRow; }
  int32_t RelCol(int32_t col, bool absolute) const { return absolute ? col : col - FBaseCol; }

  u16 FText;
  bool FRaiseOnError;
  int32_t FLastOperand = -1;
  bool FNamesMode = false;
  bool FRelative = false;
  u16 FNamesModeSheet;
  bool FErrorSeen = false;
  TFunctionCache* FFunctionCache = nullptr;
  TPendingStructRefList* FPendingStructRefs = nullptr;
  std::unique_ptr<TParsedTokenListBuilder> FBuilder;
  std::unique_ptr<TParsedTokenList> FResult;
};

}  // namespace moravex
