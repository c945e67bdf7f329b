/*
 * Builds the compound file's sector tables and walks their chains. The FAT constructor reads FAT
 * sector numbers from the header's DIFAT, then from the DIF chain, and appends every entry of each
 * FAT sector. The mini FAT constructor reads its sectors along the FAT chain. Each table gets its
 * own TOleCycleDetector while it loads; its poisoned set then moves into the table, so
 * GetNextSector refuses those entries. Only the FAT's FindSector keeps a one-walk cache.
 */
#include "spreadsheet/xls/ole2/Ole2Fat.h"

#include <algorithm>

#include "spreadsheet/core/ByteArray.h"

namespace moravex {

TOleCycleDetector::TOleCycleDetector(int64_t expectedSize) : FBits(static_cast<size_t>(expectedSize)) {}

void TOleCycleDetector::Protect(uint32_t sector) {
  // Callers pass only sectors the input holds, so growing stays bounded by it.
  if (sector >= FBits.size()) FBits.resize(static_cast<size_t>(sector) + 1);
  FBits[sector] = true;
}

// Special values are negative as int32, so they are never poisoned. Check never grows FBits: a
// target at or past its size poisons the entry.
void TOleCycleDetector::Check(uint32_t target, int32_t index) {
  if (static_cast<int32_t>(target) < 0) return;  // the special values end or mark chains
  const auto i = static_cast<uint32_t>(index);
  if (target == i || target >= FBits.size() || FBits[target]) {
    FPoisoned.insert(i);
    return;
  }
  FBits[target] = true;
}

uint32_t TOle2SectorTable::GetNextSector(uint32_t sector) const {
  if (FPoisoned.contains(sector)) RaiseOle2Invalid();
  return Entry(sector);
}

// Add's result is passed to the guard as the new entry's index.
void TOle2SectorTable::AppendEntries(std::span<const uint8_t> sector, TOleCycleDetector& guard) {
  for (size_t p = 0; p + 4 <= sector.size(); p += 4) {
    const uint32_t target = BitConverter::ToUInt32(sector, static_cast<int64_t>(p));
    guard.Check(target, Add(target));
  }
}

TOle2FAT::TOle2FAT(const TOle2Header& header, TStream& stream)
    : FHeader(header), FSector(static_cast<size_t>(header.SectorSize())) {
  const int64_t perSector = header.FatEntriesPerSector();
  // Rounded up to whole FAT sectors, e.g. 1000 sectors at 128 entries per sector give 8 sectors,
  // 1024 entries.
  FMaxEntries = (static_cast<int64_t>(header.SectorsInInput()) + perSector - 1) / perSector * perSector;
  const int64_t expected = std::min<int64_t>(header.csectFat() * perSector + 125, FMaxEntries + 125);
  SetCapacity(static_cast<int32_t>(std::min<int64_t>(expected, INT32_MAX)));
  TOleCycleDetector guard(expected);
  // Chain starts are protected first, so an entry pointing back at one is poisoned. A DIF or mini
  // FAT start is protected only when the header says that chain has sectors.
  guard.Protect(header.sectDirStart());
  if (static_cast<int32_t>(header.sectDifStart()) > 0 && header.csectDif() != 0) guard.Protect(header.sectDifStart());
  if (static_cast<int32_t>(header.sectMiniFatStart()) > 0 && header.csectMiniFat() != 0)
    guard.Protect(header.sectMiniFatStart());

  // The header's own DIFAT array lies KeptSize bytes into the header.
  std::vector<uint8_t> difat(TOle2Header::HeaderDifatCount * 4);
  stream.Seek(header.StartPos() + TOle2Header::KeptSize, TSeekOrigin::soBeginning);
  StreamReadAll(stream, difat.data(), static_cast<int64_t>(difat.size()));
  LoadDifArray(difat, stream, guard);

  // The DIF chain, at most csectDif sectors (itself bounded by the input), each once.
  std::vector<uint8_t> dif(static_cast<size_t>(header.SectorSize()));
  std::unordered_set<uint32_t> seen;
  uint32_t s = header.sectDifStart();
  for (uint32_t i = 0; i < header.csectDif(); ++i) {
    if (IsSpecialSector(s) || !seen.insert(s).second) RaiseOle2Invalid();
    ReadOle2Sector(stream, header, s, dif);
    // A DIF sector's last 4 bytes are not a FAT sector number but the next DIF sector.
    LoadDifArray(std::span<const uint8_t>(dif).first(dif.size() - 4), stream, guard);
    s = BitConverter::ToUInt32(dif, static_cast<int64_t>(dif.size()) - 4);
  }
  // The guard lives only for this constructor, so its poisoned set is moved into the table.
  FPoisoned = std::move(guard.Poisoned());
}

void TOle2FAT::LoadDifArray(std::span<const uint8_t> entries, TStream& stream, TOleCycleDetector& guard) {
  const int32_t perSector = FHeader.FatEntriesPerSector();
  for (size_t p = 0; p + 4 <= entries.size(); p += 4) {
    const uint32_t fatSector = BitConverter::ToUInt32(entries, static_cast<int64_t>(p));
    // ENDOFCHAIN ends the DIFAT: later entries of this array, and of later DIF sectors, add
    // nothing.
    if (fatSector == ENDOFCHAIN) return;
    // Past the sectors the input can hold, neither placeholders nor FAT sectors can
    // describe anything; a DIFAT full of them must not grow the table without bound.
    if (Count() + perSector > FMaxEntries) return;
    if (fatSector == FREESECT) {
      // Placeholders keep the FAT sectors that follow at their places.
      for (int32_t k = 0; k < perSector; ++k) Add(FREESECT);
      continue;
    }
    ReadOle2Sector(stream, FHeader, fatSector, FSector);
    AppendEntries(FSector, guard);
  }
}

uint32_t TOle2FAT::FindSector(uint32_t start, int64_t steps) {
  uint32_t s = start;
  int64_t done = 0;
  // Only a walk from the same start at least as far is resumed. After 3 steps, a call for 5 steps
  // follows 2 more entries; a call for 2 restarts from start.
  if (start == FCacheStart && steps >= FCacheSteps) {
    s = FCacheResult;
    done = FCacheSteps;
  }
  for (; done < steps; ++done) s = Entry(s);
  FCacheStart = start;
  FCacheSteps = steps;
  FCacheResult = s;
  return s;
}

TOle2MiniFAT::TOle2MiniFAT(const TOle2Header& header, TStream& stream, const TOle2FAT& fat) {
  const uint32_t count = header.csectMiniFat();
  // No mini FAT sectors: the table stays empty.
  if (count == 0) return;
  const int64_t expected = static_cast<int64_t>(count) * header.FatEntriesPerSector() + 16;
  SetCapacity(static_cast<int32_t>(expected));
  TOleCycleDetector guard(expected);
  std::vector<uint8_t> sector(static_cast<size_t>(header.SectorSize()));
  uint32_t s = header.sectMiniFatStart();
  for (uint32_t i = 0; i < count; ++i) {
    if (IsSpecialSector(s)) RaiseOle2Invalid();
    ReadOle2Sector(stream, header, s, sector);
    AppendEntries(sector, guard);
    // The last sector's FAT entry is never followed, so a chain ending there needs no valid next
    // link.
    if (i + 1 < count) s = fat.GetNextSector(s);
  }
  FPoisoned = std::move(guard.Poisoned());
}

// Uncached: each call walks from start.
uint32_t TOle2MiniFAT::FindSector(uint32_t start, int64_t steps) const {
  uint32_t s = start;
  for (int64_t i = 0; i < steps; ++i) s = Entry(s);
  return s;
}

}  // namespace moravex
