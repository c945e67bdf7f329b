// The formula text parser: reads a formula as the workbook writes it (A1, or R1C1 when the
// workbook asks for it; SpreadsheetML text is always A1) by recursive descent and reports
// every operand and operator in reverse Polish order through abstract operations. It builds
// nothing itself: the converter to tokens (TFormulaConvertTextToInternal) implements the
// reports. The parser owns the lexical rules, the precedence levels, the choice between
// function, sheet prefix, reference, table reference, number, Boolean and defined name, the
// handling of whitespace and every error raised while reading the text.
//
// Every failure raises EVevoZedCoreException (an EVevoZedException) with the numbered core
// message of the failure; tokens reported before it stay with the descendant.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/TextUtils.h"
#include "spreadsheet/core/FormulaMessages.h"
#include "spreadsheet/core/FormulaValue.h"
#include "spreadsheet/core/VevoZedObject.h"

namespace moravex {

class IFormulaWorkbook;
class TNameRecordList;
class TCellFunctionData;

// What the descent carries down: whether operands must become array class, how deep in
// function arguments it is, and whether the expression is itself a function argument (there
// "," separates arguments instead of being the union operator).
struct TParseState {
  bool ForceArray = false;
  int32_t Level = 0;
  bool DirectlyInFunction = false;

  static TParseState Create(bool forceArray, int32_t level, bool directlyInFunction) {
    return TParseState{forceArray, level, directlyInFunction};
  }
  TParseState WithOneMoreLevel() const { return TParseState{ForceArray, Level + 1, DirectlyInFunction}; }
  TParseState WithDirectlyInFunction(bool value) const { return TParseState{ForceArray, Level, value}; }
};

// Follows the characters of a word to tell whether the word can still be a number.
struct TParseNumState {
  bool CanBeNumber = true;
  bool CanBeNumberBeforeLast = false;
  bool SignAllowed = false;
  bool FirstChar = true;
  int32_t ExponentCount = 0;
  int32_t PointCount = 0;
};

// Whitespace read before an operand or operator. Kinds are those of the whitespace token:
// 0 spaces, 1 line breaks before a token; 2, 3 before "("; 4, 5 before ")".
struct TWhiteSpace {
  uint8_t LineBreakCount = 0;
  int32_t LineBreakKind = 1;
  uint8_t SpaceCount = 0;
  int32_t SpaceKind = 0;

  static TWhiteSpace Empty() { return TWhiteSpace{}; }
};

// Last in, first out: every operand and operator pops the record read just before it.
class TWhiteSpaceStack : public TVevoZedObject {
 public:
  virtual void Push(const TWhiteSpace& ws) { FItems.push_back(ws); }
  // The top record; an empty record when the stack is empty.
  TWhiteSpace Pop();
  int32_t Get_Count() const { return static_cast<int32_t>(FItems.size()); }
  // The top record, when it holds any whitespace, becomes the kind of whitespace before a
  // token (kinds 1 and 0), counts unchanged.
  void NormalizeLastWhiteSpace();

 private:
  std::vector<TWhiteSpace> FItems;
};

class TBaseFormulaParser : public TVevoZedObject {
 public:
  // Parentheses and function calls nest at most this deep: the descent recurses once per
  // level, and text (or a damaged file) must not be able to exhaust the stack.
  static constexpr int32_t MaxNestingLevel = 256;

  // workbook may be null (no names, no sheets, A1). finalValueKind: 0 value, 1 reference,
  // 2 array; sheet counted from 1, -1 for a formula of no sheet.
  TBaseFormulaParser(IFormulaWorkbook* workbook, u16v formulaText, int32_t finalValueKind, bool readingXlsx,
                     int32_t sheet);
  ~TBaseFormulaParser() override;
  TBaseFormulaParser(const TBaseFormulaParser&) = delete;
  TBaseFormulaParser& operator=(const TBaseFormulaParser&) = delete;

  // Parses the whole text once, reporting through the operations below.
  void Go();

