// The CryptoAPI RC4 encryption of binary workbooks (FILEPASS type 1 with a major version
// other than 1): an RC4 key of 40 to 128 bits from SHA-1 over salt, password and block
// number. SHA-1 comes from the encryption factory, so without one the password check ends
// in the factory's message.
#pragma once

#include <cstdint>
#include <span>

#include "spreadsheet/crypto/EncryptionKey.h"
#include "spreadsheet/crypto/EncryptionVerifier.h"
#include "spreadsheet/crypto/RC4EncryptionEngine.h"

namespace moravex {

class TStrongEncryption final : public TRC4EncryptionEngine {
 public:
  // Layout of the FILEPASS body: the encryption header of h bytes at 14, then the salt
  // size, salt, verifier, verifier hash size and verifier hash.
  static constexpr size_t HeaderAt = 14;
  static constexpr size_t MinHeaderSize = 32;
  static constexpr size_t VerifierPart = 60;  // what follows the header

  // The engine for a FILEPASS body. A body shorter than its layout: XlsMessages 4. An
  // encryption this program does not read (not RC4 with SHA-1 through CryptoAPI, a header
  // below 32 bytes, salt size not 16, verifier hash size not 20): XlsMessages 54.
  explicit TStrongEncryption(std::span<const uint8_t> filePass);

  // Empty: the default password.
  bool CheckHash(u16v password) override;

 protected:
  void MakeKey(uint32_t block) override;

 private:
  TXls2003EncryptionKey FKey;
  TXls2003EncryptionVerifier FVerifier;
};

}  // namespace moravex
