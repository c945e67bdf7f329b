// The workbook's external references: the supporting books (SUPBOOK), the names defined in
// them (EXTERNNAME) and the external-sheet entries (EXTERNSHEET) that formula tokens point at.
//
// A token that names another sheet or book stores an index into the entry list; each entry
// names a SUPBOOK and a first and last sheet in it (0-based; 0xFFFE for both means the book
// itself, a sheet past the book's sheets reads as "#REF!"). The BIFF8 reader fills the lists
// from the records, the XLSX reader and the formula parser as they meet prefixes in formula
// text; the converters ask here what text a reference has.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/TextUtils.h"
#include "spreadsheet/core/BaseRecord.h"
#include "spreadsheet/core/UObjectList.h"
#include "spreadsheet/core/VevoZedObject.h"
#include "spreadsheet/model/ExternNameRecord.h"
#include "spreadsheet/model/NameQueries.h"
#include "spreadsheet/model/SupBookRecord.h"

namespace moravex {

// EXTERNSHEET (0x0017) with its CONTINUE records: entry count (2), then 6 bytes an entry
// (SUPBOOK index, first sheet, last sheet), entries running on across CONTINUE records.
class TExternSheetRecord : public TxBaseRecord {
 public:
  static constexpr int32_t RecordId = 0x0017;
  using TxBaseRecord::TxBaseRecord;

 protected:
  std::unique_ptr<TxBaseRecord> MakeCopy(int32_t id, TBytes data) const override;
};

// One external-sheet entry.
class TExternRef : public TVevoZedObject {
 public:
  TExternRef(uint16_t supBook, int32_t firstSheet, int32_t lastSheet)
      : SupBook(supBook), FirstSheet(firstSheet), LastSheet(lastSheet) {}

  uint16_t SupBook;
  int32_t FirstSheet;
  int32_t LastSheet;
};

class TExternRefList : public TVevoZedObject {
 public:
  // Appends an entry and gives its index.
  int32_t Add(uint16_t supBook, int32_t firstSheet, int32_t lastSheet);
  // Outside 0..Count-1: "Index out of bounds".
  const TExternRef& Get_Item(int32_t index) const { return *FList[index]; }
  TExternRef& Get_Item(int32_t index) { return *FList[index]; }
  int32_t Get_Count() const { return FList.Count(); }
  // Appends the entries of an EXTERNSHEET record (and its CONTINUE records). Data shorter
  // than the count says raise reader message 14; nothing is appended then.
  void Load(const TExternSheetRecord& record);

 private:
  TFVList<TExternRef> FList;
};

class TReferences : public TVevoZedObject {
 public:
  TReferences() = default;

  // Loading.
  // Appends the SUPBOOK; an own-workbook one becomes the local SUPBOOK.
  void AddSupBook(std::unique_ptr<TSupBookRecord> supBook);
  // Appends the name to the last SUPBOOK; with none, reader message 4.
  void AddExternName(std::unique_ptr<TExternNameRecord> name);
  // Appends the entries of an EXTERNSHEET record (see TExternRefList::Load).
  void AddExternRef(const TExternSheetRecord& record);
  // Appends an own-workbook SUPBOOK with sheetCount sheets when there is none.
  void EnsureLocalSupBook(int32_t sheetCount);
  // Sheets were inserted at 0-based position: the entries of this workbook that name the
  // sheets from there on follow them (a range the insertion falls in grows).
  void InsertSheets(int32_t position, int32_t count);
  // count sheets from 0-based position on were deleted: an entry of this workbook that
  // names only deleted sheets names DeletedSheet ("#REF!"); a span that keeps some of its
  // sheets shrinks to them; entries of later sheets move back.
  void DeleteSheets(int32_t position, int32_t count);
  static constexpr int32_t DeletedSheet = 0xFFFF;

