// Text encodings by code page (through ICU converters), byte-order marks, and whole-file
// reads and atomic writes.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <sys/types.h>
#include <string>
#include <string_view>

#include "platform/TextUtils.h"

namespace moravex {

// Code page numbers as the Windows platform numbers them.
constexpr int CP_UTF8 = 65001;
constexpr int CP_UTF16LE = 1200;
constexpr int CP_UTF16BE = 1201;
// The "system ANSI" code page. Linux has none; statements written on Western machines use
// windows-1252, which is also what an output file's CHARSET:1252 header declares.
constexpr int CP_ANSI = 1252;

// Raised when a file cannot be read or written; what() names the file and the reason.
class EFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// True when ICU has a converter for the code page (1250-1258, 437, 850, 932, 936, 949,
// 950, 10000, UTF-8, UTF-16LE/BE, ...).
bool IsCodePageSupported(int codePage);

// Decodes bytes in the code page. Bytes that do not decode become U+FFFD; never throws for
// bad bytes. An unsupported code page throws std::invalid_argument. A byte-order mark is NOT
// removed here.
u16 DecodeBytes(std::string_view bytes, int codePage);

// Encodes text in the code page. A character the code page lacks becomes "?"; *lossy (when
// given) tells whether that happened. UTF-16 targets write no byte-order mark.
std::string EncodeText(u16v text, int codePage, bool* lossy = nullptr);
// The same into out (its content replaced), so that a caller encoding a long text piece by
// piece reuses one buffer.
void EncodeTextInto(u16v text, int codePage, std::string& out, bool* lossy = nullptr);

// Recognises a UTF-8, UTF-16LE or UTF-16BE byte-order mark at the start of bytes; returns
// its code page and sets bomLength, or returns 0 (and bomLength 0) when there is none.
int DetectBom(std::string_view bytes, size_t& bomLength);

// The byte-order mark of a code page ("" for code pages that have none).
std::string BomOf(int codePage);

// Decodes a whole file's bytes: a byte-order mark at the start decides the encoding and is
// skipped; without one the given code page is used.
u16 DecodeText(std::string_view bytes, int codePage);

// Reads a whole file. Throws EFileError when it cannot be opened or read.
std::string ReadFileBytes(const std::filesystem::path& path);

// Writes bytes to a temporary file in the target's folder, flushes it, and renames it over
// the target only when everything was written. On any failure the temporary file is
// removed, the previous target is left as it was, and EFileError is thrown.
void WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes);

// WriteFileAtomic for a file made piece by piece, so that a large file never has to be held
// whole in memory. The constructor makes the checks of WriteFileAtomic and creates the
// temporary file; Write appends to it; Commit flushes it and renames it over the target.
// Destroyed without a successful Commit, the writer removes the temporary file and the
// target stays as it was. Every failure throws EFileError, with the messages of
// WriteFileAtomic.
class TAtomicFileWriter {
 public:
  explicit TAtomicFileWriter(const std::filesystem::path& path);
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
};

}  // namespace moravex
