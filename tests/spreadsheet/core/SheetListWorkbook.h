// A workbook stand-in for reference tests: named sheets and, optionally, external workbooks
// by file name. It has no fonts and a black palette.
#pragma once

#include <map>
#include <vector>

#include "platform/Errors.h"
#include "spreadsheet/core/ExcelFileQueries.h"
#include "spreadsheet/core/VadFont.h"
#include "spreadsheet/core/VadMessages.h"

namespace moravex::testing_support {

// Answers the workbook queries of reference tests from a fixed list of sheet names and a map of
// external files by name; sheet indexes are 1-based and the font, palette and option answers are
// fixed.
class SheetListWorkbook : public TExcelFileQueries {
 public:
  explicit SheetListWorkbook(std::vector<u16> sheets) : FSheets(std::move(sheets)) {}
  // Linear search by exact name, so with a duplicate name the lower index wins; a missing name
  // returns -1 unless raiseIfMissing asks for the SheetNotFound message.
  int32_t GetSheetIndex(u16v name, bool raiseIfMissing) const override {
    for (size_t i = 0; i < FSheets.size(); ++i)
      if (FSheets[i] == name) return static_cast<int32_t>(i + 1);
    if (raiseIfMissing) TVadMessages::ThrowException(TVadErr::SheetNotFound);
    return -1;
  }
  u16 GetSheetName(int32_t sheetIndex) const override {
    // Valid indexes run 1 to the sheet count: with three sheets, both 0 and 4 throw.
    if (sheetIndex < 1 || sheetIndex > static_cast<int32_t>(FSheets.size())) throw EArgumentOutOfRangeException();
    return FSheets[static_cast<size_t>(sheetIndex - 1)];
  }
  TExcelFileQueries* GetSupportingFile(u16v fileName) const override {
    // Unknown file names give nullptr; the map's pointers are never deleted here, so the test
    // keeps the external workbooks alive.
    auto it = External.find(u16(fileName));
    return it == External.end() ? nullptr : it->second;
  }
  TVadFont GetFont(int32_t) const override { throw EArgumentOutOfRangeException(); }
  // Nothing is stored, so a later GetFont(0) still throws.
  int32_t AddFont(const TVadFont&) override { return 0; }
  uint32_t GetColorPalette(int32_t) const override { return 0; }
  bool Get_HideZeroValues() const override { return false; }
  bool Get_OptionsDates1904() const override { return false; }

  std::map<u16, TExcelFileQueries*> External;

 private:
  std::vector<u16> FSheets;
};

}  // namespace moravex::testing_support
