// The numbered reader error a call raises, for tests that check which error damaged
// record data gets.
#pragma once

#include "spreadsheet/core/XlsMessages.h"

namespace moravex::testing {

// The ErrorCode of the EVevoZedXlsAdapterException that f raises, or -1 when it raises
// none (any other exception passes through and fails the test).
template <typename F>
int ReaderErrorCode(F&& f) {
  try {
    f();
  } catch (const EVevoZedXlsAdapterException& e) {
    return static_cast<int>(e.ErrorCode());
  }
  return -1;
}

}  // namespace moravex::testing
