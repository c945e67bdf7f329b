// Lower-casing that never depends on the user's locale.
//
// Keys that name things inside a file (package part names, content types, sheet-name
// lookups) must compare the same on every machine: under a Turkish default locale a
// locale-aware mapping turns "I" into dotless "ı", so "BIN" and "bin" would no longer
// meet and a part would be missed. These functions use the root locale's simple mapping:
// one code point in, one code point out, so lengths and positions stay valid.
#pragma once

#include "platform/TextUtils.h"

namespace moravex {

// s with every code point mapped by the root locale's simple lower-case mapping
// ("I" -> "i" always). Unpaired surrogates stay as they are.
u16 RootLowerCase(u16v s);

// One BMP code unit mapped the same way (a surrogate unit stays as it is).
char16_t RootLowerCaseChar(char16_t c);

}  // namespace moravex
