// TOFXParser's setters and getters of the writer's settings.
#include "platform/TextUtils.h"
#include "statement/OFXParser.h"
#include "statement/OFXWriterSettings.h"

namespace moravex {

namespace {
// Every setter and getter below goes through this reference, so they all read and write the
// TWriterSettings object that WriterSettings() returns.
TWriterSettings& Settings() { return WriterSettings(); }
}  // namespace

// Western is true only for the exact, case-sensitive string "Western". Any other encoding name
// clears it.
void TOFXParser::SetEncoding(u16v value) {
  Settings().Encoding = value;
  Settings().Western = value == u"Western";
}
void TOFXParser::SetDefaultCurrency(u16v value) { Settings().DefaultCurrency = value; }
u16 TOFXParser::GetDefaultCurrency() { return Settings().DefaultCurrency; }
// This also overwrites DefaultCurrency, so GetDefaultCurrency returns the forced currency
// afterwards.
void TOFXParser::SetForceCurrency(bool Force, u16v Currency) {
  Settings().ForceCurrency = Force;
  Settings().DefaultCurrency = Currency;
}
// Blank input falls back to kInitialBankID instead of storing an empty ID. For example, "  " trims
// to "" and stores kInitialBankID.
void TOFXParser::SetDefaultBankID(u16v value) {
  u16 v = Trim(value);
  Settings().DefaultBankID = v.empty() ? u16(kInitialBankID) : v;
}
u16 TOFXParser::GetDefaultBankID() { return Settings().DefaultBankID; }
void TOFXParser::SetKeepAsInSource(bool value) { Settings().KeepAsInSource = value; }
// Unlike the bank and account IDs, a blank branch has no fallback and is stored empty.
void TOFXParser::SetBranchID(u16v value) { Settings().BranchID = Trim(value); }
// This uses the same blank-to-default rule as SetDefaultBankID, with kInitialAccountID as the
// fallback.
void TOFXParser::SetDefaultAccountID(u16v value) {
  u16 v = Trim(value);
  Settings().DefaultAccountID = v.empty() ? u16(kInitialAccountID) : v;
}
u16 TOFXParser::GetDefaultAccountID() { return Settings().DefaultAccountID; }
void TOFXParser::SetDefaultAccountType(u16v value) { Settings().DefaultAccountType = value; }
u16 TOFXParser::GetDefaultAccountType() { return Settings().DefaultAccountType; }
void TOFXParser::SetNonNumericChecks(bool value) { Settings().NonNumericChecks = value; }
void TOFXParser::SetDeterministicReference(bool value) { Settings().DeterministicReference = value; }
void TOFXParser::SetGenerateUniqueReference(bool value) { Settings().GenerateUniqueReference = value; }
void TOFXParser::SetAddDescriptionToPayee(bool value) { Settings().AddDescriptionToPayee = value; }
void TOFXParser::SetCloseAllTags(bool value) { Settings().CloseAllTags = value; }
// MemoLimit is stored even when value is false.
void TOFXParser::SetLimitMemo(bool value, int limit) {
  Settings().LimitMemo = value;
  Settings().MemoLimit = limit;
}
// Nothing here clears BalanceGiven once it is set. Only ResetSettings replaces it.
void TOFXParser::SetBalance(double value) {
  Settings().Balance = value;
  Settings().BalanceGiven = true;
}
void TOFXParser::MakeSplitTransactionsSeparate(bool value) { Settings().SplitSeparate = value; }
void TOFXParser::SetOFXVersion(int value) { Settings().OFXVersion = value; }
void TOFXParser::SetQFXVersion(int value) { Settings().QFXVersion = value; }
void TOFXParser::SetDefaultBankingINTUBID(u16v value) { Settings().BankingINTUBID = value; }
void TOFXParser::SetDefaultCreditCardINTUBID(u16v value) { Settings().CreditCardINTUBID = value; }
void TOFXParser::SetDefaultInvestmentINTUBID(u16v value) { Settings().InvestmentINTUBID = value; }
u16 TOFXParser::GetDefaultBankingINTUBID() { return Settings().BankingINTUBID; }
u16 TOFXParser::GetDefaultCreditCardINTUBID() { return Settings().CreditCardINTUBID; }
u16 TOFXParser::GetDefaultInvestmentINTUBID() { return Settings().InvestmentINTUBID; }

// A fresh TWriterSettings replaces every field at once, including BalanceGiven and the stored IDs.
void TOFXParser::ResetSettings() { Settings() = TWriterSettings{}; }

}  // namespace moravex
