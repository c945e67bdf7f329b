// The password holder of one open: made by the workbook object for each reader it tries,
// owned and freed by that reader.
//
// It copies the open password when it is made, so a handler that changes the settings
// later does not change what this open tries; an empty password stands for the built-in
// default password in every decryption path.
#pragma once

#include <memory>

#include "platform/TextUtils.h"
#include "spreadsheet/core/VevoZedObject.h"
#include "spreadsheet/crypto/EncryptionEngine.h"
#include "spreadsheet/crypto/Protection.h"

namespace moravex {

class TEncryptionData : public TVevoZedObject {
 public:
  // protection is the workbook object's settings, not owned; nullptr for none.
  explicit TEncryptionData(const TProtection* protection);
  ~TEncryptionData() override;
  TEncryptionData(const TEncryptionData&) = delete;
  TEncryptionData& operator=(const TEncryptionData&) = delete;

  const u16& Password() const { return FPassword; }
  void Set_Password(u16v password) { FPassword = u16(password); }

  // True when there are settings and they carry a password handler.
  bool AssignedOnPassword() const;
  // Asks the settings' handler for another password; does nothing without one.
  void OnPassword(TOnPasswordEventArgs& args) const;
  // The workbook object of the settings, or nullptr.
  TExcelFile* Get_Xls() const;

  // The engine that decrypts this open's records; nullptr until the reader picks one.
  TEncryptionEngine* Engine() const { return FEngine.get(); }
  void SetEngine(std::unique_ptr<TEncryptionEngine> engine) { FEngine = std::move(engine); }

 private:
  const TProtection* FProtection;
  u16 FPassword;
  std::unique_ptr<TEncryptionEngine> FEngine;
};

}  // namespace moravex
