// The settings the QFX writer reads, as TOFXParser's setters leave them: one record for the
// process, read by every record written.
#pragma once

#include "platform/TextUtils.h"

namespace moravex {

inline constexpr char16_t kInitialBankID[] = u"122000661";
inline constexpr char16_t kInitialAccountID[] = u"10000001";

struct TWriterSettings {
  u16 Encoding = u"Western";
  bool Western = true;  // Encoding is "Western": asked for every record
  u16 DefaultCurrency = u"USD";
  bool ForceCurrency = false;
  u16 DefaultBankID = kInitialBankID;
  bool KeepAsInSource = false;
  u16 BranchID;
  u16 DefaultAccountID = kInitialAccountID;
  u16 DefaultAccountType = u"CHECKING";
  bool NonNumericChecks = true;
  bool DeterministicReference = false;
  bool GenerateUniqueReference = false;
  bool AddDescriptionToPayee = false;
  bool CloseAllTags = false;
  bool LimitMemo = true;
  int MemoLimit = 63;
  double Balance = 0;
  bool BalanceGiven = false;
  bool SplitSeparate = true;
  int OFXVersion = 0;
  int QFXVersion = -3;
  u16 BankingINTUBID;
  u16 CreditCardINTUBID;
  u16 InvestmentINTUBID;
};

// The one record; inline so that the writer's per-record reads stay a load.
inline TWriterSettings& WriterSettings() {
  static TWriterSettings s;
  return s;
}

}  // namespace moravex
