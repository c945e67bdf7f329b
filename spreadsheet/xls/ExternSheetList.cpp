/*
 * Keeps the sheet ranges of converted 3-D references as local or external entries, each found in
 * order of first appearance and handed to the workbook's references at the end of the load.
 * Lookups are linear scans that return the first equal entry's index, so that index is the XTI a
 * formula keeps. RegisterReferences must run once, on references that hold nothing yet, because it
 * requires entry i to come back as reference i. The in-file list reads Excel 2-4 EXTERNSHEET texts
 * and answers empty or false for any index out of range.
 */
#include "spreadsheet/xls/ExternSheetList.h"

#include "spreadsheet/core/StringHelpers.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/model/References.h"

namespace moravex {

namespace {
// The comparison the references match book and sheet names with, so that two entries this
// list keeps apart never fall into one reference.
constexpr int kOrdinalIgnoreCase = 5;
}  // namespace

int32_t TExternSheetLocalEntry::AddReference(int32_t sheetCount, TReferences& references) const {
  return references.AddSheet(sheetCount, FFirst, FLast);
}

// All three names must match under the same case-insensitive comparison the references use, so two
// entries kept apart here never share one reference.
bool TExternSheetExternEntry::ExtEquals(u16v fileName, u16v firstSheet, u16v lastSheet) const {
  return String_Equals(FFileName, fileName, kOrdinalIgnoreCase) &&
         String_Equals(FFirst, firstSheet, kOrdinalIgnoreCase) && String_Equals(FLast, lastSheet, kOrdinalIgnoreCase);
}

int32_t TExternSheetExternEntry::AddReference([[maybe_unused]] int32_t sheetCount, TReferences& references) const {
  return references.AddSheetFromExternalFile(FFileName, FFirst, FLast);
}

int32_t TExternSheetList::AddExternSheet(int32_t firstSheet, int32_t lastSheet) {
  for (size_t i = 0; i < FEntries.size(); ++i)
    if (FEntries[i]->LocalEquals(firstSheet, lastSheet)) return static_cast<int32_t>(i);
  FEntries.push_back(std::make_unique<TExternSheetLocalEntry>(firstSheet, lastSheet));
  return Count() - 1;
}

int32_t TExternSheetList::AddExternSheet(u16v fileName, u16v firstSheet, u16v lastSheet) {
  for (size_t i = 0; i < FEntries.size(); ++i)
    if (FEntries[i]->ExtEquals(fileName, firstSheet, lastSheet)) return static_cast<int32_t>(i);
  FEntries.push_back(std::make_unique<TExternSheetExternEntry>(fileName, firstSheet, lastSheet));
  return Count() - 1;
}

// If references already held one sheet, entry 0 would come back as 1, and the load fails instead
// of shifting every XTI.
void TExternSheetList::RegisterReferences(int32_t sheetCount, TReferences& references) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (Entry(i).AddReference(sheetCount, references) != i) XlsMessages::ThrowException(TXlsErr::ExcelInvalid);
}

bool TExternSheetInFileEntry::IsRefToLocalSheet() const {
  return FText.size() == 1 && (FText[0] == 2 || FText[0] == 0);
}

bool TExternSheetInFileEntry::IsAddin() const { return FText.size() >= 2 && FText[0] == 1 && FText[1] == u':'; }

u16 TExternSheetInFileEntry::FileName() const {
  if (FText.empty()) return {};
  // A leading mark below code 10 is dropped: a mark then "C:\x.xls" gives "C:\x.xls".
  if (FText[0] < 10) return FText.substr(1);
  return FText;
}

// "C:\dir\Book.xls" gives "Book". In "a.b\c" the dot comes before the last separator, so the name
// runs to the end and gives "c".
u16 TExternSheetInFileEntry::SheetName() const {
  if (FText.size() <= 1) return {};
  const u16 name = FileName();
  const size_t slash = name.find_last_of(u"\\/:");
  const size_t start = slash == u16::npos ? 0 : slash + 1;
  const size_t dot = name.find_last_of(u'.');
  const size_t end = dot == u16::npos || dot < start ? name.size() : dot;
  return name.substr(start, end - start);
}

bool TExternSheetInFileList::IsRefToLocalSheet(int32_t index) const {
  return InBounds(index) && FEntries[static_cast<size_t>(index)].IsRefToLocalSheet();
}

bool TExternSheetInFileList::IsAddin(int32_t index) const {
  return InBounds(index) && FEntries[static_cast<size_t>(index)].IsAddin();
}

u16 TExternSheetInFileList::FileName(int32_t index) const {
  return InBounds(index) ? FEntries[static_cast<size_t>(index)].FileName() : u16();
}

u16 TExternSheetInFileList::SheetName(int32_t index) const {
  return InBounds(index) ? FEntries[static_cast<size_t>(index)].SheetName() : u16();
}

}  // namespace moravex
