#include "platform/Clock.h"

#include <sys/time.h>
#include <time.h>

#include <atomic>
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

// Whether a clock is fixed: read first by Now, which a writer calls for every record, so that
// the system clock is read without taking the lock.
std::atomic<bool> gFixedSet{false};

std::optional<TFixedClock> CurrentFixed() {
  if (!gFixedSet.load(std::memory_order_acquire)) return std::nullopt;
  std::lock_guard<std::mutex> lock(ClockMutex());
  return Fixed();
}

// The local date and time of day of a second of the system clock, as the C library's zone
// rules in force gave them.
struct TLocalSecond {
  time_t Secs = 0;
  // The zone the rules were read for (what tzset leaves behind): a zone read again between
  // two readings of one second is looked at again.
  const char* ZoneNames[2] = {nullptr, nullptr};
  long ZoneOffset = 0;
  int Daylight = 0;
  bool Known = false;
  TDateTime Date = 0;
  int Hour = 0, Minute = 0, Second = 0;
};

// Whether Second holds Secs under the zone rules in force now.
bool SameSecond(const TLocalSecond& Second, time_t Secs) {
  return Second.Known && Second.Secs == Secs && Second.ZoneNames[0] == tzname[0] &&
         Second.ZoneNames[1] == tzname[1] && Second.ZoneOffset == timezone && Second.Daylight == daylight;
}

TDateTime SystemNow() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  // A writer reads the clock for every record it gives an identifier, many times a second:
  // the local date and time of a second are found once, the milliseconds added each time.
  thread_local TLocalSecond second;
  if (!SameSecond(second, ts.tv_sec)) {
    second.Known = false;
    time_t secs = ts.tv_sec;
    struct tm local {};
    if (!localtime_r(&secs, &local)) return 0;
    if (!TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, second.Date)) return 0;
    // A leap second (tm_sec 60) is shown as the last second of its minute.
    second.Hour = local.tm_hour;
    second.Minute = local.tm_min;
    second.Second = local.tm_sec > 59 ? 59 : local.tm_sec;
    // Read after localtime_r, which sets up the zone on its first use.
    second.ZoneNames[0] = tzname[0];
    second.ZoneNames[1] = tzname[1];
    second.ZoneOffset = timezone;
    second.Daylight = daylight;
    second.Secs = ts.tv_sec;
    second.Known = true;
  }
  TDateTime time = 0;
  const int msec = static_cast<int>(ts.tv_nsec / 1000000);
  TryEncodeTime(second.Hour, second.Minute, second.Second, msec, time);
  return second.Date + time;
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
  gFixedSet.store(clock.has_value(), std::memory_order_release);
}

}  // namespace moravex
