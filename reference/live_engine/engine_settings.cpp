/*
 * Checks the host's settings and copies them into strings and numbers the engine owns, and fills a
 * host's settings with the default time-outs.
 */
#include "reference/live_engine/engine_settings.h"

#include "reference/live_engine/device_description.h"

namespace dvr::live_engine {

std::optional<EngineSettings> CopySettings(const ReferenceLiveEngineSettings& settings) {
  if (settings.connect_timeout_ms <= 0 || settings.request_timeout_ms <= 0 || settings.stall_time_ms <= 0) {
    return std::nullopt;
  }
  // The channel count matters only with a fixed device type. With type 0 the device is asked, so
  // any count passes here and is stored as 0 below.
  if (settings.device_type != 0 && (settings.channel_count < 1 || settings.channel_count > kMaxDeviceChannels)) {
    return std::nullopt;
  }
  EngineSettings copy;
  // A null text leaves the copy's string empty, since a std::string must not be built from null.
  if (settings.video_url_template != nullptr) copy.video_url_template = settings.video_url_template;
  if (settings.stream_options != nullptr) copy.stream_options = settings.stream_options;
  copy.connect_timeout_ms = settings.connect_timeout_ms;
  copy.request_timeout_ms = settings.request_timeout_ms;
  copy.stall_time_ms = settings.stall_time_ms;
  copy.device_type = settings.device_type;
  copy.channel_count = settings.device_type != 0 ? settings.channel_count : 0;
  return copy;
}

}  // namespace dvr::live_engine

// Does nothing on null. Everything is reset before the time-outs are set, so earlier values in the
// struct are lost.
extern "C" void ReferenceLiveEngineDefaults(ReferenceLiveEngineSettings* settings) {
  if (settings == nullptr) return;
  *settings = ReferenceLiveEngineSettings{};
  settings->connect_timeout_ms = dvr::live_engine::kDefaultConnectTimeoutMs;
  settings->request_timeout_ms = dvr::live_engine::kDefaultRequestTimeoutMs;
  settings->stall_time_ms = dvr::live_engine::kDefaultStallTimeMs;
}
