/*
 * Caches one sector of a compound file. Load reads a sector through ReadOle2Sector, first writing
 * back the held one if Modify changed it, and Save writes a changed sector back. A Load of the
 * sector already held does nothing, so unsaved changes survive it.
 */
#include "spreadsheet/xls/ole2/SectorBuffer.h"

#include <algorithm>

#include "spreadsheet/core/ByteArray.h"

namespace moravex {

TSectorBuffer::TSectorBuffer(const TOle2Header& header, TStream& stream)
    : FHeader(header), FStream(stream), FData(static_cast<size_t>(header.SectorSize())) {}

void TSectorBuffer::Load(uint32_t sector) {
  if (FSector == sector) return;
  Save();
  FSector = -1;  // a failed read leaves nothing held
  ReadOle2Sector(FStream, FHeader, sector, FData);
  FSector = sector;
}

void TSectorBuffer::Modify(std::span<const uint8_t> bytes, int64_t offset) {
  CheckByteRange(offset, static_cast<int64_t>(bytes.size()), static_cast<int64_t>(FData.size()));
  std::copy(bytes.begin(), bytes.end(), FData.begin() + offset);
  FChanged = true;
}

void TSectorBuffer::Save() {
  if (!FChanged || FSector < 0) return;
  const int64_t pos = FHeader.SectToStPos(static_cast<uint32_t>(FSector));
  // For example, with 512-byte sectors, sector 1 lies at 1024; with a 1300-byte input, n is 276.
  const int64_t n = std::min<int64_t>(static_cast<int64_t>(FData.size()), FStream.Size() - pos);
  FStream.Seek(pos, TSeekOrigin::soBeginning);
  StreamWriteAll(FStream, FData.data(), n);
  FChanged = false;
}

}  // namespace moravex
