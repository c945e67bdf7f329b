/*
 * Decrypts record bodies at given stream offsets. SkipBytes brings the RC4 stream up to the body's
 * offset, and Decode then XORs the stream in, re-keying through MakeKey at each 1024-byte
 * boundary. FBlock and FNextOffset carry the stream's position between calls.
 */
#include "spreadsheet/crypto/RC4EncryptionEngine.h"

#include <algorithm>

namespace moravex {

void TRC4EncryptionEngine::SkipBytes(int64_t position) {
  const int64_t block = position / BlockSize;
  // A body behind the last one (never in stream order, but cheap to get right) re-keys too.
  if (block != FBlock || position < FNextOffset) {
    FBlock = block;
    MakeKey(static_cast<uint32_t>(block));
    FCipher.Skip(position % BlockSize);
  } else {
    FCipher.Skip(position - FNextOffset);
  }
  FNextOffset = position;
}

void TRC4EncryptionEngine::Decode(std::span<uint8_t> body, int64_t streamOffset) {
  if (body.empty() || streamOffset < 0) return;
  SkipBytes(streamOffset);
  int64_t position = streamOffset;
  while (!body.empty()) {
    // Takes bytes only up to the block's end. For example, offset 1000 with 100 bytes takes 24,
    // re-keys block 1, then takes 76.
    const size_t take = static_cast<size_t>(std::min<int64_t>(BlockSize - position % BlockSize,
                                                              static_cast<int64_t>(body.size())));
    FCipher.Encrypt(body.first(take));
    body = body.subspan(take);
    position += static_cast<int64_t>(take);
    if (position % BlockSize == 0) {
      FBlock = position / BlockSize;
      MakeKey(static_cast<uint32_t>(FBlock));
    }
  }
  FNextOffset = position;
}

}  // namespace moravex
