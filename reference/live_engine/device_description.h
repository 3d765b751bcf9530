// The device's answer to "/kmx/device": DeviceType=<code>, Channels=<n>,
// Name=<text>, one a line.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace dvr::live_engine {

// Most video channels a device may report.
inline constexpr int kMaxDeviceChannels = 64;

struct DeviceDescription {
  uint16_t device_type = 0;
  int channels = 0;
};

// nullopt unless DeviceType (1..65535) and Channels (1..kMaxDeviceChannels)
// are both there; other lines are ignored.
std::optional<DeviceDescription> ParseDeviceDescription(std::string_view reply);

}  // namespace dvr::live_engine
