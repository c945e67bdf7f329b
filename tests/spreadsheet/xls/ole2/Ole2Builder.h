// Builds small compound files byte by byte for the reader's tests: a root entry and
// streams, the large ones in chains of their own, the small ones in the mini stream, and
// the positions of every structure so that a test can damage exactly one of them.
//
// Layout: the header sector, the FAT sectors (sector 0 on), the directory, the mini FAT,
// the mini stream, then each large stream; every chain is contiguous.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace moravex::testing {

class TOle2Builder {
 public:
  struct TEntry {
    std::u16string Name;
    uint8_t Type = 2;  // 1 storage, 2 stream, 5 root
    int32_t Left = -1, Right = -1, Child = -1;
    std::string Data;
    uint32_t Start = 0xFFFFFFFE;  // set by Build
  };

  explicit TOle2Builder(int32_t sectorShift = 9) : FShift(sectorShift) {
    TEntry root;
    root.Name = u"Root Entry";
    root.Type = 5;
    FEntries.push_back(root);
  }

  // Adds a stream as a right sibling of the previous root child; returns its entry number.
  int32_t AddStream(std::u16string name, std::string data) {
    const auto n = static_cast<int32_t>(FEntries.size());
    TEntry e;
    e.Name = std::move(name);
    e.Data = std::move(data);
    FEntries.push_back(std::move(e));
    if (n == 1)
      FEntries[0].Child = 1;
    else
      FEntries[n - 1].Right = n;
    return n;
  }
  TEntry& Entry(int32_t i) { return FEntries[i]; }

  int32_t SectorSize() const { return 1 << FShift; }
  int64_t SectorPos(uint32_t n) const { return int64_t(n + 1) * SectorSize(); }
  int64_t FatEntryPos(uint32_t i) const {
    return SectorPos(i / (SectorSize() / 4)) + int64_t(i % (SectorSize() / 4)) * 4;
  }
  int64_t DirSlotPos(int32_t k) const {
    return SectorPos(FDirStart + uint32_t(k * 128 / SectorSize())) + (k * 128) % SectorSize();
  }
  int64_t MiniFatEntryPos(uint32_t i) const { return SectorPos(FMiniFatStart) + int64_t(i) * 4; }
  uint32_t DirStart() const { return FDirStart; }
  uint32_t SectorCount() const { return uint32_t(FFat.size()); }

  static void Put16(std::string& b, int64_t pos, uint16_t v) {
    for (int i = 0; i < 2; ++i) b[size_t(pos + i)] = char(v >> (8 * i));
  }
  static void Put32(std::string& b, int64_t pos, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[size_t(pos + i)] = char(v >> (8 * i));
  }

  std::string Build() {
    const uint32_t ss = uint32_t(SectorSize());
    // The small streams packed into 64-byte mini sectors.
    std::string mini;
    std::vector<uint32_t> miniFat;
    for (size_t k = 1; k < FEntries.size(); ++k) {
      TEntry& e = FEntries[k];
      if (e.Type != 2 || e.Data.empty() || e.Data.size() >= Cutoff) continue;
      e.Start = uint32_t(mini.size() / 64);
      const uint32_t n = uint32_t((e.Data.size() + 63) / 64);
      for (uint32_t i = 0; i < n; ++i) miniFat.push_back(i + 1 < n ? e.Start + i + 1 : 0xFFFFFFFE);
      mini += e.Data;
      mini.resize((mini.size() + 63) / 64 * 64, '\0');
    }
    const auto sectorsOf = [&](size_t bytes) { return uint32_t((bytes + ss - 1) / ss); };
    uint32_t dataSectors = sectorsOf(FEntries.size() * 128) + sectorsOf(miniFat.size() * 4) + sectorsOf(mini.size());
    for (size_t k = 1; k < FEntries.size(); ++k)
      if (FEntries[k].Data.size() >= Cutoff) dataSectors += sectorsOf(FEntries[k].Data.size());
    uint32_t fatSectors = 1;
    while (fatSectors * (ss / 4) < fatSectors + dataSectors) ++fatSectors;
    FFat.assign(fatSectors, 0xFFFFFFFD);
    std::string body;
    const auto chain = [&](const std::string& bytes) {
      const uint32_t start = uint32_t(FFat.size());
      const uint32_t n = sectorsOf(bytes.size());
      for (uint32_t i = 0; i < n; ++i) FFat.push_back(i + 1 < n ? start + i + 1 : 0xFFFFFFFE);
      std::string padded = bytes;
      padded.resize(size_t(n) * ss, '\0');
      body += padded;
      return n == 0 ? 0xFFFFFFFE : start;
    };
    FDirStart = uint32_t(FFat.size());
    const uint32_t dirCount = sectorsOf(FEntries.size() * 128);
    for (uint32_t i = 0; i < dirCount; ++i) FFat.push_back(i + 1 < dirCount ? FDirStart + i + 1 : 0xFFFFFFFE);
    body.resize(size_t(dirCount) * ss, '\0');  // filled below, once every start is known
    std::string miniFatBytes;
    for (uint32_t v : miniFat) miniFatBytes += Le32(v);
    FMiniFatStart = chain(miniFatBytes);
    FEntries[0].Start = chain(mini);
    FEntries[0].Data.assign(mini.size(), '\0');  // only its size matters
    for (size_t k = 1; k < FEntries.size(); ++k)
      if (FEntries[k].Data.size() >= Cutoff) FEntries[k].Start = chain(FEntries[k].Data);
    for (size_t k = 0; k < FEntries.size(); ++k) body.replace(k * 128, 128, Slot(FEntries[k]));

    std::string fat;
    for (uint32_t v : FFat) fat += Le32(v);
    fat.resize(size_t(fatSectors) * ss, '\xFF');
    std::string header(ss, '\0');
    header.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
    Put16(header, 24, 0x3E);
    Put16(header, 26, FShift == 12 ? 4 : 3);
    Put16(header, 28, 0xFFFE);
    Put16(header, 30, uint16_t(FShift));
    Put16(header, 32, 6);
    Put32(header, 44, fatSectors);
    Put32(header, 48, FDirStart);
    Put32(header, 56, Cutoff);
    Put32(header, 60, miniFat.empty() ? 0xFFFFFFFE : FMiniFatStart);
    Put32(header, 64, sectorsOf(miniFatBytes.size()));
    Put32(header, 68, 0xFFFFFFFE);
    for (uint32_t i = 0; i < 109; ++i) Put32(header, 76 + 4 * i, i < fatSectors ? i : 0xFFFFFFFF);
    return header + fat + body;
  }

  static constexpr uint32_t Cutoff = 4096;

 private:
  static std::string Le32(uint32_t v) {
    std::string s(4, '\0');
    Put32(s, 0, v);
    return s;
  }
  static std::string Slot(const TEntry& e) {
    std::string s(128, '\0');
    for (size_t i = 0; i < e.Name.size(); ++i) Put16(s, int64_t(2 * i), e.Name[i]);
    Put16(s, 64, uint16_t(2 * e.Name.size() + 2));
    s[66] = char(e.Type);
    s[67] = 1;
    Put32(s, 68, uint32_t(e.Left));
    Put32(s, 72, uint32_t(e.Right));
    Put32(s, 76, uint32_t(e.Child));
    Put32(s, 116, e.Start);
    Put32(s, 120, uint32_t(e.Data.size()));
    return s;
  }

  int32_t FShift;
  std::vector<TEntry> FEntries;
  std::vector<uint32_t> FFat;
  uint32_t FDirStart = 0;
  uint32_t FMiniFatStart = 0xFFFFFFFE;
};

}  // namespace moravex::testing
