// dvrhost config list and get: every query type by name, its JSON holding
// what the simulated device holds.
#include <chrono>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "reference/devsim/ptz_motion.h"
#include "tests/reference/devsim/json_text.h"
#include "tests/reference/dvrhost/dvrhost_config_fixture.h"

namespace dvr::test {
namespace {

// The query and command types of GetDeviceConfig and SetDeviceConfig.
const std::set<int> kQueryTypes = {1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 13, 14, 15, 16, 17, 19, 20, 21, 22, 23, 24, 25, 26};
// The list test checks that the command types are exactly 1 to 29: 29 different whole numbers with
// 1 as the smallest and 29 as the largest leave no gap. A command added to the list therefore
// needs this number raised.
constexpr int kCommandTypes = 29;

// Splits the listed rows by their use into query types and command types, then checks each set as
// a whole, so a row that is added or dropped shows up here.
TEST_F(DvrhostConfig, ListNamesEveryQueryAndCommandTypeOnce) {
  const CommandOutput run = RunCommand(ShellQuote(DVR_TEST_DVRHOST) + " --json config list");
  ASSERT_EQ(run.exit_status, 0);
  const nlohmann::json rows = ParseJson(run.output);
  std::set<int> queries, commands;
  std::set<std::pair<std::string, std::string>> names;
  for (const nlohmann::json& row : rows) {
    // The pair of use and name must be unique, not the name alone: device-time is both a query and
    // a command. emplace reports false in second when the pair is already there.
    EXPECT_TRUE(names.emplace(row["use"], row["name"]).second) << "named twice: " << row;
    const std::string name = row["name"];
    // Allows lower-case letters, digits and hyphens only. A name such as ptz-location gives npos;
    // a capital or a space gives its position, and the check fails.
    EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-"), std::string::npos) << name;
    (row["use"] == "get" ? queries : commands).insert(row["type"].get<int>());
  }
  EXPECT_EQ(queries, kQueryTypes);
  ASSERT_EQ(commands.size(), static_cast<std::size_t>(kCommandTypes));
  EXPECT_EQ(*commands.begin(), 1);
  EXPECT_EQ(*commands.rbegin(), kCommandTypes);
}

// A field of the JSON against the device's key: texts as they stand, numbers as decimal text.
void ExpectSame(const nlohmann::json& field, const std::string& device_value, const std::string& what) {
  // The form of the JSON field picks the comparison: a text must equal the device's value byte for
  // byte, an integer is first written in decimal, so 80 matches "80" but not "080".
  if (field.is_string()) {
    EXPECT_EQ(field.get<std::string>(), device_value) << what;
  } else {
    // A boolean, null or fractional number stops here. The ASSERT leaves only this helper, so the
    // caller goes on with its next field.
    ASSERT_TRUE(field.is_number_integer()) << what << ": " << field;
    EXPECT_EQ(std::to_string(field.get<int64_t>()), device_value) << what;
  }
}

// One query on one device, with the places in its answer that are compared. The pointers refer to
// string literals, which outlive the table.
struct KeyCase {
  bool camera;  // else the recorder
  const char* query;
  std::vector<std::pair<const char*, const char*>> fields;  // JSON pointer, the device's key
};

// Each answer is compared with the device's own keys rather than with fixed texts, so changed
// defaults in the simulator do not break the test. List positions in the JSON count from 0 and the
// device's keys from 1: /camera_channels/3/title belongs to CH4.
TEST_F(DvrhostConfig, QueriesShowTheValuesTheDeviceHolds) {
  const KeyCase cases[] = {
      {false, "all",
       {{"/general/device_title", "General.DeviceTitle"},
        {"/network/ip_address", "Network.IPAddress"},
        {"/notification/record_time", "Notification.RecordTime"},
        {"/audio/active_channel", "Audio.ActiveChannel"},
        {"/dvr/camera_channels/1/title", "DVR.Camera.CH2.Title"},
        {"/dvr/buzzer_duration", "DVR.Misc.Buzzer.Duration"},
        {"/properties/application_version", "Properties.Firmware.Version.Application"},
        {"/properties/kernel_version", "Properties.Firmware.Version.Kernel"}}},
      {true, "all", {{"/camera/title", "Camera.System.Title"}, {"/video/brightness", "Video.I0.Brightness"}}},
      {false, "general",
       {{"/device_title", "General.DeviceTitle"}, {"/language", "General.Language"}, {"/maximum_log_count", "General.Maxlog"}}},
      {false, "network",
       {{"/subnet_mask", "Network.SubnetMask"},
        {"/web_port", "Network.WebPort"},
        {"/mail_sender", "Network.SMTP.Sender"},
        {"/ftp_directory", "Network.FTP.Directory"},
        {"/time_server_name", "Network.SNTP.ServerName"},
        {"/time_zone_offset_minutes", "Network.SNTP.GMTOffset"},
        {"/mac_address", "Network.eth0.MACAddress"}}},
      {false, "network-static", {{"/ip_address", "Network.IPAddress"}, {"/ftp_port", "Network.FTP.Port"}}},
      {false, "notification",
       {{"/trigger_duration", "Notification.Trigger.Duration"}, {"/record_time", "Notification.RecordTime"}}},
      {true, "video",
       {{"/brightness", "Video.I0.Brightness"}, {"/contrast", "Video.I0.Contrast"},
        {"/frame_rate_reported", "Video.I0.Framerate"}}},
      {true, "camera",
       {{"/title", "Camera.System.Title"},
        {"/position", "Camera.System.Position"},
        {"/pan_speed", "Camera.System.Speed.Pan"},
        {"/mirror/maximum", "Camera.General.Mirror.Max"},
        {"/autopan_speed", "Camera.Cruise.AutoPan.Speed.Pan"},
        {"/cruise_sequences/1/name", "Camera.Cruise.Seq2.Name"}}},
      {false, "recorder",
       {{"/camera_channels/0/title", "DVR.Camera.CH1.Title"},
        {"/serial_type", "DVR.Misc.Interface.SerialType"},
        {"/daylight_start", "DVR.Misc.DaylightSaving.DaylightStart"},
        {"/event_duration", "DVR.Misc.EventDuration"}}},
      {false, "recorder-cameras",
       {{"/camera_channels/3/title", "DVR.Camera.CH4.Title"}, {"/camera_channels/0/brightness", "DVR.Camera.CH1.Brightness"}}},
      {false, "firmware", {{"/firmware_version", "Properties.Firmware.Version.Application"}}},
      {false, "login-info", {{"/firmware_version", "Properties.Firmware.Version.Application"}}},
  };
  for (const KeyCase& test : cases) {
    const devsim::SimulatedDevice& device = test.camera ? camera_ : recorder_;
    SCOPED_TRACE(std::string(test.query) + (test.camera ? " on the camera" : " on the recorder"));
    const nlohmann::json out = Get(device, test.query);
    for (const auto& [pointer, key] : test.fields) {
      // Checked first, so that a key the simulator does not have is reported by name and not as a
      // mismatch of values.
      ASSERT_TRUE(device.Value(key).has_value()) << key;
      // at() throws for a pointer that leads nowhere; asking contains() first turns that into a
      // failure that shows the pointer and the whole answer.
      ASSERT_TRUE(out.contains(nlohmann::json::json_pointer(pointer))) << pointer << " in " << out.dump();
      ExpectSame(out.at(nlohmann::json::json_pointer(pointer)), Value(device, key), pointer);
    }
  }
}

TEST_F(DvrhostConfig, EveryQueryAnswersOnTheDeviceFamilyItIsFor) {
  // Queries named in neither set must answer on both devices. A new query that only one family
  // answers has to be entered in the matching set.
  const std::set<std::string> camera_only = {"video", "camera", "ptz-limits", "ptz-location", "preset-list",
                                             "cruise-anchor-order"};
  const std::set<std::string> recorder_only = {"recorder", "recorder-cameras", "disks", "search-list"};
  const nlohmann::json rows = ParseJson(RunCommand(ShellQuote(DVR_TEST_DVRHOST) + " --json config list").output);
  for (const nlohmann::json& row : rows) {
    if (row["use"] != "get") continue;
    const std::string name = row["name"];
    for (const devsim::SimulatedDevice* device : {&recorder_, &camera_}) {
      // Works by exclusion: disks is in recorder_only, so the camera must refuse it, while general
      // is in neither set and must answer on both. The devices are told apart by address, which is
      // why the loop runs over pointers.
      const bool answers = device == &camera_ ? !recorder_only.contains(name) : !camera_only.contains(name);
      SCOPED_TRACE(name + (device == &camera_ ? " on the camera" : " on the recorder"));
      const ConfigRun run = Config("get", *device, name);
      if (answers) {
        EXPECT_EQ(run.exit_status, 0) << run.errors;
        EXPECT_TRUE(run.out.is_object());
      } else {
        EXPECT_EQ(run.exit_status, kExitFailure);
        // The message must carry the type number from the list. The " (" after the number keeps
        // query 1 from matching a message about query 12.
        EXPECT_NE(run.errors.find("query " + std::to_string(row["type"].get<int>()) + " ("), std::string::npos)
            << run.errors;
      }
    }
  }
}

TEST_F(DvrhostConfig, DeviceTimeIsTheDeviceClock) {
  std::tm time{};
  // std::tm counts years from 1900 and months from 0, so 131 and 4 mean May 2031, which the JSON
  // shows as 2031 and 5.
  time.tm_year = 2031 - 1900;
  time.tm_mon = 4;
  time.tm_mday = 6;
  time.tm_hour = 7;
  time.tm_min = 8;
  time.tm_sec = 9;
  // timegm reads the fields as UTC, so the time zone of the machine running the test does not
  // shift the hour.
  recorder_.SetClock(std::chrono::system_clock::from_time_t(timegm(&time)));
  // The seconds are not compared. The clock is set to second 9, so it could run on for 50 seconds
  // before the minute checked below would change.
  const nlohmann::json out = Get(recorder_, "device-time");
  EXPECT_EQ(out["year"], 2031);
  EXPECT_EQ(out["month"], 5);
  EXPECT_EQ(out["day"], 6);
  EXPECT_EQ(out["hour"], 7);
  EXPECT_EQ(out["minute"], 8);
  // 6 May 2031 is a Tuesday, yet 0 is expected: the test pins this field to 0, not to a weekday
  // worked out from the date.
  EXPECT_EQ(out["day_of_week"], 0);
  EXPECT_EQ(out["milliseconds"], 0);
}

TEST_F(DvrhostConfig, PtzQueriesShowTheHeadAndItsRange) {
  // Read straight from the simulator before the query. The objects are compared whole, so a field
  // too many fails just as a missing one does.
  const devsim::PtzPosition head = camera_.Ptz();
  EXPECT_EQ(Get(camera_, "ptz-location"),
            (nlohmann::json{{"pan", head.pan}, {"tilt", head.tilt}, {"zoom", head.zoom}, {"focus", head.focus}}));
  const devsim::PtzRange& range = devsim::kPtzRange;
  EXPECT_EQ(Get(camera_, "ptz-limits"),
            (nlohmann::json{{"pan_left", range.pan_left}, {"pan_right", range.pan_right}, {"tilt_up", range.tilt_up},
                            {"tilt_down", range.tilt_down}, {"zoom_wide", range.zoom_wide},
                            {"zoom_tele", range.zoom_tele}}));
  EXPECT_EQ(Get(camera_, "preset-list"), (nlohmann::json{{"entries", nlohmann::json::array()}}))
      << "a new camera has no presets, and the empty entries are not shown";
}

TEST_F(DvrhostConfig, ListsShowOnlyTheirFilledEntries) {
  const nlohmann::json accounts = Get(recorder_, "user-accounts");
  EXPECT_EQ(accounts["maximum_user_count"], 10);
  EXPECT_EQ(accounts["users"], (nlohmann::json::array({{{"user_name", "admin"}, {"password", ""}, {"level", 0},
                                                         {"lifetime", 5}}})))
      << "the only user of the device: supervisor, lifetime INFINITE";

  const nlohmann::json online = Get(recorder_, "online-users");
  // The length of the list must agree with the count beside it; unfilled slots left in the output
  // would make the list longer.
  ASSERT_EQ(online["users"].size(), online["count"].get<std::size_t>());
  for (const nlohmann::json& user : online["users"]) EXPECT_EQ(user["user_name"], "admin");

  const nlohmann::json events = Get(recorder_, "event-log-latest");
  // Has to stop the test when it fails, because entries[0] is read below.
  ASSERT_GE(events["count"].get<int>(), 1) << "the device logs its start";
  EXPECT_EQ(events["entries"].size(), events["count"].get<std::size_t>());
  // Compared with the device's own clock, so the result does not depend on the year in which the
  // test runs.
  EXPECT_EQ(events["entries"][0]["time"]["year"], Get(recorder_, "device-time")["year"]);

  const nlohmann::json disks = Get(recorder_, "disks");
  ASSERT_GE(disks["disk_count"].get<int>(), 1);
  EXPECT_EQ(disks["disks"].size(), disks["disk_count"].get<std::size_t>());
  EXPECT_EQ(disks["disks"][0], disks["active_disk"]);
  EXPECT_EQ(disks["search_list"], nlohmann::json::array());
}

TEST_F(DvrhostConfig, SearchListShowsTheRecordingsOfTheDiskAsked) {
  // list_number acts as an upper limit: 16 brings one recording for each recorder channel, and the
  // 1 asked for further down brings a single entry.
  const nlohmann::json first = Get(recorder_, "search-list", R"({"list_number": 16})");
  ASSERT_EQ(first["search_list"].size(), static_cast<std::size_t>(devsim::kRecorderChannels)) << first.dump();
  EXPECT_EQ(first["search_entry_count"], devsim::kRecorderChannels);
  for (int channel = 1; channel <= devsim::kRecorderChannels; ++channel) {
    // Channels are named from 1 but stored from 0, so CH1 is at index 0.
    EXPECT_EQ(first["search_list"][channel - 1]["name"], "CH" + std::to_string(channel));
  }
  EXPECT_EQ(Get(recorder_, "search-list", R"({"list_number": 1})")["search_list"].size(), 1u);
  EXPECT_EQ(Get(recorder_, "search-list", R"({"disk_number": 2})")["search_list"], nlohmann::json::array())
      << "the recordings lie on the first disk";
}

}  // namespace
}  // namespace dvr::test
