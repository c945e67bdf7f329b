// Whole-file reads and atomic writes: the two ways the program touches files, so that a read
// never hangs on a device and a write never leaves a half-written or empty file behind.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/BulkMemory.h"

namespace moravex {

// Raised when a file cannot be read or written; what() names the file and the reason.
class EFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A whole file's bytes in a block of their own.
class TFileBytes {
 public:
  TFileBytes() = default;
  TFileBytes(TBulkBlock block, size_t size) : FBlock(std::move(block)), FSize(size) {}
  std::string_view View() const { return {reinterpret_cast<const char*>(FBlock.Data()), FSize}; }

 private:
  TBulkBlock FBlock{0};
  size_t FSize = 0;
};

// A regular file read from its start, piece by piece into room the caller gives and reuses:
// a large file then passes through a small buffer that stays in the cache, where a block of
// the file's size is fresh memory the system must clear before the read writes it. Opening
// makes the checks of ReadFileBytes and throws its errors.
class TFileReader {
 public:
  explicit TFileReader(const std::filesystem::path& path);
  ~TFileReader();
  TFileReader(const TFileReader&) = delete;
  TFileReader& operator=(const TFileReader&) = delete;

  // The size the file states when opened: a hint for room, never the end (a /proc file
  // states 0 and holds more; a file may grow or shrink while it is read).
  size_t StatedSize() const { return FStatedSize; }
  // Reads into [into, into + room) from where the last read ended; fewer than room bytes only
  // at the file's end. Throws EFileError when the read fails.
  size_t Read(std::byte* into, size_t room);
  // The bytes from where the last read ended to the end, in a block of their own.
  TFileBytes ReadAll();
  // The next read starts again at the first byte.
  void Rewind();

 private:
  std::filesystem::path FPath;  // for messages
  int FFd = -1;
  size_t FStatedSize = 0;
};

// Reads a whole file. Throws EFileError when it cannot be opened or read, and for anything
// but a regular file (a folder, a device or a pipe may never end).
std::string ReadFileBytes(const std::filesystem::path& path);
// The same into a block that nothing fills before the read writes it: a statement of a hundred
// megabytes is written once, where a string is filled with zeros first and then read into,
// and a large file's block is mapped apart as TBulkBlock maps, with a fault for each 2 MiB
// instead of each 4 KiB.
TFileBytes ReadFileBlock(const std::filesystem::path& path);

// Writes bytes to a temporary file in the target's folder, flushes it, and renames it over
// the target only when everything was written. On any failure the temporary file is
// removed, the previous target is left as it was, and EFileError is thrown. A target the
// user may not write, or one without any write permission bit (even for root), is refused.
void WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes);

// WriteFileAtomic for a file made piece by piece, so that a large file never has to be held
// whole in memory. The constructor makes the checks of WriteFileAtomic and creates the
// temporary file; Write appends to it; Commit flushes it and renames it over the target.
// Destroyed without a successful Commit, the writer removes the temporary file and the
// target stays as it was. Every failure throws EFileError, with the messages of
// WriteFileAtomic.
//
// With replaceExisting false the writer makes only new files: an existing target (a link
// too, even a dangling one) raises EFileError in the constructor, before any temporary
// file exists, and Commit refuses, leaving the other file alone, when one appeared while
// the writer was working.
class TAtomicFileWriter {
 public:
  explicit TAtomicFileWriter(const std::filesystem::path& path, bool replaceExisting = true);
  ~TAtomicFileWriter();
  TAtomicFileWriter(const TAtomicFileWriter&) = delete;
  TAtomicFileWriter& operator=(const TAtomicFileWriter&) = delete;

  void Write(std::string_view bytes);
  void Commit();

 private:
  std::filesystem::path FPath;    // as the caller named it, for messages
  std::filesystem::path FTarget;  // the file replaced (a link's target)
  std::filesystem::path FTempPath;
  int FFd = -1;
  bool FExists = false;
  bool FRegular = false;
  mode_t FMode = 0;
  bool FDone = false;  // renamed into place
  bool FReplace = true;
};

}  // namespace moravex
