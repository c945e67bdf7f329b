/*
 * Writes the copy's sectors. Each appended sector takes the table's current length as its number,
 * so sector k lands at Start + (k + 1) × sector size, and every write seeks to its absolute
 * position first.
 */
#include "spreadsheet/xls/ole2/Ole2CopyState.h"

#include <algorithm>

namespace moravex {

TOle2CopyState::TOle2CopyState(TStream& output, const TOle2Header& source)
    : Output(output),
      Start(output.Position()),
      SectorShift(source.SectorShift()),
      Cutoff(source.ulMiniSectorCutoff()) {
  std::copy_n(source.Bytes().begin(), Header.size(), Header.begin());
}

uint32_t TOle2CopyState::AppendSector(std::span<const uint8_t> bytes) {
  const auto k = static_cast<uint32_t>(Fat.size());
  if (k >= DIFSECT) RaiseOle2Invalid();  // sector numbers are 32-bit, below the special values
  // bytes must hold at least one sector; any bytes past the first sector are not written.
  WriteAt(SectorPos(k), bytes.first(static_cast<size_t>(SectorSize())));
  Fat.push_back(ENDOFCHAIN);
  return k;
}

void TOle2CopyState::WriteAt(int64_t position, std::span<const uint8_t> bytes) {
  Output.Seek(position, TSeekOrigin::soBeginning);
  StreamWriteAll(Output, bytes.data(), static_cast<int64_t>(bytes.size()));
}

}  // namespace moravex
