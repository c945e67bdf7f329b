#include "spreadsheet/crypto/FilePassRecord.h"

#include <algorithm>

#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/crypto/EncryptionData.h"
#include "spreadsheet/crypto/StandardEncryption.h"
#include "spreadsheet/crypto/StrongEncryption.h"
#include "spreadsheet/crypto/XorEncryption.h"

namespace moravex {

namespace {

uint16_t Word(const TBytes& body, size_t at) { return BitConverter::ToUInt16(body, static_cast<int64_t>(at)); }

TStandardEncryption::TBlock16 Block16(const TBytes& body, size_t at) {
  TStandardEncryption::TBlock16 block{};
  std::copy_n(body.begin() + static_cast<ptrdiff_t>(at), block.size(), block.begin());
  return block;
}

}  // namespace

TFilePassRecord::TFilePassRecord(std::span<const uint8_t> body) : FBody(body.begin(), body.end()) {
  // The type and version words come first in every layout.
  size_t needed = 4;
  if (FBody.size() >= 4) {
    if (Word(FBody, 0) == 0)
      needed = XorSize;
    else if (Word(FBody, 2) == 1)
      needed = Rc4Size;
  }
  if (FBody.size() < needed) XlsMessages::ThrowException(TXlsErr::ExcelInvalid);
}

int32_t TFilePassRecord::Get_EncryptionType() const {
  if (Word(FBody, 0) == 0) return 0;
  return Word(FBody, 2) == 1 ? 1 : 2;
}

std::unique_ptr<TEncryptionEngine> TFilePassRecord::CreateEncryptionEngine(u16v password) const {
  switch (Get_EncryptionType()) {
    case 0:
      return std::make_unique<TXorEncryption>(Word(FBody, 2), password, Word(FBody, 4));
    case 1:
      return std::make_unique<TStandardEncryption>(Block16(FBody, 6), Block16(FBody, 22), Block16(FBody, 38));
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
    engine = filePass.CreateEncryptionEngine(encryption->Password());
    verified = engine->CheckHash(encryption->Password());
  }
  if (!verified) XlsMessages::ThrowException(TXlsErr::InvalidPassword);
  encryption->SetEngine(std::move(engine));
}

}  // namespace moravex
