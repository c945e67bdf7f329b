#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

namespace moravex {
namespace {

// Runs each test in a known time zone and leaves the clock unfixed afterwards. The zone
// is given by its POSIX rule so that the test does not need the machine's zone files.
class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = getenv("TZ");
    if (tz) FSavedTz = tz;
    FHadTz = tz != nullptr;
    UseZone("CET-1CEST,M3.5.0,M10.5.0/3");  // Central Europe: +60 in winter, +120 in summer
  }
  void TearDown() override {
    SetFixedClock(std::nullopt);
    if (FHadTz)
      setenv("TZ", FSavedTz.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  static void UseZone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }

 private:
  std::string FSavedTz;
  bool FHadTz = false;
};

TEST_F(ClockTest, OffsetFollowsSummerTimeAtTheGivenDate) {
  struct Case {
    int y, m, d, h;
    int offset;
  } cases[] = {
      {2024, 1, 15, 12, 60}, {2024, 7, 15, 12, 120}, {2024, 3, 31, 1, 60},
      {2024, 3, 31, 4, 120}, {2024, 10, 27, 4, 60},  {1990, 12, 24, 18, 60},
  };
  for (const auto& c : cases)
    EXPECT_EQ(UtcOffsetMinutes(EncodeDate(c.y, c.m, c.d) + EncodeTime(c.h, 0, 0, 0)), c.offset)
        << c.y << "-" << c.m << "-" << c.d << " " << c.h;
}

TEST_F(ClockTest, FixedClockOverridesNowAndOptionallyTheOffset) {
  const TDateTime winter = EncodeDate(2024, 1, 15) + EncodeTime(9, 30, 0, 0);
  const TDateTime summer = EncodeDate(2024, 7, 15) + EncodeTime(9, 30, 0, 0);

  SetFixedClock(TFixedClock{summer, std::nullopt});
  EXPECT_EQ(Now(), summer);
  EXPECT_EQ(Today(), EncodeDate(2024, 7, 15));
  EXPECT_EQ(UtcOffsetMinutes(), 120);       // the zone answers at the fixed now
  EXPECT_EQ(UtcOffsetMinutes(winter), 60);

  SetFixedClock(TFixedClock{winter, -300});
  EXPECT_EQ(Now(), winter);
  EXPECT_EQ(UtcOffsetMinutes(), -300);
  EXPECT_EQ(UtcOffsetMinutes(summer), -300);  // a fixed offset applies to every date

  SetFixedClock(std::nullopt);
  EXPECT_NE(Now(), winter);
}

TEST_F(ClockTest, UnfixedNowIsTheSystemClockInLocalTime) {
  UseZone("UTC0");
  const double before = static_cast<double>(time(nullptr)) / 86400.0 + 25569.0;
  const TDateTime now = Now();
  // time() may read a coarse clock that lags the precise one by a tick: at a second's turn it
  // can still give the second before, so the bound leaves it one more second.
  const double after = static_cast<double>(time(nullptr) + 2) / 86400.0 + 25569.0;
  EXPECT_GE(now, before);
  EXPECT_LE(now, after);
  EXPECT_EQ(Today(), std::floor(Now()));
  EXPECT_EQ(UtcOffsetMinutes(), 0);
}

// The local time of a second is found once for many readings: a zone set between two
// readings of one second must still be the one they are read in.
TEST_F(ClockTest, NowFollowsTheZoneSetBetweenTwoReadings) {
  for (int i = 0; i < 3; ++i) {
    UseZone("UTC0");
    const TDateTime utc = Now();
    UseZone("<+05>-5");
    const TDateTime east = Now();
    UseZone("UTC0");
    const TDateTime back = Now();
    // Five hours ahead, give or take the time between the readings.
    EXPECT_NEAR((east - utc) * 24, 5, 0.01);
    EXPECT_NEAR((back - east) * 24, -5, 0.01);
  }
}

// Readings within one second share its local time, and the next second is a time of its own:
// two readings a second apart, the zone unchanged, are a second apart, each within the
// system's time of its reading.
TEST_F(ClockTest, NowMovesOnWithTheSeconds) {
  UseZone("UTC0");
  const time_t first = time(nullptr);
  const TDateTime before = Now();
  while (time(nullptr) <= first + 1) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const time_t second = time(nullptr);
  const TDateTime after = Now();
  EXPECT_GE((after - before) * 86400.0, 1.0);
  EXPECT_GE(after, static_cast<double>(second) / 86400.0 + 25569.0);
  EXPECT_LE(after, static_cast<double>(time(nullptr) + 1) / 86400.0 + 25569.0);
}

}  // namespace
}  // namespace moravex
