// The read streams of single ZIP entries: stored entries are read in place, deflated ones
// are inflated as the caller reads. Both keep their own place in the archive stream and
// restore it before every read, so several entry streams over one archive can be read in
// turns.
//
// A deflated entry never reads past its compressed size and never yields more than its
// declared uncompressed size, and all inflation of one archive counts towards a shared
// budget, so a small package cannot make the reader produce (or hold) gigabytes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Stream.h"
#include "spreadsheet/core/VevoZedException.h"

namespace moravex {

// Damaged deflate data in an entry.
class EZipDecompressionError : public EVevoZedException {
 public:
  EZipDecompressionError() : EVevoZedException("Error decompressing data in the zip file.") {}
};

// What one archive may inflate: an entry past both PerEntryFloor bytes and Ratio times its
// compressed size, or all entries together past PackageTotal bytes, fail with
// "The zip file expands beyond the reader's limits.".
struct TZipLimits {
  static constexpr int64_t PerEntryFloor = int64_t(64) << 20;
  static constexpr int64_t Ratio = 200;
  static constexpr int64_t PackageTotal = int64_t(4) << 30;
};

[[noreturn]] void RaiseZipLimits();

// A stored entry: length bytes of the archive from dataStart on.
class TStoredStream : public TStream {
 public:
  TStoredStream(TStream& archive, int64_t dataStart, int64_t length)
      : FArchive(archive), FDataStart(dataStart), FLength(length) {}
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void*, int64_t) override;
  // A target outside 0..length raises "Trying to read after the end of the stream.".
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return FLength; }

 private:
  TStream& FArchive;
  int64_t FDataStart;
  int64_t FOffset = 0;
  int64_t FLength;
};

// A deflated entry (raw deflate): inflates from the compressed bytes at dataStart. Output
// past uncompressedSize, compressed data that ends before the deflate data does, or deflate
// data that ends before uncompressedSize bytes raise "Invalid zip file."; corrupt deflate
// data raises EZipDecompressionError. inflatedTotal is the archive's shared counter.
class TXDecompressStream : public TStream {
 public:
  TXDecompressStream(TStream& archive, int64_t dataStart, int64_t compressedSize, int64_t uncompressedSize,
                     int64_t& inflatedTotal);
  ~TXDecompressStream() override;
  TXDecompressStream(const TXDecompressStream&) = delete;
  TXDecompressStream& operator=(const TXDecompressStream&) = delete;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void*, int64_t) override;
  // Forward moves inflate and discard; backward moves start inflating again from the
  // entry's first byte. A target outside 0..size raises as TStoredStream does.
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return FSize; }

 private:
  struct TInflater;
  void Restart();
  // Inflates into buffer up to count bytes; 0 only at the end of the deflate data.
  int64_t Inflate(uint8_t* buffer, int64_t count);
  void Account(int64_t produced);

  TStream& FArchive;
  int64_t FDataStart;
  int64_t FCompressedSize;
  int64_t FSize;
  int64_t& FInflatedTotal;
  std::unique_ptr<TInflater> FInflater;
  std::vector<uint8_t> FInput;
  int64_t FInputOffset = 0;  // compressed bytes taken from the archive so far
  int64_t FPosition = 0;     // uncompressed bytes handed out so far
  bool FEnded = false;       // the deflate data has ended
};

}  // namespace moravex
