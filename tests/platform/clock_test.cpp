/*
 * Swaps the process-wide clock for a fake one and back, checking that the free functions
 * ReadCounter and SleepMilliseconds go to whichever clock is installed. The fake moves its counter
 * during a sleep, so a minute passes without waiting.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

// A virtual clock: sleeping advances the counter at once.
class VirtualClock final : public Clock {
 public:
  bool ReadCounter(int64_t* ticks) override {
    *ticks = counter;
    return true;
  }
  void SleepMilliseconds(int64_t milliseconds) override {
    sleeps.push_back(milliseconds);
    // Ticks per millisecond times milliseconds: 60,000 ms add 60 * kCounterFrequency, exact only
    // while the frequency is a multiple of 1000.
    counter += milliseconds * (kCounterFrequency / 1000);
  }

  int64_t counter = 5;
  std::vector<int64_t> sleeps;
};

class ClockTest : public testing::Test {
 protected:
  // The fakes are locals of the test bodies, so the global pointer to them must be dropped before
  // another test runs.
  void TearDown() override { InstallClock(nullptr); }
};

TEST_F(ClockTest, InstalledClockServesCounterAndSleep) {
  VirtualClock clock;
  InstallClock(&clock);
  EXPECT_EQ(&CurrentClock(), &clock);

  int64_t ticks = 0;
  ASSERT_TRUE(ReadCounter(&ticks));
  EXPECT_EQ(ticks, 5);
  SleepMilliseconds(60'000);
  ASSERT_TRUE(ReadCounter(&ticks));
  EXPECT_EQ(ticks, 5 + 60 * kCounterFrequency);
  EXPECT_EQ(clock.sleeps, std::vector<int64_t>{60'000});
}

TEST_F(ClockTest, NullptrRestoresTheSystemClock) {
  VirtualClock clock;
  InstallClock(&clock);
  InstallClock(nullptr);
  EXPECT_NE(&CurrentClock(), &clock);

  SleepMilliseconds(1);
  EXPECT_TRUE(clock.sleeps.empty());
  int64_t first = 0;
  int64_t second = 0;
  ASSERT_TRUE(ReadCounter(&first));
  ASSERT_TRUE(ReadCounter(&second));
  EXPECT_GT(first, 0);
  EXPECT_GE(second, first);
  EXPECT_FALSE(CurrentClock().ReadCounter(nullptr));
}

}  // namespace
}  // namespace platform
