/*
 * Implements the byte streams. The base class's ReadBuffer and WriteBuffer demand every byte from
 * the virtual Read and Write. The memory stream grows its block through the bulk allocator and
 * keeps the capacity in the deleter. The file stream works over stdio, and the append-only stream
 * counts bytes and hands them to Append. StreamReadAll and StreamWriteAll repeat partial moves
 * until the count is reached. A memory stream's position may lie past its size, and only Write or
 * SetSize extends the content.
 */
#include "platform/Stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "platform/BulkMemory.h"
#include "platform/File.h"

namespace moravex {

void TStream::ReadBuffer(void* buffer, int64_t count) {
  if (count > 0 && Read(buffer, count) != count) throw EReadError();
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count > 0 && Write(buffer, count) != count) throw EWriteError();
}

TMemoryStream::TMemoryStream(std::string_view bytes) {
  Reserve(bytes.size());
  if (!bytes.empty()) std::memcpy(FData.get(), bytes.data(), bytes.size());
  FSize = bytes.size();
}

TMemoryStream::TMemoryStream(TMemoryStream&& source) noexcept { *this = std::move(source); }

TMemoryStream& TMemoryStream::operator=(TMemoryStream&& source) noexcept {
  if (this == &source) return *this;
  FData = std::move(source.FData);
  // The deleter moves with the pointer and keeps its Bytes, so the source's capacity is zeroed
  // here. Otherwise the emptied source would claim room for a null block.
  source.FData.get_deleter().Bytes = 0;
  FSize = std::exchange(source.FSize, 0);
  FPosition = std::exchange(source.FPosition, 0);
  return *this;
}

void TMemoryStream::TFreeBlock::operator()(uint8_t* block) const noexcept { FreeBulk(block, Bytes); }

void TMemoryStream::Reserve(size_t size) {
  size_t& capacity = FData.get_deleter().Bytes;
  if (size <= capacity) return;
  // From capacity 300, a request for 310 grows to 600; from 0, a request for 10 grows to 256.
  const size_t grown = std::max({size, 2 * capacity, size_t{256}});
  // Bytes keeps the old capacity until the new block is installed, so a throw here leaves the old
  // block and its size still matched.
  void* block = ReallocateBulk(FData.get(), capacity, FSize, grown);
  (void)FData.release();  // moved or remapped: the old address is gone
  FData.reset(static_cast<uint8_t*>(block));
  capacity = grown;
}

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  const int64_t size = Size();
  if (count <= 0 || FPosition >= size) return 0;
  // With size 10, position 7 and count 5, three bytes are read and the position becomes 10.
  const int64_t n = count < size - FPosition ? count : size - FPosition;
  std::memcpy(buffer, FData.get() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  // Checked before the sum is formed, so the end position cannot overflow.
  if (count > INT64_MAX - FPosition) throw EWriteError();
  const int64_t end = FPosition + count;
  if (end > Size()) {
    // The end must also fit in a size_t where that type is narrower than int64_t.
    if (static_cast<uint64_t>(end) > SIZE_MAX) throw EWriteError();
    Reserve(static_cast<size_t>(end));
    // A write past the end leaves a gap of zero bytes behind it.
    if (FPosition > Size()) std::memset(FData.get() + FSize, 0, static_cast<size_t>(FPosition) - FSize);
    // Writing 4 bytes at position 12 of a 10-byte stream zeroes bytes 10 and 11 and sets the size
    // to 16.
    FSize = static_cast<size_t>(end);
  }
  std::memcpy(FData.get() + FPosition, buffer, static_cast<size_t>(count));
  FPosition = end;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  const int64_t base = origin == TSeekOrigin::soBeginning ? 0
                       : origin == TSeekOrigin::soCurrent ? FPosition
                                                          : Size();
  // The position is never negative, so base is at least 0, and the target is checked without
  // forming an overflowing sum.
  if ((offset < 0 && base + offset < 0) || (offset > 0 && offset > INT64_MAX - base))
    throw EStreamError("Invalid stream position");
  FPosition = base + offset;
  return FPosition;
}

