// Byte streams: the in-memory stream and the file stream, and the helpers that move a
// whole buffer or fail.
//
// Read and Write move at most count bytes and return how many they moved (0 at the end of
// a stream); ReadBuffer/WriteBuffer and StreamReadAll/StreamWriteAll insist on all of them
// and raise EReadError ("Stream read error") or EWriteError ("Stream write Error"), the
// bytes already moved staying where they went.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/File.h"  // EFileError
#include "platform/Errors.h"

namespace moravex {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
 public:
  virtual ~TStream() = default;
  // Moves up to count bytes (count <= 0 moves none); returns the number moved.
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // The new position. A position before 0 raises EStreamError; past the end is allowed
  // (reads there give 0 bytes; a memory stream's write fills the gap with zero bytes).
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual int64_t Size() = 0;

  // The file a stream reads or writes; empty for a stream over memory. The workbook object
  // names the file it opened after it, and picks an export format by its extension.
  virtual std::filesystem::path FileName() const { return {}; }

  int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(int64_t p) { Seek(p, TSeekOrigin::soBeginning); }
  // All count bytes or EReadError / EWriteError.
  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);
};

// A stream over a growable block of memory. The block grows by doubling, a large one by
// remapping its pages instead of copying them (the text of a large sheet is saved here
// whole), and bytes about to be written are not zeroed first. A block of 2 MiB and more is
// bulk memory (platform/BulkMemory.h), backed by huge pages: the text of a large sheet was
// otherwise a fault for every 4 KiB of it, most of the faults a sheet's reading takes.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string_view bytes);
  // The source is left empty.
  TMemoryStream(TMemoryStream&& source) noexcept;
  TMemoryStream& operator=(TMemoryStream&& source) noexcept;
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(FSize); }
  // Cuts or extends (with zero bytes) the content; the position stays, even past the end.
  void SetSize(int64_t size);
  void Clear() {
    FSize = 0;
    FPosition = 0;
  }
  const uint8_t* Memory() const { return FData.get(); }
  std::string_view Bytes() const { return {reinterpret_cast<const char*>(FData.get()), FSize}; }

 private:
  // The block's size goes with it, which FreeBulk needs.
  struct TFreeBlock {
    TFreeBlock() noexcept : Bytes(0) {}
    size_t Bytes;
    void operator()(uint8_t* block) const noexcept;
  };
  // Room for at least size bytes; std::bad_alloc when there is none.
  void Reserve(size_t size);

  std::unique_ptr<uint8_t, TFreeBlock> FData;
  size_t FSize = 0;
  int64_t FPosition = 0;
};

// A stream over a regular file. Opening failures (a missing file, a folder, a device, a
// pipe) raise EFileError (platform/File.h) naming the file.
class TFileStream : public TStream {
 public:
  enum class TMode { fmOpenRead, fmOpenReadWrite, fmCreate };
  TFileStream(const std::filesystem::path& path, TMode mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override;
  std::filesystem::path FileName() const override { return FFileName; }

 private:
  std::FILE* FFile = nullptr;
  std::filesystem::path FFileName;
};

// A stream that only appends, for a writer that never reads back or moves (the text export):
// reads give 0 bytes, and a seek that would move away from the end raises EStreamError (the
// export asks only where it stands, for the byte-order mark). A derived stream takes each
// write's bytes in Append.
class TAppendStream : public TStream {
 public:
  int64_t Read(void* buffer, int64_t count) final;
  int64_t Write(const void* buffer, int64_t count) final;
  int64_t Seek(int64_t offset, TSeekOrigin origin) final;
  int64_t Size() final { return FSize; }

 protected:
  virtual void Append(std::string_view bytes) = 0;

 private:
  int64_t FSize = 0;
};

// A write-only stream that makes a file through TAtomicFileWriter (platform/File.h): the
// bytes go to a temporary file in the target's folder, and Commit puts it in the target's
// place. Until Commit the target is untouched; destroyed without Commit, the stream leaves
// no file behind. With replaceExisting false an existing target raises EFileError at once,
// and Commit never replaces a file that appeared meanwhile.
class TAtomicFileStream final : public TAppendStream {
 public:
  TAtomicFileStream(const std::filesystem::path& path, bool replaceExisting);
  std::filesystem::path FileName() const override { return FFileName; }
  void Commit() { FWriter.Commit(); }

 private:
  void Append(std::string_view bytes) override;

  TAtomicFileWriter FWriter;
  std::filesystem::path FFileName;
};

// Reads exactly count bytes: repeats the read for the rest while it makes progress; the
// first call may return 0, a repeated call that moves nothing raises EReadError.
void StreamReadAll(TStream& stream, void* buffer, int64_t count);
// The same for writing, raising EWriteError.
void StreamWriteAll(TStream& stream, const void* buffer, int64_t count);

struct TStreamAux {
  static void ReadAll(TStream& stream, void* buffer, int64_t count) { StreamReadAll(stream, buffer, count); }
  static void WriteAll(TStream& stream, const void* buffer, int64_t count) { StreamWriteAll(stream, buffer, count); }
};

}  // namespace moravex
