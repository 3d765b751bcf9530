// The engine's own copy of the host's settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "reference/live_engine/reference_live_engine.h"

namespace dvr::live_engine {

inline constexpr int32_t kDefaultConnectTimeoutMs = 3000;
inline constexpr int32_t kDefaultRequestTimeoutMs = 10000;
inline constexpr int32_t kDefaultStallTimeMs = 5000;

struct EngineSettings {
  std::string video_url_template;  // empty = the device's own MJPEG stream
  std::string stream_options;
  long connect_timeout_ms = kDefaultConnectTimeoutMs;
  long request_timeout_ms = kDefaultRequestTimeoutMs;
  long stall_time_ms = kDefaultStallTimeMs;
  uint16_t device_type = 0;  // 0 = ask the device
  int channel_count = 0;

  // True when the device speaks the engine's "/kmx" requests.
  bool device_protocol() const { return device_type == 0; }
};

// nullopt when a time-out is not above 0, or a fixed device type comes
// without a channel count of 1 or more.
std::optional<EngineSettings> CopySettings(const ReferenceLiveEngineSettings& settings);

}  // namespace dvr::live_engine
