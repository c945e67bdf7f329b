// The floor of the XLS road as one process: the least any reader of a binary workbook must
// do to see every record. One fread of the whole file; the compound file's allocation table
// built from the header's list and its extension sectors, one copy per table sector; the
// workbook stream gathered with one memcpy per sector into a buffer of the stream's size;
// the BIFF record headers walked by pointer from the first to the last.
//
//   bench_XlsFloor INPUT OUTPUT
//
// Writes the record count to OUTPUT (so a run also writes a new file, as the other programs
// do) and prints it. Only what the benchmark's files need is read: a stream past the
// mini-stream cut-off, named "Workbook" or "Book" in the root storage.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "WholeFile.h"

namespace {

constexpr uint32_t kEnd = 0xFFFFFFFE;

// A stream's bytes, left uninitialised until the sectors are copied in.
struct TBytes {
  std::unique_ptr<char[]> Data;
  size_t Size = 0;
};

uint32_t U32(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;  // the benchmark's machines are little-endian, as the format is
}

uint16_t U16(const char* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

class TCompoundFile {
 public:
  TCompoundFile(const char* file, size_t size) : FFile(file), FSize(size) {
    if (size < 512 || U32(file) != 0xE011CFD0) throw std::runtime_error("not a compound file");
    const uint32_t shift = U16(file + 0x1E);
    if (shift < 9 || shift > 12) throw std::runtime_error("bad sector size");
    FSector = size_t(1) << shift;
    const uint32_t count = U32(file + 0x2C);
    if (count > size / FSector) throw std::runtime_error("allocation table larger than the file");
    FTable.resize(count * (FSector / 4));
    const size_t perSector = FSector / 4;
    uint32_t done = 0;
    for (uint32_t i = 0; i < 109 && done < count; ++i) CopyTableSector(U32(file + 0x4C + 4 * i), done++);
    uint32_t ext = U32(file + 0x44);
    for (uint32_t steps = 0; done < count && ext < kEnd; ++steps) {
      if (steps > count) throw std::runtime_error("extension sectors run in a circle");
      const char* base = At(ext);
      for (size_t i = 0; i + 1 < perSector && done < count; ++i) CopyTableSector(U32(base + 4 * i), done++);
      ext = U32(base + FSector - 4);
    }
    FDirectory = U32(file + 0x30);
  }

  // The stream named name (ASCII) in the root storage, gathered sector by sector.
  TBytes Stream(std::string_view name) const {
    const TBytes directory = Chain(FDirectory, SIZE_MAX);
    for (size_t at = 0; at + 128 <= directory.Size; at += 128) {
      const char* entry = directory.Data.get() + at;
      if (U16(entry + 64) != 2 * (name.size() + 1)) continue;
      bool same = true;
      for (size_t i = 0; i < name.size() && same; ++i) same = U16(entry + 2 * i) == static_cast<uint8_t>(name[i]);
      if (same) return Chain(U32(entry + 116), U32(entry + 120));
    }
    throw std::runtime_error("no workbook stream");
  }

 private:
  const char* At(uint32_t sector) const {
    const size_t offset = (static_cast<size_t>(sector) + 1) * FSector;
    if (sector >= kEnd || offset + FSector > FSize) throw std::runtime_error("sector past the end of the file");
    return FFile + offset;
  }

  void CopyTableSector(uint32_t sector, uint32_t index) {
    std::memcpy(FTable.data() + static_cast<size_t>(index) * (FSector / 4), At(sector), FSector);
  }

  // The chain from sector, size bytes of it (SIZE_MAX: the whole chain), one memcpy a sector.
  TBytes Chain(uint32_t sector, size_t size) const {
    if (size == SIZE_MAX) {
      size = 0;
      for (uint32_t s = sector, steps = 0; s < kEnd; s = FTable[s], ++steps) {
        if (s >= FTable.size() || steps > FTable.size()) throw std::runtime_error("bad sector chain");
        size += FSector;
      }
    }
    if (size > FSize) throw std::runtime_error("stream larger than the file");
    TBytes bytes{std::unique_ptr<char[]>(new char[size]), size};
    size_t done = 0;
    for (size_t steps = 0; done < size; ++steps) {
      if (sector >= FTable.size() || steps > FTable.size()) throw std::runtime_error("bad sector chain");
      const size_t n = std::min(FSector, size - done);
      std::memcpy(bytes.Data.get() + done, At(sector), n);
      done += n;
      sector = FTable[sector];
    }
    return bytes;
  }

  const char* FFile;
  size_t FSize;
  size_t FSector = 512;
  std::vector<uint32_t> FTable;
  uint32_t FDirectory = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_XlsFloor INPUT OUTPUT\n");
    return 2;
  }
  moravex::bench::TWholeFile file;
  if (!moravex::bench::ReadWholeFile(argv[1], file)) return 1;
  uint64_t records = 0;
  try {
    const TCompoundFile compound(file.Data.get(), file.Size);
    TBytes stream;
    try {
      stream = compound.Stream("Workbook");
    } catch (const std::runtime_error&) {
      stream = compound.Stream("Book");
    }
    const char* p = stream.Data.get();
    const char* const end = p + stream.Size;
    for (; end - p >= 4; ++records) p += 4 + U16(p + 2);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "failed: %s\n", e.what());
    return 1;
  }
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) return 1;
  std::fprintf(out, "%llu\n", static_cast<unsigned long long>(records));
  std::fclose(out);
  std::printf("%llu\n", static_cast<unsigned long long>(records));
  return records > 0 ? 0 : 1;
}
