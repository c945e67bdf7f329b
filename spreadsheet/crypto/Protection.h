// The workbook object's protection settings: the password to open encrypted workbooks with
// and the handler asked for another one when it does not verify.
//
// The converter sets neither, so every encrypted workbook is tried with the empty password,
// which the decryption paths read as the built-in default password.
#pragma once

#include <functional>

#include "platform/TextUtils.h"
#include "spreadsheet/core/VevoZedObject.h"

namespace moravex {

class TExcelFile;

// What a password handler is given: the workbook object being opened, and the password to
// try next, which the handler sets (empty until it does).
struct TOnPasswordEventArgs {
  TExcelFile* Xls = nullptr;
  u16 Password;
};

using TOnPasswordEvent = std::function<void(TOnPasswordEventArgs&)>;

// One per workbook object, made and freed with it.
class TProtection : public TVevoZedObject {
 public:
  // owner is the workbook object that holds these settings; it may be nullptr.
  explicit TProtection(TExcelFile* owner) : FOwner(owner) {}

  TExcelFile* Get_Owner() const { return FOwner; }
  const u16& Get_OpenPassword() const { return FOpenPassword; }
  void Set_OpenPassword(u16v password) { FOpenPassword = u16(password); }

  bool HasOnPassword() const { return static_cast<bool>(FOnPassword); }
  void Set_OnPassword(TOnPasswordEvent handler) { FOnPassword = std::move(handler); }
  // Calls the handler when one is set; otherwise the arguments stay as they are.
  void DoOnPassword(TOnPasswordEventArgs& args) const {
    if (FOnPassword) FOnPassword(args);
  }

 private:
  TExcelFile* FOwner;
  u16 FOpenPassword;
  TOnPasswordEvent FOnPassword;
};

}  // namespace moravex
