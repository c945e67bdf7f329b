// Fixed message texts of the program's windows.
#pragma once

namespace moravex {

inline constexpr char16_t SCannotSaveToFile[] = u"Cannot save to this file";
inline constexpr char16_t SCannotCopyToClipboard[] = u"Cannot copy to clipboard";
inline constexpr char16_t SCannotOpenFile[] =
    u"Cannot open the file. If you have it opened in Excel, please close there and try again.";

// Shown when a statement gave no transaction (no table found, empty or not text); the
// file's name follows on its own line.
inline constexpr char16_t SNoTransactionsFound[] = u"No transactions were found in this file:";

// Shown once when the settings file cannot be written; the reason follows on its own line.
inline constexpr char16_t SCannotSaveSettings[] =
    u"Your settings cannot be saved. They are kept until the program closes.";

}  // namespace moravex
