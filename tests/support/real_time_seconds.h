// The current second of the system's real-time clock, read as the libraries
// read it (clock_gettime). time() reads the kernel's coarse clock instead,
// which for a few milliseconds after each second begins still shows the one
// before: a bound taken with time() after a call can lie before the time the
// call took.
#pragma once

#include <ctime>

namespace dvr::test {

inline std::time_t RealTimeSeconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec;
}

}  // namespace dvr::test
