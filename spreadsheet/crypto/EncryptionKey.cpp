/*
 * Derives the password keys of the Office encryptions. PreCalcKey spins the salted password hash
 * once per password. CalcKey then hashes that result with a block key and lets each subclass turn
 * the final hash into Key and IV. Every hash comes from the registered factory's hasher, chosen by
 * HashAlgorithm. The standard key widens the hash, the agile key pads it and recomputes its IV per
 * package segment through CalcDataIV, and the CryptoAPI key takes the hash as it is. Salt and
 * PasswordBytes must be set before PreCalcKey, and PreCalcKey must run before CalcKey.
 */
#include "spreadsheet/crypto/EncryptionKey.h"

#include <array>

#include "spreadsheet/crypto/EncryptionUtils.h"

namespace moravex {

namespace {

constexpr size_t HmacBlock = 64;

}  // namespace

std::unique_ptr<THasher> TEncryptionKey::CreateHasher() const {
  if (HashAlgorithm == u"SHA256") return EncryptionFactory().CreateHasher(256);
  if (HashAlgorithm == u"SHA512") return EncryptionFactory().CreateHasher(512);
  return EncryptionFactory().CreateHasher(160);
}

void TEncryptionKey::PreCalcKey() {
  auto hasher = CreateHasher();
  TBytes h = hasher->Hash(Salt, PasswordBytes);
  // Each round hashes the round number, as 4 little-endian bytes, ahead of the previous hash. With
  // SpinCount 0 the salted hash itself becomes SpunHash.
  for (int32_t i = 0; i < SpinCount; ++i) h = hasher->Hash(TEncryptionUtils::Le32Bytes(static_cast<uint32_t>(i)), h);
  SpunHash = std::move(h);
}

void TEncryptionKey::CalcKey(std::span<const uint8_t> blockKey, std::span<const uint8_t> ivBlockKey) {
  auto hasher = CreateHasher();
  const TBytes finalHash = hasher->Hash(SpunHash, blockKey);
  Key = DeriveKey(*hasher, finalHash);
  IV = DeriveIV(*hasher, ivBlockKey);
}

// Keys whose IV does not vary by segment keep the IV that CalcKey gave them.
void TEncryptionKey::CalcDataIV(uint32_t) {}

// ---- standard ----

TStandardEncryptionKey::TStandardEncryptionKey(TBytes salt, int32_t keySizeBytes) {
  Salt = std::move(salt);
  KeySizeBytes = keySizeBytes;
  SpinCount = 50000;
  BlockSize = 16;
}

TBytes TStandardEncryptionKey::DeriveKey(THasher& hasher, const TBytes& finalHash) {
  // XORs the final hash into a 64-byte block of fill bytes and hashes the block; bytes past the
  // end of the hash keep the fill value.
  auto widened = [&](uint8_t fill) {
    TBytes block(HmacBlock, fill);
    for (size_t i = 0; i < finalHash.size() && i < block.size(); ++i) block[i] ^= finalHash[i];
    return hasher.Hash(block);
  };
  TBytes x = widened(0x36);
  const TBytes x2 = widened(0x5C);
  // With SHA-1 the two hashes give 40 bytes, cut to KeySizeBytes, so a 16-byte AES-128 key comes
  // from the first hash alone.
  x.insert(x.end(), x2.begin(), x2.end());
  x.resize(static_cast<size_t>(KeySizeBytes));
  return x;
}

TBytes TStandardEncryptionKey::DeriveIV(THasher&, std::span<const uint8_t>) { return TBytes(16, 0); }

// ---- agile ----

TBytes TAgileEncryptionKey::DeriveKey(THasher&, const TBytes& finalHash) {
  return TEncryptionUtils::PadArray(finalHash, static_cast<size_t>(KeySizeBytes), 0x36);
}

TBytes TAgileEncryptionKey::DeriveIV(THasher& hasher, std::span<const uint8_t> blockKey) {
  const size_t size = static_cast<size_t>(BlockSize);
  // Without a block key the IV is the salt itself, cut or padded with 0x36 to BlockSize. With one,
  // a 64-byte SHA-512 hash is cut to 16 bytes for AES.
  if (blockKey.empty()) return TEncryptionUtils::PadArray(Salt, size, 0x36);
  return TEncryptionUtils::PadArray(hasher.Hash(Salt, blockKey), size, 0x36);
}

void TAgileEncryptionKey::CalcDataIV(uint32_t segment) {
  auto hasher = CreateHasher();
  IV = DeriveIV(*hasher, TEncryptionUtils::Le32Bytes(segment));
}

// ---- CryptoAPI ----

TXls2003EncryptionKey::TXls2003EncryptionKey(TBytes salt, int32_t keySizeBytes) {
  Salt = std::move(salt);
  KeySizeBytes = keySizeBytes;
  SpinCount = 0;
}

TBytes TXls2003EncryptionKey::DeriveKey(THasher&, const TBytes& finalHash) { return finalHash; }

TBytes TXls2003EncryptionKey::DeriveIV(THasher&, std::span<const uint8_t>) { return {}; }

}  // namespace moravex
