/*
 * Keeps virtual time in an atomic counter, so it is read and moved without the lock. A sleep is
 * logged under mutex_, may be held there, and only then moves the time. changed_ announces new
 * sleeps, new holds and changed limits to the sleepers and to waiting tests.
 */
#include "tests/support/virtual_clock.h"

#include <thread>

namespace dvr::test {

namespace {

constexpr int64_t kNanosecondsPerMillisecond = platform::kCounterFrequency / 1000;

}  // namespace

VirtualClock::VirtualClock(int64_t start_milliseconds)
    : now_nanoseconds_(start_milliseconds * kNanosecondsPerMillisecond) {}

VirtualClock::~VirtualClock() { ReleaseSleeps(); }

bool VirtualClock::ReadCounter(int64_t* ticks) {
  *ticks = now_nanoseconds_.load();
  return true;
}

void VirtualClock::SleepMilliseconds(int64_t milliseconds) {
  {
    std::unique_lock lock(mutex_);
    const int number = static_cast<int>(sleeps_.size());
    sleeps_.push_back({NowMilliseconds(), milliseconds});
    changed_.notify_all();
    // Reads hold_from_ afresh at each wake-up. After HoldSleepsFrom(2), sleeps 0 and 1 pass and
    // the third waits.
    auto held = [&] { return hold_from_ != kNoHold && number >= hold_from_; };
    if (held()) {
      ++held_;
      // held_ has changed since the notification above, so WaitForHeldSleeper needs another one.
      changed_.notify_all();
      changed_.wait(lock, [&] { return !held(); });
      --held_;
    }
  }
  // Overlapping sleeps add up: two threads sleeping 1000 ms each move the time by 2000 ms.
  Advance(milliseconds);
  // At 500 microseconds per virtual second, a 3000 ms sleep pauses for 1500. The division rounds
  // down, so a very short sleep may not pause at all.
  const int64_t pause = real_pause_microseconds_per_second_.load() * milliseconds / 1000;
  if (pause > 0) std::this_thread::sleep_for(std::chrono::microseconds(pause));
}

void VirtualClock::Advance(int64_t milliseconds) {
  now_nanoseconds_.fetch_add(milliseconds * kNanosecondsPerMillisecond);
}

int64_t VirtualClock::NowMilliseconds() const { return now_nanoseconds_.load() / kNanosecondsPerMillisecond; }

int VirtualClock::SleepCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(sleeps_.size());
}

std::vector<VirtualClock::Sleep> VirtualClock::Sleeps() const {
  std::lock_guard lock(mutex_);
  return sleeps_;
}

bool VirtualClock::WaitForSleeps(int count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return static_cast<int>(sleeps_.size()) >= count; });
}

void VirtualClock::HoldSleepsFrom(int count) {
  {
    std::lock_guard lock(mutex_);
    hold_from_ = count;
  }
  // Wakes the held sleepers to check the new limit, since a higher one may let some of them go.
  changed_.notify_all();
}

void VirtualClock::ReleaseSleeps() { HoldSleepsFrom(kNoHold); }

int VirtualClock::HeldSleepers() const {
  std::lock_guard lock(mutex_);
  return held_;
}

bool VirtualClock::WaitForHeldSleeper(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return held_ > 0; });
}

void VirtualClock::SetRealPause(std::chrono::microseconds per_virtual_second) {
  real_pause_microseconds_per_second_.store(per_virtual_second.count());
}

}  // namespace dvr::test
