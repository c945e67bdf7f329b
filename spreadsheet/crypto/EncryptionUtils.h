// What the key, verifier and package classes share: the cipher parameters of an encrypted
// package and the small operations on them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "spreadsheet/core/ByteArray.h"
#include "spreadsheet/crypto/EncryptionFactory.h"

namespace moravex {

// The AES key sizes, by the number the descriptors are read into.
enum class TCipherAlgorithm : int32_t { Aes128 = 0, Aes192 = 1, Aes256 = 2 };

struct TEncryptionParameters {
  TCipherAlgorithm Cipher = TCipherAlgorithm::Aes128;
  TPaddingMode Padding = TPaddingMode::Zeros;
  TChainingMode Chaining = TChainingMode::None;

  static TEncryptionParameters Create() { return {}; }
  // The standard encryption's parameters: AES in ECB mode.
  static TEncryptionParameters CreateStandard(TCipherAlgorithm cipher) {
    return {cipher, TPaddingMode::Zeros, TChainingMode::ECB};
  }
};

namespace TEncryptionUtils {

// v as 4 little-endian bytes: the block and segment numbers the keys are derived with.
inline std::array<uint8_t, 4> Le32Bytes(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

// 128, 192 or 256; another cipher value raises XlsMessages 54.
int32_t CalcKeySizeInBits(const TEncryptionParameters& parameters);
// An AES engine of the factory set up for parameters.
std::unique_ptr<TCipherEngine> CreateEngine(const TEncryptionParameters& parameters);
// bytes cut to length, or followed by pad up to it.
TBytes PadArray(std::span<const uint8_t> bytes, size_t length, uint8_t pad);
// The first count bytes (all of them for -1) of bytes decrypted by transform. A length
// that is no whole number of AES blocks is padded with zeros first, as the writers pad.
TBytes DecryptBytes(std::span<const uint8_t> bytes, TDecryptTransform& transform, int64_t count = -1);

}  // namespace TEncryptionUtils

}  // namespace moravex