void TMemoryStream::SetSize(int64_t size) {
  if (size < 0) throw EStreamError("Invalid stream size");
  const auto n = static_cast<size_t>(size);
  if (n > FSize) {
    Reserve(n);
    // Reserve leaves new room uncleared, so the extension is zeroed here; shrinking keeps the
    // capacity.
    std::memset(FData.get() + FSize, 0, n - FSize);
  }
  FSize = n;
}

TFileStream::TFileStream(const std::filesystem::path& path, TMode mode) : FFileName(path) {
  // A folder, a device or a pipe is no file to read or write: opening a pipe would wait for
  // a writer, and reading a device may never end.
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  // A status error falls through to fopen, which reports the failure with the errno text.
  if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
    throw EFileError("Cannot open file \"" + path.string() + "\". It is not a regular file.");
  // Read-write mode needs an existing file; create mode makes the file or truncates it.
  const char* how = mode == TMode::fmOpenRead ? "rb" : mode == TMode::fmOpenReadWrite ? "r+b" : "w+b";
  FFile = std::fopen(path.c_str(), how);
  if (!FFile)
    throw EFileError("Cannot open file \"" + path.string() + "\". " + std::strerror(errno));
}

TFileStream::~TFileStream() {
  if (FFile) std::fclose(FFile);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  if (count <= 0) return 0;
  // fread returns fewer bytes at the end of the file or on an error, and only the count reaches
  // the caller.
  return static_cast<int64_t>(std::fread(buffer, 1, static_cast<size_t>(count), FFile));
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  return static_cast<int64_t>(std::fwrite(buffer, 1, static_cast<size_t>(count), FFile));
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                     : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                        : SEEK_END;
  if (fseeko(FFile, static_cast<off_t>(offset), whence) != 0)
    throw EStreamError("Invalid stream position");
  return static_cast<int64_t>(ftello(FFile));
}

int64_t TFileStream::Size() {
  // Size seeks to the end to read the offset and returns to the saved position.
  const off_t here = ftello(FFile);
  fseeko(FFile, 0, SEEK_END);
  const off_t size = ftello(FFile);
  fseeko(FFile, here, SEEK_SET);
  return static_cast<int64_t>(size);
}

TAtomicFileStream::TAtomicFileStream(const std::filesystem::path& path, bool replaceExisting)
    : FWriter(path, replaceExisting), FFileName(path) {}

void TAtomicFileStream::Append(std::string_view bytes) { FWriter.Write(bytes); }

int64_t TAppendStream::Read(void*, int64_t) { return 0; }

int64_t TAppendStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  Append(std::string_view(static_cast<const char*>(buffer), static_cast<size_t>(count)));
  FSize += count;
  return count;
}

int64_t TAppendStream::Seek(int64_t offset, TSeekOrigin origin) {
  // The position is always the end, so a seek must land exactly on FSize, e.g. Seek(0, soCurrent).
  const int64_t base = origin == TSeekOrigin::soBeginning ? 0 : FSize;
  if (base + offset != FSize) throw EStreamError("Invalid stream position");
  return FSize;
}

namespace {

// The loop shared by both directions; Move returns the bytes moved by one call.
template <class Move>
bool MoveAll(int64_t count, Move move) {
  // A count of 0 or less succeeds at once; a first call that moves nothing is tolerated and
  // retried.
  int64_t done = 0;
  bool first = true;
  while (done < count) {
    const int64_t n = move(done, count - done);
    // Reading 10 bytes as 4 then 6 succeeds, while two zero returns fail.
    if (n <= 0 && !first) return false;
    if (n > 0) done += n;
    first = false;
  }
  return true;
}

}  // namespace

void StreamReadAll(TStream& stream, void* buffer, int64_t count) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  if (!MoveAll(count, [&](int64_t at, int64_t n) { return stream.Read(bytes + at, n); }))
    throw EReadError();
}

void StreamWriteAll(TStream& stream, const void* buffer, int64_t count) {
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  if (!MoveAll(count, [&](int64_t at, int64_t n) { return stream.Write(bytes + at, n); }))
    throw EWriteError();
}

}  // namespace moravex
