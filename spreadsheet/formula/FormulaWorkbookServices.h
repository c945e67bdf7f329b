// The one implementation of what formulas ask of their workbook, over the tables the
// workbook globals own: the sheet directory, the defined names, the external references and
// the function cache. It owns none of them; the workbook object (or a test) keeps them alive
// for as long as the services are used, and forwards the settings a caller may change.
#pragma once

#include <cstdint>

#include "platform/TextUtils.h"
#include "spreadsheet/core/VevoZedTrace.h"
#include "spreadsheet/formula/FormulaWorkbook.h"

namespace moravex {

// The workbook object's settings that formulas read. The defaults are the converter's.
struct TFormulaWorkbookSettings {
  int32_t FormulaReferenceStyle = 0;  // 0 A1, 1 R1C1
  bool IgnoreFormulaText = false;
  bool Tolerate = false;
  TExcelFileErrorActions ErrorActions = DefaultErrorActions;
  bool AllowEnteringUnknownFunctionsAndNames = false;
  u16 FileName;
};

class TFormulaWorkbookServices : public IFormulaWorkbook {
 public:
  TFormulaWorkbookServices(TBoundSheetList& sheets, TNameRecordList& names, TReferences& references,
                           TFunctionCache& functionCache, TFormulaWorkbookSettings settings = {});

  TFormulaWorkbookSettings& Settings() { return FSettings; }
  const TFormulaWorkbookSettings& Settings() const { return FSettings; }

  int32_t FormulaReferenceStyle() const override { return FSettings.FormulaReferenceStyle; }
  bool IgnoreFormulaText() const override { return FSettings.IgnoreFormulaText; }
  bool Tolerate() const override { return FSettings.Tolerate; }
  TExcelFileErrorActions ErrorActions() const override { return FSettings.ErrorActions; }
  bool AllowEnteringUnknownFunctionsAndNames() const override {
    return FSettings.AllowEnteringUnknownFunctionsAndNames;
  }
  u16 ActiveFileName() const override { return FSettings.FileName; }

  TFunctionCache& FunctionCache() override { return FFunctionCache; }
  TNameRecordList& NameRecordList() override { return FNames; }
  TReferences& References() override { return FReferences; }
  const TBoundSheetList& Sheets() const override { return FSheets; }
  TReferenceGlobals ReferenceGlobals() const override;

  int32_t SheetCount() const override;
  int32_t GetSheetIndex(u16v name, bool raiseIfMissing) const override;
  u16 GetSheetName(int32_t sheet) const override;
  int32_t GetSheetType(int32_t sheet) const override;

  int32_t GetExternSheet(u16v sheetText, bool readingXlsx, bool readingConditionalFormats,
                         bool inMacroSheet) override;
  TExternSheetResult GetExternSheet(u16v sheetText, bool rangeAllowed, bool readingXlsx,
                                    bool readingConditionalFormats, bool inMacroSheet, bool bookLookup) override;
  int32_t AddSheetRef(int32_t sheet) override;
  TSheetsOfExternSheet GetSheetsFromExternSheet(int32_t externSheet) const override;

  int32_t EnsureExternName(int32_t externSheet, u16v name) override;
  void EnsureAddInExternalName(u16v functionName, int32_t& externSheet, int32_t& nameIndex) override;
  int32_t EnsureAddInInternalName(u16v functionName, bool isFuture) override;
  int32_t AddEmptyName(u16v name, int32_t sheet, uint16_t optionFlags) override;

  IFormulaWorkbook* GetSupportingFile([[maybe_unused]] u16v bookName) const override { return nullptr; }
  void AddUnsupported([[maybe_unused]] int32_t kind, [[maybe_unused]] u16v text) override {}

  bool HasTable([[maybe_unused]] u16v tableName) const override { return false; }
  const TTableDefinition* GetTable([[maybe_unused]] u16v tableName) const override { return nullptr; }
  int32_t GetTableSheet([[maybe_unused]] u16v tableName) const override { return -1; }
  u16 GetTableName(int32_t sheet, int32_t row, int32_t col) const override;

  bool GetUserDefinedFunctionDisplayName([[maybe_unused]] u16v internalName,
                                         [[maybe_unused]] u16& displayName) const override {
    return false;
  }
  bool HasUserDefinedFunction([[maybe_unused]] u16v displayName) const override { return false; }

 private:
  TBoundSheetList& FSheets;
  TNameRecordList& FNames;
  TReferences& FReferences;
  TFunctionCache& FFunctionCache;
  TFormulaWorkbookSettings FSettings;
};

}  // namespace moravex
