/*
 * Reads a binary workbook's FILEPASS record body and builds the matching decryption engine. The
 * constructor copies the body and checks that it is long enough for its layout, so later reads by
 * Get_EncryptionType and CreateEncryptionEngine stay inside it. ApplyFilePass connects this to the
 * workbook's encryption holder. It builds an engine with the holder's password and checks it, asks
 * the password handler once if that fails, and hands over the engine that verified.
 */
#include "spreadsheet/crypto/FilePassRecord.h"

#include <algorithm>

#include "spreadsheet/core/BodyCursor.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/crypto/EncryptionData.h"
#include "spreadsheet/crypto/StandardEncryption.h"
#include "spreadsheet/crypto/StrongEncryption.h"
#include "spreadsheet/crypto/XorEncryption.h"

namespace moravex {

namespace {

// The record is checked whole when it is made: a read past it can only be the program's.
TBodyCursor Fields(const TBytes& body, size_t at) {
  TBodyCursor fields(body, TXlsErr::ExcelInvalid);
  fields.At(at);
  return fields;
}

// Copies the next 16 bytes into a fixed block and moves the cursor past them.
TStandardEncryption::TBlock16 NextBlock(TBodyCursor& fields) {
  TStandardEncryption::TBlock16 block{};
  const std::span<const uint8_t> bytes = fields.Bytes(block.size());
  std::copy(bytes.begin(), bytes.end(), block.begin());
  return block;
}

}  // namespace

TFilePassRecord::TFilePassRecord(std::span<const uint8_t> body) : FBody(body.begin(), body.end()) {
  // The type and version words come first in every layout; they tell how long it is.
  TBodyCursor fields = Fields(FBody, 0);
  const uint16_t type = fields.U16();
  const uint16_t version = fields.U16();
  // Version 1 needs 6 header bytes followed by a 16-byte salt, verifier and verifier hash: 6 + 48
  // = 54. Any other nonzero type needs only the two words read here.
  fields.At(0).Require(type == 0 ? XorSize : version == 1 ? Rc4Size : 4);
}

int32_t TFilePassRecord::Get_EncryptionType() const {
  TBodyCursor fields = Fields(FBody, 0);
  if (fields.U16() == 0) return 0;
  // For a nonzero type, the version word chooses RC4 with MD5 when it is 1 and CryptoAPI for any
  // other value.
  return fields.U16() == 1 ? 1 : 2;
}

std::unique_ptr<TEncryptionEngine> TFilePassRecord::CreateEncryptionEngine(u16v password) const {
  TBodyCursor fields = Fields(FBody, 2);
  switch (Get_EncryptionType()) {
    case 0: {
      // Read in a statement of its own so the key comes before the hash word; the order of two
      // reads inside one argument list is unspecified.
      const uint16_t key = fields.U16();
      return std::make_unique<TXorEncryption>(key, password, fields.U16());
    }
    case 1: {
      // Skips to offset 6, where the salt starts.
      fields.At(6);
      const TStandardEncryption::TBlock16 salt = NextBlock(fields);
      // Separate statements fix the read order as salt, verifier, then verifier hash.
      const TStandardEncryption::TBlock16 verifier = NextBlock(fields);
      return std::make_unique<TStandardEncryption>(salt, verifier, NextBlock(fields));
    }
    default:
      return std::make_unique<TStrongEncryption>(FBody);
  }
}

void ApplyFilePass(TEncryptionData* encryption, std::span<const uint8_t> body) {
  if (encryption == nullptr) XlsMessages::ThrowException(TXlsErr::InvalidPassword);
  const TFilePassRecord filePass(body);
  // A second FILEPASS replaces the engine of the first.
  encryption->SetEngine(nullptr);
  auto engine = filePass.CreateEncryptionEngine(encryption->Password());
  bool verified = engine->CheckHash(encryption->Password());
  if (!verified && encryption->AssignedOnPassword()) {
    TOnPasswordEventArgs args;
    args.Xls = encryption->Get_Xls();
    encryption->OnPassword(args);
    encryption->Set_Password(args.Password);
    // The engine is rebuilt because the XOR engine derives its array from the password when it is
    // made.
    engine = filePass.CreateEncryptionEngine(encryption->Password());
    verified = engine->CheckHash(encryption->Password());
  }
  if (!verified) XlsMessages::ThrowException(TXlsErr::InvalidPassword);
  encryption->SetEngine(std::move(engine));
}

}  // namespace moravex
