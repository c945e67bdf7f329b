// The bases of the records that sit at a row or a cell, the packed 8-byte cell of the
// cell store, and the interface through which a cell's record reaches the store holding it.
//
// A TCell is two 32-bit words. The first carries the XF index (bits 0-15), the column
// (bits 16-29), a shared-string flag (bit 30) and an inline-RK flag (bit 31). The second
// holds the RK value (bit 31 set), the index of a shared-string entry in the workbook's
// table (bit 30 set), or a handle into the record table of the store that owns the cell:
// NoRecord, SharedBlank, or a slot number. A cell never holds a pointer, so a number, a
// text or a blank cell costs exactly its 8 bytes.
#pragma once

#include <cstdint>
#include <memory>

#include "spreadsheet/core/BaseRecord.h"
#include "spreadsheet/core/CellValue.h"
#include "spreadsheet/core/ExcelFileQueries.h"
#include "spreadsheet/core/FormulaValue.h"

namespace moravex {

class TSST;

// What a cell's record may ask of the store that holds it.
class ICellList {
 public:
  virtual ~ICellList() = default;
  // The workbook's font lookup for rich-text runs; nullptr when there is none (runs then
  // carry the null font).
  virtual TExcelFileQueries* Get_FontSource() const = 0;
  // The workbook's shared string table; nullptr before one exists.
  virtual TSST* Get_SST() const = 0;
};

// A record at a row or a cell. The writers of this program are not built, so the record
// sizes are those of the body fields kept and writing raises the internal error.
class TBaseRowColRecord : public TBaseRecord {
 public:
  int64_t TotalSize() const override { return TotalSizeNoHeaders() + 4; }
  int64_t TotalSizeNoHeaders() const override { return 4; }
  void SaveToStream(TStream& stream, TSaveData* saveData, TRecordContext* context) const override;
  // 0 for most records; 1 for an RK record, 2 for the blank record.
  virtual int32_t CellType() const { return 0; }

 protected:
  std::unique_ptr<TBaseRecord> DoCopyTo(TRecordContext* context) const override;
};

// A record that holds one cell's value.
class TCellRecord : public TBaseRowColRecord {
 public:
  int64_t TotalSizeNoHeaders() const override { return TBaseRowColRecord::TotalSizeNoHeaders() + 2; }
  // The cell's value; the base has none.
  virtual TCellValue GetValue(const ICellList* cells) const;
  // Formula records answer true; the store keeps them in its formula list and, when cells
  // are merged into a spread array formula, hands them their cached result.
  virtual bool IsFormula() const { return false; }
  virtual void SetFormulaResult([[maybe_unused]] const TFormulaValue& value) {}
};

// The value of a 32-bit RK number: an integer in the top 30 bits (bit 1 set) or the top 30
// bits of a double, divided by 100 when bit 0 is set.
double DecodeRK(uint32_t rk);

class TCell {
 public:
  static constexpr uint32_t RKFlag = 0x80000000u;
  static constexpr uint32_t SSTFlag = 0x40000000u;
  // Reserved record handles; every other value is a slot of the store's record table.
  static constexpr uint32_t NoRecord = 0xFFFFFFFFu;
  static constexpr uint32_t SharedBlank = 0xFFFFFFFEu;
  static constexpr uint32_t MaxSlot = 0xFFFFFFFDu;

  TCell() = default;
  // A column outside 0 .. Max_Columns raises reader message 38 (it would wrap onto another
  // column); the XF keeps its low 16 bits.
  static TCell CreateRK(int32_t column, int32_t xf, uint32_t rk);
  static TCell CreateBlank(int32_t column, int32_t xf);
  static TCell CreateSST(int32_t column, int32_t xf, uint32_t entryIndex);
  // A cell of the store's record table; only the store makes them.
  static TCell CreateSlot(int32_t column, int32_t xf, uint32_t slot);
  static TCell CreateEmpty(int32_t column, int32_t xf);

  bool IsRK() const { return (FWord1 & RKFlag) != 0; }
  bool IsSST() const { return (FWord1 & SSTFlag) != 0; }
  bool IsBlank() const { return !IsRK() && !IsSST() && FWord2 == SharedBlank; }
  // A slot of the store's record table (an ordinary record).
  bool HasSlot() const { return !IsRK() && !IsSST() && FWord2 <= MaxSlot; }
  int32_t Get_Col() const { return static_cast<int32_t>((FWord1 >> 16) & 0x3FFF); }
  int32_t Get_XF() const { return static_cast<int32_t>(FWord1 & 0xFFFF); }
  bool Get_HasValue() const { return IsRK() || IsSST() || FWord2 != NoRecord; }
  uint32_t RKValue() const { return FWord2; }
  uint32_t SSTIndex() const { return FWord2; }
  uint32_t Slot() const { return FWord2; }
  void SetXF(int32_t xf) { FWord1 = (FWord1 & 0xFFFF0000u) | (static_cast<uint32_t>(xf) & 0xFFFF); }
  uint32_t Word1() const { return FWord1; }

 private:
  TCell(uint32_t w1, uint32_t w2) : FWord1(w1), FWord2(w2) {}
  static uint32_t Pack(int32_t column, int32_t xf);

  uint32_t FWord1 = 0;
  uint32_t FWord2 = NoRecord;
};
static_assert(sizeof(TCell) == 8, "a packed cell is two 32-bit words");

}  // namespace moravex