 protected:
  // ---- reports, implemented by the descendant
  virtual void AddParsedUInt16(uint16_t value) = 0;
  virtual void AddParsed(double value) = 0;
  virtual void AddParsed(const u16& value) = 0;
  virtual void AddParsed(bool value) = 0;
  virtual void AddParsed(TVadFormulaErrorValue value) = 0;
  virtual void AddParsedName(int32_t nameIndex) = 0;
  virtual void AddParsedExternName(int32_t externSheet, int32_t nameIndex) = 0;
  virtual void AddParsedExternName(const u16& sheetText, const u16& nameText) = 0;
  virtual void AddParsedRef(int32_t row, int32_t col, bool rowAbs, bool colAbs) = 0;
  virtual void AddParsedRefErr() = 0;
  virtual void AddParsedArea(int32_t row1, int32_t row2, int32_t col1, int32_t col2, bool rowAbs1, bool rowAbs2,
                             bool colAbs1, bool colAbs2) = 0;
  virtual void AddParsed3dRef(const u16& sheetText, int32_t row, int32_t col, bool rowAbs, bool colAbs) = 0;
  virtual void AddParsed3dRefErr(const u16& sheetText) = 0;
  virtual void AddParsed3dArea(const u16& sheetText, int32_t row1, int32_t row2, int32_t col1, int32_t col2,
                               bool rowAbs1, bool rowAbs2, bool colAbs1, bool colAbs2) = 0;
  virtual void AddParsedStructRef(int32_t externBook, const u16& tableName, const u16& argsText) = 0;
  virtual void AddParsedSpace(uint8_t count, int32_t kind) = 0;
  virtual void AddParsedParen() = 0;
  virtual void AddParsedSep(uint8_t op) = 0;
  virtual void AddParsedOp(uint8_t op) = 0;
  virtual void AddParsedFunction(const TCellFunctionData* function, int32_t argCount) = 0;
  virtual void AddParsedMissingArg() = 0;
  virtual void AddParsedArray(TFormulaValueArray2 values) = 0;
  virtual void ConvertLastRefValueType(int32_t valueKind, const TParseState& state, bool keepArray) = 0;
  virtual bool LastIsReference() = 0;
  virtual const TCellFunctionData* FuncNameArray(const u16& name) = 0;
  // A character no rule accepts; true when the descendant read it.
  virtual bool DoExtraToken([[maybe_unused]] char16_t c) { return false; }

  // Reports the whitespace recorded before the operand or operator being reported.
  void PopWhiteSpace();

  // ---- fields the descendant sets or reads
  int32_t FFormulaLength = 0;
  int32_t FMaxLength = 0;
  int32_t FParsePos = 0;
  u16 FFormulaText;
  int32_t FFinalValueKind = 0;
  TNameRecordList* FNames = nullptr;
  IFormulaWorkbook* FWorkbook = nullptr;
  bool FDefaultAbsolute = false;
  bool FReadingXlsx = false;
  bool FEnteringMacros = false;
  bool FReadingCFsOrDVs = false;
  bool FInMacroSheet = false;
  int32_t FSheet = -1;
  bool FR1C1 = false;
  int32_t FBaseRow = 0;
  int32_t FBaseCol = 0;
  bool FInArrayFormula = false;
  // R1C1 references that fall outside the grid read as "#REF!" instead of failing the
  // formula: a formula moved to another cell keeps every reference that still fits.
  bool FOffGridRefsAsErrors = false;

 private:
  // One part of a reference (A1 or R1C1), 1-based.
  struct TRefPart {
    int32_t Row = 0;
    int32_t Col = 0;
    bool RowAbs = false;
    bool ColAbs = false;
    bool NoRow = true;
    bool NoCol = true;
    bool IsRefError = false;
  };

