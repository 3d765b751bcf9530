#include "reference/dvrhost/config_json.h"

#include <cstring>
#include <string>

#include "reference/host/config_layouts.h"

namespace dvr::host {

nlohmann::json LocationJson(const PtzLocation& location) { return RecordToJson(kPtzLocationLayout, &location); }

nlohmann::json PresetsJson(const PresetList& presets) {
  nlohmann::json list = nlohmann::json::array();
  for (const PresetEntry& entry : presets.entries) {
    // The list ends at the first empty name; entries after it are not looked at.
    if (entry.name[0] == '\0') break;
    list.push_back({{"number", entry.number}, {"name", std::string(entry.name, strnlen(entry.name, sizeof entry.name))}});
  }
  return list;
}

}  // namespace dvr::host
