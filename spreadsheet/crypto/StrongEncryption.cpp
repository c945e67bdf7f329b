#include "spreadsheet/crypto/StrongEncryption.h"

#include <array>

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

uint32_t Dword(std::span<const uint8_t> body, size_t at) { return BitConverter::ToUInt32(body, static_cast<int64_t>(at)); }

TBytes Slice(std::span<const uint8_t> body, size_t at, size_t n) {
  return TBytes(body.begin() + static_cast<ptrdiff_t>(at), body.begin() + static_cast<ptrdiff_t>(at + n));
}

// The header size, once the body has room for the fixed fields in front of it.
size_t HeaderSize(std::span<const uint8_t> body) {
  if (body.size() < TStrongEncryption::HeaderAt) XlsMessages::ThrowException(TXlsErr::ExcelInvalid);
  const size_t h = Dword(body, 10) & 0xFFFF;
  if (body.size() < TStrongEncryption::HeaderAt + h + TStrongEncryption::VerifierPart)
    XlsMessages::ThrowException(TXlsErr::ExcelInvalid);
  if (h < TStrongEncryption::MinHeaderSize) Unsupported();
  return h;
}

// The header checks, in the order flags, cipher, hash; then the key size in bits: 40 to
// 128 as stored, anything else 40.
int32_t CheckSupportedAlgorithm(std::span<const uint8_t> body) {
  if (((Dword(body, 14) & 0xFFFF) & CheckedFlags) != CryptoApiFlag) Unsupported();
  if (Dword(body, 22) != Rc4Id) Unsupported();
  if (Dword(body, 26) != Sha1Id) Unsupported();
  const int32_t bits = static_cast<int32_t>(Dword(body, 30) & 0xFFFF);
  return bits >= MinKeyBits && bits <= MaxKeyBits ? bits : MinKeyBits;
}

}  // namespace

TStrongEncryption::TStrongEncryption(std::span<const uint8_t> filePass)
    : FKey([&] {
        const size_t h = HeaderSize(filePass);
        const int32_t bits = CheckSupportedAlgorithm(filePass);
        const size_t v = HeaderAt + h;
        if (Dword(filePass, v) != SaltSize || Dword(filePass, v + 36) != VerifierHashSize) Unsupported();
        return TXls2003EncryptionKey(Slice(filePass, v + 4, SaltSize), bits / 8);
      }()) {
  const size_t v = HeaderAt + HeaderSize(filePass);
  FVerifier.EncryptedVerifier = Slice(filePass, v + 20, 16);
  FVerifier.EncryptedVerifierHash = Slice(filePass, v + 40, VerifierHashSize);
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
