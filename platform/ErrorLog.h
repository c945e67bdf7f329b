// The program's error log: what went wrong, with its reason, where a user or a developer can
// find it after the message box is gone. Every entry goes to standard error and is appended
// to a file in the user's state folder; the log is always on (unlike the per-row scan trace,
// which the user switches on).
//
// The file is bounded: before an entry would take it past its limit it is renamed to
// "<name>.1" (replacing an older one) and a new file is begun, so the log never holds more
// than about twice the limit on disk and the latest entries are always kept.
//
// Writing never throws and never fails the caller: a folder that cannot be made or a file
// that cannot be written loses the file's copy of the entry only. Safe to call from any
// thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace moravex {

// Size past which the log file is rotated.
inline constexpr std::uintmax_t kErrorLogLimit = 1024 * 1024;

// "$XDG_STATE_HOME/moravex/moravex.log"; when that variable is unset, empty or not an absolute
// path (as the XDG rules say to ignore it), "$HOME/.local/state/moravex/moravex.log". Empty
// when neither gives a folder. Read from the environment at every call.
std::filesystem::path ErrorLogPath();

// One entry as it is written: "<UTC time> <message>" on one line (line breaks inside the
// message become spaces, so that every entry is one line), ended by "\n".
std::string FormatErrorLogEntry(std::string_view Message);

// Appends one entry to File, rotating it first when the entry would take it past Limit.
// Creates the folder when missing. Returns whether the entry was written.
bool AppendErrorLogEntry(const std::filesystem::path& File, std::string_view Entry,
                         std::uintmax_t Limit = kErrorLogLimit) noexcept;

// Writes Message (UTF-8) to standard error and to the file at ErrorLogPath().
void LogError(std::string_view Message) noexcept;

}  // namespace moravex
