// The counter is CLOCK_MONOTONIC.
#include "platform/system_counter.h"

#include <ctime>

#include "platform/clock.h"

namespace platform {

// Reads the monotonic clock and folds its seconds and nanoseconds into one 64-bit count: 2 s and 5
// ns give 2,000,000,005.
static_assert(kCounterFrequency == kNanosecondsPerSecond, "the counter counts nanoseconds");

bool ReadSystemCounter(int64_t* nanoseconds) {
  timespec now{};
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return false;
  *nanoseconds = static_cast<int64_t>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
  return true;
}

}  // namespace platform
