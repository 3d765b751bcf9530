// dvrhost config set: commands by name with their records from JSON change
// the simulated device, as its own state and a later get show; what does not
// fit a record is refused before any device is asked.
#include <string>
#include <vector>

#include "tests/reference/devsim/json_text.h"
#include "tests/reference/dvrhost/dvrhost_config_fixture.h"

namespace dvr::test {
namespace {

// Whether sent holds every value given, lists entry by entry ({} holds anything).
bool Holds(const nlohmann::json& sent, const nlohmann::json& given) {
  // Objects are compared by the names in given only; further fields in sent are ignored. This lets
  // a short record match the full one that was sent.
  if (given.is_object()) {
    for (const auto& [name, value] : given.items()) {
      // contains() has to come first: reading a missing name from a const JSON object is
      // undefined. It also gives false when sent is not an object at all.
      if (!sent.contains(name) || !Holds(sent[name], value)) return false;
    }
    // An empty given object skips the loop, so it matches whatever fields are there but still
    // needs an object in that place.
    return sent.is_object();
  }
  if (given.is_array()) {
    // sent may be longer but not shorter, and entries are matched by position: [{}, {"ls": 7}]
    // looks only at the second entry's ls, however many channels follow.
    if (!sent.is_array() || sent.size() < given.size()) return false;
    for (std::size_t i = 0; i < given.size(); ++i) {
      if (!Holds(sent[i], given[i])) return false;
    }
    return true;
  }
  return sent == given;
}

// One command with two ways to see its effect: the device's key, and a later query. With key null,
// key_value is not used and the query alone shows the change.
struct SetCase {
  bool camera;  // else the recorder
  const char* command;
  const char* record;
  const char* key;             // the device's key that changes, or nullptr
  const char* key_value;
  const char* query;           // the query that shows the change
  const char* pointer;
  nlohmann::json shown;
};

// The cases run in order on the same two devices, so the changes of earlier cases are still in
// place for later ones. Keep this in mind when adding a case that touches a value used further
// down.
TEST_F(DvrhostConfig, CommandsChangeTheDeviceAndGetShowsTheChange) {
  // Channel numbers differ from command to command. picture-adjust counts from 0, so channel 1
  // changes CH2; detection_channel_to_send counts from 1, so 2 also means CH2. In lists the
  // position decides: two empty objects before the title make it CH3, shown at index 2.
  const SetCase cases[] = {
      {false, "change-configuration",
       R"({"masks": {"category_mask": 1, "general_items": 1}, "general": {"device_title": "Gate"}})",
       "General.DeviceTitle", "Gate", "general", "/device_title", "Gate"},
      {false, "change-configuration",
       R"({"masks": {"category_mask": 1024, "recorder_timer_items": 1}, "dvr": {"record_timer_enabled": false}})",
       "DVR.Timer.Record.Enable", "OFF", "recorder", "/record_timer_enabled", false},
      {false, "change-configuration",
       R"({"masks": {"category_mask": 256}, "dvr": {"camera_channels": [{}, {}, {"item_mask": 1, "title": "Yard"}]}})",
       "DVR.Camera.CH3.Title", "Yard", "recorder-cameras", "/camera_channels/2/title", "Yard"},
      {false, "picture-adjust", R"({"channel": 1, "brightness": 40, "contrast": 41, "hue": 42, "saturation": 43})",
       "DVR.Camera.CH2.Brightness", "40", "recorder-cameras", "/camera_channels/1/saturation", 43},
      {false, "sntp", R"({"time_zone_index": 4, "time_zone_offset_minutes": -330, "server_name": "time.example.org"})",
       "Network.SNTP.ServerName", "time.example.org", "network", "/time_zone_offset_minutes", -330},
      {false, "maximum-users", R"({"maximum_user_count": 8})", nullptr, nullptr, "user-accounts",
       "/maximum_user_count", 8},
      {false, "audio-channel", R"({"channel": 3})", "Audio.ActiveChannel", "3", "all", "/audio/active_channel", 3},
      {false, "recorder-detection",
       R"({"detection_channel_to_send": 2, "detection_item_mask": 2, "detection_channels": [{}, {"ls": 7}]})",
       "DVR.Detection.CH2.LS", "7", "recorder", "/detection_channels/1/ls", 7},
      {false, "recorder-device-channel",
       R"({"device_channel_to_send": 2, "device_item_mask": 2, "device_channels": [{}, {"ptz_address": 9}]})",
       "DVR.Device.CH2.ID", "9", "recorder", "/device_channels/1/ptz_address", 9},
      {false, "device-time", R"({"year": 2030, "month": 1, "day": 2, "hour": 3, "minute": 4})", nullptr, nullptr,
       "device-time", "/year", 2030},
      {true, "camera-detection", R"({"detection_item_mask": 2, "detection_sensitivity": 6})",
       "Camera.Detection.Sensitivity", "6", "camera", "/detection_sensitivity", 6},
      {true, "cruise", R"({"cruise_item_mask": 2, "active_sequence": 3})", "Camera.Cruise.ActiveSeq", "3", "camera",
       "/active_sequence", 3},
      {true, "preset-insert", R"({"number": 5, "name": "gate", "pan": 11, "tilt": 21, "zoom": 31, "focus": 41})",
       nullptr, nullptr, "preset-list", "/entries/0", {{"name", "gate"}, {"number", 5}, {"pan", 0}, {"tilt", 0},
                                                       {"zoom", 0}, {"focus", 0}}},
      {true, "ptz-move-to", R"({"pan": 1000, "tilt": 300, "zoom": 20, "focus": 30})", nullptr, nullptr,
       "ptz-location", "", {{"pan", 1000}, {"tilt", 300}, {"zoom", 20}, {"focus", 30}}},
  };
  for (const SetCase& test : cases) {
    const devsim::SimulatedDevice& device = test.camera ? camera_ : recorder_;
    SCOPED_TRACE(std::string(test.command) + " " + test.record);
    const ConfigRun run = Set(device, test.command, test.record);
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    EXPECT_EQ(run.out["command"], test.command);
    // Only containment is asked for, since the record sent can hold more fields than the case
    // gives.
    EXPECT_TRUE(Holds(run.out["sent"], ParseJson(test.record))) << run.out["sent"].dump();
    if (test.key != nullptr) {
      EXPECT_EQ(Value(device, test.key), test.key_value) << test.key;
    }
    // An empty pointer, as in the ptz-move-to case, means the whole answer. For preset-insert the
    // list shows 0 for pan, tilt, zoom and focus although 11, 21, 31 and 41 were sent; the stored
    // values are seen through the camera query, as the preset update test does.
    EXPECT_EQ(Get(device, test.query).at(nlohmann::json::json_pointer(test.pointer)), test.shown);
  }
}

// Tests the same rule on both devices: what the JSON leaves out must end up as it was on the
// device, not as zero.
TEST_F(DvrhostConfig, ReadModifyWriteCommandsKeepTheFieldsLeftOut) {
  const std::string record_time = Value(recorder_, "Notification.RecordTime");
  // With a record time of 0, a field wrongly sent as zero would look as if it had been kept, and
  // the comparison below would prove nothing.
  ASSERT_NE(record_time, "0");
  // Both items are sent; only the duration is given.
  const ConfigRun run = Set(recorder_, "change-configuration",
                            R"({"masks": {"category_mask": 2, "notification_items": 36}, "notification": {"trigger_duration": 30}})");
  ASSERT_EQ(run.exit_status, 0) << run.errors;
  EXPECT_EQ(Value(recorder_, "Notification.Trigger.Duration"), "30");
  EXPECT_EQ(Value(recorder_, "Notification.RecordTime"), record_time);
  // The title was not in the JSON given, so finding it in sent shows that the record was filled
  // from the device before it went out.
  EXPECT_EQ(run.out["sent"]["general"]["device_title"], Value(recorder_, "General.DeviceTitle"));

  // The position is taken before the move, so the three axes left out can be compared with what
  // they really were.
  const devsim::PtzPosition before = camera_.Ptz();
  ASSERT_EQ(Set(camera_, "ptz-move-to", R"({"pan": 700})").exit_status, 0);
  const devsim::PtzPosition after = camera_.Ptz();
  EXPECT_EQ(after.pan, 700);
  EXPECT_EQ(after.tilt, before.tilt);
  EXPECT_EQ(after.zoom, before.zoom);
  EXPECT_EQ(after.focus, before.focus);
}

TEST_F(DvrhostConfig, ShortcutsChangeTitlesAndTheRecordTimer) {
  const ConfigRun run = Config("set", recorder_, "--device-title Lobby --channel-title 2=Stairs --record-timer off");
  ASSERT_EQ(run.exit_status, 0) << run.errors;
  // All three options travel in one change-configuration command, not in one command each.
  EXPECT_EQ(run.out["command"], "change-configuration");
  EXPECT_EQ(Value(recorder_, "General.DeviceTitle"), "Lobby");
  // The number before the equals sign counts from 1: 2=Stairs changes CH2.
  EXPECT_EQ(Value(recorder_, "DVR.Camera.CH2.Title"), "Stairs");
  EXPECT_EQ(Value(recorder_, "DVR.Camera.CH1.Title"), Get(recorder_, "recorder-cameras")["camera_channels"][0]["title"]);
  EXPECT_EQ(Value(recorder_, "DVR.Timer.Record.Enable"), "OFF");
}

TEST_F(DvrhostConfig, PresetUpdateChangesOnlyTheValuesGiven) {
  // The update needs a preset 5 to work on, so a failed insert ends the test here.
  ASSERT_EQ(Set(camera_, "preset-insert", R"({"number": 5, "name": "gate", "pan": 11, "tilt": 21, "zoom": 31, "focus": 41})")
                .exit_status,
            0);
  const ConfigRun update = Set(camera_, "preset-update", R"({"number": 5, "pan": 99})");
  ASSERT_EQ(update.exit_status, 0) << update.errors;
  // A value left out of preset-update is sent as -1, which leaves the stored one alone: tilt is
  // still 21 when the presets are read back below.
  EXPECT_EQ(update.out["sent"]["tilt"], -1);
  // Read through the camera query because preset-list shows the positions as 0, which would hide
  // both the change and the values kept.
  const nlohmann::json presets = Get(camera_, "camera")["presets"];
  ASSERT_EQ(presets.size(), 1u) << presets.dump();
  EXPECT_EQ(presets[0], (nlohmann::json{{"name", "gate"}, {"number", 5}, {"pan", 99}, {"tilt", 21}, {"zoom", 31},
                                        {"focus", 41}}));
  ASSERT_EQ(Set(camera_, "preset-delete", R"({"number": 5})").exit_status, 0);
  EXPECT_EQ(Get(camera_, "camera")["presets"], nlohmann::json::array());
}

TEST_F(DvrhostConfig, UsersAreAddedChangedAndDeleted) {
  // Asks the device anew on each call, so it shows the state after the latest command. It returns
  // a copy, since the answer it searches ends with the call, and a null value when no user has
  // that name.
  const auto user_named = [&](const std::string& name) {
    const nlohmann::json accounts = Get(recorder_, "user-accounts");
    for (const nlohmann::json& user : accounts["users"]) {
      if (user["user_name"] == name) return user;
    }
    return nlohmann::json();
  };
  ASSERT_EQ(Set(recorder_, "user-add", R"({"user_name": "bob", "password": "pw", "group": "USER", "lifetime": "1 DAY"})")
                .exit_status,
            0);
  // Commands take group and lifetime as texts while the query shows numbers: USER is level 2 and
  // "1 DAY" is lifetime 4. After the update, GUEST is 3 and "1 HOUR" is 3.
  EXPECT_EQ(user_named("bob"), (nlohmann::json{{"user_name", "bob"}, {"password", ""}, {"level", 2}, {"lifetime", 4}}));
  ASSERT_EQ(Set(recorder_, "user-update", R"({"user_name": "bob", "password": "pw", "group": "GUEST", "lifetime": "1 HOUR"})")
                .exit_status,
            0);
  EXPECT_EQ(user_named("bob")["level"], 3);
  EXPECT_EQ(user_named("bob")["lifetime"], 3);
  ASSERT_EQ(Set(recorder_, "user-delete", R"({"user_name": "bob"})").exit_status, 0);
  // Null is what user_named gives when the search finds nobody, so this shows that the deletion
  // took effect.
  EXPECT_TRUE(user_named("bob").is_null());
}

TEST_F(DvrhostConfig, CruiseAnchorsAreAddedChangedAndDeleted) {
  // The anchors below refer to preset 3, so it is stored before they are added.
  ASSERT_EQ(Set(camera_, "preset-insert", R"({"number": 3, "name": "door", "pan": 1, "tilt": 2, "zoom": 3, "focus": 4})")
                .exit_status,
            0);
  const ConfigRun add = Set(camera_, "anchor-add",
                            R"({"sequence": 2, "preset_number": 3, "dwell_time": 5, "pan_speed": 6, "tilt_speed": 7, "zoom_speed": 8})");
  ASSERT_EQ(add.exit_status, 0) << add.errors;
  // Sequences are numbered from 1 in commands and queries but listed from 0, so sequence 2 is at
  // index 1.
  const nlohmann::json order = Get(camera_, "cruise-anchor-order", R"({"sequence": 2})")["cruise_sequences"][1];
  EXPECT_EQ(order["anchor_order_text"], Value(camera_, "Camera.Cruise.Seq2.AnchorNo"));
  // Anchors are numbered from 1. The update and the deletion below address this anchor by that
  // number.
  EXPECT_EQ(order["anchor_order"], nlohmann::json::array({1}));

  // Only pan_speed is given as a new value, with speed_count 1. The checks below expect pan 9,
  // while the tilt speed of 7 and the dwell time of 5 from anchor-add remain.
  ASSERT_EQ(Set(camera_, "anchor-update", R"({"sequence": 2, "anchor_number": 1, "preset_number": 3, "speed_count": 1, "pan_speed": 9})")
                .exit_status,
            0);
  const nlohmann::json sequence = Get(camera_, "camera")["cruise_sequences"][1];
  // Stops the test when the anchor is missing, since anchors[0] is read next.
  ASSERT_EQ(sequence["anchor_count"], 1) << sequence.dump();
  EXPECT_EQ(sequence["anchors"][0]["preset_number"], 3);
  EXPECT_EQ(sequence["anchors"][0]["dwell_time"], 5) << "dwell_time left out stays as it was";
  EXPECT_EQ(sequence["anchors"][0]["pan_speed"], 9);
  EXPECT_EQ(sequence["anchors"][0]["tilt_speed"], 7);

  ASSERT_EQ(Set(camera_, "anchor-delete", R"({"sequence": 2, "anchor_number": 1})").exit_status, 0);
  EXPECT_EQ(Get(camera_, "camera")["cruise_sequences"][1]["anchors"], nlohmann::json::array());
}

TEST_F(DvrhostConfig, CommandsWithoutRecordAndRecordsFromFileOrStandardInput) {
  // The log must hold something first, or the count of 0 after clearing would show nothing.
  ASSERT_GE(Get(recorder_, "event-log-latest")["count"].get<int>(), 1);
  const ConfigRun clear = Set(recorder_, "event-log-clear", "");
  ASSERT_EQ(clear.exit_status, 0) << clear.errors;
  // A command that takes no record leaves the sent field out altogether instead of showing an
  // empty one.
  EXPECT_FALSE(clear.out.contains("sent"));
  EXPECT_EQ(Get(recorder_, "event-log-latest")["count"], 0);

  WriteFile(folder_.File("channel.json"), R"({"channel": 2})");
  ASSERT_EQ(Config("set", recorder_, "show-channel --file " + ShellQuote(folder_.File("channel.json"))).exit_status, 0);
  EXPECT_EQ(recorder_.DisplayView(), 2);
  // A lone hyphen as file name means standard input, which the shell redirects from the same file.
  // Both commands read a field named channel, so one file serves for both.
  ASSERT_EQ(Config("set", recorder_, "audio-channel --file - < " + ShellQuote(folder_.File("channel.json"))).exit_status,
            0);
  EXPECT_EQ(Value(recorder_, "Audio.ActiveChannel"), "2");
}

// The arguments begin with the verb, get or set, followed by one space; the test relies on this to
// split them.
struct Refusal {
  const char* arguments;
  int exit_status;
  const char* message;
};

TEST_F(DvrhostConfig, WrongInputIsRefusedBeforeTheDeviceIsAsked) {
  // Several cases sit just past a limit: 2147483648 is one more than a 32-bit int holds, 256 one
  // more than a byte, 17 channels one more than the 16 allowed, and "sixteen letters!" is 16 bytes
  // where 15 fit.
  const Refusal cases[] = {
      {"get no-such-query", kExitBadArguments, "no query named no-such-query"},
      {"set no-such-command '{}'", kExitBadArguments, "no command named no-such-command"},
      {R"(set preset-add '{"nmae": "x"}')", kExitBadArguments, "PresetEntry.nmae: no such field in PresetEntry"},
      {R"(set change-configuration '{"general": {"title": "x"}}')", kExitBadArguments,
       "DeviceConfig.general.title: no such field in GeneralSettings"},
      {R"(set preset-add '{"name": 5}')", kExitBadArguments, "PresetEntry.name: must be a text"},
      {R"(set preset-add '{"pan": "5"}')", kExitBadArguments, "PresetEntry.pan: must be an integer"},
      {R"(set preset-add '{"pan": 2147483648}')", kExitBadArguments, "PresetEntry.pan: must be an integer"},
      {R"(set ptz-serial '{"mode": 256}')", kExitBadArguments, "SerialPtzRequest.mode: must be an integer from 0 to 255"},
      {R"(set recorder-detection '{"detection_channels": [{"detection_on": 1}]}')", kExitBadArguments,
       "DvrSettings.detection_channels[0].detection_on: must be true or false"},
      {R"(set recorder-detection '{"detection_channels": [{}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}]}')",
       kExitBadArguments, "holds at most 16 entries"},
      {R"(set preset-add '{"name": "sixteen letters!"}')", kExitBadArguments,
       "PresetEntry.name: is longer than 15 bytes"},
      {R"(set preset-add '[1]')", kExitBadArguments, "PresetEntry: must be an object"},
      {"set preset-add '{'", kExitBadArguments, "not valid JSON"},
      {"set preset-add", kExitBadArguments, "needs its record as JSON"},
      {"set time-sync '{}'", kExitBadArguments, "takes no JSON"},
      {"get general '{}'", kExitBadArguments, "takes no JSON"},
      {R"(get disks '{"unknown": 1}')", kExitBadArguments, "RemoteTarget.unknown: no such field"},
      {"set audio-channel --file /nonexistent/channel.json", kExitBadArguments, "cannot read"},
      {R"(set --device-title X preset-add '{}')", kExitBadArguments, "go with change-configuration"},
  };
  // Counts the requests the recorder has logged so far. The same count after all cases shows that
  // none of them got through to it.
  const std::size_t requests = ParseJson(recorder_.LogJson()).size();
  for (const Refusal& test : cases) {
    SCOPED_TRACE(test.arguments);
    // Cuts the verb off at the first space, so a case without a space would break the split. For
    // "get general '{}'" the verb is get, and the rest starts at offset 4.
    const std::string verb(test.arguments, std::string_view(test.arguments).find(' '));
    const ConfigRun run = Config(verb, recorder_, test.arguments + verb.size() + 1);
    EXPECT_EQ(run.exit_status, test.exit_status) << run.errors;
    EXPECT_NE(run.errors.find(test.message), std::string::npos) << run.errors;
  }
  EXPECT_EQ(ParseJson(recorder_.LogJson()).size(), requests) << "no refusal reached the device";
}

TEST_F(DvrhostConfig, TextsTheLibraryRefusesAreNotSent) {
  const std::string title = Value(recorder_, "General.DeviceTitle");
  for (const char* bad : {"Gate&Yard", "Gate#1"}) {
    SCOPED_TRACE(bad);
    const ConfigRun run = Set(recorder_, "change-configuration",
                              std::string(R"({"masks": {"category_mask": 1, "general_items": 1}, "general": {"device_title": ")") +
                                  bad + "\"}}");
    // These texts fit the record, so the status is kExitFailure and not the kExitBadArguments of
    // malformed input.
    EXPECT_EQ(run.exit_status, kExitFailure);
    EXPECT_NE(run.errors.find("'&', '#' or a control character"), std::string::npos) << run.errors;
    EXPECT_EQ(Value(recorder_, "General.DeviceTitle"), title);
  }
  // The title is given but no mask, so no category is selected. The command fails instead of
  // reporting success for a change that was not made.
  const ConfigRun nothing = Set(recorder_, "change-configuration", R"({"general": {"device_title": "Gate"}})");
  EXPECT_EQ(nothing.exit_status, kExitFailure) << "no category selected: nothing to send";
  EXPECT_EQ(Value(recorder_, "General.DeviceTitle"), title);
}

}  // namespace
}  // namespace dvr::test
