// An encryption factory backed by OpenSSL's libcrypto, so that the CryptoAPI workbooks and
// the encrypted packages meet real files in the tests. The program registers none; a test
// registers this one for its own duration (TScopedOpenSslFactory).
#pragma once

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "spreadsheet/crypto/EncryptionFactory.h"

namespace moravex::testing {

class TOpenSslHasher final : public THasher {
 public:
  // The bit count picks the digest: 512 gives SHA-512, 256 gives SHA-256, and any other value
  // gives SHA-1.
  explicit TOpenSslHasher(int32_t bits)
      : FBits(bits), FMd(bits == 512 ? EVP_sha512() : bits == 256 ? EVP_sha256() : EVP_sha1()) {}
  int32_t HashSizeBits() const override { return FBits; }
  // One context for every hash: the password keys hash 100,000 times in a row.
  TBytes Hash(std::span<const uint8_t> a, std::span<const uint8_t> b = {}) override {
    // The output is sized from the chosen digest, for example 20 bytes for SHA-1 or 64 for
    // SHA-512.
    TBytes out(static_cast<size_t>(EVP_MD_size(FMd)));
    unsigned int n = 0;
    // EVP_DigestInit_ex resets the shared context on every call, so one call cannot leak into the
    // next. The two spans are fed as one stream, so Hash(a, b) equals the hash of a followed by b,
    // and the empty default b adds nothing. Any failing step throws.
    if (EVP_DigestInit_ex(FContext.get(), FMd, nullptr) != 1 ||
        EVP_DigestUpdate(FContext.get(), a.data(), a.size()) != 1 ||
        EVP_DigestUpdate(FContext.get(), b.data(), b.size()) != 1 ||
        EVP_DigestFinal_ex(FContext.get(), out.data(), &n) != 1)
      throw std::runtime_error("digest failed");
    return out;
  }

 private:
  int32_t FBits;
  const EVP_MD* FMd;
  // The context is created once per hasher and freed by the deleter. Every Hash call rewrites it,
  // so one hasher must not hash on two threads at once.
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> FContext{EVP_MD_CTX_new(), EVP_MD_CTX_free};
};

// Copies of the key and IV are kept. Each Decrypt call starts from a fresh context, so every call
// decrypts from the same IV, independent of earlier calls.
class TOpenSslDecryptor final : public TDecryptTransform {
 public:
  TOpenSslDecryptor(const EVP_CIPHER* cipher, std::span<const uint8_t> key, std::span<const uint8_t> iv)
      : FCipher(cipher), FKey(key.begin(), key.end()), FIV(iv.begin(), iv.end()) {
    // The IV is cut or zero-filled to 16 bytes, the AES block, because DecryptInit reads a full
    // block from the pointer. An 8-byte IV gets 8 zero bytes appended.
    FIV.resize(16, 0);
  }
  TBytes Decrypt(std::span<const uint8_t> data) override {
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // The key must match the cipher exactly, for example 32 bytes for AES-256; otherwise the call
    // throws.
    if (FKey.size() != static_cast<size_t>(EVP_CIPHER_key_length(FCipher)) ||
        EVP_DecryptInit_ex(ctx.get(), FCipher, nullptr, FKey.data(), FIV.data()) != 1)
      throw std::runtime_error("cipher init failed");
    // With padding off, no bytes are stripped, and in CBC or ECB the input must be whole 16-byte
    // blocks or Final fails.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    // The 32 spare bytes give Update and Final room beyond the input length. The buffer is then
    // trimmed to what they wrote.
    TBytes out(data.size() + 32);
    int n = 0, tail = 0;
    if (EVP_DecryptUpdate(ctx.get(), out.data(), &n, data.data(), static_cast<int>(data.size())) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), out.data() + n, &tail) != 1)
      throw std::runtime_error("decrypt failed");
    out.resize(static_cast<size_t>(n + tail));
    return out;
  }

 private:
  const EVP_CIPHER* FCipher;
  TBytes FKey;
  TBytes FIV;
};

// The key size and mode are only stored, and the cipher is chosen when CreateDecryptor runs, so
// the setters must come first. The padding mode is ignored because the decryptor always turns
// padding off.
class TOpenSslCipherEngine final : public TCipherEngine {
 public:
  void SetKeySize(int32_t bits) override { FBits = bits; }
  void SetChainingMode(TChainingMode mode) override { FMode = mode; }
  void SetPaddingMode(TPaddingMode) override {}
  std::unique_ptr<TDecryptTransform> CreateDecryptor(std::span<const uint8_t> key,
                                                     std::span<const uint8_t> iv) override {
    return std::make_unique<TOpenSslDecryptor>(Cipher(), key, iv);
  }

 private:
  // 256 bits selects AES-256, 192 selects AES-192, and anything else AES-128. ECB and CFB (128-bit
  // feedback) are matched, and every other mode falls to CBC.
  const EVP_CIPHER* Cipher() const {
    switch (FMode) {
      case TChainingMode::ECB:
        return FBits == 256 ? EVP_aes_256_ecb() : FBits == 192 ? EVP_aes_192_ecb() : EVP_aes_128_ecb();
      case TChainingMode::CFB:
        return FBits == 256 ? EVP_aes_256_cfb128() : FBits == 192 ? EVP_aes_192_cfb128() : EVP_aes_128_cfb128();
      default:
        return FBits == 256 ? EVP_aes_256_cbc() : FBits == 192 ? EVP_aes_192_cbc() : EVP_aes_128_cbc();
    }
  }
  int32_t FBits = 128;
  TChainingMode FMode = TChainingMode::CBC;
};

class TOpenSslFactory final : public TEncryptionFactory {
 public:
  std::unique_ptr<THasher> CreateHasher(int32_t bits) override { return std::make_unique<TOpenSslHasher>(bits); }
  std::unique_ptr<TCipherEngine> CreateCipherEngine() override { return std::make_unique<TOpenSslCipherEngine>(); }
  TBytes Base64Decode(u16v text) override {
    std::string ascii;
    for (char16_t c : text) {
      // Any non-ASCII character, or a length that is not a multiple of 4, gives empty bytes.
      if (c > 0x7F) return {};
      ascii.push_back(static_cast<char>(c));
    }
    if (ascii.size() % 4 != 0) return {};
    // Three bytes are decoded per four characters, so "QUI=" gets a 3-byte buffer.
    TBytes out(ascii.size() / 4 * 3);
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(ascii.data()),
                                  static_cast<int>(ascii.size()));
    if (n < 0) return {};
    // EVP_DecodeBlock counts the padding as zero bytes.
    size_t size = static_cast<size_t>(n);
    // One byte is dropped per trailing '='. For "QUI=", n is 3 and one '=' leaves 2 bytes.
    for (size_t k = ascii.size(); k > 0 && ascii[k - 1] == '=' && size > 0; --k) --size;
    out.resize(size);
    return out;
  }
};

// Registers the OpenSSL factory while it lives.
class TScopedOpenSslFactory {
 public:
  // The factory is installed on construction and released on destruction. Copying is deleted so
  // the release happens only once.
  TScopedOpenSslFactory() { SetEncryptionFactory(std::make_unique<TOpenSslFactory>()); }
  ~TScopedOpenSslFactory() { TEncryptionFactory::ReleaseFactory(); }
  TScopedOpenSslFactory(const TScopedOpenSslFactory&) = delete;
  TScopedOpenSslFactory& operator=(const TScopedOpenSslFactory&) = delete;
};

}  // namespace moravex::testing
