// Whether a text needs 16-bit characters where a BIFF string stores it. The string value
// (TExcelString) picks its stored width by this and the record string routines (StrOps)
// answer IsWide with it, so both decide the width alike.
#pragma once

#include <algorithm>

#include "platform/TextUtils.h"

namespace moravex {

// A character above U+00FF has no one-byte form.
inline bool HasWideChars(u16v text) {
  return std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 0xFF; });
}

}  // namespace moravex
