/*
 * Checks a password for each Office encryption. FillPassword puts the UTF-16LE password into the
 * key and spins its hash. Each verifier then derives block keys, decrypts its stored verifier data
 * and compares it with a hash. The standard and agile checks use AES engines from the registered
 * factory, and the CryptoAPI check uses RC4. On success the agile check also leaves the decrypted
 * data key in the key.
 */
#include "spreadsheet/crypto/EncryptionVerifier.h"

#include <algorithm>
#include <array>

#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/crypto/RC4.h"

namespace moravex {

namespace {

constexpr size_t MaxPasswordLength = 255;
// Block keys that CalcKey hashes with the spun hash, giving a separate key for each of the agile
// verifier's three encrypted fields.
constexpr std::array<uint8_t, 8> HashInputBlockKey = {0xFE, 0xA7, 0xD2, 0x76, 0x3B, 0x4B, 0x9E, 0x79};
constexpr std::array<uint8_t, 8> HashValueBlockKey = {0xD7, 0xAA, 0x0F, 0x6D, 0x30, 0x61, 0x34, 0x4E};
constexpr std::array<uint8_t, 8> KeyValueBlockKey = {0x14, 0x6E, 0x0B, 0xE7, 0xAB, 0xAC, 0xD0, 0xD6};
// Block number 0 as 4 little-endian bytes; the standard and CryptoAPI checks both derive their key
// from it.
constexpr std::array<uint8_t, 4> BlockZero = {0, 0, 0, 0};

// The first n bytes of a and b are there and the same.
bool SamePrefix(const TBytes& a, const TBytes& b, size_t n) {
  // A shorter input fails the comparison instead of being read past its end.
  return a.size() >= n && b.size() >= n && std::equal(a.begin(), a.begin() + static_cast<ptrdiff_t>(n), b.begin());
}

}  // namespace

void TEncryptionVerifier::FillPassword(u16v password, TEncryptionKey& key) {
  if (password.empty()) XlsMessages::ThrowException(TXlsErr::InvalidPassword);
  if (password.size() > MaxPasswordLength) XlsMessages::ThrowException(TXlsErr::PasswordTooLong);
  key.PasswordBytes.clear();
  for (char16_t c : password) {
    // Low byte first, which gives UTF-16LE; a surrogate pair stays as its two code units.
    key.PasswordBytes.push_back(static_cast<uint8_t>(c));
    key.PasswordBytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  key.PreCalcKey();
}

bool TStandardEncryptionVerifier::VerifyPass(u16v password, const TEncryptionParameters& parameters,
                                             TEncryptionKey& key, int32_t) {
  FillPassword(password, key);
  key.CalcKey(BlockZero);
  auto engine = TEncryptionUtils::CreateEngine(parameters);
  auto transform = engine->CreateDecryptor(key.Key, key.IV);
  const TBytes verifier = TEncryptionUtils::DecryptBytes(EncryptedVerifier, *transform);
  const TBytes hash = TEncryptionUtils::DecryptBytes(EncryptedVerifierHash, *transform);
  // The decrypted hash is padded past VerifierHashSize (32 bytes hold a 20-byte SHA-1), so only
  // that prefix is compared.
  const TBytes expected = key.CreateHasher()->Hash(verifier);
  return SamePrefix(expected, hash, VerifierHashSize);
}

bool TAgileEncryptionVerifier::VerifyPass(u16v password, const TEncryptionParameters& parameters,
                                          TEncryptionKey& key, int32_t dataKeySize) {
  FillPassword(password, key);
  auto engine = TEncryptionUtils::CreateEngine(parameters);
  auto hasher = key.CreateHasher();
  key.CalcKey(HashInputBlockKey);
  const TBytes input = TEncryptionUtils::DecryptBytes(EncryptedVerifierHashInput,
                                                      *engine->CreateDecryptor(key.Key, key.IV),
                                                      static_cast<int64_t>(key.Salt.size()));
  const TBytes inputHash = hasher->Hash(input);
  key.CalcKey(HashValueBlockKey);
  const TBytes value = TEncryptionUtils::DecryptBytes(EncryptedVerifierHashValue,
                                                      *engine->CreateDecryptor(key.Key, key.IV),
                                                      static_cast<int64_t>(inputHash.size()));
  // A mismatch returns before Key is overwritten, so Key then still holds the verifier key rather
  // than a data key.
  if (value != inputHash) return false;
  key.CalcKey(KeyValueBlockKey);
  // Key is replaced by the decrypted data key, cut to dataKeySize bytes.
  key.Key = TEncryptionUtils::DecryptBytes(EncryptedKeyValue, *engine->CreateDecryptor(key.Key, key.IV), dataKeySize);
  return true;
}

TBytes Xls2003Rc4Key(const TEncryptionKey& key) {
  constexpr int32_t ShortKeyBytes = 5;
  constexpr size_t PaddedKeyBytes = 16;
  TBytes rc4Key(key.Key.begin(), key.Key.begin() + std::min<ptrdiff_t>(key.KeySizeBytes, std::ssize(key.Key)));
  // Any other size uses exactly KeySizeBytes bytes of the hash, or fewer if the hash is shorter.
  if (key.KeySizeBytes == ShortKeyBytes) rc4Key.resize(PaddedKeyBytes, 0);
  return rc4Key;
}

bool TXls2003EncryptionVerifier::VerifyPass(u16v password, const TEncryptionParameters&, TEncryptionKey& key,
                                            int32_t) {
  FillPassword(password, key);
  key.CalcKey(BlockZero);
  TVevoZedRC4 rc4;
  rc4.PrepareKey(Xls2003Rc4Key(key));
  TBytes verifier = EncryptedVerifier;
  TBytes hash = EncryptedVerifierHash;
  rc4.Encrypt(verifier);
  // The hash is decrypted by the same RC4 stream, continuing after the verifier's bytes. Swapping
  // the two calls or restarting the stream would make every password fail.
  rc4.Encrypt(hash);
  const TBytes expected = key.CreateHasher()->Hash(verifier);
  // Compares the whole stored hash length, 20 bytes for SHA-1.
  return SamePrefix(expected, hash, hash.size());
}

}  // namespace moravex
