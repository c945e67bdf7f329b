// What formulas need of the workbook they belong to. The text parser, the converters between
// tokens and text and the BIFF8 decoder ask these questions (which sheet has this name, which
// external-sheet entry stands for this prefix, which defined name sits at this position) and
// never reach into the workbook object itself: the workbook object forwards to the one
// implementation over the sheet directory, the defined names, the external references and
// the function cache (TFormulaWorkbookServices), and tests can answer with a small fake.
//
// Sheets are counted from 1 here, as the workbook's public queries count them; external-sheet
// entries, names and name positions from 0 unless a method says otherwise.
#pragma once

#include <cstdint>

#include "platform/TextUtils.h"
#include "spreadsheet/core/VevoZedTrace.h"
#include "spreadsheet/model/SupBookRecord.h"

namespace moravex {

class TFunctionCache;
class TNameRecordList;
class TReferences;
class TBoundSheetList;

// A table of the workbook, as structured references need it. This reader keeps no table
// model: every lookup answers "none", and structured references keep the names they were
// written with.
class TTableDefinition;

// The answer of GetExternSheet in its second form.
struct TExternSheetResult {
  int32_t ExternSheet = -1;  // index into the external-sheet entries
  bool IsLocal = false;      // the text names this workbook
  int32_t FirstSheet = -1;   // 0-based first sheet (0xFFFE: the book itself, 0xFFFF: missing)
};

// The sheets and book that an external-sheet entry covers.
struct TSheetsOfExternSheet {
  bool IsExternalBook = false;
  u16 BookName;
  u16 FirstSheetName;
  u16 LastSheetName;
};

class IFormulaWorkbook {
 public:
  virtual ~IFormulaWorkbook() = default;

  // Settings of the workbook object.
  virtual int32_t FormulaReferenceStyle() const = 0;  // 0 A1, 1 R1C1
  virtual bool IgnoreFormulaText() const = 0;
  virtual bool Tolerate() const = 0;  // damaged formulas become empty ones plus a traced problem
  virtual TExcelFileErrorActions ErrorActions() const = 0;
  virtual bool AllowEnteringUnknownFunctionsAndNames() const = 0;
  virtual u16 ActiveFileName() const = 0;  // for traced problems

  // The tables the formula model works on.
  virtual TFunctionCache& FunctionCache() = 0;
  virtual TNameRecordList& NameRecordList() = 0;
  virtual TReferences& References() = 0;
  virtual const TBoundSheetList& Sheets() const = 0;
  // What the external-reference queries read (sheet names, defined names, file name); it
  // points into the workbook, so ask for it again after the workbook or its settings change.
  virtual TReferenceGlobals ReferenceGlobals() const = 0;

  // Sheets, 1-based. GetSheetIndex gives -1 for a missing sheet unless raiseIfMissing, when it
  // raises core error 9 with the name. GetSheetType: 0 worksheet ... 3 macro sheet.
  virtual int32_t SheetCount() const = 0;
  virtual int32_t GetSheetIndex(u16v name, bool raiseIfMissing) const = 0;
  virtual u16 GetSheetName(int32_t sheet) const = 0;
  virtual int32_t GetSheetType(int32_t sheet) const = 0;

  // External-sheet entries for a sheet prefix as formula text writes it ("Sheet1",
  // "Sheet1:Sheet3", "[Book.xls]Sheet1", "[1]Sheet1" while reading XLSX), added when missing.
  virtual int32_t GetExternSheet(u16v sheetText, bool readingXlsx, bool readingConditionalFormats,
                                 bool inMacroSheet) = 0;
  virtual TExternSheetResult GetExternSheet(u16v sheetText, bool rangeAllowed, bool readingXlsx,
                                            bool readingConditionalFormats, bool inMacroSheet,
                                            bool bookLookup) = 0;
  // The entry for a 0-based sheet of this workbook (0xFFFF: the book without a sheet).
  virtual int32_t AddSheetRef(int32_t sheet) = 0;
  virtual TSheetsOfExternSheet GetSheetsFromExternSheet(int32_t externSheet) const = 0;

  // Names. EnsureExternName: 0-based index of the name in the entry's book, negative when it
  // cannot be made. EnsureAddInExternalName: the add-in book's entry and the name's index.
  virtual int32_t EnsureExternName(int32_t externSheet, u16v name) = 0;
  virtual void EnsureAddInExternalName(u16v functionName, int32_t& externSheet, int32_t& nameIndex) = 0;
  virtual int32_t EnsureAddInInternalName(u16v functionName, bool isFuture) = 0;
  // A defined name without a formula when the workbook has none of that name; its position.
  virtual int32_t AddEmptyName(u16v name, int32_t sheet, uint16_t optionFlags) = 0;

  // Other open workbooks and unsupported formulas: there are none on the reading road, but
  // the parser asks.
  virtual IFormulaWorkbook* GetSupportingFile(u16v bookName) const = 0;
  virtual void AddUnsupported(int32_t kind, u16v text) = 0;

  // Tables, for structured references (see TTableDefinition above).
  virtual bool HasTable(u16v tableName) const = 0;
  virtual const TTableDefinition* GetTable(u16v tableName) const = 0;
  virtual int32_t GetTableSheet(u16v tableName) const = 0;
  virtual u16 GetTableName(int32_t sheet, int32_t row, int32_t col) const = 0;

  // User-defined functions registered with the workbook: none are ever registered here; the
  // text writer asks for the display name of a call by its internal name.
  virtual bool GetUserDefinedFunctionDisplayName(u16v internalName, u16& displayName) const = 0;
  virtual bool HasUserDefinedFunction(u16v displayName) const = 0;
};

}  // namespace moravex
