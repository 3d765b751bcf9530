// The one clock of the platform layer: the high-resolution counter and
// sleeping. Tests replace it with a virtual clock so that timetables of
// seconds and minutes run in milliseconds without changing the code under test.
#pragma once

#include <cstdint>

namespace platform {

// Counter ticks per second.
inline constexpr int64_t kCounterFrequency = 1'000'000'000;

class Clock {
 public:
  virtual ~Clock() = default;
  // Reads the counter (in nanoseconds on the system clock: CLOCK_MONOTONIC,
  // or QueryPerformanceCounter on Windows); false when it cannot be read.
  virtual bool ReadCounter(int64_t* ticks) = 0;
  virtual void SleepMilliseconds(int64_t milliseconds) = 0;
};

// The clock in force: the system clock unless a test installed another.
Clock& CurrentClock();

// Installs clock (not owned; it must outlive its use), or restores the
// system clock when nullptr. Not to be called while other threads use the clock.
void InstallClock(Clock* clock);

inline bool ReadCounter(int64_t* ticks) { return CurrentClock().ReadCounter(ticks); }
inline void SleepMilliseconds(int64_t milliseconds) { CurrentClock().SleepMilliseconds(milliseconds); }

}  // namespace platform
