// The numbered error a call raises, for tests that check which error a bad input or damaged
// record data gets: the core table's (CoreErrorCode) or the readers' (ReaderErrorCode).
#pragma once

#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/core/XlsMessages.h"

namespace moravex::testing {

// The ErrorCode of the E that f raises, or -1 when it raises none (any other exception
// passes through and fails the test).
template <typename E, typename F>
int ErrorCodeOf(F&& f) {
  try {
    f();
  } catch (const E& e) {
    return static_cast<int>(e.ErrorCode());
  }
  return -1;
}

template <typename F>
int CoreErrorCode(F&& f) {
  return ErrorCodeOf<EVevoZedCoreException>(f);
}

template <typename F>
int ReaderErrorCode(F&& f) {
  return ErrorCodeOf<EVevoZedXlsAdapterException>(f);
}

}  // namespace moravex::testing
