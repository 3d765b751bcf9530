// The counter is QueryPerformanceCounter, scaled to nanoseconds.
#include "platform/windows_api.h"
#include "platform/system_counter.h"

#include "platform/clock.h"

namespace platform {

static_assert(kCounterFrequency == kNanosecondsPerSecond, "the counter counts nanoseconds");

bool ReadSystemCounter(int64_t* nanoseconds) {
  LARGE_INTEGER frequency{};
  LARGE_INTEGER count{};
  if (QueryPerformanceFrequency(&frequency) == 0 || frequency.QuadPart <= 0 || QueryPerformanceCounter(&count) == 0) {
    return false;
  }
  // Whole seconds and the rest apart, so that the product cannot overflow.
  const int64_t seconds = count.QuadPart / frequency.QuadPart;
  const int64_t rest = count.QuadPart % frequency.QuadPart;
  *nanoseconds = seconds * kNanosecondsPerSecond + rest * kNanosecondsPerSecond / frequency.QuadPart;
  return true;
}

}  // namespace platform
