// The code page that the CODEPAGE record of the older binary formats names, as their 8-bit
// text is decoded with it.
#pragma once

#include <cstdint>

namespace moravex {

// 367 is ASCII, 32768 Mac Roman (10000), 32769 Windows-1252, 1200 UTF-16LE; any other word
// is the code page's own number. A page this machine cannot decode gives Windows-1252, so
// the file still opens (its text may then read wrong, never fail).
int32_t CodePageOfRecord(uint16_t word);

}  // namespace moravex
