// GetDeviceConfig, SetDeviceConfig, SendPtzCommand, SendDvrCommand and the
// time sync on the test engine: the requests sent, the follow-up requests,
// the mirroring into the library's own state.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/text.h"
#include "config_commands.h"
#include "devconfig/time_sync.h"
#include "device_config.h"
#include "platform/local_time.h"
#include "streamdesk.h"
#include "tests/live/live_fixture.h"
#include "tests/support/live_record_builders.h"
#include "tests/support/make_system_time.h"

namespace dvr::test {
namespace {

// Drives the exported configuration, PTZ, recorder and time sync calls against a test engine that
// records requests and answers them from a scripted hook. A test logs a device in, makes the call,
// then compares the recorded URLs with the expected ones and looks at what was copied into the
// connection, its login parameters or its title overlay. Login can send requests too, so tests
// that check whole lists or counts clear the recorded calls first. Setting rejected_ makes
// matching requests fail, which shows what a failed step leaves unchanged.
constexpr const char* kBase = "http://10.1.2.3:8080/cgi-bin/";
constexpr const char* kOkReply = "0\nOK\n";
// The numbers arrive as 5, 2, 9, out of order on purpose, so that a sorted result can be told from
// one kept as received.
constexpr const char* kPresetLines =
    "Camera.Preset.Count=3\n"
    "Camera.Preset.P1.No=5\nCamera.Preset.P1.Name=Five\n"
    "Camera.Preset.P2.No=2\nCamera.Preset.P2.Name=Two\n"
    "Camera.Preset.P3.No=9\nCamera.Preset.P3.Name=Nine\n";

class ConfigExportsTest : public LiveTest {
 protected:
  ConfigExportsTest() {
    // Plays the device. Extra lines are chosen by fragments of the URL and follow the success
    // status, so a request without a matching fragment still gets a plain OK.
    engine_.SetHttpGetHook([this](int32_t, const std::string&, const std::string& url, char* reply, int32_t* length) {
      std::string text = kOkReply;
      if (url.find("category=Network.*") != std::string::npos) text += network_lines_;
      if (url.find("category=*") != std::string::npos) text += kPresetLines;
      if (url.find("PwdGrp.cgi?action=get&param=max_user") != std::string::npos) text += "max_user=8\n";
      if (url.find("PwdGrp.cgi?action=list") != std::string::npos) text += "ann.Level=USER\n";
      // Comes after the other matches so that it replaces the whole reply, leaving a status
      // without its OK line and without any values.
      if (rejected_ != nullptr && url.find(rejected_) != std::string::npos) text = "0\n";
      // On entry length holds the capacity of the reply buffer and on return the size written, so
      // a longer text is cut to fit instead of running past the end.
      const auto size = std::min<std::size_t>(text.size(), static_cast<std::size_t>(*length));
      std::memcpy(reply, text.data(), size);
      *length = static_cast<int32_t>(size);
      return 1;
    });
  }

  std::vector<std::string> Urls() const {
    std::vector<std::string> urls;
    for (const EngineCall& call : engine_.Calls(EngineOperation::kHttpGet)) urls.push_back(call.url);
    return urls;
  }

