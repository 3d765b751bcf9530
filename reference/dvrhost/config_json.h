// Configuration records as JSON, for the output of the commands.
#pragma once

#include <nlohmann/json.hpp>

#include "config_commands.h"
#include "device_config.h"

namespace dvr::host {

nlohmann::json LocationJson(const PtzLocation& location);
nlohmann::json LimitsJson(const PtzLimits& limits);
nlohmann::json PresetsJson(const PresetList& presets);
// The device's identity, titles and timer switches of a whole configuration.
nlohmann::json ConfigurationJson(const DeviceConfig& config);

}  // namespace dvr::host
