#include "platform/ErrorLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <system_error>

namespace moravex {

namespace fs = std::filesystem;

namespace {

// One writer at a time, so that entries from two threads never interleave or rotate the
// file twice.
std::mutex& LogMutex() {
  static std::mutex m;
  return m;
}

void AppendPadded(std::string& out, long long value, int width) {
  char buf[24];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  if (ec != std::errc()) return;
  for (auto n = end - buf; n < width; ++n) out += '0';
  out.append(buf, end);
}

// "2024-06-15T12:00:00Z": UTC, so that entries sort and compare across time zones.
std::string UtcTimestamp() {
  using namespace std::chrono;
  const auto now = floor<seconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day ymd{day};
  const hh_mm_ss<seconds> time{now - day};
  std::string s;
  AppendPadded(s, static_cast<int>(ymd.year()), 4);
  s += '-';
  AppendPadded(s, static_cast<unsigned>(ymd.month()), 2);
  s += '-';
  AppendPadded(s, static_cast<unsigned>(ymd.day()), 2);
  s += 'T';
  AppendPadded(s, time.hours().count(), 2);
  s += ':';
  AppendPadded(s, time.minutes().count(), 2);
  s += ':';
  AppendPadded(s, time.seconds().count(), 2);
  s += 'Z';
  return s;
}

// Writes all of Bytes, going on after a short write or an interruption.
bool WriteAll(int fd, std::string_view Bytes) {
  while (!Bytes.empty()) {
    const ssize_t n = ::write(fd, Bytes.data(), Bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    Bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Opens File for appending. Non-blocking, so that a name that turns out to be a pipe with
// no reader fails at once instead of hanging the program; anything but a regular file is
// refused. Returns -1 on failure.
int OpenForAppend(const fs::path& File, off_t& Size) {
  const int fd = ::open(File.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  Size = st.st_size;
  return fd;
}

}  // namespace

fs::path ErrorLogPath() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && *state == '/') return fs::path(state) / "moravex" / "moravex.log";
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0')
    return fs::path(home) / ".local" / "state" / "moravex" / "moravex.log";
  return fs::path();
}

std::string FormatErrorLogEntry(std::string_view Message) {
  std::string entry = UtcTimestamp();
  entry += ' ';
  const size_t start = entry.size();
  entry.append(Message);
  for (size_t i = start; i < entry.size(); ++i)
    if (entry[i] == '\n' || entry[i] == '\r') entry[i] = ' ';
  entry += '\n';
  return entry;
}

bool AppendErrorLogEntry(const fs::path& File, std::string_view Entry, std::uintmax_t Limit) noexcept {
  try {
    if (File.empty()) return false;
    const std::lock_guard<std::mutex> lock(LogMutex());
    std::error_code ec;
    fs::create_directories(File.parent_path(), ec);
    off_t size = 0;
    int fd = OpenForAppend(File, size);
    if (fd < 0) return false;
    if (size > 0 && static_cast<std::uintmax_t>(size) + Entry.size() > Limit) {
      // The older half is kept under another name; the new file starts with this entry.
      ::close(fd);
      fs::path older = File;
      older += ".1";
      fs::rename(File, older, ec);
      if (ec) fs::remove(File, ec);  // never let the file grow past its bound
      fd = OpenForAppend(File, size);
      if (fd < 0) return false;
    }
    const bool written = WriteAll(fd, Entry);
    return ::close(fd) == 0 && written;
  } catch (...) {
    return false;
  }
}

void LogError(std::string_view Message) noexcept {
  try {
    const std::string entry = FormatErrorLogEntry(Message);
    {
      // One write, so that the entry is not split by another process's output.
      const std::lock_guard<std::mutex> lock(LogMutex());
      WriteAll(STDERR_FILENO, "moravex: " + entry);
    }
    AppendErrorLogEntry(ErrorLogPath(), entry);
  } catch (...) {
    // Nothing of the caller's work may fail because its failure could not be logged.
  }
}

}  // namespace moravex
