/*
 * Sets up the factory's AES engines from the package parameters and runs decryptions with them.
 * Input is padded to whole 16-byte blocks and the output is trimmed to the wanted length.
 */
#include "spreadsheet/crypto/EncryptionUtils.h"

#include <algorithm>

#include "spreadsheet/core/XlsMessages.h"

namespace moravex::TEncryptionUtils {

namespace {
constexpr size_t AesBlock = 16;
}

int32_t CalcKeySizeInBits(const TEncryptionParameters& parameters) {
  switch (parameters.Cipher) {
    case TCipherAlgorithm::Aes128:
      return 128;
    case TCipherAlgorithm::Aes192:
      return 192;
    case TCipherAlgorithm::Aes256:
      return 256;
  }
  // Only a cipher value other than the three enumerators, as read from a descriptor number, ends
  // here.
  XlsMessages::ThrowException(TXlsErr::UnsupportedEncryption);
}

std::unique_ptr<TCipherEngine> CreateEngine(const TEncryptionParameters& parameters) {
  const int32_t bits = CalcKeySizeInBits(parameters);
  auto engine = EncryptionFactory().CreateCipherEngine();
  engine->SetKeySize(bits);
  engine->SetPaddingMode(parameters.Padding);
  engine->SetChainingMode(parameters.Chaining);
  return engine;
}

TBytes PadArray(std::span<const uint8_t> bytes, size_t length, uint8_t pad) {
  TBytes result(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(std::min(length, bytes.size())));
  // For example, 3 bytes padded to length 5 give the 3 bytes and then 2 pad bytes, while 8 bytes
  // give their first 5.
  result.resize(length, pad);
  return result;
}

TBytes DecryptBytes(std::span<const uint8_t> bytes, TDecryptTransform& transform, int64_t count) {
  TBytes result;
  if (bytes.size() % AesBlock == 0) {
    result = transform.Decrypt(bytes);
  } else {
    // A 20-byte input becomes (20 / 16 + 1) * 16 = 32 bytes, of which the last 12 are zero.
    result = transform.Decrypt(PadArray(bytes, (bytes.size() / AesBlock + 1) * AesBlock, 0));
  }
  // A negative count keeps the whole decrypted output, padding included.
  if (count >= 0 && result.size() > static_cast<size_t>(count)) result.resize(static_cast<size_t>(count));
  return result;
}

}  // namespace moravex::TEncryptionUtils
