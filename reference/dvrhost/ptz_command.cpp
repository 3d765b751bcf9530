// dvrhost ptz: where a PTZ camera points; moving it by location, by
// direction for some seconds (then stopped) or to a preset by name; storing
// a preset; serial PTZ commands, on the device's own port or a recorder
// channel's camera.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "config_commands.h"
#include "device_settings.h"
#include "reference/dvrhost/commands.h"
#include "reference/dvrhost/config_json.h"
#include "reference/host/config_types.h"
#include "reference/host/ptz_moves.h"
#include "reference/dvrhost/single_device.h"

namespace dvr::host {

namespace {

// The moves asked for by --pan, --tilt and --zoom.
std::vector<PtzMove> MovesOf(const PtzOptions& options) {
  std::vector<PtzMove> moves;
  if (!options.pan.empty()) moves.push_back(options.pan == "left" ? PtzMove::kPanLeft : PtzMove::kPanRight);
  if (!options.tilt.empty()) moves.push_back(options.tilt == "up" ? PtzMove::kTiltUp : PtzMove::kTiltDown);
  if (!options.zoom.empty()) moves.push_back(options.zoom == "in" ? PtzMove::kZoomIn : PtzMove::kZoomOut);
  return moves;
}

// What the options ask that a run cannot do, before any device is contacted.
void CheckOptions(const PtzOptions& options, const std::vector<PtzMove>& moves) {
  if (moves.size() > 1) {
    throw HostError(ExitCode::kBadArguments, "give one of --pan, --tilt and --zoom: a serial command moves one way");
  }
  if (!moves.empty() && options.stop) throw HostError(ExitCode::kBadArguments, "a move stops by itself: --stop goes alone");
  const bool own_head = !options.move_to.empty() || !options.add_preset.empty() || !options.preset.empty();
  if (own_head && options.channel != 0) {
    throw HostError(ExitCode::kBadArguments,
                    "--move-to, --preset and --add-preset work on the device's own head: not with --channel");
  }
  PresetEntry entry{};
  for (const std::string* name : {&options.add_preset, &options.preset}) {
    if (name->size() >= sizeof entry.name) throw HostError(ExitCode::kBadArguments, "the preset name is too long");
  }
}

// The serial command of move on the port's protocol; throws HostError when
// the protocol has none.
unsigned char SerialCommandOf(SingleDevice& device, int channel, PtzMove move) {
  const std::optional<int> protocol = device.live().replies().PtzProtocol(device.monitor().slot(), channel);
  if (!protocol) throw HostError(ExitCode::kFailure, "the device did not say which serial PTZ protocol it speaks");
  const std::optional<int> command = PtzCommandOf(*protocol, move);
  if (!command) {
    throw HostError(ExitCode::kFailure, "serial PTZ protocol " + std::to_string(*protocol) + " has no command for " +
                                            std::string(PtzMoveName(move)));
  }
  return static_cast<unsigned char>(*command);
}

// The position of the camera's preset called name, by the preset list and
// the camera settings.
PresetEntry FindPreset(SingleDevice& device, const std::string& name) {
  auto presets = std::make_unique<PresetList>();
  device.Get(kQueryPresetList, nullptr, presets.get(), "the preset list");
  int number = 0;
  std::string names;
  for (const PresetEntry& entry : presets->entries) {
    const std::string listed(entry.name, strnlen(entry.name, sizeof entry.name));
    if (listed.empty()) continue;
    if (listed == name && number == 0) number = entry.number;
    names += (names.empty() ? "" : ", ") + listed;
  }
  if (number == 0) {
    throw HostError(ExitCode::kFailure, "the camera has no preset named " + name +
                                            (names.empty() ? " (it has none)" : " (it has " + names + ")"));
  }
  auto camera = std::make_unique<CameraSettings>();
  device.Get(kQueryCameraSettings, nullptr, camera.get(), "the camera settings");
  const int count = std::min<int>(camera->preset_count, CAMERA_PRESETS);
  for (int i = 0; i < count; ++i) {
    if (camera->presets[i].number == number) return camera->presets[i];
  }
  throw HostError(ExitCode::kFailure, "the camera lists preset " + name + " but gives no position for it");
}

}  // namespace

ExitCode RunPtz(const CommandContext& context, const PtzOptions& options) {
  const std::vector<PtzMove> moves = MovesOf(options);
  CheckOptions(options, moves);
  SingleDevice device(context, options.login);
  const StreamdeskApi& api = device.live().api();
  MessageLoop& loop = device.loop();
  const int slot = device.monitor().slot();
  const auto serial = [&](unsigned char command, const std::string& what) {
    device.SendPtz(options.channel, command, static_cast<unsigned char>(options.speed), what);
  };
  nlohmann::json out = nlohmann::json::object();
  bool acted = false;
  if (options.move_to.size() == 4) {
    PtzLocation target{options.move_to[0], options.move_to[1], options.move_to[2], options.move_to[3]};
    device.Set(kCommandMoveTo, &target, "the location");
    acted = true;
  }
  if (!options.preset.empty()) {
    const PresetEntry preset = FindPreset(device, options.preset);
    PtzLocation target{preset.pan, preset.tilt, preset.zoom, preset.focus};
    device.Set(kCommandMoveTo, &target, "the location of preset " + options.preset);
    out["preset"] = options.preset;
    acted = true;
  }
  if (!options.add_preset.empty()) {
    PresetEntry preset{};
    PtzLocation here{};
    device.Get(kQueryPtzLocation, nullptr, &here, "the camera's position");
    std::memcpy(preset.name, options.add_preset.c_str(), options.add_preset.size() + 1);
    preset.pan = here.pan;
    preset.tilt = here.tilt;
    preset.zoom = here.zoom;
    preset.focus = here.focus;
    device.Set(kCommandAddPreset, &preset, "the preset");
    acted = true;
  }
  if (!moves.empty()) {
    const PtzMove move = moves.front();
    const unsigned char start = SerialCommandOf(device, options.channel, move);
    const unsigned char stop = SerialCommandOf(device, options.channel, PtzMove::kStop);
    serial(start, "the move " + std::string(PtzMoveName(move)));
    std::this_thread::sleep_for(std::chrono::duration<double>(options.seconds));
    serial(stop, "the stop");
    out["moved"] = {{"direction", PtzMoveName(move)}, {"seconds", options.seconds}, {"speed", options.speed}};
    acted = true;
  }
  if (options.stop) {
    serial(SerialCommandOf(device, options.channel, PtzMove::kStop), "the stop");
    out["stopped"] = true;
    acted = true;
  }
  if (options.serial >= 0) {
    serial(static_cast<unsigned char>(options.serial), "serial command " + std::to_string(options.serial));
    acted = true;
  }
  // Only the device's own head reports where it points; after a command, a
  // device without one (a recorder) still succeeds.
  if (options.channel == 0) {
    PtzLocation location{};
    try {
      device.Get(kQueryPtzLocation, nullptr, &location, "the camera's position");
      out["location"] = LocationJson(location);
    } catch (const HostError&) {
      if (!acted) throw;
    }
    auto presets = std::make_unique<PresetList>();
    if (loop.Invoke([&] { return api.GetDeviceConfig(slot, kQueryPresetList, nullptr, presets.get()); }) == 1) {
      out["presets"] = PresetsJson(*presets);
    }
  }
  std::cout << (context.json ? out.dump(2) : out.dump()) << '\n';
  return ExitCode::kOk;
}

}  // namespace dvr::host
