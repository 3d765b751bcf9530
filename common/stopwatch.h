// A stopwatch on the platform's performance counter.
#pragma once

#include <cstdint>

namespace dvr {

// A reading of the counter, held by the caller; 0 = never restarted.
using Stopwatch = int64_t;

inline constexpr uint8_t kStopwatchSeconds = 1;
inline constexpr uint8_t kStopwatchMilliseconds = 2;
// Any other unit: microseconds.

// With restart set, stores the current counter in *stopwatch and returns 1.
// Otherwise returns the time since the stored reading in the unit (never
// negative) and leaves the stopwatch alone. 0 when the counter cannot be read.
int64_t ReadStopwatch(Stopwatch* stopwatch, bool restart, uint8_t unit);

}  // namespace dvr
