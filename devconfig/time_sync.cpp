/*
 * Reads the device's network settings, shifts the current UTC time by the zone offset found there
 * and sends the outcome as the new clock value. The query has to come first because the offset is
 * in its answer, and a failed query or date conversion ends the run before anything is set.
 */
#include "devconfig/time_sync.h"

#include <cstdlib>
#include <memory>

#include "common/date_time.h"
#include "devconfig/config_exports.h"
#include "device_config.h"
#include "platform/local_time.h"

namespace dvr::devconfig {
namespace {

constexpr uint8_t kNetworkQuery = 3;
constexpr uint8_t kSetTimeCommand = 10;
constexpr int32_t kMinutesPerHour = 60;

}  // namespace

bool DeviceLocalTime(const SYSTEMTIME& utc, int32_t offset_minutes, SYSTEMTIME* local) {
  const DateTime now = DateTimeFromSystemTime(utc);
  // Widened first, since the lowest int32_t has no positive counterpart in 32 bits. An offset of
  // -210 becomes 3 hours 30 minutes, subtracted below.
  const int64_t magnitude = std::llabs(static_cast<int64_t>(offset_minutes));
  const DateTimeSpan span = MakeSpan(0, static_cast<int32_t>(magnitude / kMinutesPerHour),
                                     static_cast<int32_t>(magnitude % kMinutesPerHour), 0, 0, 0, 0);
  const DateTime moved = offset_minutes > 0 ? AddSpan(now, span) : SubtractSpan(now, span);
  return DateTimeToSystemTime(moved, local) == 1;
}

void SyncDeviceTime(uint8_t slot) {
  const auto network = std::make_unique<NetworkSettings>();
  if (RunQuery(slot, kNetworkQuery, nullptr, network.get()) != 1) return;
  SYSTEMTIME local{};
  if (!DeviceLocalTime(platform::UtcTimeNow(), network->time_zone_offset_minutes, &local)) return;
  RunCommand(slot, kSetTimeCommand, &local);
}

}  // namespace dvr::devconfig
