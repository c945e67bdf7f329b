// Password keys of the Office encryptions: the spun password hash, and from it the key and
// IV for one block key. The standard and agile packages and the CryptoAPI encryption of
// binary workbooks differ only in how key and IV come out of the final hash.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/TextUtils.h"
#include "spreadsheet/core/ByteArray.h"
#include "spreadsheet/core/VevoZedObject.h"
#include "spreadsheet/crypto/EncryptionFactory.h"

namespace moravex {

class TEncryptionKey : public TVevoZedObject {
 public:
  // Key derivation: H0 = hash(salt, password bytes), then SpinCount rounds of
  // hash(round number, H); the result is kept as SpunHash.
  virtual void PreCalcKey();
  // Final hash = hash(SpunHash, blockKey); Key and IV follow from it (IV from ivBlockKey,
  // empty for none).
  void CalcKey(std::span<const uint8_t> blockKey, std::span<const uint8_t> ivBlockKey = {});
  // The IV of a package segment, for keys whose IV changes per segment.
  virtual void CalcDataIV(uint32_t segment);
  // SHA-256 and SHA-512 by name; every other name SHA-1.
  std::unique_ptr<THasher> CreateHasher() const;

  TBytes SpunHash;
  int32_t SpinCount = 0;
  int32_t BlockSize = 16;
  int32_t KeySizeBytes = 0;
  TBytes Salt;
  TBytes PasswordBytes;  // UTF-16LE
  u16 HashAlgorithm;     // empty: SHA-1
  TBytes Key;
  TBytes IV;
  bool VariableIV = false;

 protected:
  virtual TBytes DeriveKey(THasher& hasher, const TBytes& finalHash) = 0;
  virtual TBytes DeriveIV(THasher& hasher, std::span<const uint8_t> blockKey) = 0;
};

// The standard package key: SHA-1, 50,000 rounds, the key widened through the 0x36 and
// 0x5C blocks, a zero IV.
class TStandardEncryptionKey final : public TEncryptionKey {
 public:
  TStandardEncryptionKey(TBytes salt, int32_t keySizeBytes);

 protected:
  TBytes DeriveKey(THasher& hasher, const TBytes& finalHash) override;
  TBytes DeriveIV(THasher& hasher, std::span<const uint8_t> blockKey) override;
};

// The agile package key: fields from the descriptor; the IV comes from the salt and, for
// the package data, the segment number.
class TAgileEncryptionKey final : public TEncryptionKey {
 public:
  TAgileEncryptionKey() { VariableIV = true; }
  void CalcDataIV(uint32_t segment) override;

 protected:
  TBytes DeriveKey(THasher& hasher, const TBytes& finalHash) override;
  TBytes DeriveIV(THasher& hasher, std::span<const uint8_t> blockKey) override;
};

// The CryptoAPI key of binary workbooks: SHA-1 without rounds; the key is the whole final
// hash, of which the engine uses the first KeySizeBytes.
class TXls2003EncryptionKey final : public TEncryptionKey {
 public:
  TXls2003EncryptionKey(TBytes salt, int32_t keySizeBytes);

 protected:
  TBytes DeriveKey(THasher& hasher, const TBytes& finalHash) override;
  TBytes DeriveIV(THasher& hasher, std::span<const uint8_t> blockKey) override;
};

}  // namespace moravex
