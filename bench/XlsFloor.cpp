// The floor of the XLS road as one process: the file read whole, the compound file's
// allocation table followed to gather the workbook stream, and the BIFF record headers
// walked from the first to the last. No reader of the file can do less and still see every
// record.
//
//   bench_XlsFloor INPUT OUTPUT
//
// Writes the record count to OUTPUT (so a run also writes a new file, as the other programs
// do) and prints it. Only what the benchmark's files need is read: 512-byte sectors, the
// header's allocation-table list (files up to about 7 MB of table, 109 sectors) and its
// extension sectors, a stream past the mini-stream cut-off.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

uint32_t LE(std::string_view b, size_t at, int bytes) {
  if (at + static_cast<size_t>(bytes) > b.size()) throw std::runtime_error("read past the end of the file");
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
  return v;
}

constexpr uint32_t kEnd = 0xFFFFFFFE;

class TCompoundFile {
 public:
  explicit TCompoundFile(std::string_view file) : FFile(file) {
    if (file.size() < 512 || LE(file, 0, 4) != 0xE011CFD0) throw std::runtime_error("not a compound file");
    FSector = size_t(1) << LE(file, 0x1E, 2);
    std::vector<uint32_t> tableSectors;
    const uint32_t count = LE(file, 0x2C, 4);
    for (uint32_t i = 0; i < 109 && tableSectors.size() < count; ++i) tableSectors.push_back(LE(file, 0x4C + 4 * i, 4));
    for (uint32_t ext = LE(file, 0x44, 4); tableSectors.size() < count && ext < kEnd;) {
      const size_t base = Offset(ext);
      for (size_t i = 0; i + 1 < FSector / 4 && tableSectors.size() < count; ++i)
        tableSectors.push_back(LE(file, base + 4 * i, 4));
      ext = LE(file, base + FSector - 4, 4);
    }
    for (uint32_t s : tableSectors)
      for (size_t i = 0; i < FSector / 4; ++i) FTable.push_back(LE(file, Offset(s) + 4 * i, 4));
    FDirectory = LE(file, 0x30, 4);
  }

  // The stream named name (ASCII) in the root storage, gathered sector by sector.
  std::string Stream(std::string_view name) const {
    const std::string directory = Chain(FDirectory, SIZE_MAX);
    for (size_t at = 0; at + 128 <= directory.size(); at += 128) {
      const uint32_t length = LE(directory, at + 64, 2);
      if (length != 2 * (name.size() + 1)) continue;
      bool same = true;
      for (size_t i = 0; i < name.size() && same; ++i) same = LE(directory, at + 2 * i, 2) == static_cast<uint8_t>(name[i]);
      if (same) return Chain(LE(directory, at + 116, 4), LE(directory, at + 120, 4));
    }
    throw std::runtime_error("no workbook stream");
  }

 private:
  size_t Offset(uint32_t sector) const { return (static_cast<size_t>(sector) + 1) * FSector; }

  std::string Chain(uint32_t sector, size_t size) const {
    std::string bytes;
    for (size_t steps = 0; sector < kEnd && bytes.size() < size; ++steps) {
      if (sector >= FTable.size() || steps > FTable.size()) throw std::runtime_error("bad sector chain");
      if (Offset(sector) + FSector > FFile.size()) throw std::runtime_error("sector past the end of the file");
      bytes.append(FFile.substr(Offset(sector), FSector));
      sector = FTable[sector];
    }
    if (size != SIZE_MAX) bytes.resize(std::min(size, bytes.size()));
    return bytes;
  }

  std::string_view FFile;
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
  std::ifstream in(argv[1], std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), {});
  uint64_t records = 0;
  try {
    const TCompoundFile compound(file);
    std::string stream;
    try {
      stream = compound.Stream("Workbook");
    } catch (const std::runtime_error&) {
      stream = compound.Stream("Book");
    }
    for (size_t at = 0; at + 4 <= stream.size(); ++records) at += 4 + LE(stream, at + 2, 2);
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
