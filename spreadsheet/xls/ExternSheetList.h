// The sheet ranges that the 3-D references of converted older-format formulas point to, in
// order of first appearance (TExternSheetList), and the EXTERNSHEET texts of an Excel 2-4
// file (TExternSheetInFileList).
//
// A converted formula carries the index of its range in the list (its XTI) before the
// workbook's references exist; once the whole file has loaded, the loader registers the
// entries in list order, so entry i must become reference i (RegisterReferences checks it).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/TextUtils.h"

namespace moravex {

class TReferences;

class TExternSheetEntry {
 public:
  virtual ~TExternSheetEntry() = default;
  virtual bool LocalEquals(int32_t firstSheet, int32_t lastSheet) const = 0;
  virtual bool ExtEquals(u16v fileName, u16v firstSheet, u16v lastSheet) const = 0;
  // Registers the range in references; the reference index.
  virtual int32_t AddReference(int32_t sheetCount, TReferences& references) const = 0;
};

// A range of this workbook's own sheets (0-based).
class TExternSheetLocalEntry final : public TExternSheetEntry {
 public:
  TExternSheetLocalEntry(int32_t firstSheet, int32_t lastSheet) : FFirst(firstSheet), FLast(lastSheet) {}
  bool LocalEquals(int32_t firstSheet, int32_t lastSheet) const override {
    return firstSheet == FFirst && lastSheet == FLast;
  }
  bool ExtEquals(u16v, u16v, u16v) const override { return false; }
  int32_t AddReference(int32_t sheetCount, TReferences& references) const override;

 private:
  int32_t FFirst, FLast;
};

// A range of sheets of another workbook, by file and sheet names (matched ignoring case).
class TExternSheetExternEntry final : public TExternSheetEntry {
 public:
  TExternSheetExternEntry(u16v fileName, u16v firstSheet, u16v lastSheet)
      : FFileName(fileName), FFirst(firstSheet), FLast(lastSheet) {}
  bool LocalEquals(int32_t, int32_t) const override { return false; }
  bool ExtEquals(u16v fileName, u16v firstSheet, u16v lastSheet) const override;
  int32_t AddReference(int32_t sheetCount, TReferences& references) const override;

 private:
  u16 FFileName, FFirst, FLast;
};

class TExternSheetList {
 public:
  // The index of the equal entry, appended when there is none: a repeated range keeps the
  // XTI it was given first.
  int32_t AddExternSheet(int32_t firstSheet, int32_t lastSheet);
  int32_t AddExternSheet(u16v fileName, u16v firstSheet, u16v lastSheet);
  int32_t Count() const { return static_cast<int32_t>(FEntries.size()); }
  const TExternSheetEntry& Entry(int32_t index) const { return *FEntries.at(static_cast<size_t>(index)); }

  // Registers every entry in list order. A reference index that differs from the entry's
  // own (the references held an entry already) would make every converted XTI point at the
  // wrong range: reader message 4.
  void RegisterReferences(int32_t sheetCount, TReferences& references) const;

 private:
  std::vector<std::unique_ptr<TExternSheetEntry>> FEntries;
};

// One EXTERNSHEET record's text of an Excel 2-4 file: a one-character text of code 0 or 2
// names a sheet of this file; code 1 then ":" an add-in; a leading character below code 10
// is an encoding mark before a file name.
class TExternSheetInFileEntry {
 public:
  explicit TExternSheetInFileEntry(u16v text) : FText(text) {}
  bool IsRefToLocalSheet() const;
  bool IsAddin() const;
  u16 FileName() const;
  // The file name without folder and extension; empty for a text of at most one character.
  u16 SheetName() const;

 private:
  u16 FText;
};

class TExternSheetInFileList {
 public:
  void Add(u16v text) { FEntries.emplace_back(text); }
  int32_t Count() const { return static_cast<int32_t>(FEntries.size()); }
  bool InBounds(int32_t index) const { return index >= 0 && index < Count(); }
  // Each false or empty for an index out of range.
  bool IsRefToLocalSheet(int32_t index) const;
  bool IsAddin(int32_t index) const;
  u16 FileName(int32_t index) const;
  u16 SheetName(int32_t index) const;

 private:
  std::vector<TExternSheetInFileEntry> FEntries;
};

}  // namespace moravex
