#include "spreadsheet/xls/OldCodePage.h"

#include "platform/Encoding.h"

namespace moravex {

int32_t CodePageOfRecord(uint16_t word) {
  int32_t codePage = word;
  switch (word) {
    case 367:
      codePage = 20127;
      break;
    case 32768:
      codePage = 10000;
      break;
    case 32769:
      codePage = 1252;
      break;
    default:
      break;
  }
  return IsCodePageSupported(codePage) ? codePage : 1252;
}

}  // namespace moravex
