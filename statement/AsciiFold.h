// The ASCII stand-ins the "Western" output writes for characters beyond ASCII, so that the
// file reads the same in every program that assumes 7-bit text.
#pragma once

#include "platform/TextUtils.h"

namespace moravex {

// Appends the ASCII stand-in of one non-ASCII unit c to out: the base letter of an accented
// Latin letter (two letters for the ligatures and the like: "AE", "ss"), the plain form of
// typographic punctuation and spaces ("...", "-", "'", '"', " "), "?" for anything else.
void AppendAsciiFold(char16_t c, u16& out);

}  // namespace moravex
