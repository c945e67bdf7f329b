/*
 * Checks a password against the FILEPASS salt and verifier, and keys RC4 for each block.
 * CalcDigest turns the password and salt into FDigest, which CheckHash stores; every later MakeKey
 * hashes the first 5 bytes of FDigest together with a block number.
 */
#include "spreadsheet/crypto/StandardEncryption.h"

#include <algorithm>

#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/crypto/EncryptionUtils.h"

namespace moravex {

namespace {

constexpr size_t MaxPasswordLength = 15;
constexpr size_t TruncatedHash = 5;  // the 40 bits of key the scheme keeps

}  // namespace

TStandardEncryption::TStandardEncryption(const TBlock16& salt, const TBlock16& encryptedVerifier,
                                         const TBlock16& encryptedVerifierHash)
    : FSalt(salt), FEncryptedVerifier(encryptedVerifier), FEncryptedVerifierHash(encryptedVerifierHash) {}

TMd5Digest TStandardEncryption::CalcDigest(u16v password, const TBlock16& salt) {
  if (password.empty()) password = DefaultPassword;
  if (password.size() > MaxPasswordLength) XlsMessages::ThrowException(TXlsErr::PasswordTooLong);
  std::array<uint8_t, 2 * MaxPasswordLength> bytes{};
  for (size_t i = 0; i < password.size(); ++i) {
    // The low byte comes first, so the bytes are the UTF-16LE form of the password.
    bytes[2 * i] = static_cast<uint8_t>(password[i]);
    bytes[2 * i + 1] = static_cast<uint8_t>(password[i] >> 8);
  }
  const TMd5Digest h0 = TMd5Stream::Hash(std::span<const uint8_t>(bytes.data(), 2 * password.size()));
  TMd5Stream md5;
  for (int k = 0; k < 16; ++k) {
    // Each round writes 5 + 16 = 21 bytes, so MD5 covers 336 bytes in all.
    md5.Write(std::span<const uint8_t>(h0.data(), TruncatedHash));
    md5.Write(salt);
  }
  return md5.Finish();
}

void TStandardEncryption::MakeKey(uint32_t block) {
  const auto number = TEncryptionUtils::Le32Bytes(block);
  // The RC4 key is the MD5 of the 5 digest bytes and the 4-byte block number; block 2, for
  // example, adds 02 00 00 00.
  const TMd5Digest key =
      TMd5Stream::Hash(std::span<const uint8_t>(FDigest.data(), TruncatedHash), number);
  Cipher().PrepareKey(key);
}

bool TStandardEncryption::CheckHash(u16v password) {
  FDigest = CalcDigest(password, FSalt);
  MakeKey(0);
  TBlock16 verifier = FEncryptedVerifier;
  TBlock16 hash = FEncryptedVerifierHash;
  // The verifier and its hash use bytes 0-15 and 16-31 of one block-0 key stream, which is why
  // they are decrypted in this order. FDigest keeps the new value even when the check fails.
  Cipher().Encrypt(verifier);
  Cipher().Encrypt(hash);
  ForgetBlock();
  return TMd5Stream::Hash(verifier) == hash;
}

}  // namespace moravex
