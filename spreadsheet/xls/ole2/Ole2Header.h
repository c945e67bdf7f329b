// The header of a compound file (the OLE2 structured-storage container of binary
// workbooks and encrypted packages), the special sector numbers, and the one routine
// through which every sector of the file is read.
//
// Sector n lies at header start + (n + 1) x sector size: the header occupies the first
// sector, 512 bytes or, with 4096-byte sectors, 4096 bytes of which only 512 are used.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/Stream.h"

namespace moravex {

constexpr uint32_t FREESECT = 0xFFFFFFFF;
constexpr uint32_t ENDOFCHAIN = 0xFFFFFFFE;
constexpr uint32_t FATSECT = 0xFFFFFFFD;
constexpr uint32_t DIFSECT = 0xFFFFFFFC;

// True for the four values above: none of them names a sector.
inline bool IsSpecialSector(uint32_t s) { return s >= DIFSECT; }

// Raises reader error 4, "Error reading Excel records. File invalid": the container's
// structures contradict each other or the size of the input.
[[noreturn]] void RaiseOle2Invalid();

class TOle2Header {
 public:
  static constexpr int32_t KeptSize = 76;       // the fixed fields; the DIFAT follows
  static constexpr int32_t HeaderDifatCount = 109;

  // Reads the header at the stream's position. No signature (or fewer than 76 bytes):
  // with avoidErrors the header only reports NotOle2File, else it raises the general
  // error "The file format is not xls 2 or up.". A signed header with sector shifts
  // other than 9 or 12, or a mini-sector shift other than 6, raises error 4.
  TOle2Header(TStream& stream, bool avoidErrors);

  bool NotOle2File() const { return FNotOle2File; }
  int64_t StartPos() const { return FStartPos; }
  int32_t SectorSize() const { return 1 << FSectorShift; }
  int32_t SectorShift() const { return FSectorShift; }
  int32_t MiniSectorSize() const { return 1 << MiniSectorShift(); }
  int32_t MiniSectorShift() const { return 6; }
  // Entries of one FAT sector.
  int32_t FatEntriesPerSector() const { return SectorSize() / 4; }

  // The fixed fields exactly as read, for a copy of the file that keeps them.
  std::span<const uint8_t> Bytes() const { return FData; }

  uint32_t csectFat() const { return Field(44); }
  uint32_t sectDirStart() const { return Field(48); }
  uint32_t ulMiniSectorCutoff() const { return Field(56); }
  uint32_t sectMiniFatStart() const { return Field(60); }
  uint32_t csectMiniFat() const { return Field(64); }
  uint32_t sectDifStart() const { return Field(68); }
  uint32_t csectDif() const { return Field(72); }

  // The stream position of a sector.
  int64_t SectToStPos(uint32_t sector) const {
    return FStartPos + (static_cast<int64_t>(sector) + 1) * SectorSize();
  }

  // The number of whole or partial sectors the input holds after the header sector. A
  // header whose counts or chain starts exceed it is refused here (error 4), before any
  // table is sized from it; an input that ends before its first sector raises core
  // message 100, as any read of a missing sector does.
  void CheckAgainstInput(int64_t inputSize);
  uint32_t SectorsInInput() const { return FSectorsInInput; }

 private:
  uint32_t Field(int32_t offset) const;

  std::array<uint8_t, KeptSize> FData{};
  int64_t FStartPos = 0;
  int32_t FSectorShift = 9;
  bool FNotOle2File = false;
  uint32_t FSectorsInInput = 0;
};

// Reads sector `sector` whole into `buffer` (sector-size bytes). A sector wholly past the
// end of the input raises core message 100 ("End of stream reached with {0} bytes left to
// read"); the missing bytes of a last sector cut short read as zeros.
void ReadOle2Sector(TStream& stream, const TOle2Header& header, uint32_t sector, std::span<uint8_t> buffer);
// Reads the sectors that follow each other in the input from `first` on, as many as fill
// `buffer` (a whole number of sectors), in one read; the caller has made sure they all lie
// wholly inside the input. Bytes the input fails to give read as zeros.
void ReadOle2Run(TStream& stream, const TOle2Header& header, uint32_t first, std::span<uint8_t> buffer);

}  // namespace moravex
