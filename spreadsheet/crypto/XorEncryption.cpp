#include "spreadsheet/crypto/XorEncryption.h"

#include <bit>

#include "spreadsheet/core/XlsMessages.h"

namespace moravex {

namespace {

constexpr size_t MaxPasswordLength = 15;

// The bytes that fill the array after a password shorter than 16 characters.
constexpr std::array<uint8_t, 15> PadArray = {0xBB, 0xFF, 0xFF, 0xBA, 0xFF, 0xFF, 0xB9, 0x80,
                                              0x00, 0xBE, 0x0F, 0x00, 0xBF, 0x0F, 0x00};

// The password the derivations work on: the default for an empty one, at most 15 characters.
u16v Effective(u16v password) {
  if (password.empty()) return DefaultPassword;
  if (password.size() > MaxPasswordLength) XlsMessages::ThrowException(TXlsErr::PasswordTooLong);
  return password;
}

uint16_t Rotl16(uint16_t v) { return std::rotl(v, 1); }

}  // namespace

TXorEncryption::TXorEncryption(uint16_t key, u16v password, uint16_t verifier)
    : FKey(key), FVerifier(verifier), FXorArray(CalcKeySeq(key, password)) {}

uint16_t TXorEncryption::CalcHash(u16v password) {
  password = Effective(password);
  uint32_t h = 0;
  for (size_t i = 0; i < password.size(); ++i) {
    // Character i is shifted left by i + 1, and its bits above 15 fold back into the low ones, so
    // h stays within 15 bits until the final XOR.
    const uint32_t v = uint32_t(password[i]) << (i + 1);
    h ^= (v & 0x7FFF) | (v >> 15);
  }
  h ^= static_cast<uint32_t>(password.size()) ^ 0xCE4B;
  return static_cast<uint16_t>(h);
}

uint16_t TXorEncryption::CalcKey(u16v password) {
  password = Effective(password);
  uint16_t k = 0, a = 0x8000, b = 0xFFFF;
  // Characters are taken from last to first, each for 8 steps. a and b therefore advance even on
  // the top bit, which the 0x7F mask always leaves zero.
  for (size_t n = password.size(); n-- > 0;) {
    uint16_t c = password[n] & 0x7F;
    for (int bit = 0; bit < 8; ++bit) {
      a = Rotl16(a);
      if (a & 1) a ^= 0x1020;
      b = Rotl16(b);
      if (b & 1) b ^= 0x1020;
      if (c & 1) k ^= a;
      c >>= 1;
    }
  }
  return k ^ b;
}

TXorEncryption::TXorArray TXorEncryption::CalcKeySeq(uint16_t key, u16v password) {
  password = Effective(password);
  TXorArray seq{};
  // Effective keeps the size within 1..15, so the pad index i - size stays within PadArray's 15
  // entries.
  for (size_t i = 0; i < seq.size(); ++i)
    seq[i] = i < password.size() ? static_cast<uint8_t>(password[i]) : PadArray[i - password.size()];
  for (size_t j = 0; j < seq.size(); j += 2) {
    // Even bytes take the key's low byte, and odd bytes take its high byte.
    seq[j] ^= static_cast<uint8_t>(key);
    seq[j + 1] ^= static_cast<uint8_t>(key >> 8);
  }
  for (uint8_t& b : seq) b = std::rotl(b, 2);
  return seq;
}

bool TXorEncryption::CheckHash(u16v password) {
  return CalcHash(password) == FVerifier && CalcKey(password) == FKey;
}

void TXorEncryption::Decode(std::span<uint8_t> body, int64_t streamOffset) {
  // For example, offset 100 with 20 bytes starts at index 120 mod 16 = 8.
  size_t index = static_cast<size_t>((static_cast<uint64_t>(streamOffset) + body.size()) % 16);
  for (uint8_t& b : body) {
    b = std::rotl(b, 3) ^ FXorArray[index];
    index = (index + 1) % 16;
  }
}

}  // namespace moravex
