// The records that carry the definition of a block of cells: ARRAY (an array formula entered
// over a rectangle) and TABLE (a what-if data table with its input cells).
//
// Every cell of the block has a FORMULA record whose one token points to the block's master
// cell; the master's FORMULA record is followed by the ARRAY or TABLE record, which its
// formula record then owns. Writing, copying and recalculating these records belong to
// editing and saving, which this program does not do.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "spreadsheet/core/BaseRecord.h"
#include "spreadsheet/core/XlsCellRange.h"

namespace moravex {

class IFormulaWorkbook;
class TParsedTokenList;

class TArrayRecord : public TBaseRecord {
 public:
  static constexpr int32_t Id = 0x0221;
  static constexpr int32_t FixedSize = 14;  // rectangle, options, 4 kept bytes, token length

  // From a BIFF8 body: a body shorter than its fixed part raises reader message 14; token
  // bytes that cannot be decoded raise message 8 (row and column 0 in its text).
  static std::unique_ptr<TArrayRecord> CreateFromBiff8(IFormulaWorkbook& workbook, int32_t recordId,
                                                       std::span<const uint8_t> body);
  // From parts (the XML reader): the rectangle of range, the tokens taken over.
  TArrayRecord(int32_t recordId, const TXlsCellRange& range, std::unique_ptr<TParsedTokenList> tokens,
               uint16_t optionFlags);
  ~TArrayRecord() override;

  int32_t Get_GetId() const override { return RecordId; }
  int64_t TotalSize() const override;
  int64_t TotalSizeNoHeaders() const override;
  void SaveToStream(TStream& stream, TSaveData* saveData, TRecordContext* context) const override;

  int32_t Get_RowCount() const { return LastRow - FirstRow + 1; }
  int32_t Get_ColCount() const { return LastCol - FirstCol + 1; }
  const TParsedTokenList* Tokens() const { return FTokens.get(); }
  TParsedTokenList* Tokens() { return FTokens.get(); }

  int32_t FirstRow = 0, LastRow = 0, FirstCol = 0, LastCol = 0;
  std::array<uint8_t, 4> Chn{};
  uint16_t RecordId = Id;
  uint16_t OptionFlags = 0;

 protected:
  std::unique_ptr<TBaseRecord> DoCopyTo(TRecordContext* context) const override;

 private:
  TArrayRecord() = default;
  std::unique_ptr<TParsedTokenList> FTokens;
};

class TTableRecord : public TBaseRecord {
 public:
  static constexpr int32_t Id = 0x0236;
  static constexpr int32_t FixedSize = 16;

  static constexpr int32_t OptRowInput = 0x0004;
  static constexpr int32_t OptTwoInputs = 0x0008;
  static constexpr int32_t OptDeleted1 = 0x0010;
  static constexpr int32_t OptDeleted2 = 0x0020;

  // From a BIFF8 body: option 0x0002 is dropped, and an input cell that is marked deleted or
  // whose column lies outside 0..255 becomes -1, -1 with its deleted flag set. A body
  // shorter than 16 bytes raises reader message 14.
  static std::unique_ptr<TTableRecord> CreateFromBiff8(int32_t recordId, std::span<const uint8_t> body);
  // From parts, every value kept as given (the XML reader's columns may exceed 255).
  TTableRecord(int32_t recordId, int32_t optionFlags, int32_t firstRow, int32_t firstCol, int32_t lastRow,
               int32_t lastCol, int32_t rowInput1, int32_t colInput1, int32_t rowInput2, int32_t colInput2);

  int32_t Get_GetId() const override { return RecordId; }
  int64_t TotalSize() const override;
  int64_t TotalSizeNoHeaders() const override;
  void SaveToStream(TStream& stream, TSaveData* saveData, TRecordContext* context) const override;

  bool Get_IsDeleted1() const { return RowInput1 < 0; }
  bool Get_IsDeleted2() const { return RowInput2 < 0; }
  bool Get_Has2Entries() const { return (OptionFlags & OptTwoInputs) != 0; }
  bool Get_CellInputIsRow() const { return (OptionFlags & OptRowInput) != 0; }
  int32_t Get_RowCount() const { return LastRow - FirstRow + 1; }
  int32_t Get_ColCount() const { return LastCol - FirstCol + 1; }

  int32_t RecordId = Id;
  int32_t OptionFlags = 0;
  int32_t FirstRow = 0, LastRow = 0, FirstCol = 0, LastCol = 0;
  int32_t RowInput1 = -1, ColInput1 = -1;
  int32_t RowInput2 = -1, ColInput2 = -1;

 protected:
  std::unique_ptr<TBaseRecord> DoCopyTo(TRecordContext* context) const override;

 private:
  TTableRecord() = default;
  // An input cell that is marked deleted, or whose column no sheet has, is deleted: -1, -1
  // and its flag set, whichever of the two the file gave.
  void CheckCol(int32_t& row, int32_t& col, int32_t deletedFlag);
};

}  // namespace moravex
