// The one reset of what the statement code keeps program-wide: the account and security
// registries, the QFX writer's settings, the no-body-detection switch and the date
// recogniser. Tests and fuzz targets call it so that nothing one run made reaches the next.
//
// The date recogniser takes its current year from the clock, so a caller that fixes the clock
// does so before resetting. Rows that refer to accounts (a converter's list, a grid) are
// freed before the registry is emptied.
#pragma once

#include "statement/CSVDetect.h"
#include "statement/DateHelper.h"
#include "statement/OFXParser.h"
#include "statement/ParsedTransaction.h"

namespace moravex::testing {

inline void ResetProgramState() {
  TParsedAccount::ClearRegistry();
  ClearSecurities();
  TOFXParser::ResetSettings();
  SetNoBodyDetection(false);
  TDateHelper::Reset();
}

// Resets at the start and again at the end of a scope (a test body, one fuzz input).
class TProgramStateScope {
 public:
  TProgramStateScope() { ResetProgramState(); }
  ~TProgramStateScope() { ResetProgramState(); }
  TProgramStateScope(const TProgramStateScope&) = delete;
  TProgramStateScope& operator=(const TProgramStateScope&) = delete;
};

}  // namespace moravex::testing
