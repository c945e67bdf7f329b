// Today, now and the local UTC offset, from the system clock unless a test fixes them.
#pragma once

#include <optional>

#include "platform/DateTime.h"

namespace moravex {

// Local date and time.
TDateTime Now();
TDateTime Today();  // whole day of Now()
// Minutes to add to UTC to get local time, at the given local date-time (so summer and
// winter differ). Without an argument, at Now().
int UtcOffsetMinutes();
int UtcOffsetMinutes(TDateTime localTime);

// Fixes the clock for tests. A fixed offset applies to every date; without one the
// machine's time zone (TZ) answers UtcOffsetMinutes.
struct TFixedClock {
  TDateTime now = 0;
  std::optional<int> utcOffsetMinutes;
};
void SetFixedClock(std::optional<TFixedClock> clock);

}  // namespace moravex
