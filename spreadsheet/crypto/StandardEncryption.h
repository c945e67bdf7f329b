// The RC4 encryption of binary workbooks with an MD5-derived 40-bit key (FILEPASS type 1,
// major version 1): the password check against the salt and verifier stored in FILEPASS,
// and the per-block key.
#pragma once

#include <array>
#include <cstdint>

#include "spreadsheet/crypto/Md5.h"
#include "spreadsheet/crypto/RC4EncryptionEngine.h"

namespace moravex {

class TStandardEncryption final : public TRC4EncryptionEngine {
 public:
  using TBlock16 = std::array<uint8_t, 16>;

  TStandardEncryption(const TBlock16& salt, const TBlock16& encryptedVerifier, const TBlock16& encryptedVerifierHash);

  // Derives the key from the password (empty: the default password; more than 15
  // characters: XlsMessages 53) and keeps it when the verifier decrypts to its hash.
  bool CheckHash(u16v password) override;

  // The 16-byte key material of a password: MD5 of sixteen times the first 5 bytes of
  // MD5(password in UTF-16LE) followed by the salt.
  static TMd5Digest CalcDigest(u16v password, const TBlock16& salt);

 protected:
  void MakeKey(uint32_t block) override;

 private:
  TBlock16 FSalt;
  TBlock16 FEncryptedVerifier;
  TBlock16 FEncryptedVerifierHash;
  TMd5Digest FDigest{};
};

}  // namespace moravex
