// A small workbook for formula tests: a sheet directory with the given sheet names, a list of
// defined names, external references, a function cache and the workbook services over them,
// with helpers to add defined names and external-sheet entries the way a loaded file would
// hold them.
//
//   TFormulaTestWorkbook wb({u"Sheet1", u"My Sheet", u"O'Hara"});
//   int32_t total = wb.AddName(u"Total");             // workbook-wide, no formula
//   int32_t local = wb.AddName(u"Total", 1);          // scoped to the second sheet
//   int32_t e = wb.AddLocalExternSheet(0, 2);         // Sheet1:O'Hara
//   int32_t x = wb.AddExternalExternSheet(u"C:\\dir\\Book.xls", u"Data");
//   SomeConverter(wb.Workbook(), ...);                // IFormulaWorkbook&
//
// Positions and indexes returned are what formula tokens store: 0-based name positions and
// 0-based external-sheet indexes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/TextUtils.h"
#include "spreadsheet/formula/FormulaWorkbookServices.h"
#include "spreadsheet/formula/FunctionCache.h"
#include "spreadsheet/formula/NameRecord.h"
#include "spreadsheet/formula/NameRecordList.h"
#include "spreadsheet/formula/ParsedTokenList.h"
#include "spreadsheet/model/References.h"
#include "spreadsheet/model/SheetDirectory.h"

namespace moravex::testing {

class TFormulaTestWorkbook {
 public:
  // Worksheets with these names, in tab order (1-based sheet n is names[n - 1]).
  explicit TFormulaTestWorkbook(std::initializer_list<u16v> sheetNames = {u"Sheet1", u"Sheet2", u"Sheet3"})
      : FServices(FSheets, FNames, FReferences, FFunctionCache) {
    for (u16v name : sheetNames) AddSheet(name);
  }
  TFormulaTestWorkbook(const TFormulaTestWorkbook&) = delete;
  TFormulaTestWorkbook& operator=(const TFormulaTestWorkbook&) = delete;

  // What converters, the parser and the decoder take.
  IFormulaWorkbook& Workbook() { return FServices; }
  TFormulaWorkbookServices& Services() { return FServices; }
  // Reference style, tolerate, allow-unknown, file name...: change before use.
  TFormulaWorkbookSettings& Settings() { return FServices.Settings(); }

  TBoundSheetList& Sheets() { return FSheets; }
  TNameRecordList& Names() { return FNames; }
  TReferences& References() { return FReferences; }
  TFunctionCache& FunctionCache() { return FFunctionCache; }

  // Appends a worksheet (kind 0, visible) named name; its 0-based index.
  int32_t AddSheet(u16v name, uint16_t optionFlags = 0) {
    FSheets.AddFromFile(std::make_unique<TBoundSheetRecord>(optionFlags, name, 0u));
    return FSheets.Count() - 1;
  }

  // Appends a defined name; sheetIndex is the 0-based sheet of its scope, -1 for the whole
  // workbook; tokens may be null (a name without a formula). Its 0-based position (the same
  // text and scope twice replaces the first, as a loaded workbook would not hold both).
  int32_t AddName(u16v name, int32_t sheetIndex = -1, std::unique_ptr<TParsedTokenList> tokens = nullptr,
                  int32_t optionFlags = 0) {
    return FNames.AddName(std::make_unique<TNameRecord>(TNameRecord::NameRecordId, std::move(tokens), optionFlags,
                                                        name, u"", sheetIndex, u"", u"", u"", u"", u""),
                          true);
  }
  // The name at a 0-based position.
  TNameRecord& Name(int32_t position) { return *FNames[position]; }

  // The external-sheet entry for 0-based sheets first..last of this workbook (found or
  // added; the book's own SUPBOOK is made on first use). 0xFFFE for both: the book itself.
  int32_t AddLocalExternSheet(int32_t firstSheet, int32_t lastSheet) {
    return FReferences.AddSheet(FSheets.Count(), firstSheet, lastSheet);
  }
  int32_t AddLocalExternSheet(int32_t sheet) { return AddLocalExternSheet(sheet, sheet); }
  // The entry for sheets of another workbook given by file name (its SUPBOOK found or made;
  // sheet names added to it as needed); an empty lastSheet means one sheet.
  int32_t AddExternalExternSheet(u16v fileName, u16v firstSheet, u16v lastSheet = u"") {
    return FReferences.AddSheetFromExternalFile(fileName, firstSheet, lastSheet.empty() ? firstSheet : lastSheet);
  }
  // The add-in function name's entry and 0-based name index (add-in SUPBOOK made when
  // missing).
  void AddAddinExternName(u16v functionName, int32_t& externSheet, int32_t& nameIndex) {
    FServices.EnsureAddInExternalName(functionName, externSheet, nameIndex);
  }

  // Records as a BIFF8 file would give them, for tests that need exact bytes and indexes:
  // a SUPBOOK body, and EXTERNSHEET entries (SUPBOOK index, first sheet, last sheet) appended
  // in order.
  void LoadSupBook(TBytes body) {
    FReferences.AddSupBook(std::make_unique<TSupBookRecord>(TSupBookRecord::RecordId, std::move(body)));
  }
  struct TExternSheetEntry {
    uint16_t SupBook, FirstSheet, LastSheet;
  };
  void LoadExternSheets(std::initializer_list<TExternSheetEntry> entries) {
    TBytes body;
    auto word = [&body](uint16_t v) {
      body.push_back(static_cast<uint8_t>(v & 0xFF));
      body.push_back(static_cast<uint8_t>(v >> 8));
    };
    word(static_cast<uint16_t>(entries.size()));
    for (const TExternSheetEntry& e : entries) {
      word(e.SupBook);
      word(e.FirstSheet);
      word(e.LastSheet);
    }
    TExternSheetRecord record(TExternSheetRecord::RecordId, std::move(body));
    FReferences.AddExternRef(record);
  }

 private:
  // The cache outlives the name list: name formulas hold tokens the cache owns.
  TBoundSheetList FSheets;
  TFunctionCache FFunctionCache;
  TReferences FReferences;
  TNameRecordList FNames;
  TFormulaWorkbookServices FServices;
};

}  // namespace moravex::testing
