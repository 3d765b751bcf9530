// The system clock and the replaceable clock in force.
#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/system_counter.h"

namespace platform {
namespace {

class SystemClock final : public Clock {
 public:
  bool ReadCounter(int64_t* ticks) override { return ticks != nullptr && ReadSystemCounter(ticks); }

  void SleepMilliseconds(int64_t milliseconds) override {
    if (milliseconds <= 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
};

// Never destroyed: a detached worker may still read the clock while the
// process exits.
Clock& TheSystemClock() {
  static Clock* const clock = new SystemClock();
  return *clock;
}

std::atomic<Clock*> installed_clock{nullptr};

}  // namespace

Clock& CurrentClock() {
  Clock* const installed = installed_clock.load(std::memory_order_acquire);
  if (installed != nullptr) return *installed;
  return TheSystemClock();
}

void InstallClock(Clock* clock) { installed_clock.store(clock, std::memory_order_release); }

}  // namespace platform
