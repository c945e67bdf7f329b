#include "spreadsheet/xlsx/zip/ZipReader.h"

#include <algorithm>
#include <array>
#include <span>

#include "platform/Encoding.h"
#include "spreadsheet/core/ByteArray.h"
#include "spreadsheet/core/VevoZedException.h"
#include "spreadsheet/xlsx/zip/ZipEntryStreams.h"

namespace moravex {

namespace {

constexpr uint32_t kLocalSig = 0x04034B50;
constexpr uint32_t kCentralSig = 0x02014B50;
constexpr uint32_t kEndSig = 0x06054B50;
constexpr uint32_t kZip64EndSig = 0x06064B50;
constexpr uint32_t kZip64LocatorSig = 0x07064B50;
constexpr int64_t kEndSize = 22;
constexpr int64_t kZip64EndSize = 56;
constexpr int64_t kZip64LocatorSize = 20;
constexpr int64_t kCentralSize = 46;
constexpr int64_t kLocalSize = 30;
constexpr int64_t kSearchChunk = 1024;
constexpr uint16_t kZip64ExtraId = 0x0001;
constexpr uint16_t kUtf8NameFlag = 0x0800;

using TSpan = std::span<const uint8_t>;

uint16_t Word(TSpan b, int64_t at) { return BitConverter::ToUInt16(b, at); }
uint32_t DWord(TSpan b, int64_t at) { return BitConverter::ToUInt32(b, at); }
// A 64-bit field; values past the signed range cannot describe anything in an archive
// under 2 GiB, so they come back as -1 for the caller to refuse.
int64_t QWord(TSpan b, int64_t at) {
  const int64_t v = BitConverter::ToInt64(b, at);
  return v < 0 ? -1 : v;
}

// Reads count bytes at pos into out; false when the stream has fewer.
bool ReadAt(TStream& s, int64_t pos, int64_t count, std::vector<uint8_t>& out) {
  out.resize(size_t(count));
  s.SetPosition(pos);
  int64_t done = 0;
  while (done < count) {
    const int64_t got = s.Read(out.data() + done, count - done);
    if (got <= 0) return false;
    done += got;
  }
  return true;
}

u16 DecodeName(std::string_view bytes, bool utf8) {
  u16 name;
  if (utf8)
    name = Utf8ToUtf16(bytes);
  else if (IsCodePageSupported(437))
    name = DecodeBytes(bytes, 437);
  else
    for (const char c : bytes) name.push_back(uint8_t(c) < 0x80 ? char16_t(c) : u'?');
  std::replace(name.begin(), name.end(), u'\\', u'/');
  return name;
}

// Where the end record lies, searched backwards for each possible comment length in turn
// over chunks that overlap by 21 bytes; -1 when none is found.
int64_t FindEndRecord(TStream& s, int64_t size) {
  std::vector<uint8_t> chunk;
  int64_t chunkStart = size;
  for (int64_t n = 0; n <= 0xFFFF; ++n) {
    const int64_t pos = size - kEndSize - n;
    if (pos < 0) return -1;
    if (pos < chunkStart) {
      const int64_t end = chunk.empty() ? size : chunkStart + kEndSize - 1;
      const int64_t start = std::max<int64_t>(0, end - kSearchChunk);
      if (end - start < kEndSize || !ReadAt(s, start, end - start, chunk)) return -1;
      chunkStart = start;
    }
    const TSpan c(chunk);
    if (DWord(c, pos - chunkStart) == kEndSig && Word(c, pos - chunkStart + 20) == n) return pos;
  }
  return -1;
}

// The ZIP64 extra field of a central header fills, in the published order, only the fields
// whose classic value is all ones.
void ApplyZip64Extra(TSpan extra, TZipFileInfo& info, bool sizeMarked, bool compMarked, bool offsetMarked) {
  int64_t at = 0;
  while (at + 4 <= int64_t(extra.size())) {
    const uint16_t id = Word(extra, at);
    const int64_t len = Word(extra, at + 2);
    const int64_t body = at + 4;
    if (len > int64_t(extra.size()) - body) return;
    if (id == kZip64ExtraId) {
      const TSpan data = extra.subspan(size_t(body), size_t(len));
      int64_t p = 0;
      auto take = [&](bool marked, int64_t& field) {
        if (!marked || p + 8 > len) return;
        field = QWord(data, p);
        p += 8;
      };
      take(sizeMarked, info.UncompressedSize);
      take(compMarked, info.CompressedSize);
      take(offsetMarked, info.LocalHeaderOffset);
      return;
    }
    at = body + len;
  }
}

}  // namespace

void TZipFileList::Add(std::unique_ptr<TZipFileInfo> info) {
  FMap.SetItem(info->FileName, info.get());
  FItems.push_back(std::move(info));
}

void TZipFileList::Clear() {
  FMap.Clear();
  FItems.clear();
}

void TZippyReader::Open(TStream& stream) {
  if (!TryOpen(stream)) throw EVevoZedException("Invalid zip file.");
}

void TZippyReader::Open(std::unique_ptr<TStream> stream) {
  if (!TryOpen(std::move(stream))) throw EVevoZedException("Invalid zip file.");
}

bool TZippyReader::TryOpen(std::unique_ptr<TStream> stream) {
  Close();
  FOwnedStream = std::move(stream);
  return TryOpen(*FOwnedStream);
}

bool TZippyReader::TryOpen(TStream& stream) {
  if (&stream != FOwnedStream.get()) Close();
  FStream = &stream;
  try {
    if (ReadDirectory()) return true;
  } catch (...) {
    Close();
    throw;
  }
  Close();
  return false;
}

void TZippyReader::Close() {
  FFiles.Clear();
  FStream = nullptr;
  FOwnedStream.reset();
  FDirectoryStart = 0;
  FInflatedTotal = 0;
}

bool TZippyReader::ReadDirectory() {
  TStream& s = *FStream;
  const int64_t size = s.Size();
  if (size > INT32_MAX) throw ERangeError("Range check error");
  const int64_t endPos = FindEndRecord(s, size);
  if (endPos < 0) return false;
  std::vector<uint8_t> buf;
  if (!ReadAt(s, endPos, kEndSize, buf)) return false;
  int64_t entries = Word(buf, 10);
  int64_t dirStart = DWord(buf, 16);
  int64_t limit = endPos;  // every directory header lies wholly before this

  // Only a locator right before the end record makes the ZIP64 record count: without one,
  // 0xFFFF entries is an ordinary count.
  const bool marked = entries == 0xFFFF || dirStart == 0xFFFFFFFF || DWord(buf, 12) == 0xFFFFFFFF;
  if (marked && endPos >= kZip64LocatorSize &&
      ReadAt(s, endPos - kZip64LocatorSize, kZip64LocatorSize, buf) && DWord(buf, 0) == kZip64LocatorSig) {
    const int64_t recPos = QWord(buf, 8);
    if (recPos < 0 || recPos > endPos - kZip64LocatorSize - kZip64EndSize) return false;
    if (!ReadAt(s, recPos, kZip64EndSize, buf) || DWord(buf, 0) != kZip64EndSig) return false;
    if (entries == 0xFFFF) entries = QWord(buf, 32);
    if (dirStart == 0xFFFFFFFF) dirStart = QWord(buf, 48);
    if (entries < 0 || dirStart < 0) return false;
    limit = recPos;
  }
  if (dirStart >= limit) return false;

  FDirectoryStart = dirStart;
  int64_t pos = dirStart;
  // Each header takes at least 46 bytes before the limit, so a huge count read from the
  // file ends the loop as soon as the bytes run out.
  for (int64_t i = 0; i < entries; ++i) {
    if (kCentralSize > limit - pos || !ReadAt(s, pos, kCentralSize, buf)) return false;
    if (DWord(buf, 0) != kCentralSig) return false;
    auto info = std::make_unique<TZipFileInfo>();
    const uint16_t flags = Word(buf, 8);
    info->CompressionMethod = Word(buf, 10);
    info->Crc32 = DWord(buf, 16);
    info->CompressedSize = DWord(buf, 20);
    info->UncompressedSize = DWord(buf, 24);
    const int64_t nameLen = Word(buf, 28), extraLen = Word(buf, 30), commentLen = Word(buf, 32);
    info->LocalHeaderOffset = DWord(buf, 42);
    const bool compMarked = info->CompressedSize == 0xFFFFFFFF;
    const bool sizeMarked = info->UncompressedSize == 0xFFFFFFFF;
    const bool offsetMarked = info->LocalHeaderOffset == 0xFFFFFFFF;
    const int64_t total = kCentralSize + nameLen + extraLen + commentLen;
    if (total > limit - pos || !ReadAt(s, pos + kCentralSize, nameLen + extraLen, buf)) return false;
    const TSpan var(buf);
    info->FileName = DecodeName(std::string_view(reinterpret_cast<const char*>(buf.data()), size_t(nameLen)),
                                (flags & kUtf8NameFlag) != 0);
    if (compMarked || sizeMarked || offsetMarked)
      ApplyZip64Extra(var.subspan(size_t(nameLen)), *info, sizeMarked, compMarked, offsetMarked);
    if (info->CompressedSize < 0 || info->UncompressedSize < 0 || info->LocalHeaderOffset < 0) return false;
    FFiles.Add(std::move(info));
    pos += total;
  }
  return true;
}

bool TZippyReader::FileExists(u16v name) const { return FFiles.Contains(u16(name)); }

std::unique_ptr<TStream> TZippyReader::GetFile(u16v name) {
  u16 key(name);
  std::replace(key.begin(), key.end(), u'\\', u'/');
  const TZipFileInfo& info = FFiles.Get(key);
  TStream& s = *FStream;
  std::vector<uint8_t> buf;
  const int64_t size = s.Size();
  const auto badHeader = [] { throw EVevoZedException("Invalid local header in the zip file."); };
  if (info.LocalHeaderOffset > size - kLocalSize || !ReadAt(s, info.LocalHeaderOffset, kLocalSize, buf) ||
      DWord(buf, 0) != kLocalSig)
    badHeader();
  const int64_t dataStart = info.LocalHeaderOffset + kLocalSize + Word(buf, 26) + Word(buf, 28);
  if (dataStart > size) badHeader();
  // Entry data that runs into the central directory is either damaged or a trick to make
  // entries share bytes; the directory's start bounds every entry.
  if (info.CompressedSize > FDirectoryStart - dataStart) badHeader();
  switch (info.CompressionMethod) {
    case 0:
      return std::make_unique<TStoredStream>(s, dataStart, info.CompressedSize);
    case 8:
      return std::make_unique<TXDecompressStream>(s, dataStart, info.CompressedSize, info.UncompressedSize,
                                                  FInflatedTotal);
    default:
      throw EVevoZedException("Compression mode not supported.");
  }
}

}  // namespace moravex
