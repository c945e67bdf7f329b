#include "spreadsheet/formula/FormulaWorkbookServices.h"

#include <charconv>

#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/formula/NameRecord.h"
#include "spreadsheet/formula/NameRecordList.h"
#include "spreadsheet/model/References.h"
#include "spreadsheet/model/SheetDirectory.h"

namespace moravex {

namespace {

// Sheet numbers of an external-sheet entry that name no sheet.
constexpr int32_t MissingSheet = 0xFFFF;
constexpr int32_t BookItself = TSupBookRecord::BookItself;

// A sheet text split into its optional book part and its one or two sheet names.
struct TSheetText {
  bool HasBook = false;
  u16 Book;
  u16 FirstSheet;
  u16 LastSheet;
  bool IsRange = false;
};

// "[Book.xls]Sheet1", "C:\dir\[Book.xls]Sheet1:Sheet2", "Sheet1", "Sheet1:Sheet3". Sheet
// names cannot hold brackets, so the first "[" opens the book part and the next "]" ends it;
// whatever stands before the "[" is the book's folder. More than one ":" in the sheet part
// raises core error 26 with the whole text, and so does a range where none is allowed.
TSheetText SplitSheetText(u16v text, bool rangeAllowed) {
  TSheetText result;
  u16v sheets = text;
  const size_t open = text.find(u'[');
  if (open != u16v::npos) {
    const size_t close = text.find(u']', open + 1);
    if (close != u16v::npos) {
      result.HasBook = true;
      result.Book = u16(text.substr(0, open)) + u16(text.substr(open + 1, close - open - 1));
      sheets = text.substr(close + 1);
    }
  }
  const size_t colon = sheets.find(u':');
  if (colon == u16v::npos) {
    result.FirstSheet = sheets;
    result.LastSheet = sheets;
    return result;
  }
  if (!rangeAllowed || sheets.find(u':', colon + 1) != u16v::npos)
    TVadMessages::ThrowException(TVadErr::InvalidCell, u16(text));
  result.IsRange = true;
  result.FirstSheet = sheets.substr(0, colon);
  result.LastSheet = sheets.substr(colon + 1);
  return result;
}

// An XLSX book number ("[1]"); false when the text is no whole decimal number.
bool ParseBookNumber(u16v text, int32_t& number) {
  if (text.empty() || text.size() > 9) return false;
  std::string ascii;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    ascii.push_back(static_cast<char>(c));
  }
  return std::from_chars(ascii.data(), ascii.data() + ascii.size(), number).ec == std::errc();
}

}  // namespace

TFormulaWorkbookServices::TFormulaWorkbookServices(TBoundSheetList& sheets, TNameRecordList& names,
                                                   TReferences& references, TFunctionCache& functionCache,
                                                   TFormulaWorkbookSettings settings)
    : FSheets(sheets),
      FNames(names),
      FReferences(references),
      FFunctionCache(functionCache),
      FSettings(std::move(settings)) {}

TReferenceGlobals TFormulaWorkbookServices::ReferenceGlobals() const {
  TReferenceGlobals globals;
  globals.Sheets = &FSheets;
  globals.Names = &FNames;
  globals.FileName = FSettings.FileName;
  return globals;
}

// ---- sheets

int32_t TFormulaWorkbookServices::SheetCount() const { return FSheets.Count(); }

int32_t TFormulaWorkbookServices::GetSheetIndex(u16v name, bool raiseIfMissing) const {
  const int32_t position = FSheets.SheetNames().Get_Item(name);
  if (position >= 0) return position + 1;
  if (raiseIfMissing) TVadMessages::ThrowException(TVadErr::SheetNotFound, u16(name));
  return -1;
}

namespace {
void CheckSheet(int32_t sheet, int32_t count) {
  if (sheet < 1 || sheet > count) XlsMessages::ThrowException(TXlsErr::InvalidSheetNumber, sheet, 1, count);
}
}  // namespace

u16 TFormulaWorkbookServices::GetSheetName(int32_t sheet) const {
  CheckSheet(sheet, SheetCount());
  return FSheets.Sheets().GetSheetName(sheet - 1);
}

int32_t TFormulaWorkbookServices::GetSheetType(int32_t sheet) const {
  CheckSheet(sheet, SheetCount());
  // The BOUNDSHEET kind byte: 0 worksheet, 1 macro sheet, 2 chart, 6 module.
  switch (FSheets.Sheets()[sheet - 1]->Get_OptionFlags2()) {
    case 0x00: return 0;
    case 0x01: return 3;
    case 0x02: return 1;
    default: return 4;
  }
}

u16 TFormulaWorkbookServices::GetTableName(int32_t sheet, [[maybe_unused]] int32_t row,
                                           [[maybe_unused]] int32_t col) const {
  CheckSheet(sheet, SheetCount());
  return u16();
}

