// The program-wide provider of the cryptography beyond MD5 and RC4: SHA hashes, AES and
// Base64 decoding, which the CryptoAPI encryption of binary workbooks and the encrypted
// packages need. The program registers none, so those files end in the message of
// EncryptionFactory(); a caller that supplies the services registers one.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/TextUtils.h"
#include "spreadsheet/core/ByteArray.h"
#include "spreadsheet/core/VevoZedException.h"

namespace moravex {

// The block-chaining modes and the padding of the package ciphers.
enum class TChainingMode : int32_t { None = 0, CBC = 1, ECB = 2, CFB = 4 };
enum class TPaddingMode : int32_t { Zeros = 3 };

class THasher {
 public:
  virtual ~THasher() = default;
  virtual int32_t HashSizeBits() const = 0;
  // The hash of a followed by b.
  virtual TBytes Hash(std::span<const uint8_t> a, std::span<const uint8_t> b = {}) = 0;
};

// One decryption under one key and IV.
class TDecryptTransform {
 public:
  virtual ~TDecryptTransform() = default;
  // Decrypts data, whose length is a whole number of cipher blocks, from the key and IV on
  // (each call starts afresh).
  virtual TBytes Decrypt(std::span<const uint8_t> data) = 0;
};

class TCipherEngine {
 public:
  virtual ~TCipherEngine() = default;
  virtual void SetKeySize(int32_t bits) = 0;
  virtual void SetChainingMode(TChainingMode mode) = 0;
  virtual void SetPaddingMode(TPaddingMode mode) = 0;
  virtual std::unique_ptr<TDecryptTransform> CreateDecryptor(std::span<const uint8_t> key,
                                                             std::span<const uint8_t> iv) = 0;
};

class TEncryptionFactory {
 public:
  virtual ~TEncryptionFactory() = default;
  // A hasher for 160 (SHA-1), 256 (SHA-256) or 512 (SHA-512) bits.
  virtual std::unique_ptr<THasher> CreateHasher(int32_t bits) = 0;
  // An AES engine.
  virtual std::unique_ptr<TCipherEngine> CreateCipherEngine() = 0;
  // The bytes of a Base64 text; empty when the text is no Base64.
  virtual TBytes Base64Decode(u16v text) = 0;

  // Frees the registered factory; afterwards EncryptionFactory() raises again.
  static void ReleaseFactory();
};

// Raised when a file needs cryptography that no registered factory supplies: a class of its
// own, so that a caller can tell the user the file is encrypted rather than damaged.
class ENoEncryptionFactory : public EVevoZedException {
 public:
  using EVevoZedException::EVevoZedException;
};

// The registered factory. None: ENoEncryptionFactory "No encryption factory is assigned.
// Without it, VevoZed can't read encrypted files.".
TEncryptionFactory& EncryptionFactory();
// Registers factory for the whole process, replacing the one before.
void SetEncryptionFactory(std::unique_ptr<TEncryptionFactory> factory);

}  // namespace moravex
