// EXTERNNAME (0x0023): a name defined in another book, an add-in function name or an item of
// a DDE or OLE link, kept with the SUPBOOK it belongs to.
//
// Body, little-endian: option flags (2), 1-based sheet in the other book or 0 for a book-level
// name (2), reserved (2), name length in characters (1), the name as a BIFF8 string without
// its count, then the name's formula (byte length (2) and tokens) where there is one.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/TextUtils.h"
#include "spreadsheet/core/BaseRecord.h"
#include "spreadsheet/core/BaseRecordList.h"

namespace moravex {

class TExternNameRecord : public TxBaseRecord {
 public:
  static constexpr int32_t RecordId = 0x0023;
  // The fixed part before the name; a shorter body raises reader message 14.
  static constexpr int32_t FixedSize = 7;

  using TxBaseRecord::TxBaseRecord;

  // A name of another book: options 0, the sheet (1-based, 0 for the book), the name, and an
  // empty formula. A name over 255 characters raises reader message 15.
  static std::unique_ptr<TExternNameRecord> CreateExternName(int32_t sheetIndex, u16v name);
  // An add-in function name, whose formula is the error #REF!.
  static std::unique_ptr<TExternNameRecord> CreateAddin(u16v name);
  // The items of the OLE and DDE links of an XLSX external-link part (no formula).
  static std::unique_ptr<TExternNameRecord> CreateOleLink(u16v name, bool icon, bool advise, bool picture);
  static std::unique_ptr<TExternNameRecord> CreateDdeLink(u16v name, bool ole, bool advise, bool picture);

  // Each raises reader message 14 for a body shorter than FixedSize.
  uint16_t Get_OptionFlags() const;
  bool Get_IsDdeLink() const { return (Get_OptionFlags() & 0x0010) == 0; }
  int32_t Get_SheetIndexInOtherFile() const;
  int32_t Get_NameLength() const;
  // The name; characters past the body are dropped where 8-bit and raise message 14 where
  // 16-bit.
  u16 Get_Name() const;

 protected:
  std::unique_ptr<TxBaseRecord> MakeCopy(int32_t id, TBytes data) const override;

 private:
  void RequireFixedPart() const;
  static std::unique_ptr<TExternNameRecord> Build(uint16_t options, int32_t sheetIndex, u16v name,
                                                  std::span<const uint8_t> formula, bool withFormula);
};

class TExternNameRecordList : public TBaseRecordList<TExternNameRecord> {
 public:
  TExternNameRecordList() : TBaseRecordList<TExternNameRecord>(nullptr) {}
};

}  // namespace moravex
