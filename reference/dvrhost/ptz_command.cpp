// dvrhost ptz: where a PTZ camera points, moving it, presets and serial commands.
#include <cstring>
#include <iostream>
#include <memory>

#include "config_commands.h"
#include "reference/dvrhost/commands.h"
#include "reference/dvrhost/config_json.h"
#include "reference/host/config_types.h"
#include "reference/dvrhost/single_device.h"

namespace dvr::host {

ExitCode RunPtz(const CommandContext& context, const PtzOptions& options) {
  SingleDevice device(context, options.login);
  const StreamdeskApi& api = device.live().api();
  MessageLoop& loop = device.loop();
  const int slot = device.monitor().slot();
  nlohmann::json out = nlohmann::json::object();
  if (options.move_to.size() == 4) {
    PtzLocation target{options.move_to[0], options.move_to[1], options.move_to[2], options.move_to[3]};
    if (loop.Invoke([&] { return api.SetDeviceConfig(slot, kCommandMoveTo, &target); }) != 1) {
      throw HostError(ExitCode::kFailure, "the camera refused the location");
    }
  }
  if (!options.add_preset.empty()) {
    PresetEntry preset{};
    if (options.add_preset.size() >= sizeof preset.name) throw HostError(ExitCode::kBadArguments, "the preset name is too long");
    PtzLocation here{};
    loop.Invoke([&] { return api.GetDeviceConfig(slot, kQueryPtzLocation, nullptr, &here); });
    std::memcpy(preset.name, options.add_preset.c_str(), options.add_preset.size() + 1);
    preset.pan = here.pan;
    preset.tilt = here.tilt;
    preset.zoom = here.zoom;
    preset.focus = here.focus;
    if (loop.Invoke([&] { return api.SetDeviceConfig(slot, kCommandAddPreset, &preset); }) != 1) {
      throw HostError(ExitCode::kFailure, "the camera refused the preset");
    }
  }
  if (options.serial >= 0) {
    const int sent = loop.Invoke([&] {
      return api.SendPtzCommand(static_cast<unsigned char>(slot), options.channel,
                                static_cast<unsigned char>(options.serial), static_cast<unsigned char>(options.speed));
    });
    if (sent != 1) throw HostError(ExitCode::kFailure, "the serial PTZ command was not sent");
  }
  PtzLocation location{};
  if (loop.Invoke([&] { return api.GetDeviceConfig(slot, kQueryPtzLocation, nullptr, &location); }) != 1) {
    throw HostError(ExitCode::kFailure, "the camera's position could not be read");
  }
  out["location"] = LocationJson(location);
  auto presets = std::make_unique<PresetList>();
  if (loop.Invoke([&] { return api.GetDeviceConfig(slot, kQueryPresetList, nullptr, presets.get()); }) == 1) {
    out["presets"] = PresetsJson(*presets);
  }
  std::cout << (context.json ? out.dump(2) : out.dump()) << '\n';
  return ExitCode::kOk;
}

}  // namespace dvr::host
