// The floor of the XLSX road: the least any reader of a package must do to see its sheet,
// which is to inflate the sheet's part and look at each of its bytes once. Finds the
// first worksheet part of a package through the ZIP central directory (the classic
// fields: the bench's packages are far below the sizes that need ZIP64) and streams its
// inflate in chunks, as a reader that holds no copy of the XML would.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace moravex::bench {

struct TZipPart {
  std::string Name;
  uint16_t Method = 0;  // 0 stored, 8 deflated
  uint64_t Compressed = 0, Uncompressed = 0;
  std::string_view Data;  // the compressed bytes inside the archive
};

inline uint32_t ReadLE(std::string_view zip, size_t at, int bytes) {
  if (at + bytes > zip.size()) throw std::runtime_error("ZIP structure past the end of the file");
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(zip[at + i]);
  return v;
}

// Every part of the package, in the order of the ZIP central directory.
inline std::vector<TZipPart> AllParts(std::string_view zip) {
  if (zip.size() < 22) throw std::runtime_error("not a ZIP archive");
  size_t end = zip.size() - 22;  // the end record, found backwards past a comment
  while (ReadLE(zip, end, 4) != 0x06054B50) {
    if (end == 0 || zip.size() - end > 22 + 0xFFFF) throw std::runtime_error("no ZIP end record");
    --end;
  }
  const uint32_t count = ReadLE(zip, end + 10, 2);
  size_t at = ReadLE(zip, end + 16, 4);
  std::vector<TZipPart> parts;
  for (uint32_t i = 0; i < count; ++i) {
    if (ReadLE(zip, at, 4) != 0x02014B50) throw std::runtime_error("bad ZIP directory entry");
    TZipPart part;
    part.Method = static_cast<uint16_t>(ReadLE(zip, at + 10, 2));
    part.Compressed = ReadLE(zip, at + 20, 4);
    part.Uncompressed = ReadLE(zip, at + 24, 4);
    const uint32_t nameLength = ReadLE(zip, at + 28, 2);
    const uint32_t skip = nameLength + ReadLE(zip, at + 30, 2) + ReadLE(zip, at + 32, 2);
    const size_t local = ReadLE(zip, at + 42, 4);
    if (at + 46 + nameLength > zip.size()) throw std::runtime_error("ZIP name past the end of the file");
    part.Name.assign(zip.substr(at + 46, nameLength));
    at += 46 + skip;
    const size_t data = local + 30 + ReadLE(zip, local + 26, 2) + ReadLE(zip, local + 28, 2);
    if (data + part.Compressed > zip.size()) throw std::runtime_error("ZIP entry past the end of the file");
    part.Data = zip.substr(data, part.Compressed);
    parts.push_back(std::move(part));
  }
  return parts;
}

inline bool IsSheetPart(const TZipPart& part) {
  return part.Name.rfind("xl/worksheets/", 0) == 0 && part.Name.size() >= 4 &&
         part.Name.compare(part.Name.size() - 4, 4, ".xml") == 0;
}

// The first part named xl/worksheets/*.xml, or an exception.
inline TZipPart FirstSheetPart(std::string_view zip) {
  for (TZipPart& part : AllParts(zip))
    if (IsSheetPart(part)) return std::move(part);
  throw std::runtime_error("no worksheet part in the package");
}

// Inflates the part in chunks of `chunk` bytes and calls each(bytes) on every chunk;
// returns the number of bytes inflated.
template <class F>
uint64_t InflatePart(const TZipPart& part, std::vector<char>& chunk, F&& each) {
  if (part.Method == 0) {
    each(part.Data);
    return part.Data.size();
  }
  if (part.Method != 8) throw std::runtime_error("ZIP method " + std::to_string(part.Method));
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) throw std::runtime_error("inflateInit2 failed");
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(part.Data.data()));
  z.avail_in = static_cast<uInt>(part.Data.size());
  int status = Z_OK;
  while (status == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(chunk.data());
    z.avail_out = static_cast<uInt>(chunk.size());
    status = inflate(&z, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) break;
    each(std::string_view(chunk.data(), chunk.size() - z.avail_out));
  }
  const uint64_t total = z.total_out;
  inflateEnd(&z);
  if (status != Z_STREAM_END) throw std::runtime_error("the part " + part.Name + " does not inflate");
  return total;
}

// The floor's scan: the '<' of one chunk, each tag's start, found with memchr (a pass over
// the bytes at the library's speed, not a parse).
inline uint64_t CountTags(std::string_view bytes) {
  uint64_t tags = 0;
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while ((p = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)))) != nullptr) {
    ++tags;
    ++p;
  }
  return tags;
}

}  // namespace moravex::bench
