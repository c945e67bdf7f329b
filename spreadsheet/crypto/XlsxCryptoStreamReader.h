// The decrypted package of an encrypted workbook package, read as a stream: the
// "EncryptedPackage" stream holds the package in 4096-byte segments, each encrypted on its
// own, which are decrypted on demand, one held at a time, so the ZIP reader can seek about
// the package without it being decrypted up front.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/Stream.h"
#include "spreadsheet/crypto/EncryptionFactory.h"
#include "spreadsheet/crypto/EncryptionKey.h"

namespace moravex {

class TOle2File;

class TXlsxCryptoStreamReader final : public TStream {
 public:
  static constexpr int64_t SegmentSize = 4096;
  // The size prefix in front of the segments.
  static constexpr int64_t PrefixSize = 8;

  // file: a compound file with "EncryptedPackage" selected and room for size bytes after
  // the prefix; engine, key: the package's cipher and data key. transform: the one
  // decryption of a key whose IV never changes (standard), else null (agile: one per
  // segment). All owned.
  TXlsxCryptoStreamReader(std::unique_ptr<TOle2File> file, int64_t size, std::unique_ptr<TCipherEngine> engine,
                          std::unique_ptr<TDecryptTransform> transform, std::unique_ptr<TEncryptionKey> key);
  ~TXlsxCryptoStreamReader() override;

  // A read past the end is cut short.
  int64_t Read(void* buffer, int64_t count) override;
  // Not supported: XlsMessages 0.
  int64_t Write(const void* buffer, int64_t count) override;
  // A position below 0 raises the text of XlsMessages 4, one past the size that of 13.
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return FSize; }

 private:
  void MoveTo(int64_t position);
  void ReadSegment(int64_t segment);

  std::unique_ptr<TOle2File> FFile;
  int64_t FSize;
  int64_t FPosition = 0;
  std::unique_ptr<TCipherEngine> FEngine;
  std::unique_ptr<TDecryptTransform> FTransform;
  std::unique_ptr<TEncryptionKey> FKey;
  TBytes FSegment;
  int64_t FSegmentNo = -1;
};

}  // namespace moravex
