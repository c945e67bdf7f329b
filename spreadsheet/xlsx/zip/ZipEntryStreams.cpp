#include "spreadsheet/xlsx/zip/ZipEntryStreams.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace moravex {

namespace {

// Compressed bytes taken from the archive per read: large enough that a part is inflated
// with few seeks, small enough to stay out of the way.
constexpr int64_t kInputBlock = 32768;

[[noreturn]] void RaiseAfterEnd() { throw EVevoZedException("Trying to read after the end of the stream."); }
[[noreturn]] void RaiseInvalidZip() { throw EVevoZedException("Invalid zip file."); }
[[noreturn]] void RaiseReadOnly() { throw EStreamError("Entries of a zip file are read only."); }

int64_t SeekTarget(int64_t offset, TSeekOrigin origin, int64_t current, int64_t size) {
  int64_t base = 0;
  if (origin == TSeekOrigin::soCurrent) base = current;
  if (origin == TSeekOrigin::soEnd) base = size;
  // Offsets come from callers, not the file, but a wrapped sum must still not pass as valid.
  if ((offset > 0 && base > INT64_MAX - offset) || (offset < 0 && base < INT64_MIN - offset)) RaiseAfterEnd();
  const int64_t target = base + offset;
  if (target < 0 || target > size) RaiseAfterEnd();
  return target;
}

}  // namespace

void RaiseZipLimits() { throw EVevoZedException("The zip file expands beyond the reader's limits."); }

// ---- stored entries ----

int64_t TStoredStream::Read(void* buffer, int64_t count) {
  const int64_t n = std::min(count, FLength - FOffset);
  if (n <= 0) return 0;
  if (FArchive.Position() != FDataStart + FOffset) FArchive.SetPosition(FDataStart + FOffset);
  const int64_t got = FArchive.Read(buffer, n);
  FOffset += got;
  return got;
}

int64_t TStoredStream::Write(const void*, int64_t) { RaiseReadOnly(); }

int64_t TStoredStream::Seek(int64_t offset, TSeekOrigin origin) {
  FOffset = SeekTarget(offset, origin, FOffset, FLength);
  return FOffset;
}

// ---- deflated entries ----

// The zlib state, kept out of the header so that only this file sees zlib.
struct TXDecompressStream::TInflater {
  z_stream Z{};
  TInflater() {
    if (inflateInit2(&Z, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
  }
  ~TInflater() { inflateEnd(&Z); }
  TInflater(const TInflater&) = delete;
  TInflater& operator=(const TInflater&) = delete;
};

TXDecompressStream::TXDecompressStream(TStream& archive, int64_t dataStart, int64_t compressedSize,
                                       int64_t uncompressedSize, int64_t& inflatedTotal)
    : FArchive(archive),
      FDataStart(dataStart),
      FCompressedSize(compressedSize),
      FSize(uncompressedSize),
      FInflatedTotal(inflatedTotal),
      FInput(size_t(std::min(kInputBlock, std::max<int64_t>(compressedSize, 1)))) {
  Restart();
}

TXDecompressStream::~TXDecompressStream() = default;

void TXDecompressStream::Restart() {
  FInflater = std::make_unique<TInflater>();
  FInputOffset = 0;
  FPosition = 0;
  FEnded = false;
}

void TXDecompressStream::Account(int64_t produced) {
  FPosition += produced;
  if (FPosition > FSize) RaiseInvalidZip();
  if (FPosition > TZipLimits::PerEntryFloor && FPosition / TZipLimits::Ratio >= FCompressedSize) {
    // FPosition > Ratio * compressed, written so that the product cannot overflow.
    if (FPosition > TZipLimits::Ratio * FCompressedSize) RaiseZipLimits();
  }
  FInflatedTotal += produced;
  if (FInflatedTotal > TZipLimits::PackageTotal) RaiseZipLimits();
}

int64_t TXDecompressStream::Inflate(uint8_t* buffer, int64_t count) {
  z_stream& z = FInflater->Z;
  // Never more than one byte past the declared size (the probe in Read asks for it), so
  // output beyond that size shows without being produced in bulk.
  const int64_t want = std::min(count, FSize - FPosition + 1);
  z.next_out = buffer;
  z.avail_out = uInt(std::min<int64_t>(want, INT32_MAX));
  while (z.avail_out > 0 && !FEnded) {
    if (z.avail_in == 0 && FInputOffset < FCompressedSize) {
      const int64_t n = std::min<int64_t>(FCompressedSize - FInputOffset, int64_t(FInput.size()));
      if (FArchive.Position() != FDataStart + FInputOffset) FArchive.SetPosition(FDataStart + FInputOffset);
      const int64_t got = FArchive.Read(FInput.data(), n);
      if (got <= 0) RaiseInvalidZip();
      FInputOffset += got;
      z.next_in = FInput.data();
      z.avail_in = uInt(got);
    }
    // With every compressed byte taken, inflate is still called: the end of the deflate
    // data may be waiting in its state after the last output.
    const int rc = inflate(&z, Z_NO_FLUSH);
    if (rc == Z_STREAM_END) {
      FEnded = true;
    } else if (rc == Z_BUF_ERROR) {
      // No progress possible: the deflate data goes on past the entry's compressed size.
      if (z.avail_in == 0 && FInputOffset >= FCompressedSize) RaiseInvalidZip();
      throw EZipDecompressionError();
    } else if (rc != Z_OK) {
      throw EZipDecompressionError();
    }
  }
  const int64_t produced = int64_t(z.next_out - buffer);
  Account(produced);
  return produced;
}

int64_t TXDecompressStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || FPosition >= FSize) {
    if (count > 0 && !FEnded) {
      // Declared size reached: the deflate data must end here and give nothing more.
      uint8_t probe = 0;
      Inflate(&probe, 1);
    }
    return 0;
  }
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t done = 0;
  while (done < count && FPosition < FSize) {
    const int64_t n = Inflate(out + done, std::min(count - done, FSize - FPosition));
    if (n == 0) RaiseInvalidZip();  // the deflate data ended short of the declared size
    done += n;
  }
  return done;
}

int64_t TXDecompressStream::Write(const void*, int64_t) { RaiseReadOnly(); }

int64_t TXDecompressStream::Seek(int64_t offset, TSeekOrigin origin) {
  const int64_t target = SeekTarget(offset, origin, FPosition, FSize);
  if (target < FPosition) Restart();
  uint8_t scratch[4096];
  while (FPosition < target) Read(scratch, std::min<int64_t>(int64_t(sizeof scratch), target - FPosition));
  return FPosition;
}

}  // namespace moravex
