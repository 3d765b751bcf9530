// PTZ records as JSON, for the output of the ptz command and the demo.
#pragma once

#include <nlohmann/json.hpp>

#include "config_commands.h"

namespace dvr::host {

nlohmann::json LocationJson(const PtzLocation& location);
// The presets of a preset-list query: number and name of each named entry.
nlohmann::json PresetsJson(const PresetList& presets);

}  // namespace dvr::host
