#include "reference/host/config_catalogue.h"

#include <algorithm>

#include "reference/host/config_layouts.h"

namespace dvr::host {

namespace {

constexpr QueryTarget kNoTarget = QueryTarget::kNone;

constexpr ConfigQuery kQueries[] = {
    {"all", 1, &kDeviceConfigLayout, kNoTarget, nullptr, "the whole configuration, every section"},
    {"general", 2, &kGeneralSettingsLayout, kNoTarget, nullptr, "device title, languages, log size"},
    {"network", 3, &kNetworkSettingsLayout, kNoTarget, nullptr, "addresses, DNS, mail, FTP, time zone"},
    {"notification", 4, &kNotificationSettingsLayout, kNoTarget, nullptr, "alarm and motion notification"},
    {"video", 5, &kVideoSettingsLayout, kNoTarget, nullptr, "a camera's video input"},
    {"camera", 6, &kCameraSettingsLayout, kNoTarget, nullptr, "a camera's settings, presets and cruise"},
    {"recorder", 7, &kDvrSettingsLayout, kNoTarget, nullptr, "a recorder's settings"},
    {"recorder-cameras", 8, &kDvrSettingsLayout, kNoTarget, nullptr,
     "a recorder's channel titles and pictures only"},
    {"online-users", 10, &kOnlineUserListLayout, kNoTarget, nullptr, "the users logged in now"},
    {"user-accounts", 12, &kAccountSettingsLayout, kNoTarget, nullptr, "the user list and its limit"},
    {"firmware", 13, &kPropertiesSettingsLayout, kNoTarget, nullptr, "the firmware version"},
    {"device-time", 14, &kSystemTimeLayout, kNoTarget, nullptr, "the device clock"},
    {"event-log-latest", 15, &kEventLogListLayout, kNoTarget, nullptr, "the newest event-log entries"},
    {"event-log-backward", 16, &kEventLogListLayout, kNoTarget, nullptr, "the event log, a page back"},
    {"event-log-forward", 17, &kEventLogListLayout, kNoTarget, nullptr, "the event log, a page forward"},
    {"disks", 19, &kDiskInfoLayout, QueryTarget::kRemoteDevice, nullptr,
     "a recorder's disks"},
    {"search-list", 20, &kDiskInfoLayout, QueryTarget::kRemoteDevice,
     R"({"search_command": "latest", "disk_number": 1, "list_number": 16})",
     "the recordings on a disk; JSON: search_command, disk_number, list_number"},
    {"ptz-limits", 21, &kPtzLimitsLayout, kNoTarget, nullptr, "the PTZ head's limits"},
    {"ptz-location", 22, &kPtzLocationLayout, kNoTarget, nullptr, "the PTZ head's position"},
    {"preset-list", 23, &kPresetListLayout, kNoTarget, nullptr, "the PTZ presets"},
    {"cruise-anchor-order", 24, &kCameraSettingsLayout, QueryTarget::kSequenceNumber,
     R"({"sequence": 1})", "one cruise sequence's anchor order; JSON: sequence"},
    {"login-info", 25, &kLoginInfoLayout, QueryTarget::kRemoteDevice, nullptr,
     "firmware, device type and stream format"},
    {"network-static", 26, &kNetworkSettingsLayout, kNoTarget, nullptr,
     "the network settings of the static protocol"},
};

constexpr ConfigCommand kCommands[] = {
    {"change-configuration", 1, &kDeviceConfigLayout, 1, nullptr,
     "the items that masks selects (category_mask, the item masks, per-channel item_mask and the timer line masks)"},
    {"ptz-pan", 2, &kPtzLocationLayout, 0, nullptr, "pan the PTZ head (only pan is sent)"},
    {"ptz-move-to", 3, &kPtzLocationLayout, 22, nullptr, "move the PTZ head to pan, tilt, zoom and focus"},
    {"ptz-click-to-centre", 4, &kHotPointRequestLayout, 0, nullptr, "centre the picture on a point"},
    {"ptz-serial", 5, &kSerialPtzRequestLayout, 0, R"({"mode": 1})", "a serial PTZ command; mode 1 plain, 2 move, 3 limit"},
    {"ptz-calibration", 6, &kCalibrationStepLayout, 0, nullptr, "calibration step: 1 start, 2 store, 3 exit"},
    {"master-serial-command", 7, &kSerialCommandIndexLayout, 0, nullptr, "a command on the device's own serial port"},
    {"show-channel", 8, &kChannelNumberLayout, 0, nullptr, "show one channel"},
    {"picture-adjust", 9, &kImageAdjustRequestLayout, 0, nullptr,
     "brightness, contrast, hue, saturation (channel: 0-based, negative for all)"},
    {"device-time", 10, &kSystemTimeLayout, 14, nullptr, "set the device clock (year, month, day, hour, minute)"},
    {"audio-channel", 11, &kAudioChannelLayout, 0, nullptr, "the channel whose sound the device sends"},
    {"event-log-clear", 12, nullptr, 0, nullptr, "empty the event log"},
    {"user-delete", 13, &kUserRequestLayout, 0, nullptr, "delete user_name"},
    {"user-add", 14, &kUserRequestLayout, 0, nullptr, "add a user: user_name, password, group, lifetime"},
    {"user-update", 15, &kUserRequestLayout, 0, nullptr, "change a user: user_name, password, group, lifetime"},
    {"maximum-users", 16, &kMaximumUserCountLayout, 0, nullptr, "the most users the device keeps"},
    {"sntp", 17, &kSntpRequestLayout, 0, nullptr, "time zone and time server"},
    {"time-sync", 18, nullptr, 0, nullptr, "the device sets its clock from its time server"},
    {"recorder-detection", 19, &kDvrSettingsLayout, 7, nullptr,
     "a recorder channel's motion detection: detection_channel_to_send, detection_item_mask"},
    {"camera-detection", 19, &kCameraSettingsLayout, 6, nullptr, "a camera's motion detection: detection_item_mask"},
    {"recorder-device-channel", 20, &kDvrSettingsLayout, 7, nullptr,
     "the device on a recorder channel: device_channel_to_send, device_item_mask"},
    {"preset-delete", 21, &kPresetEntryLayout, 0, nullptr, "delete preset number"},
    {"preset-add", 22, &kPresetEntryLayout, 0, nullptr, "store a preset: name, pan, tilt, zoom, focus"},
    {"preset-insert", 23, &kPresetEntryLayout, 0, nullptr, "store preset number: name, pan, tilt, zoom, focus"},
    {"preset-update", 24, &kPresetEntryLayout, 0, R"({"pan": -1, "tilt": -1, "zoom": -1, "focus": -1})",
     "change preset number; fields left out stay as they are"},
    {"anchor-delete", 25, &kAnchorRequestLayout, 0, nullptr, "delete anchor_number of sequence"},
    {"anchor-add", 26, &kAnchorRequestLayout, 0, nullptr, "append an anchor to sequence"},
    {"anchor-insert", 27, &kAnchorRequestLayout, 0, nullptr, "insert an anchor into sequence at anchor_number"},
    {"anchor-update", 28, &kAnchorRequestLayout, 0, R"({"dwell_time": -1})",
     "change anchor_number of sequence; speed_count says how many speeds are sent"},
    {"cruise", 29, &kCameraSettingsLayout, 6, nullptr,
     "cruise settings that cruise_item_mask selects, and the names of sequences with name_changed"},
};

template <typename Row>
const Row* FindByName(std::span<const Row> rows, std::string_view name) {
  const auto found = std::find_if(rows.begin(), rows.end(), [&](const Row& row) { return name == row.name; });
  return found == rows.end() ? nullptr : &*found;
}

}  // namespace

std::span<const ConfigQuery> ConfigQueries() { return kQueries; }
std::span<const ConfigCommand> ConfigCommands() { return kCommands; }

const ConfigQuery* FindConfigQuery(std::string_view name) { return FindByName(ConfigQueries(), name); }
const ConfigCommand* FindConfigCommand(std::string_view name) { return FindByName(ConfigCommands(), name); }

}  // namespace dvr::host
