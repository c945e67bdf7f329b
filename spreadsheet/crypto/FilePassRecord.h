// The FILEPASS record of an encrypted binary workbook: which encryption it names, the
// engine that decrypts the records after it, and the password check that opens it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/TextUtils.h"
#include "spreadsheet/core/ByteArray.h"
#include "spreadsheet/crypto/EncryptionEngine.h"

namespace moravex {

class TEncryptionData;

class TFilePassRecord {
 public:
  // The smallest bodies of the XOR and the RC4 (MD5) layouts.
  static constexpr size_t XorSize = 6;
  static constexpr size_t Rc4Size = 54;

  // body: the record's body as read. Too short for the fields its encryption type and
  // version need: XlsMessages 4 (the CryptoAPI layout is checked when its engine is made).
  explicit TFilePassRecord(std::span<const uint8_t> body);

  // 0 XOR obfuscation, 1 RC4 with an MD5 key, 2 CryptoAPI RC4.
  int32_t Get_EncryptionType() const;
  // The engine for the named encryption; the XOR engine derives its array from password
  // (empty: the default password). CryptoAPI headers this program does not read:
  // XlsMessages 54.
  std::unique_ptr<TEncryptionEngine> CreateEncryptionEngine(u16v password) const;

 private:
  TBytes FBody;
};

// Opens an encrypted workbook at its FILEPASS record: makes the engine with the holder's
// password, asks the holder's password handler once when that fails, and gives the holder
// the engine that verified. No holder, or no password that verifies: XlsMessages 52.
void ApplyFilePass(TEncryptionData* encryption, std::span<const uint8_t> body);

}  // namespace moravex
