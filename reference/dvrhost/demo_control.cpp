// The demo's device control: the recorder's whole configuration read, a
// title and a timer changed and read back; the camera moved by location,
// and its position stored as a preset; a serial PTZ command sent.
#include <cstring>
#include <memory>

#include "config_commands.h"
#include "device_config.h"
#include "reference/dvrhost/config_json.h"
#include "reference/host/config_types.h"
#include "reference/dvrhost/demo_run.h"

namespace dvr::host {

namespace {

// Limits how many of the device's last requests go into a failure report.
constexpr std::size_t kShownRequests = 4;
constexpr char kNewDeviceTitle[] = "DemoShop";
constexpr char kNewChannelTitle[] = "FrontDoor";
constexpr int kPanStep = 20;
constexpr char kPresetName[] = "DemoHome";
// A serial PTZ command: the first entry of the camera protocol's template
// row, with a middle speed as its trailer.
constexpr unsigned char kSerialCommand = 24;
constexpr unsigned char kSerialSpeed = 32;

// N is deduced from the field, so the text is cut to fit: "DemoShop" in a char[8] would become
// "DemoSho". strncpy fills the rest with zeros but adds no terminator to a text that is too long,
// hence the last line.
template <std::size_t N>
void SetText(char (&field)[N], const char* text) {
  std::strncpy(field, text, N - 1);
  field[N - 1] = '\0';
}


}  // namespace

void DemoRun::ReadAndChangeConfiguration() {
  const StreamdeskApi& api = live_->api();
  const int slot = recorder_->slot();
  auto config = std::make_unique<DeviceConfig>();
  if (loop_.Invoke([&] { return api.GetDeviceConfig(slot, kQueryWholeConfiguration, nullptr, config.get()); }) != 1) {
    return summary_.Failed("configuration", "the recorder's configuration could not be read");
  }
  const std::string old_title = config->general.device_title;
  const std::string old_channel_title = config->dvr.camera_channels[0].title;
  const int old_timer = config->dvr.record_timer_enabled;

  // Three changes, each a command of its own: the device title, channel 1's
  // title and the record timer switch.
  struct Change {
    const char* name;
    void (*apply)(DeviceConfig&, int old_timer);
  };
  static constexpr Change kChanges[] = {
      {"device_title",
       [](DeviceConfig& c, int) {
         c.masks.category_mask = CONFIG_CATEGORY_GENERAL;
         c.masks.general_items = CONFIG_GENERAL_DEVICE_TITLE;
         SetText(c.general.device_title, kNewDeviceTitle);
       }},
      {"channel_1_title",
       [](DeviceConfig& c, int) {
         c.masks.category_mask = CONFIG_CATEGORY_RECORDER_CHANNEL_TITLES;
         c.dvr.camera_channels[0].item_mask = DVR_CAMERA_ITEM_TITLE;
         SetText(c.dvr.camera_channels[0].title, kNewChannelTitle);
       }},
      {"record_timer_enabled",
       [](DeviceConfig& c, int old_timer) {
         c.masks.category_mask = CONFIG_CATEGORY_RECORDER_TIMERS;
         c.masks.recorder_timer_items = CONFIG_TIMERS_RECORD_ENABLE;
         c.dvr.record_timer_enabled = static_cast<uint8_t>(old_timer != 0 ? 0 : 1);
       }},
  };
  nlohmann::json refused = nlohmann::json::array();
  for (const Change& change : kChanges) {
    auto command = std::make_unique<DeviceConfig>(*config);
    command->masks = DeviceConfigMasks{};
    change.apply(*command, old_timer);
    if (loop_.Invoke([&] { return api.SetDeviceConfig(slot, kCommandChangeConfiguration, command.get()); }) != 1) {
      refused.push_back(change.name);
      continue;
    }
    // The undo selects the same item and sends it as it was read before the changes.
    auto undo = std::make_shared<DeviceConfig>(*config);
    undo->masks = DeviceConfigMasks{};
    change.apply(*undo, old_timer);
    std::memcpy(undo->general.device_title, config->general.device_title, sizeof undo->general.device_title);
    std::memcpy(undo->dvr.camera_channels[0].title, config->dvr.camera_channels[0].title,
                sizeof undo->dvr.camera_channels[0].title);
    undo->dvr.record_timer_enabled = config->dvr.record_timer_enabled;
    ToRestore(std::string("the recorder's ") + change.name, [this, slot, undo] {
      return loop_.Invoke([&] { return live_->api().SetDeviceConfig(slot, kCommandChangeConfiguration, undo.get()); }) == 1;
    });
  }
  auto again = std::make_unique<DeviceConfig>();
  if (loop_.Invoke([&] { return api.GetDeviceConfig(slot, kQueryWholeConfiguration, nullptr, again.get()); }) != 1) {
    return summary_.Failed("configuration", "the configuration could not be read back");
  }
  const nlohmann::json details{
      {"device_title", {{"before", old_title}, {"after", again->general.device_title}}},
      {"channel_1_title", {{"before", old_channel_title}, {"after", again->dvr.camera_channels[0].title}}},
      {"record_timer_enabled", {{"before", old_timer}, {"after", again->dvr.record_timer_enabled}}},
      {"firmware", config->properties.firmware_version}};
  const bool changed = std::strcmp(again->general.device_title, kNewDeviceTitle) == 0 &&
                       std::strcmp(again->dvr.camera_channels[0].title, kNewChannelTitle) == 0 &&
                       (again->dvr.record_timer_enabled != 0) != (old_timer != 0);
  if (!refused.empty()) {
    nlohmann::json with_log = details;
    with_log["refused"] = refused;
    with_log["device_requests"] = LastRequests(simulated_recorder_, kShownRequests);
    return summary_.Failed("configuration", "the recorder refused a change", with_log);
  }
  if (!changed) return summary_.Failed("configuration", "the values read back are not the ones set", details);
  summary_.Done("configuration", details);
}

void DemoRun::MovePtzCamera() {
  const StreamdeskApi& api = live_->api();
  const int slot = camera_->slot();
  PtzLocation start{};
  if (loop_.Invoke([&] { return api.GetDeviceConfig(slot, kQueryPtzLocation, nullptr, &start); }) != 1) {
    return summary_.Failed("ptz", "the camera's position could not be read");
  }
  PtzLocation target = start;
  target.pan = start.pan + kPanStep;
  PresetEntry preset{};
  SetText(preset.name, kPresetName);
  preset.pan = start.pan;
  preset.tilt = start.tilt;
  preset.zoom = start.zoom;
  preset.focus = start.focus;
  PtzLocation moved{};
  auto presets = std::make_unique<PresetList>();
  const bool sent = loop_.Invoke([&] {
    return api.SetDeviceConfig(slot, kCommandMoveTo, &target) == 1 &&
           api.GetDeviceConfig(slot, kQueryPtzLocation, nullptr, &moved) == 1 &&
           api.SetDeviceConfig(slot, kCommandAddPreset, &preset) == 1 &&
           api.GetDeviceConfig(slot, kQueryPresetList, nullptr, presets.get()) == 1;
  });
  if (!sent) return summary_.Failed("ptz", "the camera refused a location, preset or query request");
  ToRestore("the camera's position", [this, slot, start] {
    PtzLocation back = start;
    return loop_.Invoke([&] { return live_->api().SetDeviceConfig(slot, kCommandMoveTo, &back); }) == 1;
  });
  bool preset_listed = false;
  int preset_number = 0;
  for (const PresetEntry& entry : presets->entries) {
    if (preset_listed || std::strncmp(entry.name, kPresetName, sizeof entry.name) != 0) continue;
    preset_listed = true;
    preset_number = entry.number;
  }
  if (preset_listed) {
    ToRestore(std::string("the camera's preset ") + kPresetName, [this, slot, preset_number] {
      PresetEntry added{};
      added.number = preset_number;
      return loop_.Invoke([&] { return live_->api().SetDeviceConfig(slot, kCommandDeletePreset, &added); }) == 1;
    });
  }
  nlohmann::json details{{"start", LocationJson(start)},
                         {"moved_to", LocationJson(moved)},
                         {"preset", kPresetName},
                         {"preset_listed", preset_listed}};
  if (simulated_camera_ != nullptr) {
    const devsim::PtzPosition head = simulated_camera_->Ptz();
    details["simulated_head"] = {{"pan", head.pan}, {"tilt", head.tilt}, {"zoom", head.zoom}};
  }
  if (moved.pan != target.pan) return summary_.Failed("ptz", "the camera is not where it was sent", details);
  if (!preset_listed) return summary_.Failed("ptz", "the preset is not in the camera's list", details);
  summary_.Done("ptz", details);
}

void DemoRun::SendSerialPtzCommand() {
  const StreamdeskApi& api = live_->api();
  const int slot = camera_->slot();
  // The slot is narrowed to an unsigned char for this call, so only slots from 0 to 255 arrive
  // unchanged.
  const int sent = loop_.Invoke(
      [&] { return api.SendPtzCommand(static_cast<unsigned char>(slot), 0, kSerialCommand, kSerialSpeed); });
  // The JSON library stores an unsigned char as a number, so these appear as 24 and 32 and not as
  // characters.
  const nlohmann::json details{{"command", kSerialCommand}, {"speed", kSerialSpeed}};
  if (sent != 1) {
    nlohmann::json with_log = details;
    with_log["device_requests"] = LastRequests(simulated_camera_, kShownRequests);
    return summary_.Failed("ptz serial command", "SendPtzCommand returned " + std::to_string(sent), with_log);
  }
  // Rests on the return value alone; unlike the move above, nothing is read back from the camera.
  summary_.Done("ptz serial command", details);
}

}  // namespace dvr::host
