// The device's answer to "/kmx/device": DeviceType=<code>, Channels=<n>,
// Name=<text>, and the serial PTZ ports (PtzProtocol=<p>, PtzAddress=<a> for
// the device's own port, PtzProtocol.CH<n>=<p>, PtzAddress.CH<n>=<a> for a
// recorder's channel n), one a line.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace dvr::live_engine {

// Most video channels a device may report.
inline constexpr int kMaxDeviceChannels = 64;

// Channels whose PTZ port a connection can hold (the ConnectBlock's).
inline constexpr int kMaxPtzChannels = 16;

// A serial PTZ port: its protocol number and the camera's address on it
// (0 and 0 = none).
struct PtzPort {
  uint8_t protocol = 0;
  uint8_t address = 0;
};

struct DeviceDescription {
  uint16_t device_type = 0;
  int channels = 0;
  PtzPort master_ptz;
  PtzPort channel_ptz[kMaxPtzChannels + 1];  // [n] for channel n = 1..16; [0] unused
};

// nullopt unless DeviceType (1..65535) and Channels (1..kMaxDeviceChannels)
// are both there. PTZ values outside 0..255 and channels outside 1..16 are
// ignored, as are other lines.
std::optional<DeviceDescription> ParseDeviceDescription(std::string_view reply);

}  // namespace dvr::live_engine
