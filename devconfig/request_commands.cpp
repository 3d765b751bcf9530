#include "devconfig/request_commands.h"

#include "devconfig/request_command_builders.h"

namespace dvr::devconfig {
namespace {

// Dispatches on the command type; the table below names every type.
enum class Builder {
  ConfigItems, PanLocation, Location, ClickToCentre, SerialPtz, Calibration, MasterSerial, ShowChannel,
  PictureAdjust, SetTime, AudioChannel, Fixed, DeleteUser, AddUser, UpdateUser, MaximumUsers, Sntp, Detection,
  DeviceChannel, DeletePreset, AddPreset, InsertPreset, UpdatePreset, DeleteAnchor, AddAnchor, InsertAnchor,
  UpdateAnchor, Cruise,
};

// Ties a command number to the code that builds it. The capacity is handed to the RequestText
// before anything is appended, so it has to suit the longest request of that command.
struct CommandRow {
  int32_t type;
  Builder builder;
  std::size_t capacity;
  const char* fixed_path;  // Builder::Fixed only
};

// Rows are found by type, so their order carries no meaning, but a repeated type would hide the
// later row. A command of a new kind needs an enumerator, a row here and a case in AppendCommand.
constexpr CommandRow kCommands[] = {
    {1, Builder::ConfigItems, kConfigItemsRequestCapacity, nullptr},
    {2, Builder::PanLocation, kRequestUrlCapacity, nullptr},
    {3, Builder::Location, kRequestUrlCapacity, nullptr},
    {4, Builder::ClickToCentre, kRequestUrlCapacity, nullptr},
    {5, Builder::SerialPtz, kRequestUrlCapacity, nullptr},
    {6, Builder::Calibration, kRequestUrlCapacity, nullptr},
    {7, Builder::MasterSerial, kRequestUrlCapacity, nullptr},
    {8, Builder::ShowChannel, kRequestUrlCapacity, nullptr},
    {9, Builder::PictureAdjust, kPictureAdjustRequestCapacity, nullptr},
    {10, Builder::SetTime, kRequestUrlCapacity, nullptr},
    {11, Builder::AudioChannel, kRequestUrlCapacity, nullptr},
    {12, Builder::Fixed, kRequestUrlCapacity, "supervisor/Log.cgi?action=query&type=event_log&command=clean"},
    {13, Builder::DeleteUser, kRequestUrlCapacity, nullptr},
    {14, Builder::AddUser, kRequestUrlCapacity, nullptr},
    {15, Builder::UpdateUser, kRequestUrlCapacity, nullptr},
    {16, Builder::MaximumUsers, kRequestUrlCapacity, nullptr},
    {17, Builder::Sntp, kRequestUrlCapacity, nullptr},
    {18, Builder::Fixed, kRequestUrlCapacity, "supervisor/Time.cgi?action=sync"},
    {19, Builder::Detection, kRequestUrlCapacity, nullptr},
    {20, Builder::DeviceChannel, kRequestUrlCapacity, nullptr},
    {21, Builder::DeletePreset, kRequestUrlCapacity, nullptr},
    {22, Builder::AddPreset, kRequestUrlCapacity, nullptr},
    {23, Builder::InsertPreset, kRequestUrlCapacity, nullptr},
    {24, Builder::UpdatePreset, kRequestUrlCapacity, nullptr},
    {25, Builder::DeleteAnchor, kRequestUrlCapacity, nullptr},
    {26, Builder::AddAnchor, kRequestUrlCapacity, nullptr},
    {27, Builder::InsertAnchor, kRequestUrlCapacity, nullptr},
    {28, Builder::UpdateAnchor, kRequestUrlCapacity, nullptr},
    {29, Builder::Cruise, kRequestUrlCapacity, nullptr},
};

// Calibration steps 1, 2 and 3.
constexpr const char* kCalibrationPaths[] = {
    "user/PTZ.cgi?action=set&calibration=start",
    "user/PTZ.cgi?action=set&calibration=storage",
    "user/PTZ.cgi?action=set&calibration=exit",
};

// The value of a field the command leaves unchanged.
constexpr int32_t kUnchanged = -1;

// Adding and updating a user differ only in the action word. All four fields are sent even when
// empty; there is no way to leave one out as AppendUpdatePreset does.
void AppendUser(const char* action, const UserRequest& user, RequestText& url) {
  url.Append("supervisor/PwdGrp.cgi?action=%s&user=%s&pwd=%s&grp=%s&lifetime=%s", action, url.Value(user.user_name),
             url.Value(user.password), url.Value(user.group), url.Value(user.lifetime));
}

// Only fields that should change are sent: an empty name and any position equal to -1 are left
// out, so -1 cannot be set as a position. Preset 4 with no name, pan 120 and the rest -1 gives
// "action=update&no=4&pan=120".
void AppendUpdatePreset(const PresetEntry& preset, RequestText& url) {
  url.Append("supervisor/Preset.cgi?action=update&no=%d", preset.number);
  const char* name = url.Value(preset.name);
  if (name[0] != '\0') url.Append("&name=%s", name);
  if (preset.pan != kUnchanged) url.Append("&pan=%d", preset.pan);
  if (preset.tilt != kUnchanged) url.Append("&tilt=%d", preset.tilt);
  if (preset.zoom != kUnchanged) url.Append("&zoom=%d", preset.zoom);
  if (preset.focus != kUnchanged) url.Append("&focus=%d", preset.focus);
}

// The speed list grows with speed_count in the order pan, tilt, zoom: a count of 2 with speeds 10
// and 20 gives "&speed=10;20". A count of 0 or less sends no speed, and one above 3 is treated as
// 3.
void AppendUpdateAnchor(const AnchorRequest& anchor, RequestText& url) {
  url.Append("supervisor/Cruise.cgi?action=update_anchor&sequence=%d&anchor_no=%d&preset_no=%d", anchor.sequence,
             anchor.anchor_number, anchor.preset_number);
  if (anchor.dwell_time != kUnchanged) url.Append("&dwell_time=%d", anchor.dwell_time);
  if (anchor.speed_count == 1) {
    url.Append("&speed=%d", anchor.pan_speed);
  } else if (anchor.speed_count == 2) {
    url.Append("&speed=%d;%d", anchor.pan_speed, anchor.tilt_speed);
  } else if (anchor.speed_count >= 3) {
    url.Append("&speed=%d;%d;%d", anchor.pan_speed, anchor.tilt_speed, anchor.zoom_speed);
  }
}

void AppendCommand(const CommandRow& row, const RequestContext& connection, const void* record, RequestText& url) {
  switch (row.builder) {
    case Builder::ConfigItems:
      return AppendConfigItems(connection, *static_cast<const DeviceConfig*>(record), url);
    case Builder::PanLocation:
      return url.Append("user/PTZ.cgi?action=set&Mode=4&info=location&LocationP=%d",
                        static_cast<const PtzLocation*>(record)->pan);
    case Builder::Location: {
      const auto& location = *static_cast<const PtzLocation*>(record);
      return url.Append("user/PTZ.cgi?action=set&Mode=2&info=location&LocationP=%d&LocationT=%d&LocationZ=%d&LocationF=%d",
                        location.pan, location.tilt, location.zoom, location.focus);
    }
    case Builder::ClickToCentre:
      return AppendClickToCentre(connection, *static_cast<const HotPointRequest*>(record), url);
    case Builder::SerialPtz:
      return AppendSerialPtz(connection, *static_cast<const SerialPtzRequest*>(record), url);
    case Builder::Calibration: {
      const int32_t step = ReadIntRecord(record);
      if (step < 1 || step > 3) return url.Refuse();
      return url.Append("%s", kCalibrationPaths[step - 1]);
    }
    case Builder::MasterSerial:
      return AppendMasterSerialCommand(connection, ReadIntRecord(record), url);
    case Builder::ShowChannel:
      return url.Append("user/Image.cgi?action=set&channel=%d", ReadIntRecord(record));
    case Builder::PictureAdjust:
      return AppendPictureAdjust(connection, *static_cast<const ImageAdjustRequest*>(record), url);
    case Builder::SetTime: {
      const auto& time = *static_cast<const SYSTEMTIME*>(record);
      return url.Append("supervisor/Time.cgi?action=set&year=%d&month=%d&day=%d&hour=%d&minute=%d", time.wYear,
                        time.wMonth, time.wDay, time.wHour, time.wMinute);
    }
    case Builder::AudioChannel:
      return url.Append("OPTION:SET_PARAMETER&audio_ch=%d", ReadIntRecord(record));
    case Builder::Fixed:
      return url.Append("%s", row.fixed_path);
    case Builder::DeleteUser:
      return url.Append("supervisor/PwdGrp.cgi?action=del&user=%s",
                        url.Value(static_cast<const UserRequest*>(record)->user_name));
    case Builder::AddUser:
      return AppendUser("add", *static_cast<const UserRequest*>(record), url);
    case Builder::UpdateUser:
      return AppendUser("update", *static_cast<const UserRequest*>(record), url);
    case Builder::MaximumUsers:
      return url.Append("supervisor/PwdGrp.cgi?action=update&max_user=%d", ReadIntRecord(record));
    case Builder::Sntp: {
      const auto& sntp = *static_cast<const SntpRequest*>(record);
      return url.Append(
          "user/Config.cgi?action=set&Network.SNTP.GMT=%d&Network.SNTP.GMTOffset=%d&Network.SNTP.ServerName=%s",
          sntp.time_zone_index, sntp.time_zone_offset_minutes, url.TerminatedValue(sntp.server_name));
    }
    case Builder::Detection:
      return AppendDetection(connection, record, url);
    case Builder::DeviceChannel:
      return AppendDeviceChannel(*static_cast<const DvrSettings*>(record), url);
    case Builder::DeletePreset:
      return url.Append("supervisor/Preset.cgi?action=del&no=%d", static_cast<const PresetEntry*>(record)->number);
    case Builder::AddPreset: {
      const auto& preset = *static_cast<const PresetEntry*>(record);
      return url.Append("supervisor/Preset.cgi?action=add&name=%s&pan=%d&tilt=%d&zoom=%d&focus=%d",
                        url.Value(preset.name), preset.pan, preset.tilt, preset.zoom, preset.focus);
    }
    case Builder::InsertPreset: {
      const auto& preset = *static_cast<const PresetEntry*>(record);
      return url.Append("supervisor/Preset.cgi?action=insert&no=%d&name=%s&pan=%d&tilt=%d&zoom=%d&focus=%d",
                        preset.number, url.Value(preset.name), preset.pan, preset.tilt, preset.zoom, preset.focus);
    }
    case Builder::UpdatePreset:
      return AppendUpdatePreset(*static_cast<const PresetEntry*>(record), url);
    case Builder::DeleteAnchor: {
      const auto& anchor = *static_cast<const AnchorRequest*>(record);
      return url.Append("supervisor/Cruise.cgi?action=del_anchor&sequence=%d&anchor_no=%d", anchor.sequence,
                        anchor.anchor_number);
    }
    case Builder::AddAnchor: {
      const auto& anchor = *static_cast<const AnchorRequest*>(record);
      return url.Append("supervisor/Cruise.cgi?action=add_anchor&sequence=%d&preset_no=%d&dwell_time=%d&speed=%d;%d;%d",
                        anchor.sequence, anchor.preset_number, anchor.dwell_time, anchor.pan_speed, anchor.tilt_speed,
                        anchor.zoom_speed);
    }
    case Builder::InsertAnchor: {
      const auto& anchor = *static_cast<const AnchorRequest*>(record);
      return url.Append(
          "supervisor/Cruise.cgi?action=insert_anchor&sequence=%d&anchor_no=%d&preset_no=%d&dwell_time=%d&speed=%d;%d;%d",
          anchor.sequence, anchor.anchor_number, anchor.preset_number, anchor.dwell_time, anchor.pan_speed,
          anchor.tilt_speed, anchor.zoom_speed);
    }
    case Builder::UpdateAnchor:
      return AppendUpdateAnchor(*static_cast<const AnchorRequest*>(record), url);
    case Builder::Cruise:
      return AppendCruise(*static_cast<const CameraSettings*>(record), url);
  }
}

// Returns nullptr for a number outside the table, which BuildCommand turns into a refusal.
const CommandRow* FindCommand(int32_t type) {
  for (const CommandRow& row : kCommands) {
    if (row.type == type) return &row;
  }
  return nullptr;
}

// Commands 12 and 18 take no record.
bool NeedsRecord(const CommandRow& row) { return row.builder != Builder::Fixed; }

}  // namespace

RequestText BuildCommand(int32_t type, const RequestContext& connection, const void* record) {
  const CommandRow* row = FindCommand(type);
  // An unknown type has no row to give a capacity, yet a RequestText is still needed to carry the
  // refusal.
  RequestText url(row == nullptr ? kRequestUrlCapacity : row->capacity);
  // Has to come before AppendCommand, whose cases dereference the record without a test of their
  // own.
  if (row == nullptr || (NeedsRecord(*row) && record == nullptr)) {
    url.Refuse();
    return url;
  }
  // This command gets a base of just address and port, written here; the others take theirs from
  // AppendConnectionBase. Either way the base must be in place first, since the builders only
  // append.
  if (type == kAudioChannelCommand) {
    url.Append("http://%s:%d/", url.Value(connection.address), connection.port);
  } else {
    AppendConnectionBase(connection, url);
  }
  AppendCommand(*row, connection, record, url);
  return url;
}

// Returns the lowest sequence marked as changed, counted from 1, so that 0 can mean none. If the
// elements at index 2 and 5 are marked, the result is 3, and the later one is not reported until
// the first mark is cleared.
int32_t FirstChangedCruiseSequence(const CameraSettings& camera) {
  for (int32_t sequence = 1; sequence <= CAMERA_CRUISE_SEQUENCES; ++sequence) {
    if (camera.cruise_sequences[sequence - 1].name_changed != 0) return sequence;
  }
  return 0;
}

RequestText BuildCruiseNameRequest(const RequestContext& connection, int32_t sequence, const CameraSettings& camera) {
  RequestText url;
  // Refuses the 0 that FirstChangedCruiseSequence returns for no change, which would otherwise
  // index element -1 below.
  if (sequence < 1 || sequence > CAMERA_CRUISE_SEQUENCES) {
    url.Refuse();
    return url;
  }
  AppendConnectionBase(connection, url);
  url.Append("supervisor/Cruise.cgi?sequence=%d&name=%s", sequence,
             url.Value(camera.cruise_sequences[sequence - 1].name));
  return url;
}

}  // namespace dvr::devconfig
