// The stopwatch on the platform counter.
#include "common/stopwatch.h"

#include "platform/clock.h"

namespace dvr {
namespace {

constexpr double kMillisecondsPerSecond = 1000.0;
constexpr double kMicrosecondsPerSecond = 1'000'000.0;

// |a - b| without signed overflow, whatever the two readings are.
uint64_t Distance(int64_t a, int64_t b) {
  const auto ua = static_cast<uint64_t>(a);
  const auto ub = static_cast<uint64_t>(b);
  return a >= b ? ua - ub : ub - ua;
}

}  // namespace

int64_t ReadStopwatch(Stopwatch* stopwatch, bool restart, uint8_t unit) {
  int64_t now = 0;
  if (stopwatch == nullptr || !platform::ReadCounter(&now)) {
    return 0;
  }
  if (restart) {
    *stopwatch = now;
    return 1;
  }
  const uint64_t count = Distance(now, *stopwatch);
  constexpr auto frequency = static_cast<uint64_t>(platform::kCounterFrequency);
  if (unit == kStopwatchSeconds) {
    return static_cast<int64_t>(count / frequency);
  }
  const double scale = unit == kStopwatchMilliseconds ? kMillisecondsPerSecond : kMicrosecondsPerSecond;
  // A count below 2^64 scaled by at most 10^6 / 10^9 always fits in int64.
  return static_cast<int64_t>(static_cast<double>(count) * scale / static_cast<double>(frequency));
}

}  // namespace dvr
