// The ZIP reader under the package reader: lists the entries of an archive from its central
// directory and opens one entry at a time as a read stream.
//
// It reads what packages need: one-disk archives under 2 GiB, entries stored or deflated,
// names in code page 437 or UTF-8. ZIP64 end records and extra fields are honoured where a
// classic field holds its all-ones marker, so a writer that always emits them still opens.
// Nothing is decrypted and no CRC-32 is checked.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Stream.h"
#include "platform/TextUtils.h"
#include "spreadsheet/core/StringComparers.h"
#include "spreadsheet/core/UDictionary.h"

namespace moravex {

// One entry of the central directory.
struct TZipFileInfo {
  u16 FileName;  // decoded, every "\" turned into "/"
  int32_t CompressionMethod = 0;
  int64_t LocalHeaderOffset = 0;
  uint32_t Crc32 = 0;  // kept, never compared
  int64_t CompressedSize = 0;
  int64_t UncompressedSize = 0;
};

// The entries in directory order, and a map from name to entry in which, of two entries of
// one name, the later answers.
class TZipFileList {
 public:
  explicit TZipFileList(bool ignoreCase)
      : FMap(ignoreCase ? &StringComparer::OrdinalIgnoreCase() : &StringComparer::InvariantCulture()) {}
  void Add(std::unique_ptr<TZipFileInfo> info);
  void Clear();
  const std::vector<std::unique_ptr<TZipFileInfo>>& Items() const { return FItems; }
  bool Contains(const u16& name) const { return FMap.ContainsKey(name); }
  // A missing name raises "Key not found in uDictionary".
  const TZipFileInfo& Get(const u16& name) const { return *FMap.GetItem(name); }

 private:
  std::vector<std::unique_ptr<TZipFileInfo>> FItems;
  TuDictionary<u16, TZipFileInfo*> FMap;
};

class TZippyReader {
 public:
  // ignoreCase: whether entry names are looked up without regard to case.
  explicit TZippyReader(bool ignoreCase) : FFiles(ignoreCase) {}
  TZippyReader(const TZippyReader&) = delete;
  TZippyReader& operator=(const TZippyReader&) = delete;

  // TryOpen, raising "Invalid zip file." where it would give false.
  void Open(TStream& stream);
  void Open(std::unique_ptr<TStream> stream);
  // Closes what was open and reads the central directory of the stream. False when no end
  // record is found or the directory it points to is damaged; an archive of 2 GiB or more
  // raises ERangeError. Any failure leaves the reader closed. The stream must outlive the
  // reader unless the reader owns it.
  bool TryOpen(TStream& stream);
  bool TryOpen(std::unique_ptr<TStream> stream);
  void Close();

  const std::vector<std::unique_ptr<TZipFileInfo>>& Files() const { return FFiles.Items(); }
  bool FileExists(u16v name) const;
  // Opens the entry of that name ("\" read as "/"). A missing name raises "Key not found in
  // uDictionary"; a bad local header, or entry data that would run into the central
  // directory, "Invalid local header in the zip file."; a method other than stored or
  // deflated "Compression mode not supported.". The stream must be freed before the reader
  // is closed.
  std::unique_ptr<TStream> GetFile(u16v name);

 private:
  bool ReadDirectory();

  TZipFileList FFiles;
  TStream* FStream = nullptr;
  std::unique_ptr<TStream> FOwnedStream;
  int64_t FDirectoryStart = 0;  // where entry data has to end
  int64_t FInflatedTotal = 0;   // bytes inflated from this archive, for the expansion limit
};

}  // namespace moravex
