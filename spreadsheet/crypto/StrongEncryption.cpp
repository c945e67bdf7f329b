#include "spreadsheet/crypto/StrongEncryption.h"

#include <array>

#include "spreadsheet/core/BodyCursor.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/crypto/EncryptionUtils.h"

namespace moravex {

namespace {

constexpr uint32_t CryptoApiFlag = 0x04;
constexpr uint32_t CheckedFlags = 0x34;  // CryptoAPI, external, AES
constexpr uint32_t Rc4Id = 0x6801;
constexpr uint32_t Sha1Id = 0x8004;
constexpr uint32_t SaltSize = 16;
constexpr uint32_t VerifierHashSize = 20;
constexpr int32_t MinKeyBits = 40;
constexpr int32_t MaxKeyBits = 128;

[[noreturn]] void Unsupported() { XlsMessages::ThrowException(TXlsErr::UnsupportedEncryption); }

// The header size, once the body has room for the fixed fields in front of it.
size_t HeaderSize(std::span<const uint8_t> body) {
  TBodyCursor fields(body, TXlsErr::ExcelInvalid);
  fields.Require(TStrongEncryption::HeaderAt);
  const size_t h = fields.At(10).U32() & 0xFFFF;
  fields.Require(h + TStrongEncryption::VerifierPart);
  if (h < TStrongEncryption::MinHeaderSize) Unsupported();
  return h;
}

// The header checks, in the order flags, cipher, hash; then the key size in bits: 40 to
// 128 as stored, anything else 40. The header is there whole (HeaderSize).
int32_t CheckSupportedAlgorithm(std::span<const uint8_t> body) {
  TBodyCursor header(body, TXlsErr::ExcelInvalid);
  header.At(TStrongEncryption::HeaderAt);
  if (((header.U32() & 0xFFFF) & CheckedFlags) != CryptoApiFlag) Unsupported();
  header.Skip(4);
  if (header.U32() != Rc4Id) Unsupported();
  if (header.U32() != Sha1Id) Unsupported();
  const int32_t bits = static_cast<int32_t>(header.U32() & 0xFFFF);
  return bits >= MinKeyBits && bits <= MaxKeyBits ? bits : MinKeyBits;
}

// The verifier after the header: the salt's size, the salt, the encrypted verifier, the
// hash's size, the encrypted hash.
TBodyCursor Verifier(std::span<const uint8_t> body) {
  TBodyCursor fields(body, TXlsErr::ExcelInvalid);
  fields.At(TStrongEncryption::HeaderAt + HeaderSize(body));
  return fields;
}

}  // namespace

TStrongEncryption::TStrongEncryption(std::span<const uint8_t> filePass)
    : FKey([&] {
        TBodyCursor verifier = Verifier(filePass);
        const int32_t bits = CheckSupportedAlgorithm(filePass);
        const uint32_t saltSize = verifier.U32();
        const std::span<const uint8_t> salt = verifier.Bytes(SaltSize);
        verifier.Skip(16);
        if (saltSize != SaltSize || verifier.U32() != VerifierHashSize) Unsupported();
        return TXls2003EncryptionKey(MakeDynArray(salt), bits / 8);
      }()) {
  TBodyCursor verifier = Verifier(filePass);
  verifier.Skip(4 + SaltSize);
  FVerifier.EncryptedVerifier = MakeDynArray(verifier.Bytes(16));
  verifier.Skip(4);
  FVerifier.EncryptedVerifierHash = MakeDynArray(verifier.Bytes(VerifierHashSize));
}

bool TStrongEncryption::CheckHash(u16v password) {
  const bool verified =
      FVerifier.VerifyPass(password.empty() ? DefaultPassword : password, TEncryptionParameters(), FKey, 0);
  ForgetBlock();
  return verified;
}

void TStrongEncryption::MakeKey(uint32_t block) {
  const auto number = TEncryptionUtils::Le32Bytes(block);
  FKey.CalcKey(number);
  Cipher().PrepareKey(Xls2003Rc4Key(FKey));
}

}  // namespace moravex
