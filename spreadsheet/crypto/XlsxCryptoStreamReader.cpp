/*
 * Presents the decrypted package as a read-only stream. Read splits a request at 4096-byte segment
 * boundaries, and ReadSegment decrypts each segment it needs into FSegment. FPosition, set by Seek
 * through MoveTo, is where the next Read starts. Only one segment is held, so reads that move back
 * and forth between segments decrypt them again.
 */
#include "spreadsheet/crypto/XlsxCryptoStreamReader.h"

#include <algorithm>
#include <cstring>

#include "spreadsheet/core/VevoZedException.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/crypto/EncryptionUtils.h"
#include "spreadsheet/xls/ole2/Ole2File.h"

namespace moravex {

TXlsxCryptoStreamReader::TXlsxCryptoStreamReader(std::unique_ptr<TOle2File> file, int64_t size,
                                                 std::unique_ptr<TCipherEngine> engine,
                                                 std::unique_ptr<TDecryptTransform> transform,
                                                 std::unique_ptr<TEncryptionKey> key)
    : FFile(std::move(file)),
      FSize(size),
      FEngine(std::move(engine)),
      FTransform(std::move(transform)),
      FKey(std::move(key)) {}

TXlsxCryptoStreamReader::~TXlsxCryptoStreamReader() = default;

void TXlsxCryptoStreamReader::ReadSegment(int64_t segment) {
  if (segment == FSegmentNo) return;
  // Segment n starts after the 8-byte prefix, so segment 2 starts at 2 * 4096 + 8 = 8200. The last
  // segment may be shorter than 4096 bytes.
  const int64_t at = segment * SegmentSize + PrefixSize;
  FFile->Set_Position(at);
  TBytes encrypted(static_cast<size_t>(std::min(SegmentSize, FFile->Get_Length() - at)));
  FFile->Read(encrypted);
  std::unique_ptr<TDecryptTransform> perSegment;
  TDecryptTransform* transform = FTransform.get();
  if (transform == nullptr) {
    // Without a shared transform, each segment gets its own IV from its number and a decryptor
    // made just for it.
    FKey->CalcDataIV(static_cast<uint32_t>(segment));
    perSegment = FEngine->CreateDecryptor(FKey->Key, FKey->IV);
    transform = perSegment.get();
  }
  // If decryption throws, FSegmentNo stays -1, so the next read decrypts again instead of taking
  // the old buffer for the new segment.
  FSegmentNo = -1;  // until the buffer holds the new segment whole
  FSegment = TEncryptionUtils::DecryptBytes(encrypted, *transform, SegmentSize);
  FSegmentNo = segment;
}

int64_t TXlsxCryptoStreamReader::Read(void* buffer, int64_t count) {
  if (buffer == nullptr || count <= 0) return 0;
  // Clips the count to the bytes left: at position 9000 of 10000, a count of 4000 reads 1000.
  count = std::min(count, FSize - FPosition);
  if (count <= 0) return 0;
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t position = FPosition;
  int64_t left = count;
  while (left > 0) {
    ReadSegment(position / SegmentSize);
    const int64_t offset = position % SegmentSize;
    // For example, position 5000 with 4000 bytes takes 3192 bytes from segment 1 at offset 904,
    // then 808 bytes from segment 2 at offset 0.
    const int64_t take = std::min(left, SegmentSize - offset);
    // A segment that decrypted short (a damaged package) reads as zeros past its end.
    const int64_t have = std::clamp<int64_t>(static_cast<int64_t>(FSegment.size()) - offset, 0, take);
    if (have > 0) std::memcpy(out, FSegment.data() + offset, static_cast<size_t>(have));
    std::memset(out + have, 0, static_cast<size_t>(take - have));
    out += take;
    position += take;
    left -= take;
  }
  FPosition = position;
  return count;
}

int64_t TXlsxCryptoStreamReader::Write(const void*, int64_t) {
  XlsMessages::ThrowException(TXlsErr::InternalError);
}

void TXlsxCryptoStreamReader::MoveTo(int64_t position) {
  if (position < 0) throw EVevoZedException(XlsMessages::GetString(TXlsErr::ExcelInvalid));
  if (position > FSize) throw EVevoZedException(XlsMessages::GetString(TXlsErr::EndOfStream, position - FSize));
  FPosition = position;
}

int64_t TXlsxCryptoStreamReader::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = 0;
  if (origin == TSeekOrigin::soCurrent) base = FPosition;
  if (origin == TSeekOrigin::soEnd) base = FSize;
  // Offsets near the 64-bit limits cannot land inside the package.
  if ((offset > 0 && base > INT64_MAX - offset)) throw EVevoZedException(XlsMessages::GetString(TXlsErr::EndOfStream, offset));
  // MoveTo rejects any result below 0 or past FSize and leaves FPosition unchanged.
  MoveTo(base + offset);
  return FPosition;
}

}  // namespace moravex
