// The settings read at login from cameras of types 24 and 25 and recorders
// of type 31, on the test engine's HttpGet.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "streamdesk.h"
#include "tests/live/live_fixture.h"

namespace dvr::test {
namespace {

// Checks what login copies from a device's own settings into the connection. Each test scripts a
// reply for one exact URL before logging in, because the request is made during login itself.
// Cameras fill the title fields of the login parameters and title recorders fill a title overlay,
// while other device types ask for nothing. A missing or failed reply must leave the starting
// values in place and still let the login succeed.
const std::string kCameraUrl = "http://10.1.2.3:8080/cgi-bin/user/Config.cgi?action=get&category=Camera.*";
const std::string kRecorderUrl = "http://10.1.2.3:8080/cgi-bin/user/Config.cgi?action=get&category=DVR.*";

// Puts the success status in front of the value lines; the failed status test writes its reply out
// by hand instead.
std::string Reply(const std::string& value_lines) { return "0\nOK\n" + value_lines; }

class LoginReadsTest : public LiveTest {};

struct CameraCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  uint16_t device_type;
  std::string lines;
  uint8_t title_switch;
  uint8_t title_position;
  const char* camera_title;
};
using dvr::test::PrintTo;

class CameraReadsTest : public LoginReadsTest, public testing::WithParamInterface<CameraCase> {};

TEST_P(CameraReadsTest, FillTheTitleFieldsOfTheConnection) {
  const CameraCase& item = GetParam();
  engine_.SetHttpReply(kCameraUrl, Reply(item.lines));
  const uint8_t slot = LoginDevice({.device_type = item.device_type});
  const LoginParams* params = GetLoginParams(slot);
  ASSERT_NE(params, nullptr);
  EXPECT_EQ(params->title_switch, item.title_switch);
  EXPECT_EQ(params->title_position, item.title_position);
  EXPECT_STREQ(params->camera_title, item.camera_title);
  const auto call = engine_.LastCall(EngineOperation::kHttpGet, slot);
  ASSERT_TRUE(call.has_value());
  EXPECT_EQ(call->credentials, "admin:secret");
  EXPECT_EQ(call->url, kCameraUrl);
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, CameraReadsTest,
    testing::Values(
        CameraCase{"CameraShownUpperRight", 24, "Camera.System.Display=CAMERA\nCamera.System.Title=Front door\nCamera.System.Position=u-r\n", 1, 2, "Front door"},
        CameraCase{"AllShownLowerLeft", 25, "Camera.System.Display=ALL\nCamera.System.Title=Yard\nCamera.System.Position=D-L\n", 1, 3, "Yard"},
        CameraCase{"EmptyPositionIsUpperLeft", 24, "Camera.System.Display=OFF\nCamera.System.Position=\n", 0, 1, ""},
        CameraCase{"NoPositionLineIsUpperLeft", 24, "Camera.System.Display=ALL\n", 1, 1, ""},
        CameraCase{"ABeginningOfACodeMatches", 24, "Camera.System.Position=D\n", 0, 3, ""},
        CameraCase{"ACrlfReplyReadsItsPosition", 24, "Camera.System.Display=CAMERA\r\nCamera.System.Position=D-R\r\n", 1, 4, ""},
        CameraCase{"AnEmptyCrlfPositionIsUpperLeft", 24, "Camera.System.Position=\r\n", 0, 1, ""},
        CameraCase{"AnUnknownPositionLeavesZero", 24, "Camera.System.Position=MIDDLE\n", 0, 0, ""},
        CameraCase{"PresetDisplayKeepsTheTitleOff", 24, "Camera.System.Display=PRESET\nCamera.System.Title=Hidden\n", 0, 1, ""},
        CameraCase{"ALongTitleIsCut", 24, "Camera.System.Display=CAMERA\nCamera.System.Title=" + std::string(40, 'T') + "\n", 1, 1,
                   "TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT"}),
    [](const testing::TestParamInfo<CameraCase>& info) { return std::string(info.param.name); });

TEST_F(LoginReadsTest, ARecorderFillsItsTitleOverlay) {
  // Channel 2 has no line, so its title stays empty, and channel 5 lies beyond the four titles
  // checked below. The 20 letters of channel 3 are cut to 15.
  engine_.SetHttpReply(kRecorderUrl, Reply("DVR.Camera.CH1.Title=Gate\nDVR.Camera.CH3.Title=" + std::string(20, 'S') +
                                           "\nDVR.Misc.DateFormat=1\nDVR.Display.Title=ON\nDVR.Camera.CH5.Title=Far\n"));
  const uint8_t slot = LoginDevice({.device_type = kTitleRecorderType});
  const auto connection = Connection(slot);
  ASSERT_NE(connection, nullptr);
  ASSERT_NE(connection->title_overlay, nullptr);
  // Held for as long as the overlay is read, since the connection shares it with the library.
  std::lock_guard lock(connection->motion_lock);
  const TitleOverlay& overlay = *connection->title_overlay;
  EXPECT_STREQ(overlay.titles[0], "Gate");
  EXPECT_STREQ(overlay.titles[1], "");
  EXPECT_STREQ(overlay.titles[2], "SSSSSSSSSSSSSSS");
  EXPECT_STREQ(overlay.titles[3], "");
  EXPECT_EQ(overlay.date_format, 1);
  EXPECT_EQ(overlay.title_switch, 1);
  EXPECT_EQ(GetLoginParams(slot)->title_position, DVR_TITLE_POSITION_UPPER_LEFT);
  EXPECT_EQ(engine_.LastCall(EngineOperation::kHttpGet, slot)->url, kRecorderUrl);
}

TEST_F(LoginReadsTest, DevicesThatDoNotAnswerLogInAllTheSame) {
  // The test engine's HttpGet answers 0 unless a reply is scripted.
  const uint8_t camera = LoginDevice({.device_type = kTitledCameraType});
  EXPECT_EQ(GetLoginParams(camera)->title_switch, 0);
  // Without a reply the position stays 0; the upper left default of 1 applies only once a reply
  // has been read.
  EXPECT_EQ(GetLoginParams(camera)->title_position, 0);
  const uint8_t recorder = LoginDevice({.device_type = kTitleRecorderType});
  const auto connection = Connection(recorder);
  TitleOverlay expected{};
  expected.view = 1;
  // Compares the whole structure, so a new field with a starting value other than zero must also
  // be set in expected.
  EXPECT_EQ(std::memcmp(connection->title_overlay.get(), &expected, sizeof expected), 0);
  // One request for each device: an unanswered read is not tried again.
  EXPECT_EQ(engine_.Count(EngineOperation::kHttpGet), 2);
}

TEST_F(LoginReadsTest, AFailedStatusCopiesNothing) {
  // The value lines are well formed, so only the -1 status can keep them from being copied.
  engine_.SetHttpReply(kCameraUrl, "-1\nCamera.System.Display=ALL\nCamera.System.Title=Front\n");
  const uint8_t slot = LoginDevice({.device_type = kTitledCameraType});
  EXPECT_EQ(GetLoginParams(slot)->title_switch, 0);
  EXPECT_STREQ(GetLoginParams(slot)->camera_title, "");
}

// The host's address fills its field without a NUL: the read goes to that
// address and no further byte of the record (port, options, user name)
// reaches the URL.
TEST_F(LoginReadsTest, AnAddressFillingItsFieldIsReadNoFurther) {
  const uint8_t slot = NextFreeSlot();
  engine_.SetDeviceType(slot, kTitledCameraType);
  LoginParams params = Params();
  std::memset(params.address, 'a', sizeof params.address);
  params.reserved_36 = 'x';
  params.connect_option = 'y';
  const std::string address(sizeof params.address - 1, 'a');
  const std::string url = "http://" + address + ":8080/cgi-bin/user/Config.cgi?action=get&category=Camera.*";
  engine_.SetHttpReply(url, Reply("Camera.System.Display=ALL\nCamera.System.Title=Bounded\n"));
  const int sound_on = 0;
  ASSERT_EQ(Login(0, window_.handle(), &params, &sound_on, 0x8000), slot);
  const auto call = engine_.LastCall(EngineOperation::kHttpGet, slot);
  ASSERT_TRUE(call.has_value());
  EXPECT_EQ(call->url, url);
  EXPECT_STREQ(GetLoginParams(slot)->camera_title, "Bounded");
}

TEST_F(LoginReadsTest, OtherDevicesReadNothing) {
  LoginDevice({.device_type = kRecorderType});
  LoginDevice({.device_type = kExtraCameraType});
  // The count covers both logins, as nothing clears the calls between them.
  EXPECT_EQ(engine_.Count(EngineOperation::kHttpGet), 0);
}

}  // namespace
}  // namespace dvr::test
