// One line of the bank directory file that ships with the program: tab-separated fields
// giving a bank's identifier, name, status and the services it offers. Reading a line needs
// no window, so the parser lives here, apart from the window that lists the banks.
#pragma once

#include "platform/TextUtils.h"

namespace moravex {

// Shown as the supported account kinds of a bank that offers no web connect download.
inline constexpr char16_t SBankNotAllowed[] = u"NOT ALLOWED, MIGHT NOT IMPORT";

// What one directory line gives.
struct TFiDirEntry {
  u16 id;    // field 0, as the file has it (blanks included)
  u16 name;  // field 3
  // The account kinds the bank supports, comma-separated ("CHECKING,SAVINGS,CREDITLINE",
  // "CREDITCARD", "INVESTMENT"), or SBankNotAllowed when it offers none of them.
  u16 supports;
};

// Reads one line. Returns false, leaving entry unspecified, for a line that lists no bank:
// a blank line, or a bank whose status (fields 7 to 9) says it is no longer active. Missing
// fields count as empty; a line without tabs is all id. Never throws on any input.
bool ParseDirectoryLine(u16v line, TFiDirEntry& entry);

}  // namespace moravex
