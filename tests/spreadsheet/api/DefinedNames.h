// Sheet names and defined names set and read in the model, for tests of the sheet
// operations: the workbook object offers no defined names yet.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/TextUtils.h"
#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/formula/FormulaTextConverter.h"
#include "spreadsheet/formula/FormulaTextWriter.h"
#include "spreadsheet/formula/NameRecord.h"
#include "spreadsheet/workbook/Workbook.h"

namespace moravex::testing {

inline void NameSheets(TXlsFile& book, const std::vector<std::u16string>& names) {
  for (size_t k = 0; k < names.size(); ++k)
    book.Workbook().Globals().BoundSheets().RenameSheet(static_cast<int32_t>(k), names[k]);
}

// A name of the 1-based sheet (0: the workbook's).
inline void AddName(TXlsFile& book, int32_t sheet, const std::u16string& name, const std::u16string& formula) {
  TWorkbookGlobals& globals = book.Workbook().Globals();
  TFormulaConvertTextToInternal parser(&globals.FormulaServices(), sheet == 0 ? 1 : sheet, formula, true);
  parser.Parse();
  globals.Names().AddName(std::make_unique<TNameRecord>(TNameRecord::NameRecordId, parser.GetTokens(), 0,
                                                        name, u"", sheet - 1, u"", u"", u"", u"", u""));
}

// The formula of that name of the sheet; "-" when the sheet has no such name.
inline std::string NameFormula(TXlsFile& book, int32_t sheet, const std::u16string& name) {
  TWorkbookGlobals& globals = book.Workbook().Globals();
  const TNameRecord* record = globals.Names().GetName(sheet - 1, name);
  if (record == nullptr) return "-";
  return Utf16ToUtf8(
      TFormulaConvertInternalToText::AsString(record->Tokens(), 0, 0, nullptr, globals.FormulaServices()));
}

}  // namespace moravex::testing
