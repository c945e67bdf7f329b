// Text as tests show it: gtest prints a UTF-16 string as escaped code units, so tests compare
// and report through UTF-8, where a failure reads as the text itself.
#pragma once

#include <string>

#include "platform/TextUtils.h"

namespace moravex::testing {

inline std::string U8(u16v s) { return Utf16ToUtf8(s); }

}  // namespace moravex::testing
