// A clock for tests whose time moves only when told: SleepMilliseconds
// advances it at once by the amount asked (and records the sleep), Advance
// moves it from a test or an engine hook. Installed in place of the system
// clock, it runs the relogin worker's timetable (1 s after each pass, 3 s of
// pacing, 6 s and 60 s retry intervals) through virtual minutes in
// microseconds of real time. Every member may be called from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/clock.h"
#include "tests/support/default_wait.h"

namespace dvr::test {

// Where virtual time starts, in milliseconds of the counter.
inline constexpr int64_t kVirtualClockStartMilliseconds = 1'000'000;

class VirtualClock : public platform::Clock {
 public:
  struct Sleep {
    int64_t at_milliseconds;   // virtual time when the sleep began
    int64_t milliseconds;      // the amount asked
  };

  explicit VirtualClock(int64_t start_milliseconds = kVirtualClockStartMilliseconds);
  // Releases every held sleeper.
  ~VirtualClock() override;
  VirtualClock(const VirtualClock&) = delete;
  VirtualClock& operator=(const VirtualClock&) = delete;

  bool ReadCounter(int64_t* ticks) override;
  // Records the sleep, waits while it is held (below), advances virtual time
  // by milliseconds and then pauses in real time as SetRealPause says.
  void SleepMilliseconds(int64_t milliseconds) override;

  void Advance(int64_t milliseconds);
  int64_t NowMilliseconds() const;

  int SleepCount() const;
  std::vector<Sleep> Sleeps() const;
  // Waits in real time until count sleeps in all have begun; false on timeout.
  bool WaitForSleeps(int count, std::chrono::milliseconds timeout = kDefaultWait) const;

  // Sleeps number count and later (counting from 0 over all sleeps ever
  // begun) wait in real time until ReleaseSleeps, or until a later
  // HoldSleepsFrom lets them through. A held sleeper has not yet advanced
  // the time. Lets a test stop the relogin worker after a chosen number of
  // passes.
  void HoldSleepsFrom(int count);
  void ReleaseSleeps();
  // Sleepers waiting in a hold right now.
  int HeldSleepers() const;
  bool WaitForHeldSleeper(std::chrono::milliseconds timeout = kDefaultWait) const;

  // Every virtual second slept also takes this much real time (default 0),
  // so that a worker that retries for ever does not spin a core.
  void SetRealPause(std::chrono::microseconds per_virtual_second);

 private:
  static constexpr int kNoHold = -1;
  std::atomic<int64_t> now_nanoseconds_;
  std::atomic<int64_t> real_pause_microseconds_per_second_{0};
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Sleep> sleeps_;
  int hold_from_ = kNoHold;
  int held_ = 0;
};

// Installs a clock for the lifetime of the object and restores the system
// clock afterwards. Create it before LiveDllInitial and let it go after
// LiveDllClose: the clock may not change while library threads use it.
class ScopedClock {
 public:
  explicit ScopedClock(platform::Clock& clock) { platform::InstallClock(&clock); }
  ~ScopedClock() { platform::InstallClock(nullptr); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace dvr::test
