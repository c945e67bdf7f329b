// The XOR obfuscation of binary workbooks (FILEPASS encryption type 0): a 16-bit key and a
// 16-bit password verifier stored in the file, and a 16-byte array derived from the
// password that every body byte is XORed with.
#pragma once

#include <array>
#include <cstdint>

#include "spreadsheet/crypto/EncryptionEngine.h"

namespace moravex {

class TXorEncryption final : public TEncryptionEngine {
 public:
  using TXorArray = std::array<uint8_t, 16>;

  // key and verifier as stored in FILEPASS; the array is derived from key and password
  // (empty: the default password). A password of more than 15 characters: XlsMessages 53.
  TXorEncryption(uint16_t key, u16v password, uint16_t verifier);

  bool CheckHash(u16v password) override;
  // Each record restarts the array at (offset + length) mod 16, whatever its position in
  // the stream; each byte is rotated left by 3 bits, then XORed.
  void Decode(std::span<uint8_t> body, int64_t streamOffset) override;

  // The password verifier; the full 16-bit code of each character counts.
  static uint16_t CalcHash(u16v password);
  // The 16-bit key; only the low 7 bits of each character count.
  static uint16_t CalcKey(u16v password);
  // The XOR array for a key and the password it was made from.
  static TXorArray CalcKeySeq(uint16_t key, u16v password);

 private:
  uint16_t FKey;
  uint16_t FVerifier;
  TXorArray FXorArray;
};

}  // namespace moravex
