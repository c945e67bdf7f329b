// The block-keyed RC4 decryption that both RC4 encryptions of binary workbooks share: the
// cipher is keyed afresh for every 1024-byte block of the workbook stream, and every byte
// of the stream, record headers included, consumes key stream, so a body's key stream
// depends only on where the body lies.
#pragma once

#include <cstdint>

#include "spreadsheet/crypto/EncryptionEngine.h"
#include "spreadsheet/crypto/RC4.h"

namespace moravex {

class TRC4EncryptionEngine : public TEncryptionEngine {
 public:
  static constexpr int64_t BlockSize = 1024;

  void Decode(std::span<uint8_t> body, int64_t streamOffset) override;

 protected:
  // Keys the cipher for the 1024-byte block number block.
  virtual void MakeKey(uint32_t block) = 0;
  TVevoZedRC4& Cipher() { return FCipher; }
  // Forgets where the key stream stands, so that the next body keys its own block (after
  // the password check, which uses block 0's key stream for itself).
  void ForgetBlock() {
    FBlock = -1;
    FNextOffset = 0;
  }

 private:
  // Brings the key stream to stream offset position: the bytes between the last body and
  // this one are skipped, or the cipher is keyed for a new block and its first bytes up to
  // position skipped.
  void SkipBytes(int64_t position);

  TVevoZedRC4 FCipher;
  int64_t FBlock = -1;
  int64_t FNextOffset = 0;
};

}  // namespace moravex
