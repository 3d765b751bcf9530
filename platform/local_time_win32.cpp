// Local and UTC time from the system's own SYSTEMTIME calls.
#include "platform/windows_api.h"
#include "platform/local_time.h"

#include <cstdint>

namespace platform {
namespace {

// 100-nanosecond intervals from 1601 to 1970, and per second.
constexpr uint64_t kEpochDifference = 116'444'736'000'000'000ULL;
constexpr uint64_t kIntervalsPerSecond = 10'000'000ULL;

}  // namespace

SYSTEMTIME LocalTimeNow() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return now;
}

SYSTEMTIME UtcTimeNow() {
  SYSTEMTIME now{};
  GetSystemTime(&now);
  return now;
}

bool LocalTimeFromSeconds(std::time_t seconds, SYSTEMTIME* out) {
  if (out == nullptr || seconds < 0 ||
      static_cast<uint64_t>(seconds) > (UINT64_MAX - kEpochDifference) / kIntervalsPerSecond) {
    return false;
  }
  const uint64_t intervals = static_cast<uint64_t>(seconds) * kIntervalsPerSecond + kEpochDifference;
  FILETIME utc{};
  utc.dwLowDateTime = static_cast<DWORD>(intervals);
  utc.dwHighDateTime = static_cast<DWORD>(intervals >> 32);
  SYSTEMTIME universal{};
  SYSTEMTIME local{};
  if (FileTimeToSystemTime(&utc, &universal) == 0 || SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local) == 0) {
    return false;
  }
  *out = local;
  return true;
}

}  // namespace platform