  // Reading primitives; NoChar at the end of the text.
  static constexpr int32_t NoChar = -1;
  int32_t PeekChar() const;
  int32_t Peek2Char() const;
  int32_t PeekCharWs() const;
  void NextCharPc();
  void NextChar();
  bool AtEnd() const { return FParsePos >= FFormulaLength; }

  // Whitespace.
  void SkipWhiteSpace();
  void UndoSkipWhiteSpace(int32_t savedPos);
  void DiscardNormalWhiteSpace();
  void ReportWhiteSpace(const TWhiteSpace& ws, bool onlyParenKinds);

  // The grammar, lowest precedence first.
  using TLevel = void (TBaseFormulaParser::*)(const TParseState&);
  void BinaryLevel(const TParseState& state, TLevel next, uint8_t (*opOf)(int32_t c));
  void Expression(const TParseState& state);
  void ComTerm(const TParseState& state);
  void AndTerm(const TParseState& state);
  void AddTerm(const TParseState& state);
  void MulTerm(const TParseState& state);
  void ExpTerm(const TParseState& state);
  void PerTerm(const TParseState& state);
  void NegTerm(const TParseState& state);
  void RefTerm(const TParseState& state);
  void ISectTerm(const TParseState& state);
  void Factor(const TParseState& state);
  bool FindComTerm(uint8_t& op);
  bool IsIntersect();
  bool NextIsReference() const;
  void ConvertLastRefValueTypeOnce(int32_t valueKind, const TParseState& state, bool& converted);
  void EnterNesting(int32_t openPos);
  void LeaveNesting() { --FNesting; }

  // Operands.
  void GetParenthesis(const TParseState& state);
  void GetString();
  void GetArray();
  void GetError();
  void GetAlpha(const TParseState& state);
  bool GetNumber(const u16& upper);
  bool GetBool(const u16& upper);
  bool GetNamedRange(const u16& name);
  void GetFunction(const u16& bookText, u16 name, const TParseState& state);
  int32_t GetFunctionArgs(const TCellFunctionData* function, int32_t argCount, const TParseState& state);
  void GetTable2007Ref(const u16& bookText, const u16& tableName);
  TSingleFormulaValue GetSimpleValue(const u16& item);

  // References and sheet prefixes.
  bool GetOneReference(TRefPart& part);
  bool ReadA1Ref(TRefPart& part);
  bool ReadR1C1Ref(TRefPart& part);
  bool ReadR1C1Part(char16_t letter, int32_t base, int32_t maximum, int32_t& value, bool& absolute,
                    bool& missing);
  bool ReadReference(int32_t endPos);
  bool GetSecondAreaPart(const u16* sheetText, const TRefPart& first, int32_t endPos);
  bool IsValidEndPos(int32_t endPos) const;
  bool PartInRange(const TRefPart& part) const;
  bool OffGrid(const TRefPart& part) const { return FOffGridRefsAsErrors && FR1C1 && !PartInRange(part); }
  void AddRefError(const u16* sheetText);
  void ReportWholeRowOrColumn(const u16* sheetText, const TRefPart& part);
  void GetRef3d(const u16& sheetText, const TParseState& state);
  void GetGeneric3dRef(const u16& sheetText, const TParseState& state);
  void GetQuotedRef3d(const TParseState& state);
  void GetExternRef3d(const TParseState& state);
  u16 GetQuotedWord();
  u16 ReadWord();
  // True when every character of word is one ReadWord takes (a name written back unquoted).
  static bool IsPlainWord(u16v word);
  // True when the quoted word just read, written back unquoted as a name, reads as that name.
  bool ReadsBackAsName(u16v word) const;
  bool IsValidTableName(const u16& name) const;

  // Errors.
  [[noreturn]] void ErrorUnexpected(char16_t c, int32_t pos) const;
  [[noreturn]] void ErrorUnexpectedHere() const;

  TWhiteSpaceStack FWhiteSpaceStack;
  int32_t FNesting = 0;
};

// Characters of the formula language.
bool IsFormulaAlpha(char16_t c);  // a letter, "_" or "\"

}  // namespace moravex
