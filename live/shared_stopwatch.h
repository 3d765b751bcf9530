// A stopwatch that one thread restarts while others read it: the reading is
// kept in an atomic, and ReadStopwatch works on a copy of it.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/stopwatch.h"

namespace dvr::live {

class SharedStopwatch {
 public:
  void Restart() {
    Stopwatch reading = 0;
    if (ReadStopwatch(&reading, true, kStopwatchSeconds) != 0) reading_.store(reading, std::memory_order_relaxed);
  }
  // Whole seconds since the last restart (since the counter's origin before the first).
  int64_t Seconds() const {
    Stopwatch reading = reading_.load(std::memory_order_relaxed);
    return ReadStopwatch(&reading, false, kStopwatchSeconds);
  }

 private:
  std::atomic<Stopwatch> reading_{0};
};

}  // namespace dvr::live