  // The offset is in minutes and is added to UTC: -330 puts the device five and a half hours
  // behind. SentOneOf uses the same figure, so the two must change together.
  std::string network_lines_ = "Network.SNTP.GMTOffset=-330\n";
  // A fragment of the URLs to refuse, or null to refuse none. The hook reads it at each request,
  // so a test can set it halfway through.
  const char* rejected_ = nullptr;
  FrameSink sink_;
};

TEST_F(ConfigExportsTest, ADeviceTitleRetitlesEveryConnectionToTheSameDevice) {
  const uint8_t first = LoginDevice({.device_type = kTitleRecorderType});
  const uint8_t other_device = LoginDevice({.device_type = kTitleRecorderType, .address = "10.1.2.4"});
  // Has the same address as the first login, while the device between them differs only in its
  // address; this shows that connections are matched by address.
  const uint8_t second = LoginDevice({.device_type = kTitleRecorderType, .address = "10.1.2.3"});
  auto config = std::make_unique<DeviceConfig>();
  config->masks.category_mask = CONFIG_CATEGORY_GENERAL;
  config->masks.general_items = CONFIG_GENERAL_DEVICE_TITLE;
  std::strcpy(config->general.device_title, "  Lobby  ");
  const int before = capturist_.UpdateTitleCount();

  ASSERT_EQ(SetDeviceConfig(first, 1, config.get()), 1);
  // The spaces around the title go out unchanged in the request, while the stored camera title is
  // trimmed.
  EXPECT_EQ(Urls().back(), std::string(kBase) + "user/Config.cgi?action=set&General.DeviceTitle=  Lobby  ");
  EXPECT_EQ(engine_.LastCall(EngineOperation::kHttpGet)->credentials, "admin:secret");
  EXPECT_STREQ(GetLoginParams(first)->camera_title, "Lobby");
  EXPECT_STREQ(GetLoginParams(second)->camera_title, "Lobby");
  EXPECT_STRNE(GetLoginParams(other_device)->camera_title, "Lobby");
  // Two notices for three connections, in slot order: the device at the other address gets none.
  ASSERT_EQ(capturist_.UpdateTitleCount(), before + 2);
  EXPECT_EQ(capturist_.UpdateTitleAt(before).slot, first);
  EXPECT_EQ(capturist_.UpdateTitleAt(before + 1).slot, second);
  EXPECT_STREQ(capturist_.UpdateTitleAt(before + 1).address, "  Lobby  ");

  // A failed command changes nothing.
  std::strcpy(config->general.device_title, "Hall");
  rejected_ = "DeviceTitle";
  EXPECT_EQ(SetDeviceConfig(first, 1, config.get()), 0);
  EXPECT_STREQ(GetLoginParams(second)->camera_title, "Lobby");
}

std::unique_ptr<DeviceConfig> DeviceTitleChange(const char* title) {
  auto config = std::make_unique<DeviceConfig>();
  config->masks.category_mask = CONFIG_CATEGORY_GENERAL;
  config->masks.general_items = CONFIG_GENERAL_DEVICE_TITLE;
  CopyText(config->general.device_title, sizeof config->general.device_title, title);
  return config;
}

std::string ConnectionName(uint8_t slot) { return "Live" + std::to_string(slot); }

TEST_F(ConfigExportsTest, AnEmptyDeviceTitleGivesTheCompanionEachConnectionsOwnName) {
  const uint8_t first = LoginDevice();
  const uint8_t second = LoginDevice();
  const int before = capturist_.UpdateTitleCount();
  ASSERT_EQ(SetDeviceConfig(first, 1, DeviceTitleChange("").get()), 1);
  EXPECT_STREQ(GetLoginParams(first)->camera_title, "");
  EXPECT_STREQ(GetLoginParams(second)->camera_title, "");
  ASSERT_EQ(capturist_.UpdateTitleCount(), before + 2);
  EXPECT_EQ(capturist_.UpdateTitleAt(before).slot, first);
  EXPECT_EQ(capturist_.UpdateTitleAt(before).address, ConnectionName(first));
  EXPECT_EQ(capturist_.UpdateTitleAt(before + 1).slot, second);
  EXPECT_EQ(capturist_.UpdateTitleAt(before + 1).address, ConnectionName(second));
}

// The host logs the second connection out on another thread while the
// companion retitles the first: the retitling of the second must not read
// the connection that Logout has freed.
TEST_F(ConfigExportsTest, ALogoutWhileTheCompanionRetitlesReadsNoFreedConnection) {
  const uint8_t first = LoginDevice();
  const uint8_t second = LoginDevice();
  struct LogoutOnFirstTitle {
    uint8_t first;
    uint8_t second;
    int logout_result = -1;
  } hook{first, second};
  capturist_.SetUpdateTitleHook(
      [](int slot, void* context) {
        auto& hook = *static_cast<LogoutOnFirstTitle*>(context);
        if (slot != hook.first) return;
        std::thread host([&hook] { hook.logout_result = Logout(hook.second); });
        host.join();
      },
      &hook);
  const int before = capturist_.UpdateTitleCount();
  ASSERT_EQ(SetDeviceConfig(first, 1, DeviceTitleChange("").get()), 1);
  capturist_.SetUpdateTitleHook(nullptr, nullptr);
  EXPECT_EQ(hook.logout_result, 1);
  EXPECT_EQ(GetLoginParams(second), nullptr);
  ASSERT_EQ(capturist_.UpdateTitleCount(), before + 2);
  EXPECT_EQ(capturist_.UpdateTitleAt(before + 1).slot, second);
  EXPECT_EQ(capturist_.UpdateTitleAt(before + 1).address, ConnectionName(second));
}

TEST_F(ConfigExportsTest, ATitleHoldingTheWordCategoryIsSentAndMirrored) {
  const uint8_t slot = LoginDevice();
  auto config = DeviceTitleChange("Lobby category");
  config->masks.category_mask |= CONFIG_CATEGORY_NETWORK_ADDRESS;
  config->masks.network_address_items = CONFIG_ADDRESS_WEB_PORT;
  config->network.web_port = 80;
  ASSERT_EQ(SetDeviceConfig(slot, 1, config.get()), 1);
  EXPECT_EQ(Urls().back(),
            std::string(kBase) + "user/Config.cgi?action=set&General.DeviceTitle=Lobby category&Network.WebPort=80");
  EXPECT_STREQ(GetLoginParams(slot)->camera_title, "Lobby category");
}

// A device that answers -1 has refused the change: nothing of it reaches the
// library's state nor the companion.
TEST_F(ConfigExportsTest, ADeviceAnsweringMinusOneMirrorsNothing) {
  const uint8_t slot = LoginDevice({.device_type = kTitleRecorderType});
  const uint8_t same_device = LoginDevice({.device_type = kTitleRecorderType});
  engine_.SetHttpGetHook([](int32_t, const std::string&, const std::string&, char* reply, int32_t* length) {
    constexpr char kRefused[] = "-1\nOK\n";
    std::memcpy(reply, kRefused, sizeof kRefused - 1);
    *length = sizeof kRefused - 1;
    return 1;
  });
  auto config = DeviceTitleChange("Hall");
  config->masks.category_mask |= CONFIG_CATEGORY_RECORDER_CHANNEL_TITLES | CONFIG_CATEGORY_RECORDER_DISPLAY;
  config->masks.recorder_display_items = CONFIG_DISPLAY_TITLE | CONFIG_DISPLAY_DATE_FORMAT;
  config->dvr.title_display = 1;
  config->dvr.date_format = 2;
  config->dvr.camera_channels[0].item_mask = DVR_CAMERA_ITEM_TITLE;
  std::strcpy(config->dvr.camera_channels[0].title, "Gate");
  const int titles_before = capturist_.UpdateTitleCount();
  TitleOverlay overlay_before = *Connection(slot)->title_overlay;
  EXPECT_EQ(SetDeviceConfig(slot, 1, config.get()), 0);
  EXPECT_STREQ(GetLoginParams(slot)->camera_title, "");
  EXPECT_STREQ(GetLoginParams(same_device)->camera_title, "");
  EXPECT_EQ(std::memcmp(Connection(slot)->title_overlay.get(), &overlay_before, sizeof overlay_before), 0);
  EXPECT_EQ(capturist_.UpdateTitleCount(), titles_before);

  UserRequest user{};
  std::strcpy(user.user_name, "admin");
  std::strcpy(user.password, "changed");
  EXPECT_EQ(SetDeviceConfig(slot, 15, &user), 0);
  EXPECT_STREQ(GetLoginParams(slot)->password, "secret");
}

TEST_F(ConfigExportsTest, ChannelTitlesAndDisplayItemsMirrorIntoTheOverlay) {
  const uint8_t slot = LoginDevice({.device_type = kTitleRecorderType});
  auto config = std::make_unique<DeviceConfig>();
  config->masks.category_mask = CONFIG_CATEGORY_RECORDER_CHANNEL_TITLES | CONFIG_CATEGORY_RECORDER_DISPLAY;
  config->masks.recorder_display_items = CONFIG_DISPLAY_TITLE | CONFIG_DISPLAY_DATE_FORMAT;
  config->dvr.title_display = 1;
  config->dvr.date_format = 5;  // not sent, but mirrored
  for (int n = 0; n < 4; ++n) {
    config->dvr.camera_channels[n].item_mask = DVR_CAMERA_ITEM_TITLE;
    const std::string title = "Channel title number " + std::to_string(n + 1);
    CopyText(config->dvr.camera_channels[n].title, sizeof config->dvr.camera_channels[n].title, title.c_str());
  }
  ASSERT_EQ(SetDeviceConfig(slot, 1, config.get()), 1);
  const TitleOverlay& overlay = *Connection(slot)->title_overlay;
  // All four titles are the same after the cut, because the number that tells them apart lies
  // beyond the 15th character.
  EXPECT_STREQ(overlay.titles[0], "Channel title n");  // at most 15 characters
  EXPECT_STREQ(overlay.titles[3], "Channel title n");
  EXPECT_EQ(overlay.title_switch, 1);
  EXPECT_EQ(overlay.date_format, 5);
}

TEST_F(ConfigExportsTest, QueriesOnEmptySlotsAndTheUserListInTwoSteps) {
  auto account = std::make_unique<AccountSettings>();
  // Slot 3 has no connection, so the query fails before anything is sent.
  EXPECT_EQ(GetDeviceConfig(3, 12, nullptr, account.get()), 0);
  EXPECT_EQ(engine_.Count(EngineOperation::kHttpGet), 0);

  const uint8_t slot = LoginDevice();
  engine_.ClearCalls();
  ASSERT_EQ(GetDeviceConfig(slot, 12, nullptr, account.get()), 1);
  // The maximum user count is asked for first and the list second, and both replies fill the same
  // account structure.
  EXPECT_EQ(Urls(), (std::vector<std::string>{std::string(kBase) + "supervisor/PwdGrp.cgi?action=get&param=max_user",
                                              std::string(kBase) + "supervisor/PwdGrp.cgi?action=list"}));
  EXPECT_EQ(account->maximum_user_count, 8);
  EXPECT_STREQ(account->users[0].user_name, "ann");

  // A remote target query runs on a slot without a connection.
  RemoteTarget target{};
  std::strcpy(target.user_name, "u");
  std::strcpy(target.password, "p");
  std::strcpy(target.address, "192.168.0.7");
  std::strcpy(target.port_text, "81");
  auto login = std::make_unique<LoginInfo>();
  // Address, port and credentials come from the target and not from the slot, which is why slot 9
  // works here while slot 3 failed above.
  EXPECT_EQ(GetDeviceConfig(9, 25, &target, login.get()), 1);
  EXPECT_EQ(engine_.LastCall(EngineOperation::kHttpGet)->url, "http://192.168.0.7:81/cgi-bin/guest/Login.cgi?");
  EXPECT_EQ(engine_.LastCall(EngineOperation::kHttpGet)->slot, 9);
}

TEST_F(ConfigExportsTest, PresetsOfACameraComeBackInOrderButNotThoseOfASubtype) {
  const uint8_t camera = LoginDevice({.device_type = kTitledCameraType});
  auto config = std::make_unique<DeviceConfig>();
  ASSERT_EQ(GetDeviceConfig(camera, 1, nullptr, config.get()), 1);
  ASSERT_EQ(config->camera.preset_count, 3);
  // Received as 5, 2, 9 and returned as 2, 5, 9; each name has to move with its number, so "Five"
  // is now at index 1.
  EXPECT_EQ(config->camera.presets[0].number, 2);
  EXPECT_EQ(config->camera.presets[1].number, 5);
  EXPECT_STREQ(config->camera.presets[1].name, "Five");
  EXPECT_EQ(config->camera.presets[2].number, 9);

  const uint8_t subtype = LoginDevice({.device_type = 22, .address = "10.1.2.9"});
  auto as_received = std::make_unique<DeviceConfig>();
  ASSERT_EQ(GetDeviceConfig(subtype, 1, nullptr, as_received.get()), 1);
  // For type 22 the first preset is still number 5, the order in which the device sent them.
  EXPECT_EQ(as_received->camera.presets[0].number, 5);
}

TEST_F(ConfigExportsTest, CameraQueriesWithANullRecordAskForTheStatusOnly) {
  const uint8_t camera = LoginDevice({.device_type = kTitledCameraType});
  for (const int type : {1, 6}) {
    engine_.ClearCalls();
    EXPECT_EQ(GetDeviceConfig(camera, type, nullptr, nullptr), 1) << type;
    EXPECT_EQ(engine_.Count(EngineOperation::kHttpGet), 1) << type;
  }
  rejected_ = "category=Camera";
  EXPECT_EQ(GetDeviceConfig(camera, 6, nullptr, nullptr), 0);
}

TEST_F(ConfigExportsTest, TheNewPasswordOfTheConnectionsUserIsKept) {
  const uint8_t slot = LoginDevice();
  UserRequest user{};
  std::strcpy(user.user_name, "someone");
  std::strcpy(user.password, "other");
  ASSERT_EQ(SetDeviceConfig(slot, 15, &user), 1);
  EXPECT_STREQ(GetLoginParams(slot)->password, "secret") << "another user's password";
  std::strcpy(user.user_name, "admin");
  std::strcpy(user.password, "Admin2");
  ASSERT_EQ(SetDeviceConfig(slot, 15, &user), 1);
  EXPECT_STREQ(GetLoginParams(slot)->password, "Admin2");
  // Passwords and user names compare exactly: a change of case is a new
  // password, a user name in other case is another user.
  std::strcpy(user.password, "ADMIN2");
  ASSERT_EQ(SetDeviceConfig(slot, 15, &user), 1);
  EXPECT_STREQ(GetLoginParams(slot)->password, "ADMIN2");
  std::strcpy(user.user_name, "Admin");
  std::strcpy(user.password, "third");
  ASSERT_EQ(SetDeviceConfig(slot, 15, &user), 1);
  EXPECT_STREQ(GetLoginParams(slot)->password, "ADMIN2");
  std::strcpy(user.user_name, "admin");
  std::strcpy(user.password, "Admin2");
  ASSERT_EQ(SetDeviceConfig(slot, 15, &user), 1);
  // An unsafe password sends nothing and keeps the stored one.
  engine_.ClearCalls();
  std::strcpy(user.password, "x&y");
  EXPECT_EQ(SetDeviceConfig(slot, 15, &user), 0);
  EXPECT_EQ(engine_.Count(EngineOperation::kHttpGet), 0);
  EXPECT_STREQ(GetLoginParams(slot)->password, "Admin2");
}

TEST_F(ConfigExportsTest, CruiseNamesAfterTheFirstGoInRequestsOfTheirOwn) {
  const uint8_t slot = LoginDevice({.device_type = kTitledCameraType});
  auto camera = std::make_unique<CameraSettings>();
  std::strcpy(camera->cruise_sequences[1].name, "Two");
  std::strcpy(camera->cruise_sequences[3].name, "Four");
  // Sequence numbers in requests start at 1, so indexes 1 and 3 go out as sequences 2 and 4.
  camera->cruise_sequences[1].name_changed = 1;
  camera->cruise_sequences[3].name_changed = 1;
  engine_.ClearCalls();
  ASSERT_EQ(SetDeviceConfig(slot, 29, camera.get()), 1);
  EXPECT_EQ(Urls(), (std::vector<std::string>{std::string(kBase) + "supervisor/Cruise.cgi?&sequence=2&name=Two",
                                              std::string(kBase) + "supervisor/Cruise.cgi?sequence=4&name=Four"}));
  rejected_ = "name=Four";
  // The request for sequence 2 still succeeds here; one failed follow-up is enough to make the
  // whole call return 0.
  EXPECT_EQ(SetDeviceConfig(slot, 29, camera.get()), 0);
}

TEST_F(ConfigExportsTest, ARefusedLaterCruiseNameSendsNothingAtAll) {
  const uint8_t slot = LoginDevice({.device_type = kTitledCameraType});
  auto camera = std::make_unique<CameraSettings>();
  camera->cruise_item_mask = CAMERA_CRUISE_ITEM_MODE | CAMERA_CRUISE_ITEM_ACTIVE_SEQUENCE;
  camera->cruise_mode = 1;
  camera->active_sequence = 2;
  std::strcpy(camera->cruise_sequences[0].name, "One");
  camera->cruise_sequences[0].name_changed = 1;
  for (const char* bad_name : {"Two&mode=Sequence", "Two#", "Two\r"}) {
    std::strcpy(camera->cruise_sequences[2].name, bad_name);
    camera->cruise_sequences[2].name_changed = 1;
    engine_.ClearCalls();
    EXPECT_EQ(SetDeviceConfig(slot, 29, camera.get()), 0) << bad_name;
    EXPECT_EQ(engine_.Count(EngineOperation::kHttpGet), 0) << bad_name;
  }
}

TEST_F(ConfigExportsTest, PtzCommandsOnChannelsZeroToSixteen) {
  const uint8_t slot = LoginDevice();
  engine_.SetConnectHook(nullptr);
  {
    std::lock_guard lock(Connection(slot)->block_mutex);
    Connection(slot)->connect_block.master_ptz_protocol = 8;
    Connection(slot)->connect_block.master_ptz_address = 1;
  }
  engine_.ClearCalls();
  EXPECT_EQ(SendPtzCommand(slot, 0, 31, 5), 1);
  EXPECT_EQ(Urls().back(), std::string(kBase) + "user/Serial.cgi?action=write&device=MASTER&data=07 D0 01 3C 4B FD FF 54 05 23 ");
  for (const int channel : {17, -1}) EXPECT_EQ(SendPtzCommand(slot, channel, 31, 5), 0) << channel;
  EXPECT_EQ(engine_.Count(EngineOperation::kHttpGet), 1);
  // The highest channel is one of them.
  {
    std::lock_guard lock(Connection(slot)->block_mutex);
    Connection(slot)->connect_block.ptz[16].protocol = 27;
    Connection(slot)->connect_block.ptz[16].address = 3;
  }
  EXPECT_EQ(SendPtzCommand(slot, 16, 20, 7), 1);
  EXPECT_EQ(Urls().back(),
            std::string(kBase) + "user/Serial.cgi?action=write&device=SLAVE&channel=16&data=02 10 00 07 23 ");
  engine_.ClearCalls();
  EXPECT_EQ(SendPtzCommand(slot, 1, 31, 5), 0) << "channel 1 has no PTZ protocol";
  EXPECT_EQ(engine_.Count(EngineOperation::kHttpGet), 0);
  EXPECT_EQ(SendPtzCommand(12, 0, 31, 5), 0);
}

TEST_F(ConfigExportsTest, RecorderKeysOfATypeThirtyOneRecorder) {
  const uint8_t slot = LoginDevice({.device_type = kTitleRecorderType});
  // Takes the lock for the one assignment and releases it on return, so it can be called between
  // commands.
  const auto set_switch_value = [&](int32_t value) {
    std::lock_guard lock(Connection(slot)->block_mutex);
    Connection(slot)->connect_block.dvr_command_value = value;
  };
  int32_t select = 1;
  set_switch_value(1);
  engine_.ClearCalls();
  // With the switch value at 1 the selection goes out over HTTP, where channel=4 equals the new
  // view.
  EXPECT_EQ(SendDvrCommand(slot, 2, &select), 1);
  EXPECT_EQ(Connection(slot)->title_overlay->view, 4);
  EXPECT_EQ(Urls().back(), std::string(kBase) + "user/Image.cgi?action=set&channel=4");

  set_switch_value(0);
  // With the switch value at 0 the same key becomes a server command, whose argument is 3 for view
  // 4, one lower than the HTTP channel.
  EXPECT_EQ(SendDvrCommand(slot, 2, &select), 1);
  const std::optional<EngineCall> command = engine_.LastCall(EngineOperation::kServerCommand, slot);
  ASSERT_TRUE(command.has_value());
  EXPECT_EQ(command->arguments[1], 2);  // the recorder command
  EXPECT_EQ(command->arguments[2], 3);

  select = 0;
  set_switch_value(1);
  // This key goes out as a server command even with the switch value at 1; the HTTP count below
  // stays at the one request from the first key.
  EXPECT_EQ(SendDvrCommand(slot, 18, &select), 1);
  EXPECT_EQ(Connection(slot)->title_overlay->view, 1);
  EXPECT_EQ(engine_.LastCall(EngineOperation::kServerCommand, slot)->arguments[2], 0);
  EXPECT_EQ(engine_.Count(EngineOperation::kHttpGet), 1);
}

TEST_F(ConfigExportsTest, OtherRecordersSendTheMasterSerialCommand) {
  const uint8_t slot = LoginDevice({.device_type = kRecorderType});
  {
    std::lock_guard lock(Connection(slot)->block_mutex);
    // The serial command goes to the master port, so that port needs a protocol before the key is
    // sent.
    Connection(slot)->connect_block.master_ptz_protocol = 27;
  }
  int32_t select = 0;
  engine_.ClearCalls();
  EXPECT_EQ(SendDvrCommand(slot, 20, &select), 1);
  EXPECT_EQ(Urls().back(), std::string(kBase) + "user/Serial.cgi?action=write&device=MASTER&data=02 10 00 00 23 ");
  EXPECT_EQ(SendDvrCommand(14, 20, &select), 0);
}

// The device's local time as the sync computes it at some moment between
// before and after (either minute may be sent).
bool SentOneOf(const std::string& url, const SYSTEMTIME& before, const SYSTEMTIME& after) {
  // Both ends are tried because the minute can turn over during the test. The request carries no
  // seconds, so two candidates are enough while the calls take less than a minute.
  for (const SYSTEMTIME& utc : {before, after}) {
    SYSTEMTIME local{};
    if (!devconfig::DeviceLocalTime(utc, -330, &local)) return false;
    char expected[160];
    // Numbers are written without leading zeros, as in month=1. The longest such URL is 103
    // characters, well within the buffer.
    std::snprintf(expected, sizeof expected, "%ssupervisor/Time.cgi?action=set&year=%d&month=%d&day=%d&hour=%d&minute=%d",
                  kBase, local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute);
    if (url == expected) return true;
  }
  return false;
}

TEST_F(ConfigExportsTest, TimeSyncOncePerConnectionAndAgainAfterARelogin) {
  const uint8_t slot = LoginRunning(sink_);
  engine_.ClearCalls();
  TestBits bits;
  bits.ClearTime();
  const SYSTEMTIME before = platform::UtcTimeNow();
  engine_.DeliverBits(slot, bits.bits());
  engine_.DeliverBits(slot, bits.bits());
  const SYSTEMTIME after = platform::UtcTimeNow();
  std::vector<std::string> urls = Urls();
  // Two deliveries but only two requests, the offset query and the time setting, so the second
  // delivery sent nothing.
  ASSERT_EQ(urls.size(), 2u);
  EXPECT_EQ(urls[0], std::string(kBase) + "user/Config.cgi?action=get&category=Network.*");
  EXPECT_TRUE(SentOneOf(urls[1], before, after)) << urls[1];

  engine_.ReportError(slot, -1);
  // The relogin has to finish before the calls are inspected and cleared, or its connect could be
  // missed or land among the later ones.
  ASSERT_TRUE(WaitForRelogins());
  const std::vector<EngineCall> connects = engine_.Calls(EngineOperation::kConnect, slot);
  ASSERT_EQ(connects.size(), 1u) << "one relogin";
  EXPECT_EQ(connects.back().block->relogin_marker, 1);
  engine_.ClearCalls();
  const SYSTEMTIME again_before = platform::UtcTimeNow();
  engine_.DeliverBits(slot, bits.bits());
  engine_.DeliverBits(slot, bits.bits());
  urls = Urls();
  ASSERT_EQ(urls.size(), 2u);
  EXPECT_TRUE(SentOneOf(urls[1], again_before, platform::UtcTimeNow())) << urls[1];
}

// A host swapping its callbacks does not log the connection in again: the
// next frame goes to the host without a request.
TEST_F(ConfigExportsTest, AStartRunThatSwapsTheCallbacksDoesNotSyncTheTimeAgain) {
  const uint8_t slot = LoginRunning(sink_);
  TestBits bits;
  bits.ClearTime();
  engine_.DeliverBits(slot, bits.bits());
  engine_.ClearCalls();
  FrameSink other_sink;
  const DvrFrameCallbackPair pair = other_sink.pair();
  StartRun(slot, &pair, nullptr);
  engine_.DeliverBits(slot, bits.bits());
  EXPECT_EQ(engine_.Count(EngineOperation::kHttpGet), 0);
  EXPECT_EQ(capturist_.BitsCount(slot), 2) << "the frame went on to the companion";
}

TEST_F(ConfigExportsTest, TimeSyncEndsWhenTheNetworkSettingsCannotBeRead) {
  const uint8_t slot = LoginRunning(sink_);
  rejected_ = "category=Network";
  engine_.ClearCalls();
  TestBits bits;
  bits.ClearTime();
  engine_.DeliverBits(slot, bits.bits());
  // Only the settings query went out: without an offset there is no local time to send.
  EXPECT_EQ(engine_.Count(EngineOperation::kHttpGet), 1);
  // The sync counts as done even though no time was set.
  EXPECT_EQ(Connection(slot)->time_sync_done.load(), 1);
}

TEST_F(ConfigExportsTest, NoTraceCarriesTheCredentials) {
  const uint8_t slot = LoginDevice({.device_type = kTitleRecorderType});
  // The trace below depends on the picture size. It is stored by hand because this test delivers
  // no frames.
  Connection(slot)->picture_width.store(352);
  Connection(slot)->picture_height.store(240);
  const HotPointRequest click{704, 480, 0, 100, 100, 0, 1};
  // A click at 100,100 in a 704x480 window scales to the 352x240 picture as 100 * 352 / 704 = 50
  // and 100 * 240 / 480 = 50. The object is const and the cast only satisfies the parameter type,
  // so the call must not write to it.
  ASSERT_EQ(SetDeviceConfig(slot, 4, const_cast<HotPointRequest*>(&click)), 1);
  auto config = std::make_unique<DeviceConfig>();
  ASSERT_EQ(GetDeviceConfig(slot, 1, nullptr, config.get()), 1);
  EXPECT_EQ(TraceCount("Streamdesk.Dll: HotPoint position=50X50, Image size=352x240"), 1);
  for (const std::string& trace : Traces()) {
    EXPECT_EQ(trace.find("secret"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("admin"), std::string::npos) << trace;
  }
}

TEST(DeviceLocalTime, OffsetsEastAndWest) {
  const SYSTEMTIME utc = MakeTime(2026, 1, 1, 3, 10, 0);
  SYSTEMTIME local{};
  // 03:10 less 5 hours 30 minutes is 21:40 on the day before, which here also takes the month and
  // the year back.
  ASSERT_TRUE(devconfig::DeviceLocalTime(utc, -330, &local));
  EXPECT_EQ(local.wYear, 2025);
  EXPECT_EQ(local.wMonth, 12);
  EXPECT_EQ(local.wDay, 31);
  EXPECT_EQ(local.wHour, 21);
  EXPECT_EQ(local.wMinute, 40);
  ASSERT_TRUE(devconfig::DeviceLocalTime(utc, 0, &local));
  EXPECT_EQ(local.wHour, 3);
  EXPECT_EQ(local.wMinute, 10);
  // 825 minutes, an offset that is no whole hour: 03:10 plus 13:45 gives 16:55 on the same day.
  ASSERT_TRUE(devconfig::DeviceLocalTime(utc, 60 * 13 + 45, &local));
  EXPECT_EQ(local.wHour, 16);
  EXPECT_EQ(local.wMinute, 55);
}

}  // namespace
}  // namespace dvr::test
