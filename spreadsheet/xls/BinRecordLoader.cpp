/*
 * Reads a record's 4-byte header through the compound file, for headers that the in-place read
 * cannot take.
 */
#include "spreadsheet/xls/BinRecordLoader.h"

#include <array>

#include "spreadsheet/workbook/Sheet.h"
#include "spreadsheet/xls/ole2/Ole2File.h"

namespace moravex {

bool TBinRecordLoader::ReadHeaderFrom(TOle2File& file, TRawHeader& header) {
  // Reset first, so a false return leaves a header with only its position set.
  header = TRawHeader{};
  header.Position = file.Get_Position();
  if (file.NextEof(3)) return false;
  std::array<uint8_t, 4> raw{};
  file.Read(raw);
  // Both words are little-endian: bytes 0x09 0x08 give id 0x0809.
  header.Id = static_cast<uint16_t>(raw[0] | (raw[1] << 8));
  header.Size = static_cast<uint16_t>(raw[2] | (raw[3] << 8));
  return true;
}

}  // namespace moravex
