// The system's monotonic counter behind the system clock (clock.h).
#pragma once

#include <cstdint>

namespace platform {

inline constexpr int64_t kNanosecondsPerSecond = 1'000'000'000;

// Nanoseconds since an arbitrary start that never moves back; false when the
// counter cannot be read.
bool ReadSystemCounter(int64_t* nanoseconds);

}  // namespace platform
