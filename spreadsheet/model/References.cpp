/*
 * Keeps a workbook's links to books: the SUPBOOK records, each with its external names, and the
 * EXTERNSHEET entries that pair a SUPBOOK position with a first and last sheet. Loading fills them
 * in file order, with an EXTERNNAME joining the SUPBOOK read last. Parsing finds or appends books,
 * sheet names, external names and entries. Queries by entry or name position turn these back into
 * the book, sheet and name text that formulas show. Inserting or deleting sheets renumbers only
 * the entries into this workbook, whose SUPBOOK is the one FLocalSupBook points at, made on demand
 * when the file had none.
 */
#include "spreadsheet/model/References.h"

#include <array>

#include "spreadsheet/core/BitOps.h"
#include "spreadsheet/core/CellAddress.h"
#include "spreadsheet/core/StrOps.h"
#include "spreadsheet/core/StringHelpers.h"
#include "spreadsheet/core/VevoZedException.h"
#include "spreadsheet/core/XlsMessages.h"

namespace moravex {

namespace {

// Each EXTERNSHEET entry is three 16-bit words: SUPBOOK position, first sheet, last sheet.
constexpr int32_t kEntrySize = 6;
// Sheet numbers at or above this stand for the book rather than one of its sheets, so the sheet
// shifts below leave them alone.
constexpr int32_t kBookItself = TSupBookRecord::BookItself;
constexpr int kOrdinalIgnoreCase = 5;
const u16 kRefError = u"#REF!";

// The bytes of a record and its CONTINUE records after the first skip bytes.
int64_t ChainBytesFrom(const TxBaseRecord& record, int64_t skip) {
  // Sums the data sizes along the chain; when skip is larger than that sum the result is negative,
  // which the callers' "less than" tests read as too short.
  int64_t total = 0;
  for (const TxBaseRecord* r = &record; r != nullptr; r = r->Continuation()) total += r->Get_DataSize();
  return total - skip;
}

[[noreturn]] void RaiseIndex(int32_t index, u16v property, int32_t count) {
  // The message carries the index, the property's name and the valid range 0 to count - 1.
  XlsMessages::ThrowException(TXlsErr::PropertyIndexOutOfRange, index, property, 0, count - 1);
}

}  // namespace

// ---- EXTERNSHEET ----

std::unique_ptr<TxBaseRecord> TExternSheetRecord::MakeCopy(int32_t id, TBytes data) const {
  // The copy is built as an EXTERNSHEET again, from the id and body given.
  return std::make_unique<TExternSheetRecord>(id, std::move(data));
}

// Only entries into this workbook move: sheets from position on shift up by count. Example:
// position 2, count 3 turns a span 1..4 into 1..7, since 1 lies before position and 4 becomes 7.
void TReferences::InsertSheets(int32_t position, int32_t count) {
  for (int32_t k = 0; k < FExternRefs.Get_Count(); ++k) {
    TExternRef& entry = FExternRefs.Get_Item(k);
    if (!IsLocal(entry.SupBook)) continue;
    const auto shifted = [&](int32_t sheet) {
      return sheet >= position && sheet < kBookItself ? sheet + count : sheet;
    };
    entry.FirstSheet = shifted(entry.FirstSheet);
    entry.LastSheet = shifted(entry.LastSheet);
  }
}

// A deleted sheet has no sheet left to stand for it: such a reference reads "#REF!" (the
// 0xFFFF a file stores for one). A span keeps the sheets that are left of it.
void TReferences::DeleteSheets(int32_t position, int32_t count) {
  // Example: position 2, count 2 deletes sheets 2 and 3 (end 4). Span 1..5 becomes 1..3, span 2..5
  // becomes 2..3 (the old 4 and 5), span 0..3 becomes 0..1, and span 2..3 becomes the deleted
  // marker.
  const int32_t end = position + count;
  const auto deleted = [&](int32_t sheet) { return sheet >= position && sheet < end; };
  const auto after = [&](int32_t sheet) { return sheet >= end && sheet < kBookItself ? sheet - count : sheet; };
  for (int32_t k = 0; k < FExternRefs.Get_Count(); ++k) {
    TExternRef& entry = FExternRefs.Get_Item(k);
    if (!IsLocal(entry.SupBook)) continue;
    if (deleted(entry.FirstSheet) && deleted(entry.LastSheet)) {
      entry.FirstSheet = entry.LastSheet = DeletedSheet;
      continue;
    }
    // An end that was deleted moves inwards, onto the nearest sheet of the span left.
    entry.FirstSheet = deleted(entry.FirstSheet) ? position : after(entry.FirstSheet);
    entry.LastSheet = deleted(entry.LastSheet) ? position - 1 : after(entry.LastSheet);
  }
}

int32_t TExternRefList::Add(uint16_t supBook, int32_t firstSheet, int32_t lastSheet) {
  // The result is the new entry's position, which FindOrAddEntry hands back as the entry's number.
  return FList.Add(std::make_unique<TExternRef>(supBook, firstSheet, lastSheet));
}

// The body is a 16-bit count followed by count 6-byte entries. ReadMem reads on from current and
// pos, carrying them across CONTINUE boundaries from one call to the next.
void TExternRefList::Load(const TExternSheetRecord& record) {
  // Reading walks the CONTINUE chain without changing the record.
  TxBaseRecord* current = const_cast<TExternSheetRecord*>(&record);
  int32_t pos = 0;
  std::array<uint8_t, 2> countBytes{};
  // A chain holding fewer than 2 bytes has no room for the count.
  if (ChainBytesFrom(record, 0) < 2) XlsMessages::ThrowException(TXlsErr::ErrorReadingRecord);
  BitOpsXls::ReadMem(current, pos, countBytes);
  // The count is a 16-bit word, so count * kEntrySize cannot overflow the 64-bit test below.
  const int32_t count = BitOps::GetWord(countBytes, 0);
  // Checked before anything is appended, so a damaged record adds no half of its entries.
  if (ChainBytesFrom(record, 2) < static_cast<int64_t>(count) * kEntrySize)
    XlsMessages::ThrowException(TXlsErr::ErrorReadingRecord);
  std::array<uint8_t, kEntrySize> entry{};
  for (int32_t i = 0; i < count; ++i) {
    BitOpsXls::ReadMem(current, pos, entry);
    Add(static_cast<uint16_t>(BitOps::GetWord(entry, 0)), BitOps::GetWord(entry, 2), BitOps::GetWord(entry, 4));
  }
}

// ---- loading ----

void TReferences::AddSupBook(std::unique_ptr<TSupBookRecord> supBook) {
  // IsLocal is asked before the move empties supBook; when several local SUPBOOKs are added,
  // FLocalSupBook keeps the last one.
  const bool local = supBook->IsLocal();
  FSupBooks.Add(std::move(supBook));
  if (local) FLocalSupBook = FSupBooks.Count() - 1;
}

void TReferences::AddExternName(std::unique_ptr<TExternNameRecord> name) {
  // An EXTERNNAME before any SUPBOOK has no book to join, so the file is invalid.
  if (FSupBooks.Count() == 0) XlsMessages::ThrowException(TXlsErr::ExcelInvalid);
  FSupBooks[FSupBooks.Count() - 1]->AddExternName(std::move(name));
}

void TReferences::AddExternRef(const TExternSheetRecord& record) { FExternRefs.Load(record); }

void TReferences::EnsureLocalSupBook(int32_t sheetCount) {
  // Creates the local SUPBOOK from sheetCount only when none was loaded or added.
  if (FLocalSupBook < 0) AddSupBook(TSupBookRecord::CreateLocal(sheetCount));
}

// ---- references made while parsing ----

int32_t TReferences::FindOrAddEntry(int32_t supBook, int32_t firstSheet, int32_t lastSheet) {
  // Searches linearly, so asking again for the same book and sheets reuses the first matching
  // entry instead of growing the list.
  for (int32_t i = 0; i < FExternRefs.Get_Count(); ++i) {
    const TExternRef& e = FExternRefs.Get_Item(i);
    if (e.SupBook == supBook && e.FirstSheet == firstSheet && e.LastSheet == lastSheet) return i;
  }
  return FExternRefs.Add(static_cast<uint16_t>(supBook), firstSheet, lastSheet);
}

int32_t TReferences::AddSheet(int32_t sheetCount, int32_t firstSheet, int32_t lastSheet) {
  // Entries into this workbook always use the local SUPBOOK, which is made first if it is missing.
  EnsureLocalSupBook(sheetCount);
  return FindOrAddEntry(FLocalSupBook, firstSheet, lastSheet);
}

int32_t TReferences::EnsureSupBook(u16v fileName, u16v firstSheet) {
  // Add-in and local books never match. Each external book is compared by name, ignoring case;
  // without a match, a new external SUPBOOK for fileName and firstSheet is appended and its
  // position returned.
  for (int32_t i = 0; i < FSupBooks.Count(); ++i) {
    const TSupBookRecord& book = *FSupBooks[i];
    if (book.IsAddin() || book.IsLocal()) continue;
    try {
      if (String_Equals(book.BookName(), fileName, kOrdinalIgnoreCase)) return i;
    } catch (const EVevoZedException&) {
      // A SUPBOOK whose name cannot be read is no book a file name can match.
    }
  }
  AddSupBook(TSupBookRecord::CreateExternalRef(fileName, firstSheet));
  return FSupBooks.Count() - 1;
}

int32_t TReferences::AddSheetFromExternalFile(u16v fileName, u16v firstSheet, u16v lastSheet) {
  const int32_t index = EnsureSupBook(fileName, firstSheet);
  TSupBookRecord& book = *FSupBooks[index];
  // Each sheet name is found in, or appended to, the book's sheet list; the entry stores the
  // positions returned, not the names.
  const int32_t first = book.EnsureExternalSheet(firstSheet);
  const int32_t last = book.EnsureExternalSheet(lastSheet);
  return FindOrAddEntry(index, first, last);
}

// book is a SUPBOOK position from the XLSX file; raiseOnBadBook decides whether an unusable one
// raises ExcelInvalid or yields -1.
int32_t TReferences::AddSheetFromXlsxFile(bool raiseOnBadBook, int32_t book, u16v firstSheet, u16v lastSheet) {
  // Only an external workbook has sheet names that can be looked up and appended.
  const bool usable = book >= 0 && book < FSupBooks.Count() && !FSupBooks[book]->IsLocal() &&
                      !FSupBooks[book]->IsAddin();
  if (!usable) {
    if (raiseOnBadBook) XlsMessages::ThrowException(TXlsErr::ExcelInvalid);
    return -1;
  }
  TSupBookRecord& record = *FSupBooks[book];
  const int32_t first = record.EnsureExternalSheet(firstSheet);
  const int32_t last = record.EnsureExternalSheet(lastSheet);
  return FindOrAddEntry(book, first, last);
}

int32_t TReferences::EnsureExternName(int32_t externSheet, u16v name) {
  CheckExternSheet(externSheet);
  const TExternRef& entry = FExternRefs.Get_Item(externSheet);
  // The name needs an entry on one sheet (or on the book itself) of a non-add-in SUPBOOK in the
  // list; any other entry gives -1.
  if (entry.FirstSheet != entry.LastSheet || entry.SupBook >= FSupBooks.Count() || IsAddin(entry.SupBook))
    return -1;
  // External names number sheets from 1, with 0 meaning the whole book: FirstSheet 2 gives 3.
  const int32_t sheetIndex = entry.FirstSheet == kBookItself ? 0 : entry.FirstSheet + 1;
  TExternNameRecordList& names = FSupBooks[entry.SupBook]->ExternNames();
  for (int32_t i = 0; i < names.Count(); ++i)
    if (names[i]->Get_SheetIndexInOtherFile() == sheetIndex && SameText(names[i]->Get_Name(), name)) return i;
  // Matching goes through SameText, but a new name is stored as UpperCase gives it.
  names.Add(TExternNameRecord::CreateExternName(sheetIndex, UpperCase(name)));
  return names.Count() - 1;
}

void TReferences::AddAddinExternalName(u16v name, int32_t& externSheet, int32_t& nameIndex) {
  int32_t book = -1;
  // The first add-in SUPBOOK is used; one is appended only when none exists.
  for (int32_t i = 0; i < FSupBooks.Count() && book < 0; ++i)
    if (FSupBooks[i]->IsAddin()) book = i;
  if (book < 0) {
    AddSupBook(TSupBookRecord::CreateAddin());
    book = FSupBooks.Count() - 1;
  }
  TExternNameRecordList& names = FSupBooks[book]->ExternNames();
  nameIndex = -1;
  for (int32_t i = 0; i < names.Count() && nameIndex < 0; ++i)
    if (SameText(names[i]->Get_Name(), name)) nameIndex = i;
  if (nameIndex < 0) {
    names.Add(TExternNameRecord::CreateAddin(UpperCase(name)));
    nameIndex = names.Count() - 1;
  }
  // Both ends are kBookItself, so the entry refers to the add-in book as a whole.
  externSheet = FindOrAddEntry(book, kBookItself, kBookItself);
}

// ---- queries ----

const TSupBookRecord* TReferences::SupBookOrNull(int32_t supBook) const {
  // Any position outside the list, negative ones included, gives null.
  return supBook >= 0 && supBook < FSupBooks.Count() ? FSupBooks[supBook] : nullptr;
}

bool TReferences::IsLocal(int32_t supBook) const {
  // A negative position counts as this workbook, so FLocalSupBook still reads as local while it is
  // negative because no local SUPBOOK exists yet.
  if (supBook < 0) return true;
  const TSupBookRecord* book = SupBookOrNull(supBook);
  // A position past the list is neither local nor add-in.
  return book != nullptr && book->IsLocal();
}

bool TReferences::IsAddin(int32_t supBook) const {
  const TSupBookRecord* book = SupBookOrNull(supBook);
  return book != nullptr && book->IsAddin();
}

void TReferences::CheckExternSheet(int32_t externSheet) const {
  // Raises for a position at or past the count, quoting the range 0 to count - 1.
  if (externSheet >= FExternRefs.Get_Count()) RaiseIndex(externSheet, u"Sheet Reference", FExternRefs.Get_Count());
}

bool TReferences::IsLocalSheet(int32_t externSheet) const {
  CheckExternSheet(externSheet);
  return IsLocal(FExternRefs.Get_Item(externSheet).SupBook);
}

bool TReferences::IsAddinSheet(int32_t externSheet) const {
  CheckExternSheet(externSheet);
  return IsAddin(FExternRefs.Get_Item(externSheet).SupBook);
}

// externSheet must be a valid entry position; this method does not check it.
int32_t TReferences::GetSupBook(int32_t externSheet) const { return FExternRefs.Get_Item(externSheet).SupBook; }

u16 TReferences::BookName(int32_t supBook) const {
  const TSupBookRecord* book = SupBookOrNull(supBook);
  // No book gives empty text.
  return book == nullptr ? u16() : book->BookName();
}

void TReferences::GetSheetsFromExternSheet(int32_t externSheet, int32_t& firstSheet, int32_t& lastSheet,
                                           bool& isExternal, u16& bookName) const {
  // externSheet is not checked here either. isExternal is false for a local or negative SUPBOOK,
  // and bookName comes from BookName.
  const TExternRef& entry = FExternRefs.Get_Item(externSheet);
  firstSheet = entry.FirstSheet;
  lastSheet = entry.LastSheet;
  isExternal = !IsLocal(entry.SupBook);
  bookName = BookName(entry.SupBook);
}

// ---- formula text ----

u16 TReferences::GetSheetName(int32_t externSheet, const TReferenceGlobals& globals, bool xlsxForm,
                              bool keepFileNames, bool bookItself) const {
  CheckExternSheet(externSheet);
  const TExternRef& entry = FExternRefs.Get_Item(externSheet);
  // In XLSX form with bookItself asked for, an entry spanning only the book itself reads as "!"
  // alone.
  if (xlsxForm && bookItself && entry.FirstSheet == kBookItself && entry.LastSheet == kBookItself) return u"!";
  const TSupBookRecord* book = SupBookOrNull(entry.SupBook);
  // An entry into a book the file does not have has no book part to show: only the missing
  // sheet, as for a sheet past this workbook's sheets.
  if (book == nullptr) return TCellAddress::QuoteSheet(kRefError) + u"!";
  u16 sheetText = book->SheetName(entry.FirstSheet, globals);
  // A span shows as First:Last; a single sheet shows its one name.
  if (entry.LastSheet != entry.FirstSheet) sheetText += u":" + book->SheetName(entry.LastSheet, globals);
  // keepFileNames turns the XLSX form off for the book prefix only, so the book's name shows
  // instead of a [n] index.
  return GetSheetName(entry.SupBook, sheetText, globals, xlsxForm && !keepFileNames);
}

u16 TReferences::GetSheetName(int32_t supBook, u16v sheetText, [[maybe_unused]] const TReferenceGlobals& globals,
                              bool xlsxForm) const {
  u16 prefix;
  if (IsLocal(supBook)) {
    // A local sheet has no prefix; only in XLSX form, with no sheet text, does it get "[0]".
    if (xlsxForm && sheetText.empty()) prefix = u"[0]";
  } else if (xlsxForm) {
    if (!IsAddin(supBook)) {
      int32_t saved = 0;
      // The index is one plus the number of books before this one that NeedsSavingXlsx: with two
      // such books before it, the prefix is [3]. An add-in gets no prefix.
      for (int32_t i = 0; i < supBook && i < FSupBooks.Count(); ++i)
        if (FSupBooks[i]->NeedsSavingXlsx()) ++saved;
      prefix = u"[" + IntToString(saved + 1) + u"]";
    }
  } else {
    prefix = BookName(supBook);
    // "[]" would name no book: a book without a name shows the sheet alone.
    if (!sheetText.empty() && !prefix.empty()) {
      // Brackets go around the file part after the last backslash: C:\dir\Book.xls with Sheet1
      // becomes C:\dir\[Book.xls]Sheet1 before QuoteSheet and the "!".
      const size_t slash = prefix.rfind(u'\\');
      prefix.insert(slash == u16::npos ? 0 : slash + 1, u"[");
      prefix += u"]";
    }
  }
  const u16 text = prefix + u16(sheetText);
  // Empty text gives empty text, with no "!" added.
  return text.empty() ? text : TCellAddress::QuoteSheet(text) + u"!";
}

void TReferences::GetSheetNames(int32_t externSheet, const TReferenceGlobals& globals, u16& firstName,
                                u16& lastName) const {
  // Both are cleared first, so a raise from CheckExternSheet leaves them empty.
  firstName.clear();
  lastName.clear();
  CheckExternSheet(externSheet);
  const TExternRef& entry = FExternRefs.Get_Item(externSheet);
  const TSupBookRecord* book = SupBookOrNull(entry.SupBook);
  // A SUPBOOK position the file lacks gives "#REF!" at both ends.
  firstName = book == nullptr ? kRefError : book->SheetName(entry.FirstSheet, globals);
  lastName = book == nullptr ? kRefError : book->SheetName(entry.LastSheet, globals);
}

// ---- names ----

int32_t TReferences::NameSupBook(int32_t externSheet) const {
  // A negative externSheet means a name of this workbook; IsLocal treats the result as local even
  // when FLocalSupBook is negative.
  if (externSheet < 0) return FLocalSupBook;
  CheckExternSheet(externSheet);
  return FExternRefs.Get_Item(externSheet).SupBook;
}

const TExternNameRecord& TReferences::CheckedExternName(int32_t supBook, int32_t nameIndex) const {
  // Both positions are checked; each raise names its property, "idx" or "NameIndex".
  if (supBook < 0 || supBook >= FSupBooks.Count()) RaiseIndex(supBook, u"idx", FSupBooks.Count());
  const TExternNameRecordList& names = FSupBooks[supBook]->ExternNames();
  if (nameIndex < 0 || nameIndex >= names.Count()) RaiseIndex(nameIndex, u"NameIndex", names.Count());
  return *names[nameIndex];
}

namespace {

const INameQueries& CheckedLocalName(const TReferenceGlobals& globals, int32_t nameIndex) {
  // Used when globals has no name list. Its count of 0 puts every nameIndex out of range, so the
  // raise below always fires and its other members are never asked.
  static const struct TNoNames : INameQueries {
    int32_t DefinedNameCount() const override { return 0; }
    u16 DefinedNameText(int32_t) const override { return u16(); }
    u16 DefinedNameXlsxInternalText(int32_t) const override { return u16(); }
    int32_t DefinedNameSheet(int32_t) const override { return -1; }
  } noNames;
  const INameQueries& names = globals.Names == nullptr ? noNames : *globals.Names;
  const int32_t count = names.DefinedNameCount();
  if (nameIndex < 0 || nameIndex >= count) RaiseIndex(nameIndex, u"NameIndex", count);
  return names;
}

}  // namespace

u16 TReferences::GetName(int32_t externSheet, int32_t nameIndex, const TReferenceGlobals& globals,
                         bool xlsxInternal) const {
  // nameIndex is 0-based here, both for defined names and for the SUPBOOK's external names.
  const int32_t supBook = NameSupBook(externSheet);
  u16 text;
  if (IsLocal(supBook)) {
    const INameQueries& names = CheckedLocalName(globals, nameIndex);
    text = xlsxInternal ? names.DefinedNameXlsxInternalText(nameIndex) : names.DefinedNameText(nameIndex);
  } else {
    text = CheckedExternName(supBook, nameIndex).Get_Name();
  }
  // Text that IsValidRangeName rejects, such as "My Name" with its space, goes through QuoteSheet.
  return IsValidRangeName(text) ? text : TCellAddress::QuoteSheet(text);
}

u16 TReferences::GetSheetFromName(int32_t externSheet, int32_t nameIndex, const TReferenceGlobals& globals) const {
  const int32_t supBook = NameSupBook(externSheet);
  if (IsLocal(supBook)) {
    const int32_t sheet = CheckedLocalName(globals, nameIndex).DefinedNameSheet(nameIndex);
    // A negative sheet, or one at or above kBookItself, marks a workbook-level name, which has no
    // sheet text.
    if (sheet < 0 || sheet >= kBookItself) return u16();
    // A sheet past the workbook's sheets reads "#REF!": sheet 5 of a 3-sheet book, for example.
    return sheet < globals.SheetCount() ? globals.SheetName(sheet) : kRefError;
  }
  const int32_t sheetIndex = CheckedExternName(supBook, nameIndex).Get_SheetIndexInOtherFile();
  // The stored index is sheet + 1, as EnsureExternName writes it: 3 names the book's sheet 2, and
  // 0 gives empty text.
  return sheetIndex == 0 ? u16() : FSupBooks[supBook]->SheetName(sheetIndex - 1, globals);
}

void TReferences::GetExternName(int32_t externSheet, int32_t nameIndex, u16& bookName, int32_t& sheetIndex,
                                u16& name) const {
  CheckExternSheet(externSheet);
  const int32_t supBook = FExternRefs.Get_Item(externSheet).SupBook;
  // bookName is set before the name check, so it stays set when that check raises.
  bookName = BookName(supBook);
  // nameIndex is 1-based here: 1 reads the SUPBOOK's first external name.
  const TExternNameRecord& record = CheckedExternName(supBook, nameIndex - 1);
  sheetIndex = record.Get_SheetIndexInOtherFile();
  name = record.Get_Name();
}

}  // namespace moravex
