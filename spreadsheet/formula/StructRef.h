// Structured (table) references: Table1[Col], Table1[[#Headers],[Col1]:[Col2]], Table1[@Col],
// [@Col] inside the table itself. The token keeps the table name, the parsed sections and
// columns and enough to write the reference back.
//
// This reader keeps no table model: the workbook answers every table lookup with "none", so
// column ids stay -1 and a reference is written back from the names it was read with. While
// an XLSX workbook is read the token is made unparsed and a pending entry is recorded; the
// reader completes every pending entry once the whole package is read, before any formula
// text is written (a token still unparsed would be written as Table1[]).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/TextUtils.h"
#include "spreadsheet/formula/FormulaTokens.h"

namespace moravex {

class IFormulaWorkbook;

// The parsed bracket text of a structured reference.
struct TStructRefArgs {
  // Section flags.
  static constexpr uint8_t All = 0x01, Headers = 0x02, Data = 0x04, Totals = 0x08, ThisRow = 0x10;

  int32_t FirstColumnId = 0;
  int32_t LastColumnId = 0;
  uint8_t Sections = 0;
  u16 FirstColumnName;  // as written, unescaped; empty when no column is named
  u16 LastColumnName;   // the column after ":" of a column range
  bool SpaceAfterComma = false;
  bool OuterSpaces = false;

  static TStructRefArgs Create() { return TStructRefArgs{}; }
  bool operator==(const TStructRefArgs&) const = default;
};

class TStructRefToken;

// A structured reference read from XLSX text, waiting for the tables to be known.
class TPendingStructRef {
 public:
  TPendingStructRef(TStructRefToken* token, int32_t sheet, int32_t row, int32_t col, u16 argsText)
      : Token(token), Sheet(sheet), Row(row), Col(col), ArgsText(std::move(argsText)) {}

  TStructRefToken* Token;  // not owned: it belongs to its formula
  int32_t Sheet;           // the formula's sheet, counted from 1
  int32_t Row;             // the formula's cell, 0-based
  int32_t Col;
  u16 ArgsText;            // the text between the reference's outer brackets
};

// The pending references of one load, owned by the XLSX reader's loader.
class TPendingStructRefList {
 public:
  void Add(std::unique_ptr<TPendingStructRef> item) { FItems.push_back(std::move(item)); }
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TPendingStructRef& operator[](int32_t index) const { return *FItems.at(static_cast<size_t>(index)); }
  // Completes every entry (EnsureArgsAfterReadingXlsx) and empties the list; the first
  // failure raises and leaves the list as it was.
  void FixAll(IFormulaWorkbook& workbook);

 private:
  std::vector<std::unique_ptr<TPendingStructRef>> FItems;
};

class TStructRefToken : public TBaseParsedToken {
 public:
  // Parses argsText at once unless deferred (reading XLSX). formulaText and position are for
  // error messages only. Raises core error 15 when the table is not found in the formula's
  // own workbook, 14, 18 or 198 for a malformed bracket text.
  TStructRefToken(IFormulaWorkbook* workbook, int32_t externSheet, u16 tableName, u16v argsText,
                  u16v formulaText, int32_t position, bool deferred);
  // Already parsed arguments.
  TStructRefToken(IFormulaWorkbook* workbook, int32_t externSheet, u16 tableName, const TStructRefArgs& args);

  int32_t GetId() const override { return ptg::Err; }
  int32_t GetIdEx() const override { return -1; }
  int32_t GetBaseId() const override { return -1; }
  int32_t GetExternSheet() const override { return ExternSheet; }
  // The book of a reference never changes.
  void SetExternSheet([[maybe_unused]] int32_t value) override {}

  // Completes a token made while reading XLSX: the table around the formula's cell when the
  // text named none, then the bracket text parsed. A missing table raises nothing.
  void EnsureArgsAfterReadingXlsx(IFormulaWorkbook& workbook, const TPendingStructRef& pending);
  // The reference as formula text, without the prefix of another book (the writer adds it).
  u16 GetText(bool useThisRowKeyword, IFormulaWorkbook& workbook) const;
  // TableName + "[" + text + "]"; TableName + "[]" for a text of whitespace only.
  u16 GetTextWithArgs(u16v text) const;
  // The position in the whole reference of a position in the bracket text.
  int32_t FullParsePos(int32_t position) const;

  // Column names in brackets quote "#", "'", "@", "[" and "]" with "'" ("@" stays bare with
  // useThisRowKeyword); section keywords are written as they are.
  static u16 Escape(bool useThisRowKeyword, u16v text, bool isColumn);
  static u16 Unescape(u16v text);

  int32_t ExternSheet;
  u16 TableName;
  TStructRefArgs Args;

 protected:
  TBaseParsedToken* MemberwiseClone() const override { return new TStructRefToken(*this); }
  TStructRefToken(const TStructRefToken&) = default;

 private:
  // Resolves the workbook holding the table: this one, or none when the reference names
  // another book that is not open (recorded as unsupported).
  IFormulaWorkbook* GetTableXls(IFormulaWorkbook& workbook) const;
  void GetParsedArgs(IFormulaWorkbook* workbook, u16v argsText, u16v formulaText, int32_t position);
  void ParseArgs(u16v text);
};

}  // namespace moravex
