// The request of every SetDeviceConfig command type, their special rules and
// the refusals.
#include "devconfig/request_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "config_commands.h"
#include "request_test_context.h"
#include "tests/support/make_system_time.h"

namespace dvr::devconfig {
namespace {

// A refusal comes back as the text "refused", so requests and refusals can be compared in the same
// way.
std::string Build(int32_t type, const void* record, const RequestContext& connection = TestContext()) {
  return BuildCommandUrl(type, connection, record);
}

std::string Path(const std::string& path) { return kTestBase + path; }

// The record travels as an untyped pointer, so the compiler cannot check that a row's command
// number and its record belong together. Keep them matched when adding a row.
TEST(CommandRequests, SimpleCommandsByTheirRecords) {
  // Commands 2 and 3 share this record: 2 sends only the first value, 3 sends all four, the
  // negative one with its sign.
  const PtzLocation location{10, -20, 30, 40};
  const int32_t one = 1, three = 3, channel = 5, users = 7;
  // The seconds are set to 59 but do not appear in the request, which ends with the minute.
  // Numbers are written without padding, so minute 5 is "5".
  const SYSTEMTIME time = test::MakeTime(2026, 12, 18, 19, 5, 59);
  // Three commands read this record. Deleting sends the name alone, while adding and updating send
  // all four texts, with the space in the lifetime left as it is.
  UserRequest user{};
  std::strcpy(user.user_name, "ann");
  std::strcpy(user.password, "pw1");
  std::strcpy(user.group, "USER");
  std::strcpy(user.lifetime, "1 HOUR");
  SntpRequest sntp{};
  sntp.time_zone_index = 12;
  sntp.time_zone_offset_minutes = -330;
  std::strcpy(sntp.server_name, "pool.ntp.org");
  // The commands differ in how they use the number: deleting sends nothing else, adding leaves it
  // out, and inserting and updating send it before the name and position.
  PresetEntry preset{};
  preset.number = 4;
  std::strcpy(preset.name, "Gate");
  preset.pan = 1;
  preset.tilt = 2;
  preset.zoom = 3;
  preset.focus = 4;
  // In order: sequence 2, anchor 5, preset 7, dwell time 15, speeds 1, 2 and 3, and the speed
  // count 3. Adding an anchor leaves out the anchor number, and deleting one sends only sequence
  // and anchor.
  const AnchorRequest anchor{2, 5, 7, 15, 1, 2, 3, 3};

  struct Case {
    int32_t type;
    const void* record;
    const char* url;
  };
  const Case kCases[] = {
      {2, &location, "user/PTZ.cgi?action=set&Mode=4&info=location&LocationP=10"},
      {3, &location, "user/PTZ.cgi?action=set&Mode=2&info=location&LocationP=10&LocationT=-20&LocationZ=30&LocationF=40"},
      {6, &one, "user/PTZ.cgi?action=set&calibration=start"},
      {6, &three, "user/PTZ.cgi?action=set&calibration=exit"},
      {8, &channel, "user/Image.cgi?action=set&channel=5"},
      {10, &time, "supervisor/Time.cgi?action=set&year=2026&month=12&day=18&hour=19&minute=5"},
      {12, nullptr, "supervisor/Log.cgi?action=query&type=event_log&command=clean"},
      {13, &user, "supervisor/PwdGrp.cgi?action=del&user=ann"},
      {14, &user, "supervisor/PwdGrp.cgi?action=add&user=ann&pwd=pw1&grp=USER&lifetime=1 HOUR"},
      {15, &user, "supervisor/PwdGrp.cgi?action=update&user=ann&pwd=pw1&grp=USER&lifetime=1 HOUR"},
      {16, &users, "supervisor/PwdGrp.cgi?action=update&max_user=7"},
      {17, &sntp,
       "user/Config.cgi?action=set&Network.SNTP.GMT=12&Network.SNTP.GMTOffset=-330&Network.SNTP.ServerName=pool.ntp.org"},
      {18, nullptr, "supervisor/Time.cgi?action=sync"},
      {21, &preset, "supervisor/Preset.cgi?action=del&no=4"},
      {22, &preset, "supervisor/Preset.cgi?action=add&name=Gate&pan=1&tilt=2&zoom=3&focus=4"},
      {23, &preset, "supervisor/Preset.cgi?action=insert&no=4&name=Gate&pan=1&tilt=2&zoom=3&focus=4"},
      {24, &preset, "supervisor/Preset.cgi?action=update&no=4&name=Gate&pan=1&tilt=2&zoom=3&focus=4"},
      {25, &anchor, "supervisor/Cruise.cgi?action=del_anchor&sequence=2&anchor_no=5"},
      {26, &anchor, "supervisor/Cruise.cgi?action=add_anchor&sequence=2&preset_no=7&dwell_time=15&speed=1;2;3"},
      {27, &anchor,
       "supervisor/Cruise.cgi?action=insert_anchor&sequence=2&anchor_no=5&preset_no=7&dwell_time=15&speed=1;2;3"},
      {28, &anchor, "supervisor/Cruise.cgi?action=update_anchor&sequence=2&anchor_no=5&preset_no=7&dwell_time=15&speed=1;2;3"},
  };
  for (const Case& row : kCases) EXPECT_EQ(Build(row.type, row.record), Path(row.url)) << row.type;
  // This command stands outside the table because its path does not start with the common base, so
  // the whole url is spelled out.
  EXPECT_EQ(Build(11, &channel), "http://10.0.0.5:8080/OPTION:SET_PARAMETER&audio_ch=5");
}

// For a preset update an empty name and positions of -1 mean "leave unchanged" and are left out.
// Zero is a real position: zoom 0 is sent as "&zoom=0".
TEST(CommandRequests, PresetAndAnchorUpdatesSendOnlyWhatChanges) {
  PresetEntry preset{};
  preset.number = 9;
  preset.pan = preset.tilt = preset.zoom = preset.focus = -1;
  EXPECT_EQ(Build(24, &preset), Path("supervisor/Preset.cgi?action=update&no=9"));
  preset.zoom = 0;
  EXPECT_EQ(Build(24, &preset), Path("supervisor/Preset.cgi?action=update&no=9&zoom=0"));

  // The dwell time of -1 is left out of each request below, and the last field, the speed count,
  // is replaced in the loop.
  AnchorRequest anchor{1, 2, 3, -1, 4, 5, 6, 0};
  const std::string start = "supervisor/Cruise.cgi?action=update_anchor&sequence=1&anchor_no=2&preset_no=3";
  const struct {
    int32_t count;
    const char* speeds;
  } kCounts[] = {{-1, ""}, {0, ""}, {1, "&speed=4"}, {2, "&speed=4;5"}, {3, "&speed=4;5;6"}, {5, "&speed=4;5;6"}};
  // The count decides how many speeds are joined by semicolons. Zero and negative counts drop the
  // parameter altogether, and a count of 5 is held to the three speeds the record has.
  for (const auto& row : kCounts) {
    anchor.speed_count = row.count;
    EXPECT_EQ(Build(28, &anchor), Path(start + row.speeds)) << row.count;
  }
}

TEST(CommandRequests, UnsafeValuesAndUnknownCommandsAreRefused) {
  // An ampersand would begin another parameter and a hash sign would begin the url's fragment;
  // control characters, 0x7f among them, are refused as well. The test puts each text into a
  // password and into a preset name, so two commands are covered.
  for (const char* bad : {"a&b=c", "a#b", "line\r", "line\n", "tab\t", "bell\a", "del\x7f"}) {
    UserRequest user{};
    std::strcpy(user.user_name, "ann");
    std::strcpy(user.password, bad);
    EXPECT_EQ(Build(15, &user), "refused") << bad;
    PresetEntry preset{};
    std::strcpy(preset.name, bad);
    EXPECT_EQ(Build(22, &preset), "refused") << bad;
  }
  // The connection's own address is a value too.
  RequestContext connection = TestContext();
  std::strcpy(connection.address, "host#x");
  const int32_t channel = 1;
  EXPECT_EQ(Build(8, &channel, connection), "refused");
  // Spaces and other printable characters stand as they are.
  PresetEntry spaced{};
  // The request holds the space and the question mark unescaped. The preset is zeroed, so its four
  // positions are sent as 0.
  std::strcpy(spaced.name, "Back door?");
  EXPECT_EQ(Build(22, &spaced), Path("supervisor/Preset.cgi?action=add&name=Back door?&pan=0&tilt=0&zoom=0&focus=0"));

  // A record is passed here, so the refusal comes from the command number and not from a missing
  // record.
  for (const int32_t type : {0, 30, 31, 255, -4}) EXPECT_EQ(Build(type, &channel), "refused") << type;
  // A command that needs a record refuses without one.
  EXPECT_EQ(Build(2, nullptr), "refused");
  // The record of command 6 holds a step. Steps 1 and 3 give start and exit in the table above;
  // values outside that range are refused.
  for (const int32_t step : {0, 4, -1}) EXPECT_EQ(Build(6, &step), "refused") << step;
}

TEST(CommandRequests, AnSntpServerNameWithoutItsNulIsRefused) {
  SntpRequest sntp{};
  sntp.time_zone_index = 3;
  std::memset(sntp.server_name, 'n', sizeof sntp.server_name - 1);
  const std::string longest(sizeof sntp.server_name - 1, 'n');
  EXPECT_EQ(Build(17, &sntp),
            Path("user/Config.cgi?action=set&Network.SNTP.GMT=3&Network.SNTP.GMTOffset=0&Network.SNTP.ServerName=" +
                 longest));
  sntp.server_name[sizeof sntp.server_name - 1] = 'n';  // 32 characters and no NUL
  EXPECT_EQ(Build(17, &sntp), "refused");
}

TEST(CommandRequests, SerialCommandsOfChannelsAndTheMasterPort) {
  RequestContext connection = TestContext();
  connection.block.master_ptz_protocol = 8;
  connection.block.master_ptz_address = 1;
  // The request's channel number is used directly as the index here: channel 3 reads ptz[3], not
  // ptz[2].
  connection.block.ptz[3].protocol = 25;
  connection.block.ptz[3].address = 2;
  SerialPtzRequest request{};
  request.command = 0;
  // The speed returns as the trailer, the last data byte but one: 5 is written as 05. In limit
  // mode on a channel that byte is 14, which is 20 in hexadecimal.
  request.speed = 5;

  request.channel = 3;
  request.mode = 1;
  EXPECT_EQ(Build(5, &request, connection),
            Path("user/Serial.cgi?action=write&device=SLAVE&channel=3&data=07 FF 02 00 07 00 01 0a 05 32 "));
  // Mode 2 adds "instruct=move" to the request, mode 3 adds "instruct=limit", and mode 1 adds
  // neither. The data bytes of modes 1 and 2 are the same.
  request.mode = 2;
  EXPECT_EQ(Build(5, &request, connection),
            Path("user/Serial.cgi?action=write&instruct=move&device=SLAVE&channel=3&data=07 FF 02 00 07 00 01 0a 05 32 "));
  // Limit mode on a channel writes the trailer 20.
  request.mode = 3;
  EXPECT_EQ(Build(5, &request, connection),
            Path("user/Serial.cgi?action=write&instruct=limit&device=SLAVE&channel=3&data=07 FF 02 00 07 00 01 0a 14 32 "));

  // The master port keeps the speed as trailer in every mode.
  request.channel = 0;
  request.command = 31;
  EXPECT_EQ(Build(5, &request, connection),
            Path("user/Serial.cgi?action=write&instruct=limit&device=MASTER&data=07 D0 01 3C 4B FD FF 54 05 23 "));
  request.mode = 1;
  // A negative channel goes to the master port just as 0 does, so the device is MASTER and no
  // channel parameter is sent.
  request.channel = -3;
  EXPECT_EQ(Build(5, &request, connection),
            Path("user/Serial.cgi?action=write&device=MASTER&data=07 D0 01 3C 4B FD FF 54 05 23 "));
  // Command 7 takes only a command number as its record. There is no speed to send, so the trailer
  // is 00 where command 5 wrote 05.
  const int32_t master_command = 31;
  EXPECT_EQ(Build(7, &master_command, connection),
            Path("user/Serial.cgi?action=write&device=MASTER&data=07 D0 01 3C 4B FD FF 54 00 23 "));

  // Refusals: another mode, channel 17, a protocol without templates, a
  // command outside the table.
  request.mode = 4;
  EXPECT_EQ(Build(5, &request, connection), "refused");
  // Each refusal changes one thing and puts the previous one right, so the mode is valid again
  // before the channel is tried. Otherwise the earlier fault would hide the later one.
  request.mode = 1;
  request.channel = 17;
  EXPECT_EQ(Build(5, &request, connection), "refused");
  request.channel = 4;  // protocol 0: no templates
  EXPECT_EQ(Build(5, &request, connection), "refused");
  // Back on the master port, whose protocol has templates as the requests above show, only the
  // command number can be the cause.
  request.channel = 0;
  request.command = 81;
  EXPECT_EQ(Build(5, &request, connection), "refused");
}

TEST(CommandRequests, ClickToCentreOnTheCameraAndOnAChannel) {
  RequestContext connection = TestContext();
  // A point at 352,240 in a 704x480 picture, with a zoom width of 120, direction 1 and channel 0.
  // Channel 0 addresses the camera itself through PTZ.cgi.
  HotPointRequest request{704, 480, 120, 352, 240, 1, 0};
  EXPECT_EQ(Build(4, &request, connection),
            Path("user/PTZ.cgi?action=set&info=coordinates&PointX=352&PointY=240&Resolution=704x480"
                 "&ZoomWidth=120&Direction=zoom_in"));
  // The sign picks zoom_in or zoom_out. Direction 0 only centres, and then both the zoom width and
  // the direction are left out.
  request.zoom_direction = -1;
  EXPECT_EQ(Build(4, &request, connection),
            Path("user/PTZ.cgi?action=set&info=coordinates&PointX=352&PointY=240&Resolution=704x480"
                 "&ZoomWidth=120&Direction=zoom_out"));
  request.zoom_direction = 0;
  EXPECT_EQ(Build(4, &request, connection),
            Path("user/PTZ.cgi?action=set&info=coordinates&PointX=352&PointY=240&Resolution=704x480"));

  // On a channel the point is scaled to the connection's picture.
  request.channel = 2;
  EXPECT_EQ(Build(4, &request, connection), "refused");  // picture size not known
  // The connection's picture is half the request's 704x480 in each direction, so an unscaled point
  // would give different data bytes.
  connection.picture_width = 352;
  connection.picture_height = 240;
  connection.block.ptz[2].address = 1;
  EXPECT_EQ(Build(4, &request, connection),
            Path("user/Serial.cgi?action=write&device=SLAVE&channel=2&data=07 D0 01 3C 52 68 00 c7 01 32 "));
  // The picture size is known by now, so this refusal is due to the channel number.
  request.channel = 17;
  EXPECT_EQ(Build(4, &request, connection), "refused");
}

}  // namespace
}  // namespace dvr::devconfig
