// The numbered core error a call raises, for tests that check which error a bad input gets.
#pragma once

#include "spreadsheet/core/VadMessages.h"

namespace moravex::testing {

// The ErrorCode of the EVevoZedCoreException that f raises, or -1 when it raises none (any
// other exception passes through and fails the test).
template <typename F>
int CoreErrorCode(F&& f) {
  try {
    f();
  } catch (const EVevoZedCoreException& e) {
    return static_cast<int>(e.ErrorCode());
  }
  return -1;
}

}  // namespace moravex::testing
