// Builds ZIP archives byte by byte for tests: stored and deflated entries, data
// descriptors, ZIP64 end records and extra fields, comments, and any field overridden so
// that damaged archives can be made on purpose. Tests of the package reader and the
// workbook loader build their packages with it too.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace moravex::ziptest {

// Raw deflate (no zlib header), as ZIP entries hold it.
inline std::string Deflate(std::string_view data, int level = Z_DEFAULT_COMPRESSION) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  std::string out(deflateBound(&z, uLong(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = uInt(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  const int rc = deflate(&z, Z_FINISH);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(z.total_out);
  return out;
}

inline void PutLE(std::string& s, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
}
inline void SetLE(std::string& s, size_t at, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s.at(at + size_t(i)) = char((v >> (8 * i)) & 0xFF);
}

struct TZipEntry {
  std::string Name;             // bytes as written
  std::string Data;             // the uncompressed content
  uint16_t Method = 8;          // 8 is deflated; any other method stores Data as it is
  uint16_t Flags = 0;           // 0x0800 marks a UTF-8 name; 0x0008 is set by DataDescriptor
  bool DataDescriptor = false;  // local sizes zero, a descriptor with signature after the data
  std::string LocalExtra;
  std::string CentralExtra;
  // All-ones classic sizes and offset in the central header, the real ones in a ZIP64
  // extra field placed first.
  bool Zip64 = false;
  // Replace what the central header says (for bombs and damaged archives).
  std::optional<uint32_t> CentralCompressedSize;
  std::optional<uint32_t> CentralUncompressedSize;
  std::optional<uint32_t> CentralLocalOffset;
  // Bytes written in place of the compressed data (damaged deflate streams).
  std::optional<std::string> RawData;
};

// Where the pieces of a built archive lie, for tests that damage them.
struct TZipLayout {
  std::vector<size_t> LocalOffsets;
  std::vector<size_t> CentralOffsets;
  size_t DirectoryStart = 0;
  size_t EndRecord = 0;
};

class TZipBuilder {
 public:
  TZipBuilder& Add(TZipEntry e) {
    FEntries.push_back(std::move(e));
    return *this;
  }
  TZipBuilder& Add(std::string name, std::string data, uint16_t method = 8) {
    TZipEntry e;
    e.Name = std::move(name);
    e.Data = std::move(data);
    e.Method = method;
    return Add(std::move(e));
  }
  // The archive comment; commentLengthField overrides the length the end record states.
  TZipBuilder& Comment(std::string c, std::optional<uint16_t> commentLengthField = {}) {
    FComment = std::move(c);
    FCommentLength = commentLengthField;
    return *this;
  }
  // Writes a ZIP64 end record and locator, and the classic count and directory offset as
  // all ones.
  TZipBuilder& Zip64End() {
    FZip64End = true;
    return *this;
  }
  // Overrides the classic entry count of the end record.
  TZipBuilder& EntryCount(uint16_t n) {
    FEntryCount = n;
    return *this;
  }
  // Bytes put before the first entry (an archive inside a larger file).
  TZipBuilder& Prefix(std::string p) {
    FPrefix = std::move(p);
    return *this;
  }

  std::string Build(TZipLayout* layout = nullptr) const {
    TZipLayout lay;
    std::string out = FPrefix;
    std::vector<std::string> packed;
    for (const TZipEntry& e : FEntries) {
      const std::string data = e.RawData ? *e.RawData : e.Method == 8 ? Deflate(e.Data) : e.Data;
      packed.push_back(data);
      const uint16_t flags = uint16_t(e.Flags | (e.DataDescriptor ? 0x0008 : 0));
      lay.LocalOffsets.push_back(out.size());
      PutLE(out, 0x04034B50, 4);
      PutLE(out, 20, 2);
      PutLE(out, flags, 2);
      PutLE(out, e.Method, 2);
      PutLE(out, 0, 4);  // time and date
      PutLE(
          out,
          e.DataDescriptor ? 0 : crc32(0, reinterpret_cast<const Bytef*>(e.Data.data()), uInt(e.Data.size())),
          4);
      PutLE(out, e.DataDescriptor ? 0 : data.size(), 4);
      PutLE(out, e.DataDescriptor ? 0 : e.Data.size(), 4);
      PutLE(out, e.Name.size(), 2);
      PutLE(out, e.LocalExtra.size(), 2);
      out += e.Name + e.LocalExtra + data;
      if (e.DataDescriptor) {
        PutLE(out, 0x08074B50, 4);
        PutLE(out, crc32(0, reinterpret_cast<const Bytef*>(e.Data.data()), uInt(e.Data.size())), 4);
        PutLE(out, data.size(), 4);
        PutLE(out, e.Data.size(), 4);
      }
    }
    lay.DirectoryStart = out.size();
    for (size_t i = 0; i < FEntries.size(); ++i) {
      const TZipEntry& e = FEntries[i];
      const uint16_t flags = uint16_t(e.Flags | (e.DataDescriptor ? 0x0008 : 0));
      std::string extra;
      if (e.Zip64) {
        PutLE(extra, 0x0001, 2);
        PutLE(extra, 24, 2);
        PutLE(extra, e.Data.size(), 8);
        PutLE(extra, packed[i].size(), 8);
        PutLE(extra, lay.LocalOffsets[i], 8);
      }
      extra += e.CentralExtra;
      lay.CentralOffsets.push_back(out.size());
      PutLE(out, 0x02014B50, 4);
      PutLE(out, 45, 2);
      PutLE(out, 20, 2);
      PutLE(out, flags, 2);
      PutLE(out, e.Method, 2);
      PutLE(out, 0, 4);
      PutLE(out, crc32(0, reinterpret_cast<const Bytef*>(e.Data.data()), uInt(e.Data.size())), 4);
      const uint32_t ones = 0xFFFFFFFF;
      PutLE(out, e.CentralCompressedSize.value_or(e.Zip64 ? ones : uint32_t(packed[i].size())), 4);
      PutLE(out, e.CentralUncompressedSize.value_or(e.Zip64 ? ones : uint32_t(e.Data.size())), 4);
      PutLE(out, e.Name.size(), 2);
      PutLE(out, extra.size(), 2);
      PutLE(out, 0, 2);  // comment
      PutLE(out, 0, 2);  // disk
      PutLE(out, 0, 2);  // internal attributes
      PutLE(out, 0, 4);  // external attributes
      PutLE(out, e.CentralLocalOffset.value_or(e.Zip64 ? ones : uint32_t(lay.LocalOffsets[i])), 4);
      out += e.Name + extra;
    }
    const size_t dirSize = out.size() - lay.DirectoryStart;
    if (FZip64End) {
      const size_t rec = out.size();
      PutLE(out, 0x06064B50, 4);
      PutLE(out, 44, 8);
      PutLE(out, 45, 2);
      PutLE(out, 45, 2);
      PutLE(out, 0, 4);
      PutLE(out, 0, 4);
      PutLE(out, FEntries.size(), 8);
      PutLE(out, FEntries.size(), 8);
      PutLE(out, dirSize, 8);
      PutLE(out, lay.DirectoryStart, 8);
      PutLE(out, 0x07064B50, 4);
      PutLE(out, 0, 4);
      PutLE(out, rec, 8);
      PutLE(out, 1, 4);
    }
    lay.EndRecord = out.size();
    const uint16_t count = FEntryCount.value_or(FZip64End ? 0xFFFF : uint16_t(FEntries.size()));
    PutLE(out, 0x06054B50, 4);
    PutLE(out, 0, 4);  // disk numbers
    PutLE(out, count, 2);
    PutLE(out, count, 2);
    PutLE(out, FZip64End ? 0xFFFFFFFF : dirSize, 4);
    PutLE(out, FZip64End ? 0xFFFFFFFF : lay.DirectoryStart, 4);
    PutLE(out, FCommentLength.value_or(uint16_t(FComment.size())), 2);
    out += FComment;
    if (layout) *layout = lay;
    return out;
  }

 private:
  std::vector<TZipEntry> FEntries;
  std::string FComment;
  std::optional<uint16_t> FCommentLength;
  std::optional<uint16_t> FEntryCount;
  bool FZip64End = false;
  std::string FPrefix;
};

}  // namespace moravex::ziptest