  // References made while formulas are parsed; each gives an entry index, reusing an equal
  // entry.
  int32_t AddSheet(int32_t sheetCount, int32_t firstSheet, int32_t lastSheet);
  int32_t AddSheet(int32_t sheetCount, int32_t sheet) { return AddSheet(sheetCount, sheet, sheet); }
  // A sheet range of a book given by file name (matched ignoring case), added when missing.
  int32_t AddSheetFromExternalFile(u16v fileName, u16v firstSheet, u16v lastSheet);
  // A sheet range of the XLSX external link with that 0-based SUPBOOK number; a number
  // outside the SUPBOOK list gives -1, or raises reader message 4 when raiseOnBadBook (the
  // workbook's error actions decide).
  int32_t AddSheetFromXlsxFile(bool raiseOnBadBook, int32_t book, u16v firstSheet, u16v lastSheet);
  // The 0-based index of a name in the entry's book, added in upper case when no name of
  // that sheet matches ignoring case; -1 for an entry of a sheet range, of the add-in book or
  // of a missing book. An index at or past the entries raises reader message 31.
  int32_t EnsureExternName(int32_t externSheet, u16v name);
  // The add-in book's entry and the name's 0-based index in it, each added when missing.
  void AddAddinExternalName(u16v name, int32_t& externSheet, int32_t& nameIndex);

  // Queries.
  int32_t SupBookCount() const { return FSupBooks.Count(); }
  const TSupBookRecord& SupBook(int32_t index) const { return *FSupBooks[index]; }
  TSupBookRecord& SupBook(int32_t index) { return *FSupBooks[index]; }
  int32_t LocalSupBook() const { return FLocalSupBook; }
  const TExternRefList& ExternRefs() const { return FExternRefs; }
  int32_t Get_ExternRefsCount() const { return FExternRefs.Get_Count(); }

  // True for a negative index (this workbook); false past the list.
  bool IsLocal(int32_t supBook) const;
  bool IsAddin(int32_t supBook) const;
  // Entry indexes at or past the count raise reader message 31 ("Sheet Reference").
  bool IsLocalSheet(int32_t externSheet) const;
  bool IsAddinSheet(int32_t externSheet) const;
  // The entry's SUPBOOK index; outside the entries: "Index out of bounds".
  int32_t GetSupBook(int32_t externSheet) const;
  // Empty for the own workbook, add-ins and indexes outside the list.
  u16 BookName(int32_t supBook) const;

  // The entry's sheets, whether it names another book, and that book's name; outside the
  // entries: "Index out of bounds".
  void GetSheetsFromExternSheet(int32_t externSheet, int32_t& firstSheet, int32_t& lastSheet, bool& isExternal,
                                u16& bookName) const;
  // The sheet part of a reference as formula text, "!" included ("Sheet1!", "'Sheet2:Sheet3'!",
  // "'C:\dir\[Book.xls]Data'!", "[1]Data!"); empty for none. An entry whose SUPBOOK is
  // missing gives "'#REF!'!". Entry indexes at or past the count raise message 31.
  u16 GetSheetName(int32_t externSheet, const TReferenceGlobals& globals, bool xlsxForm, bool keepFileNames,
                   bool bookItself) const;
  // The same for a sheet text of a given SUPBOOK.
  u16 GetSheetName(int32_t supBook, u16v sheetText, const TReferenceGlobals& globals, bool xlsxForm) const;
  // The names of the entry's first and last sheet ("#REF!" where missing).
  void GetSheetNames(int32_t externSheet, const TReferenceGlobals& globals, u16& firstName, u16& lastName) const;
  // The text of a name used in a formula (quoted when it is no valid name) and the sheet it
  // belongs to. A negative entry index stands for this workbook's defined names. Indexes out
  // of range raise reader message 31.
  u16 GetName(int32_t externSheet, int32_t nameIndex, const TReferenceGlobals& globals, bool xlsxInternal) const;
  u16 GetSheetFromName(int32_t externSheet, int32_t nameIndex, const TReferenceGlobals& globals) const;
  // An external name by its 1-based index: the book name, its 1-based sheet (0 for the book)
  // and the name. Out-of-range indexes raise reader message 31.
  void GetExternName(int32_t externSheet, int32_t nameIndex, u16& bookName, int32_t& sheetIndex, u16& name) const;

 private:
  int32_t FindOrAddEntry(int32_t supBook, int32_t firstSheet, int32_t lastSheet);
  int32_t EnsureSupBook(u16v fileName, u16v firstSheet);
  void CheckExternSheet(int32_t externSheet) const;
  const TSupBookRecord* SupBookOrNull(int32_t supBook) const;
  // The SUPBOOK of a name query: the local one for a negative entry, else the entry's.
  int32_t NameSupBook(int32_t externSheet) const;
  const TExternNameRecord& CheckedExternName(int32_t supBook, int32_t nameIndex) const;

  TSupBookRecordList FSupBooks;
  TExternRefList FExternRefs;
  int32_t FLocalSupBook = -1;
};

}  // namespace moravex
