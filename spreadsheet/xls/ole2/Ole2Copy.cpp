// The copy of a compound file without the content of one stream, as the workbook object
// keeps it after loading: header sector, then for each directory sector the large streams
// it names (each chain contiguous) and the directory sector itself, the mini FAT, the
// stream being written, the DIF sectors and the FAT.
#include <algorithm>

#include "spreadsheet/core/ByteArray.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/xls/ole2/Ole2File.h"

namespace moravex {

namespace {

// Streams below this size live in the mini stream. A copy pads the stream it writes up to
// the cutoff; a larger cutoff than the standard one would make that padding, and so the
// copy, as large as the header says rather than as the input is.
constexpr uint32_t StandardCutoff = 4096;
constexpr int32_t HeaderDifatOffset = TOle2Header::KeptSize;

void Put32(std::span<uint8_t> bytes, size_t offset, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

[[noreturn]] void RaiseInvalidOleStream() { XlsMessages::ThrowException(TXlsErr::InvalidOleStream, u16()); }

int64_t CeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

// Copies the source's sectors into the copy. A source sector is copied once for the whole
// file: met again (a loop, or two entries sharing sectors) it is damage, error 4, so the
// copy never outgrows the input.
class TSectorCopier {
 public:
  TSectorCopier(TOle2CopyState& copy, TStream& input, const TOle2Header& header, const TOle2FAT& fat)
      : FCopy(copy), FInput(input), FHeader(header), FFat(fat),
        FCopied(static_cast<size_t>(fat.Count())), FSector(static_cast<size_t>(header.SectorSize())) {}

  // Copies at most `needed` sectors of the chain from start (fewer when it ends first),
  // each as the copy's next sector, linked to the one before; returns the chain's new
  // start, ENDOFCHAIN when nothing was copied.
  uint32_t Chain(uint32_t start, int64_t needed) {
    uint32_t first = ENDOFCHAIN;
    uint32_t s = start;
    for (int64_t i = 0; i < needed && s != ENDOFCHAIN; ++i) {
      const uint32_t next = Take(s);
      const uint32_t k = FCopy.AppendSector(FSector);
      if (first == ENDOFCHAIN)
        first = k;
      else
        FCopy.Fat[k - 1] = k;
      s = next;
    }
    return first;
  }

  // Copies the directory, each sector after the large streams and the mini stream its
  // entries name; the entry numbered `named` gets no data and its place in the output is
  // noted. Returns the new first directory sector.
  uint32_t Directory(int32_t named) {
    uint32_t first = ENDOFCHAIN, previous = ENDOFCHAIN;
    int32_t entry = 0;
    for (uint32_t s = FHeader.sectDirStart(); s != ENDOFCHAIN;) {
      const uint32_t next = Take(s);
      std::vector<uint8_t> dir = FSector;  // FSector serves the chains copied below
      int64_t namedSlot = -1;
      for (int64_t p = 0; p + Ole2DirEntrySize <= static_cast<int64_t>(dir.size()); p += Ole2DirEntrySize, ++entry) {
        if (entry == named)
          namedSlot = p;
        else
          CopyEntryData(dir, p);
      }
      if (namedSlot >= 0) KeepNamedEntry(dir, namedSlot);
      const uint32_t k = FCopy.AppendSector(dir);
      if (namedSlot >= 0) FCopy.EntryPos = FCopy.SectorPos(k) + namedSlot;
      if (previous == ENDOFCHAIN)
        first = k;
      else
        FCopy.Fat[previous] = k;
      previous = k;
      s = next;
    }
    return first;
  }

 private:
  // Reads source sector s into FSector; returns the sector after it.
  uint32_t Take(uint32_t s) {
    if (IsSpecialSector(s)) RaiseOle2Invalid();
    const uint32_t next = FFat.GetNextSector(s);  // also the index check
    if (FCopied[s]) RaiseOle2Invalid();
    FCopied[s] = true;
    ReadOle2Sector(FInput, FHeader, s, FSector);
    return next;
  }

  // The root's mini stream and every stream of at least the cutoff get their own chain in
  // the copy; small streams stay inside the copied mini stream, storages have no data.
  void CopyEntryData(std::vector<uint8_t>& dir, int64_t p) {
    const uint8_t type = Ole2DirSlot::GetType(dir, p);
    const uint32_t size = Ole2DirSlot::GetSize(dir, p);
    if (type != static_cast<uint8_t>(TStgType::Root) &&
        (type != static_cast<uint8_t>(TStgType::Stream) || size < FHeader.ulMiniSectorCutoff()))
      return;
    const uint32_t start = Chain(Ole2DirSlot::GetSectStart(dir, p), CeilDiv(size, FHeader.SectorSize()));
    Put32(dir, static_cast<size_t>(p) + 116, start);
  }

  // The stream being written starts empty; its entry is completed when it is finished.
  void KeepNamedEntry(std::vector<uint8_t>& dir, int64_t p) {
    Put32(dir, static_cast<size_t>(p) + 116, ENDOFCHAIN);
    Put32(dir, static_cast<size_t>(p) + 120, 0);
    std::copy_n(dir.begin() + p, Ole2DirEntrySize, FCopy.Entry.begin());
  }

  TOle2CopyState& FCopy;
  TStream& FInput;
  const TOle2Header& FHeader;
  const TOle2FAT& FFat;
  std::vector<bool> FCopied;
  std::vector<uint8_t> FSector;
};

// The sector counts of the tables that close the copy: F FAT sectors and D DIF sectors for
// `used` sectors before them, each table describing itself and the other.
void TableSizes(int64_t used, int64_t perSector, int64_t& fatSectors, int64_t& difSectors) {
  difSectors = 0;
  for (;;) {
    fatSectors = CeilDiv(used + difSectors, perSector);
    // The FAT describes its own sectors too.
    for (int64_t f; (f = CeilDiv(used + difSectors + fatSectors, perSector)) != fatSectors;) fatSectors = f;
    const int64_t dif =
        fatSectors > TOle2Header::HeaderDifatCount ? CeilDiv(fatSectors - TOle2Header::HeaderDifatCount, perSector - 1) : 0;
    if (dif == difSectors) return;
    difSectors = dif;
  }
}

}  // namespace

void TOle2File::CheckNotWriting(u16v name) const {
  if (FCopy) XlsMessages::ThrowException(TXlsErr::InvalidOleStream, u16(name));
}

int32_t TOle2File::GetFirstLevelChild(u16v name) {
  CheckNotWriting();
  if (FNotOle2File) return -1;
  return FindFirstLevelChild(ListDirectory(), name);
}

void TOle2File::PrepareForWrite(TStream& output, u16v streamName) {
  if (FCopy || FNotOle2File) RaiseInvalidOleStream();
  FSelected.reset();
  ForgetHeldRun();
  FPosition = 0;
  const int32_t named = GetFirstLevelChild(streamName);
  if (named < 0) RaiseInvalidOleStream();
  if (FHeader->ulMiniSectorCutoff() > StandardCutoff) RaiseOle2Invalid();

  auto copy = std::make_unique<TOle2CopyState>(output, *FHeader);
  // The header sector is written last; until then it is held by zeros, so that every
  // sector is appended right after the one before.
  copy->WriteAt(copy->Start, std::vector<uint8_t>(static_cast<size_t>(FHeader->SectorSize())));
  TSectorCopier copier(*copy, *FInput, *FHeader, *FFat);
  const uint32_t dirStart = copier.Directory(named);
  const uint32_t miniFatCount = FHeader->csectMiniFat();
  const uint32_t miniFatStart = copier.Chain(FHeader->sectMiniFatStart(), miniFatCount);
  Put32(copy->Header, 48, dirStart);
  Put32(copy->Header, 60, miniFatCount == 0 ? ENDOFCHAIN : miniFatStart);
  FCopy = std::move(copy);
}

void TOle2File::WriteRaw(std::span<const uint8_t> bytes) {
  if (!FCopy || FCopy->Finished) RaiseInvalidOleStream();
  const auto n = static_cast<int64_t>(bytes.size());
  // The directory entry holds a 32-bit size.
  if (FCopy->StreamSize + n > UINT32_MAX) RaiseInvalidOleStream();
  FCopy->WriteAt(FCopy->SectorPos(static_cast<uint32_t>(FCopy->Fat.size())) + FCopy->StreamSize, bytes);
  FCopy->StreamSize += n;
}

void TOle2File::FinishStream() {
  if (!FCopy || FCopy->Finished) return;
  TOle2CopyState& copy = *FCopy;
  const int64_t ss = copy.SectorSize();
  // Zeros up to the cutoff count in the stream's size, so it is read from its own chain;
  // those up to the sector's end are only padding.
  if (copy.StreamSize < copy.Cutoff) WriteRaw(std::vector<uint8_t>(static_cast<size_t>(copy.Cutoff - copy.StreamSize)));
  const auto c = static_cast<int64_t>(copy.Fat.size());
  const int64_t n = CeilDiv(copy.StreamSize, ss);
  if (n * ss > copy.StreamSize)
    copy.WriteAt(copy.SectorPos(static_cast<uint32_t>(c)) + copy.StreamSize,
            std::vector<uint8_t>(static_cast<size_t>(n * ss - copy.StreamSize)));

  const int64_t perSector = ss / 4;
  int64_t f = 0, d = 0;
  TableSizes(c + n, perSector, f, d);
  if (c + n + d + f >= DIFSECT) RaiseOle2Invalid();
  const auto fatStart = static_cast<uint32_t>(c + n + d);
  std::span<uint8_t> header(copy.Header);
  Put32(header, 44, static_cast<uint32_t>(f));
  Put32(header, 72, static_cast<uint32_t>(d));
  Put32(header, 68, d > 0 ? static_cast<uint32_t>(c + n) : ENDOFCHAIN);

  Put32(copy.Entry, 116, n > 0 ? static_cast<uint32_t>(c) : ENDOFCHAIN);
  Put32(copy.Entry, 120, static_cast<uint32_t>(copy.StreamSize));
  copy.WriteAt(copy.EntryPos, copy.Entry);

  // The header sector: the fixed fields, the first 109 FAT sector numbers, zeros after.
  std::vector<uint8_t> first(static_cast<size_t>(ss), 0);
  std::copy(copy.Header.begin(), copy.Header.end(), first.begin());
  for (int32_t i = 0; i < TOle2Header::HeaderDifatCount; ++i)
    Put32(first, static_cast<size_t>(HeaderDifatOffset + 4 * i), i < f ? fatStart + static_cast<uint32_t>(i) : FREESECT);
  copy.WriteAt(copy.Start, first);

  // The DIF sectors: the further FAT sector numbers, each sector linked to the next.
  std::vector<uint8_t> sector(static_cast<size_t>(ss));
  for (int64_t j = 0; j < d; ++j) {
    for (int64_t i = 0; i < perSector - 1; ++i) {
      const int64_t fatIndex = TOle2Header::HeaderDifatCount + j * (perSector - 1) + i;
      Put32(sector, static_cast<size_t>(4 * i), fatIndex < f ? fatStart + static_cast<uint32_t>(fatIndex) : FREESECT);
    }
    Put32(sector, static_cast<size_t>(ss - 4), j + 1 < d ? static_cast<uint32_t>(c + n + j + 1) : ENDOFCHAIN);
    copy.WriteAt(copy.SectorPos(static_cast<uint32_t>(c + n + j)), sector);
  }

  // The FAT: the sectors copied, the stream's chain, the DIF and FAT sectors, then free.
  std::vector<uint32_t> fat = std::move(copy.Fat);
  for (int64_t i = 0; i < n; ++i) fat.push_back(i + 1 < n ? static_cast<uint32_t>(c + i + 1) : ENDOFCHAIN);
  fat.insert(fat.end(), static_cast<size_t>(d), DIFSECT);
  fat.insert(fat.end(), static_cast<size_t>(f), FATSECT);
  fat.resize(static_cast<size_t>(f * perSector), FREESECT);
  std::vector<uint8_t> bytes(fat.size() * 4);
  for (size_t i = 0; i < fat.size(); ++i) Put32(bytes, 4 * i, fat[i]);
  copy.WriteAt(copy.SectorPos(fatStart), bytes);
  copy.Fat.clear();
  copy.Finished = true;
}

}  // namespace moravex