// ---- external sheets

int32_t TFormulaWorkbookServices::GetExternSheet(u16v sheetText, bool readingXlsx, bool readingConditionalFormats,
                                                 bool inMacroSheet) {
  return GetExternSheet(sheetText, true, readingXlsx, readingConditionalFormats, inMacroSheet, false).ExternSheet;
}

TExternSheetResult TFormulaWorkbookServices::GetExternSheet(u16v sheetText, bool rangeAllowed, bool readingXlsx,
                                                            bool readingConditionalFormats, bool inMacroSheet,
                                                            [[maybe_unused]] bool bookLookup) {
  // Book lookup finds other open workbooks by name; this reader opens one workbook at a time,
  // so a book part always goes through the external references.
  const TSheetText parts = SplitSheetText(sheetText, rangeAllowed);
  TExternSheetResult result;
  const bool xlsxBookNumbers = readingXlsx && !readingConditionalFormats;

  int32_t bookNumber = -1;
  bool local = !parts.HasBook || parts.Book.empty();
  if (!local && xlsxBookNumbers) {
    if (!ParseBookNumber(parts.Book, bookNumber)) return result;
    local = bookNumber == 0;
  }
  if (local) {
    int32_t first = GetSheetIndex(parts.FirstSheet, false) - 1;
    if (first < 0) {
      const bool bookItself = parts.FirstSheet.empty() && inMacroSheet && xlsxBookNumbers;
      first = bookItself ? BookItself : MissingSheet;
    }
    int32_t last = first;
    if (parts.IsRange) last = GetSheetIndex(parts.LastSheet, true) - 1;
    result.ExternSheet = FReferences.AddSheet(SheetCount(), first, last);
    result.IsLocal = true;
    result.FirstSheet = first;
    return result;
  }

  if (xlsxBookNumbers) {
    const bool raise = (FSettings.ErrorActions & static_cast<uint8_t>(TExcelFileErrorAction::RaiseOnXlsxInvalidName)) != 0 &&
                       !FSettings.Tolerate;
    result.ExternSheet = FReferences.AddSheetFromXlsxFile(raise, bookNumber, parts.FirstSheet, parts.LastSheet);
  } else {
    result.ExternSheet = FReferences.AddSheetFromExternalFile(parts.Book, parts.FirstSheet, parts.LastSheet);
  }
  if (result.ExternSheet >= 0) result.FirstSheet = FReferences.ExternRefs().Get_Item(result.ExternSheet).FirstSheet;
  return result;
}

int32_t TFormulaWorkbookServices::AddSheetRef(int32_t sheet) { return FReferences.AddSheet(SheetCount(), sheet); }

TSheetsOfExternSheet TFormulaWorkbookServices::GetSheetsFromExternSheet(int32_t externSheet) const {
  TSheetsOfExternSheet result;
  int32_t first = 0, last = 0;
  FReferences.GetSheetsFromExternSheet(externSheet, first, last, result.IsExternalBook, result.BookName);
  FReferences.GetSheetNames(externSheet, ReferenceGlobals(), result.FirstSheetName, result.LastSheetName);
  return result;
}

// ---- names

int32_t TFormulaWorkbookServices::EnsureExternName(int32_t externSheet, u16v name) {
  // Only a name of one sheet (or of the book itself) of a book other than the add-in book
  // can be made; anything else is "cannot", which the caller turns into its own error.
  if (externSheet < 0 || externSheet >= FReferences.Get_ExternRefsCount()) return -1;
  const TExternRef& entry = FReferences.ExternRefs().Get_Item(externSheet);
  if (entry.FirstSheet != entry.LastSheet || FReferences.IsAddinSheet(externSheet)) return -1;
  return FReferences.EnsureExternName(externSheet, name);
}

void TFormulaWorkbookServices::EnsureAddInExternalName(u16v functionName, int32_t& externSheet, int32_t& nameIndex) {
  FReferences.AddAddinExternalName(functionName, externSheet, nameIndex);
}

int32_t TFormulaWorkbookServices::EnsureAddInInternalName(u16v functionName, [[maybe_unused]] bool isFuture) {
  return FNames.AddAddin(functionName);
}

int32_t TFormulaWorkbookServices::AddEmptyName(u16v name, int32_t sheet, uint16_t optionFlags) {
  const int32_t sheetIndex = sheet - 1;
  const int32_t existing = FNames.GetNamePos(sheetIndex, name);
  if (existing >= 0) return existing;
  FNames.Add(std::make_unique<TNameRecord>(TNameRecord::NameRecordId, nullptr, optionFlags, name, u"", sheetIndex, u"",
                                           u"", u"", u"", u""));
  return FNames.Count() - 1;
}

}  // namespace moravex
