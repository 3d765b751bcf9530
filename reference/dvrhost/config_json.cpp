#include "reference/dvrhost/config_json.h"

#include <cstring>
#include <string>

namespace dvr::host {

namespace {

template <std::size_t N>
std::string Text(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

}  // namespace

nlohmann::json LocationJson(const PtzLocation& location) {
  return {{"pan", location.pan}, {"tilt", location.tilt}, {"zoom", location.zoom}, {"focus", location.focus}};
}

nlohmann::json LimitsJson(const PtzLimits& limits) {
  return {{"pan_left", limits.pan_left}, {"pan_right", limits.pan_right}, {"tilt_up", limits.tilt_up},
          {"tilt_down", limits.tilt_down}, {"zoom_wide", limits.zoom_wide}, {"zoom_tele", limits.zoom_tele}};
}

nlohmann::json PresetsJson(const PresetList& presets) {
  nlohmann::json list = nlohmann::json::array();
  for (const PresetEntry& entry : presets.entries) {
    if (entry.name[0] == '\0') break;
    list.push_back({{"number", entry.number}, {"name", Text(entry.name)}});
  }
  return list;
}

nlohmann::json ConfigurationJson(const DeviceConfig& config) {
  nlohmann::json titles = nlohmann::json::array();
  for (const DvrCameraChannel& channel : config.dvr.camera_channels) titles.push_back(Text(channel.title));
  while (!titles.empty() && titles.back() == "") titles.erase(titles.end() - 1);
  return {{"device_title", Text(config.general.device_title)},
          {"firmware_version", Text(config.properties.firmware_version)},
          {"channel_titles", titles},
          {"record_timer_enabled", config.dvr.record_timer_enabled != 0},
          {"motion_timer_enabled", config.dvr.motion_timer_enabled != 0}};
}

}  // namespace dvr::host
