#include "platform/Clock.h"

#include <sys/time.h>
#include <time.h>

#include <cerrno>
#include <cmath>
#include <mutex>

namespace moravex {

namespace {

std::mutex& ClockMutex() {
  static std::mutex m;
  return m;
}

std::optional<TFixedClock>& Fixed() {
  static std::optional<TFixedClock> fixed;
  return fixed;
}

std::optional<TFixedClock> CurrentFixed() {
  std::lock_guard<std::mutex> lock(ClockMutex());
  return Fixed();
}

TDateTime SystemNow() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  time_t secs = ts.tv_sec;
  struct tm local {};
  if (!localtime_r(&secs, &local)) return 0;
  TDateTime date = 0, time = 0;
  const int msec = static_cast<int>(ts.tv_nsec / 1000000);
  // A leap second (tm_sec 60) is shown as the last second of its minute.
  if (!TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date)) return 0;
  TryEncodeTime(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec, msec, time);
  return date + time;
}

// Offset of the machine's time zone at a local date-time: mktime settles whether summer
// time is in force (tm_isdst = -1) and reports the offset in tm_gmtoff.
std::optional<int> ZoneOffsetAt(TDateTime localTime) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  DecodeDate(localTime, y, mo, d);
  if (y == 0) return std::nullopt;
  DecodeTime(localTime, h, mi, s, ms);
  struct tm t {};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  t.tm_isdst = -1;
  errno = 0;
  time_t r = mktime(&t);
  if (r == static_cast<time_t>(-1) && errno != 0) return std::nullopt;
  return static_cast<int>(t.tm_gmtoff / 60);
}

}  // namespace

TDateTime Now() {
  if (auto f = CurrentFixed()) return f->now;
  return SystemNow();
}

TDateTime Today() { return DateOf(Now()); }

int UtcOffsetMinutes() { return UtcOffsetMinutes(Now()); }

int UtcOffsetMinutes(TDateTime localTime) {
  if (auto f = CurrentFixed(); f && f->utcOffsetMinutes) return *f->utcOffsetMinutes;
  if (auto o = ZoneOffsetAt(localTime)) return *o;
  // A date the C library cannot place (far outside its range) takes today's offset.
  if (auto o = ZoneOffsetAt(SystemNow())) return *o;
  return 0;
}

void SetFixedClock(std::optional<TFixedClock> clock) {
  std::lock_guard<std::mutex> lock(ClockMutex());
  Fixed() = clock;
}

}  // namespace moravex
