// ReadStopwatch on a virtual counter.
#include "common/stopwatch.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/clock.h"

namespace dvr {
namespace {

// A counter that moves only when a test sets it or sleeps on it, so elapsed times are exact. One
// tick is a nanosecond: a millisecond adds 1'000'000.
class VirtualClock final : public platform::Clock {
 public:
  bool ReadCounter(int64_t* ticks) override {
    // A failed read leaves *ticks as it was.
    if (!readable) return false;
    *ticks = counter;
    return true;
  }
  void SleepMilliseconds(int64_t milliseconds) override { counter += milliseconds * 1'000'000; }

  int64_t counter = 0;
  bool readable = true;
};

class StopwatchTest : public testing::Test {
 protected:
  void SetUp() override { platform::InstallClock(&clock_); }
  // clock_ dies with the fixture, so its address must not stay installed after the test.
  void TearDown() override { platform::InstallClock(nullptr); }

  VirtualClock clock_;
};

TEST_F(StopwatchTest, RestartStoresTheCounterAndReturnsOne) {
  clock_.counter = 123'456'789;
  // Any value other than the counter will do, to show that the restart overwrites it.
  Stopwatch stopwatch = 5;
  EXPECT_EQ(ReadStopwatch(&stopwatch, true, kStopwatchMilliseconds), 1);
  EXPECT_EQ(stopwatch, 123'456'789);
}

struct ElapsedCase {
  int64_t stored;
  int64_t now;
  uint8_t unit;
  int64_t expected;
};

TEST_F(StopwatchTest, ElapsedTimeInEachUnitIsTruncatedAndNeverNegative) {
  // 2'500'000'000 ticks are 2 whole seconds, 2'500 milliseconds or 2'500'000 microseconds; a unit
  // that is neither of the two constants counts microseconds. The extreme readings lie 2^64 - 1
  // ticks apart, which no signed 64-bit integer holds, yet in seconds the quotient fits.
  constexpr ElapsedCase kCases[] = {
      {1'000'000'000, 3'500'000'000, kStopwatchSeconds, 2},
      {1'000'000'000, 3'500'000'000, kStopwatchMilliseconds, 2'500},
      {1'000'000'000, 3'500'000'000, 0, 2'500'000},
      {1'000'000'000, 3'500'000'000, 3, 2'500'000},
      {1'000'000'000, 3'500'000'000, 255, 2'500'000},
      {0, 1'999'999, kStopwatchMilliseconds, 1},
      {0, 1'999'999, 7, 1'999},
      {0, 999, 7, 0},
      {0, 999'999'999, kStopwatchSeconds, 0},
      {10, 10, kStopwatchMilliseconds, 0},
      // The counter behind the stored reading: the absolute difference counts.
      {3'500'000'000, 1'000'000'000, kStopwatchMilliseconds, 2'500},
      {3'500'000'000, 1'000'000'000, kStopwatchSeconds, 2},
      // A stopwatch never restarted holds 0: the time since the counter's origin.
      {0, 42'000'000'000, kStopwatchSeconds, 42},
      // Extreme readings must not overflow.
      {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), kStopwatchSeconds, 18'446'744'073},
      {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min(), kStopwatchSeconds, 18'446'744'073},
  };
  for (const ElapsedCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << "stored " << c.stored << " now " << c.now << " unit " << int{c.unit});
    Stopwatch stopwatch = c.stored;
    clock_.counter = c.now;
    EXPECT_EQ(ReadStopwatch(&stopwatch, false, c.unit), c.expected);
    EXPECT_EQ(stopwatch, c.stored) << "a reading must not move the stopwatch";
  }
}

TEST_F(StopwatchTest, MeasuresFromTheLastRestart) {
  Stopwatch stopwatch = 0;
  clock_.counter = 5'000'000'000;
  ASSERT_EQ(ReadStopwatch(&stopwatch, true, kStopwatchSeconds), 1);
  // The stopwatch keeps raw ticks, so the unit passed at the restart does not bind later readings.
  EXPECT_EQ(ReadStopwatch(&stopwatch, false, kStopwatchMilliseconds), 0);
  clock_.SleepMilliseconds(1'250);
  EXPECT_EQ(ReadStopwatch(&stopwatch, false, kStopwatchMilliseconds), 1'250);
  ASSERT_EQ(ReadStopwatch(&stopwatch, true, kStopwatchSeconds), 1);
  clock_.SleepMilliseconds(3);
  // Counts from the second restart: 3 milliseconds are 3'000 microseconds, without the earlier
  // 1'250 milliseconds.
  EXPECT_EQ(ReadStopwatch(&stopwatch, false, 0), 3'000);
}

TEST_F(StopwatchTest, UnreadableCounterGivesZeroAndChangesNothing) {
  clock_.counter = 9'000'000'000;
  clock_.readable = false;
  // With a readable counter these calls would give 8 seconds and 1. For a plain reading, 0 can
  // therefore mean no elapsed time or no counter; for a restart it means failure.
  for (const bool restart : {false, true}) {
    Stopwatch stopwatch = 1'000'000'000;
    EXPECT_EQ(ReadStopwatch(&stopwatch, restart, kStopwatchSeconds), 0) << "restart " << restart;
    EXPECT_EQ(stopwatch, 1'000'000'000) << "restart " << restart;
  }
}

}  // namespace
}  // namespace dvr
