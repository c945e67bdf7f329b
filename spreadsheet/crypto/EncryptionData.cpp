/*
 * Forwards password requests and the owner lookup to the optional protection settings, giving
 * false, nothing or nullptr when there are none.
 */
#include "spreadsheet/crypto/EncryptionData.h"

namespace moravex {

// With no settings, the copied password starts empty.
TEncryptionData::TEncryptionData(const TProtection* protection)
    : FProtection(protection), FPassword(protection ? protection->Get_OpenPassword() : u16()) {}

TEncryptionData::~TEncryptionData() = default;

bool TEncryptionData::AssignedOnPassword() const {
  return FProtection != nullptr && FProtection->HasOnPassword();
}

void TEncryptionData::OnPassword(TOnPasswordEventArgs& args) const {
  if (FProtection) FProtection->DoOnPassword(args);
}

TExcelFile* TEncryptionData::Get_Xls() const { return FProtection ? FProtection->Get_Owner() : nullptr; }

}  // namespace moravex
