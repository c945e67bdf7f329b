// SUPBOOK (0x01AE): a book that formulas of this workbook refer to, with the names defined in
// it (EXTERNNAME) and, for XLSX external links, cached cell values and kept XML fragments.
//
// Body kinds, told apart by the body:
//   own workbook      4 bytes: sheet count, 0x0401
//   add-in functions  4 bytes: 0x0001, 0x3A01
//   external workbook sheet count ctab (2), the encoded file name (BIFF8 string, 2-byte count),
//                     then ctab sheet names (BIFF8 strings, 2-byte counts)
//   DDE or OLE link   ctab 0 and a link text holding the character 0x03 (application 0x03 topic)
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/TextUtils.h"
#include "spreadsheet/core/BaseRecord.h"
#include "spreadsheet/core/BaseRecordList.h"
#include "spreadsheet/core/FutureStorage.h"
#include "spreadsheet/core/UObjectList.h"
#include "spreadsheet/core/VevoZedObject.h"
#include "spreadsheet/model/ExternNameRecord.h"

namespace moravex {

class TBoundSheetList;
class TCellRecord;
class INameQueries;

// What the reference queries read from the workbook globals: the sheet directory (sheet
// names of this workbook), the defined names and the file name for reported problems. Each
// pointer may be null: no sheets, no defined names. The caller keeps what they point at alive
// for the call.
struct TReferenceGlobals {
  const TBoundSheetList* Sheets = nullptr;
  const INameQueries* Names = nullptr;
  u16v FileName;

  int32_t SheetCount() const;
  u16 SheetName(int32_t sheet) const;  // 0-based, inside 0..SheetCount()-1
};

// The cached values of one sheet of an external book: cell records by row and column.
class TExternalSheetData : public TVevoZedObject {
 public:
  TExternalSheetData();
  ~TExternalSheetData() override;
  // Sets or replaces the value at the cell (0-based row and column).
  void Add(int32_t row, int32_t col, std::unique_ptr<TCellRecord> cell);
  // The value at the cell, or none.
  const TCellRecord* Get(int32_t row, int32_t col) const;
  int32_t Count() const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

// The cached values of an external book, by sheet number.
class TSheetDataSet : public TVevoZedObject {
 public:
  static constexpr int32_t MaxSheet = 0xFFFA;
  // The data of sheet 0..MaxSheet, made on first use; none for other numbers.
  TExternalSheetData* GetSheet(int32_t sheet);
  int32_t Count() const { return static_cast<int32_t>(FSheets.size()); }

 private:
  std::vector<std::unique_ptr<TExternalSheetData>> FSheets;
};

class TSupBookRecord : public TxBaseRecord {
 public:
  static constexpr int32_t RecordId = 0x01AE;
  // A sheet number that stands for the book itself, without a sheet.
  static constexpr int32_t BookItself = 0xFFFE;
  static constexpr int32_t MaxSheets = 0xFFFA;

  using TxBaseRecord::TxBaseRecord;
  ~TSupBookRecord() override;

  // The own-workbook kind with sheetCount sheets.
  static std::unique_ptr<TSupBookRecord> CreateLocal(int32_t sheetCount);
  static std::unique_ptr<TSupBookRecord> CreateAddin();
  // An external workbook given by file name, with one sheet (made valid) or none when sheet
  // is empty.
  static std::unique_ptr<TSupBookRecord> CreateExternalRef(u16v fileName, u16v sheet);
  // A link of ctab 0: application, the character 0x03, the encoded topic.
  static std::unique_ptr<TSupBookRecord> CreateOleOrDdeLink(u16v application, u16v topic);

  // Kind tests on the body (a body of exactly 4 bytes with the marker word at 2).
  bool IsLocal() const;
  bool IsAddin() const;
  // True for external workbooks and DDE/OLE links: what an XLSX writer saves as external
  // links (a SUPBOOK with an empty book name is not one).
  bool NeedsSavingXlsx() const;
  // The word at 0; a body under 2 bytes raises reader message 14.
  int32_t SheetCount() const;
  // Empty for the own workbook and add-ins; otherwise the file name string, decoded when it
  // starts with 0x01, empty when it starts with 0x00 or 0x02. Unreadable bytes raise reader
  // message 14.
  u16 BookName() const;
  // The name of a sheet: "#REF!" for a negative sheet or one past the book's sheets; for the
  // own workbook the sheet directory's name. Strings that cannot be read give "INVALID" and
  // report problem 0x600 when anyone listens.
  u16 SheetName(int32_t sheet, const TReferenceGlobals& globals) const;

  // The 0-based position of the sheet name (made valid; compared ignoring case), appended
  // when absent; 0xFFFE for an empty name. Only for external workbooks.
  int32_t EnsureExternalSheet(u16v name);
  // Appends sheet names as EnsureExternalSheet does; more than 65530 sheets raise reader
  // message 51.
  void AddExternalSheets(const std::vector<u16>& names);

  TExternNameRecordList& ExternNames() { return FExternNames; }
  const TExternNameRecordList& ExternNames() const { return FExternNames; }
  void AddExternName(std::unique_ptr<TExternNameRecord> name) { FExternNames.Add(std::move(name)); }

  // Elements of an XLSX external-link part the model does not interpret, kept as raw XML
  // for writing only (within the workbook's budget for them: TOpenXmlReader::KeepXml).
  void AddFutureStorage(TFutureStorageRecord element) { FFutureStorage.push_back(std::move(element)); }
  const std::vector<TFutureStorageRecord>& FutureStorage() const { return FFutureStorage; }
  // Cached values of a sheet of the book (see TSheetDataSet::GetSheet).
  TExternalSheetData* GetSheet(int32_t sheet);
  const TSheetDataSet* SheetData() const { return FSheetData.get(); }

  // File names as stored: characters 0x01-0x04 stand for drive, root, folder and parent
  // folder marks.
  static u16 DecodeFileName(u16v encoded);
  static u16 EncodeFileName(u16v fileName);

 protected:
  std::unique_ptr<TxBaseRecord> MakeCopy(int32_t id, TBytes data) const override;

 private:
  // The strings after the sheet count: the file name, then the sheet names; stops after
  // maxCount strings. Unreadable bytes raise reader message 14.
  std::vector<u16> ReadStrings(int32_t maxCount) const;
  void AppendSheetName(u16v name);

  TExternNameRecordList FExternNames;
  std::vector<TFutureStorageRecord> FFutureStorage;
  std::unique_ptr<TSheetDataSet> FSheetData;
};

class TSupBookRecordList : public TBaseRecordList<TSupBookRecord> {
 public:
  TSupBookRecordList() : TBaseRecordList<TSupBookRecord>(nullptr) {}
};

}  // namespace moravex
