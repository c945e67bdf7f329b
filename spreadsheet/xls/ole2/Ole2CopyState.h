// What a compound file holds while it is copied without one stream: the copy is written
// sector by sector to an output stream, in the same layout rules as the source (sector n at
// copy start + (n + 1) x sector size), and only the new sector table is kept in memory.
//
// The operations are TOle2File's (PrepareForWrite, WriteRaw, FinishStream; Ole2Copy.cpp),
// which include the file; the file holds this state, so it lies in a header of its own.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/Stream.h"
#include "spreadsheet/xls/ole2/Ole2Directory.h"
#include "spreadsheet/xls/ole2/Ole2Header.h"

namespace moravex {

struct TOle2CopyState {
  TOle2CopyState(TStream& output, const TOle2Header& source);

  // The output position of sector k of the copy.
  int64_t SectorPos(uint32_t k) const { return Start + (static_cast<int64_t>(k) + 1) * SectorSize(); }
  int32_t SectorSize() const { return 1 << SectorShift; }
  // Writes one whole sector as the copy's next one, with ENDOFCHAIN as its table entry for
  // now; returns its number.
  uint32_t AppendSector(std::span<const uint8_t> bytes);
  // Writes bytes at position of the output.
  void WriteAt(int64_t position, std::span<const uint8_t> bytes);

  TStream& Output;
  int64_t Start;             // where the copy's header sector begins
  int32_t SectorShift;
  uint32_t Cutoff;           // the mini-stream cutoff, as the source has it
  std::array<uint8_t, TOle2Header::KeptSize> Header{};  // the source's, chain starts replaced later
  std::vector<uint32_t> Fat;  // the table entry of every sector written so far
  std::array<uint8_t, Ole2DirEntrySize> Entry{};       // the directory entry of the stream written
  int64_t EntryPos = -1;     // where those 128 bytes lie in the output
  int64_t StreamSize = 0;    // bytes of the stream written so far
  bool Finished = false;
};

}  // namespace moravex
