// The sector allocation tables of a compound file: the FAT (entry i is the sector after
// sector i in its chain) with its DIFAT, and the mini FAT of the 64-byte mini sectors.
//
// While a table loads, a cycle guard poisons every entry that points at itself, at the
// start of a protected chain, past the expected table, or at a sector another entry
// already points at; every loop reachable from a chain start passes through such an entry,
// and following a poisoned entry raises error 4. Sizes are bounded by the input: the FAT
// never holds more entries than the sectors the input can hold, rounded up to whole FAT
// sectors.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "platform/Stream.h"
#include "spreadsheet/core/UList.h"
#include "spreadsheet/xls/ole2/Ole2Header.h"

namespace moravex {

// Lives only while one table loads.
class TOleCycleDetector {
 public:
  explicit TOleCycleDetector(int64_t expectedSize);
  // Protects a chain start: no entry may point at it.
  void Protect(uint32_t sector);
  // The entry at index points at target.
  void Check(uint32_t target, int32_t index);
  std::unordered_set<uint32_t>& Poisoned() { return FPoisoned; }

 private:
  std::vector<bool> FBits;
  std::unordered_set<uint32_t> FPoisoned;
};

// The chain operations both tables share.
class TOle2SectorTable : public UInt32List {
 public:
  // The next sector of a chain; a poisoned entry raises error 4, a sector outside the
  // table "Index out of bounds".
  uint32_t GetNextSector(uint32_t sector) const;

 protected:
  // Appends a whole table sector's entries, each passed to the guard.
  void AppendEntries(std::span<const uint8_t> sector, TOleCycleDetector& guard);
  uint32_t Entry(uint32_t sector) const { return GetItem(static_cast<int32_t>(sector)); }

  std::unordered_set<uint32_t> FPoisoned;
};

class TOle2FAT : public TOle2SectorTable {
 public:
  // Loads the whole FAT through the header's DIFAT and the DIF chain. The header must
  // have passed CheckAgainstInput.
  TOle2FAT(const TOle2Header& header, TStream& stream);

  // The sector reached after `steps` steps along the chain from `start`. Resumes from the
  // last walk when it continues it, so reading a stream front to back walks it once.
  uint32_t FindSector(uint32_t start, int64_t steps);

 private:
  void LoadDifArray(std::span<const uint8_t> entries, TStream& stream, TOleCycleDetector& guard);

  const TOle2Header& FHeader;
  int64_t FMaxEntries;
  std::vector<uint8_t> FSector;
  uint32_t FCacheStart = FREESECT;
  int64_t FCacheSteps = -1;
  uint32_t FCacheResult = FREESECT;
};

class TOle2MiniFAT : public TOle2SectorTable {
 public:
  // Loads csectMiniFat sectors along the FAT chain from sectMiniFatStart.
  TOle2MiniFAT(const TOle2Header& header, TStream& stream, const TOle2FAT& fat);
  uint32_t FindSector(uint32_t start, int64_t steps) const;
};

}  // namespace moravex
