/*
 * Implements the record bases' writing, which always raises the internal error, the empty value of
 * the base cell record, RK decoding, and the packing of cells. Packing checks the column, then
 * puts the column and the XF's low 16 bits in the first word; each creator adds its flag and the
 * matching second word.
 */
#include "spreadsheet/model/CellRecord.h"

#include <bit>

#include "spreadsheet/core/VadConsts.h"
#include "spreadsheet/model/BodyCheck.h"
#include "spreadsheet/core/XlsMessages.h"

namespace moravex {

void TBaseRowColRecord::SaveToStream([[maybe_unused]] TStream& stream, [[maybe_unused]] TSaveData* saveData,
                                     [[maybe_unused]] TRecordContext* context) const {
  RaiseNoWriter();
}

std::unique_ptr<TBaseRecord> TBaseRowColRecord::DoCopyTo([[maybe_unused]] TRecordContext* context) const {
  RaiseNoWriter();
}

TCellValue TCellRecord::GetValue([[maybe_unused]] const ICellList* cells) const { return {}; }

// Example: rk 0x0000000E has bit 1 set and bit 0 clear, so it is 14 >> 2 = 3; rk 7 gives 1 >> 0,
// that is 1, then 0.01.
double DecodeRK(uint32_t rk) {
  double value;
  if ((rk & 2) != 0) {
    // Arithmetic shift of the signed word keeps the sign of the 30-bit integer.
    value = static_cast<double>(static_cast<int32_t>(rk) >> 2);
  } else {
    // The 30 high bits become the top of a double whose low 32 bits are zero.
    value = std::bit_cast<double>(static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32);
  }
  return (rk & 1) != 0 ? value / 100 : value;
}

uint32_t TCell::Pack(int32_t column, int32_t xf) {
  // Checked before packing: a column of 16384 would otherwise land on column 0 and replace
  // the cell there.
  if (column < 0 || column > TVadConsts::Get_Max_Columns())
    XlsMessages::ThrowException(TXlsErr::InvalidColumn, column);
  // Column 3 with XF 5 gives 0x00030005; for columns below 16384, bits 30 and 31 stay clear for
  // the flags the creators add.
  return (static_cast<uint32_t>(column) << 16) | (static_cast<uint32_t>(xf) & 0xFFFF);
}

TCell TCell::CreateRK(int32_t column, int32_t xf, uint32_t rk) { return {Pack(column, xf) | RKFlag, rk}; }
TCell TCell::CreateBlank(int32_t column, int32_t xf) { return {Pack(column, xf), SharedBlank}; }
TCell TCell::CreateSST(int32_t column, int32_t xf, uint32_t entryIndex) {
  return {Pack(column, xf) | SSTFlag, entryIndex};
}
TCell TCell::CreateSlot(int32_t column, int32_t xf, uint32_t slot) { return {Pack(column, xf), slot}; }
TCell TCell::CreateEmpty(int32_t column, int32_t xf) { return {Pack(column, xf), NoRecord}; }

}  // namespace moravex
