// Password checks of the Office encryptions: each verifier decrypts a stored random value
// and its stored hash with a password's key and compares.
#pragma once

#include <cstdint>

#include "platform/TextUtils.h"
#include "spreadsheet/core/ByteArray.h"
#include "spreadsheet/core/VevoZedObject.h"
#include "spreadsheet/crypto/EncryptionKey.h"
#include "spreadsheet/crypto/EncryptionUtils.h"

namespace moravex {

class TEncryptionVerifier : public TVevoZedObject {
 public:
  // True when password opens the file. dataKeySize: the agile package's data key size in
  // bytes (0 otherwise). An empty password raises XlsMessages 52, one of more than 255
  // characters 53.
  virtual bool VerifyPass(u16v password, const TEncryptionParameters& parameters, TEncryptionKey& key,
                          int32_t dataKeySize) = 0;

 protected:
  // Puts the password's UTF-16LE bytes into the key and spins its hash.
  static void FillPassword(u16v password, TEncryptionKey& key);
};

class TStandardEncryptionVerifier final : public TEncryptionVerifier {
 public:
  bool VerifyPass(u16v password, const TEncryptionParameters& parameters, TEncryptionKey& key,
                  int32_t dataKeySize) override;

  TBytes EncryptedVerifier;      // 16 bytes
  uint32_t VerifierHashSize = 0;  // 20 (SHA-1)
  TBytes EncryptedVerifierHash;  // 32 bytes
};

class TAgileEncryptionVerifier final : public TEncryptionVerifier {
 public:
  // On success the key's Key is the package data's key.
  bool VerifyPass(u16v password, const TEncryptionParameters& parameters, TEncryptionKey& key,
                  int32_t dataKeySize) override;

  TBytes EncryptedVerifierHashInput;
  TBytes EncryptedVerifierHashValue;
  TBytes EncryptedKeyValue;
};

// The CryptoAPI check of binary workbooks: RC4 under block 0's key decrypts the verifier,
// then, continuing, its SHA-1 hash.
class TXls2003EncryptionVerifier final : public TEncryptionVerifier {
 public:
  bool VerifyPass(u16v password, const TEncryptionParameters& parameters, TEncryptionKey& key,
                  int32_t dataKeySize) override;

  TBytes EncryptedVerifier;      // 16 bytes
  TBytes EncryptedVerifierHash;  // 20 bytes
};

// The RC4 key of CryptoAPI block key for key: its first KeySizeBytes; a 40-bit key is
// followed by 11 zero bytes, as the writers key it.
TBytes Xls2003Rc4Key(const TEncryptionKey& key);

}  // namespace moravex
