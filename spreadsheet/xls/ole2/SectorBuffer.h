// The one-sector cache through which stream data is read: consecutive reads inside one
// sector touch the input once.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/Stream.h"
#include "spreadsheet/xls/ole2/Ole2Header.h"

namespace moravex {

class TSectorBuffer {
 public:
  // Holds one sector of the header's size; the stream and header outlive it.
  TSectorBuffer(const TOle2Header& header, TStream& stream);

  // Makes `sector` the held one (core message 100 when it lies wholly past the input;
  // bytes missing from a last sector cut short are zeros).
  void Load(uint32_t sector);
  // The held sector's bytes, for a caller that has already checked its range against Size.
  const uint8_t* Data() const { return FData.data(); }
  int64_t Size() const { return static_cast<int64_t>(FData.size()); }
  // Replaces bytes of the held sector at offset (a range outside the sector: ERangeError)
  // and marks it changed.
  void Modify(std::span<const uint8_t> bytes, int64_t offset);
  // Writes a changed sector back to the input: only the bytes the input holds, so a last
  // sector cut short is not lengthened by its zero padding.
  void Save();

 private:
  const TOle2Header& FHeader;
  TStream& FStream;
  std::vector<uint8_t> FData;
  int64_t FSector = -1;
  bool FChanged = false;
};

}  // namespace moravex
