// The simulated devices' CGI interface: every reply in the status-line
// grammar, values set by a command read back by the next query, the user
// list that logins are checked against, the clock, PTZ, presets and cruise.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "reference/devsim/simulator.h"
#include "tests/reference/devsim/http_fetch.h"

namespace dvr::devsim {
namespace {

using test::Fetch;
using test::FetchOptions;

// Drives the CGI interface of a simulated recorder and camera over HTTP, and compares the replies
// with the state read straight from the device objects. A CGI refusal still comes with HTTP 200:
// its result is the first line of the body, so the tests look there for 0, -1 or -2. Two tables
// feed the set-and-query and refusal tests, while the later tests build up users, presets and
// cruise anchors step by step, so the order of their requests matters. GoogleTest makes a new
// fixture for each test, so changes to a device do not reach the next one.
class CgiTest : public testing::Test {
 protected:
  // The reply body of a request as admin; fails the test unless the HTTP status is 200.
  std::string Get(SimulatedDevice& device, const std::string& path, const FetchOptions& options = {}) {
    const auto reply = Fetch(device.base_url() + "/cgi-bin/" + path, options);
    // A failed EXPECT does not stop the test; the body is still returned and the caller's own
    // checks go on.
    EXPECT_EQ(reply.http_status, 200) << path;
    return reply.body;
  }
  static bool Has(const std::string& body, const std::string& line) {
    // The newline put in front lets the first line of the body match too. Asking for whole lines
    // keeps "Count=3" from matching "Count=30"; a last line without a newline is not found.
    return ("\n" + body).find("\n" + line + "\n") != std::string::npos;
  }

  // Must stay above the two references: members are initialised in declaration order, and both
  // devices are added through it.
  Simulator simulator_;
  SimulatedDevice& recorder_ = simulator_.AddRecorder();
  SimulatedDevice& camera_ = simulator_.AddCamera();
};

struct RoundTrip {
  const char* label;
  bool on_camera;
  const char* set;       // the items after action=set
  const char* category;  // the query that reads them back
  // Rows with fewer than three lines leave the remaining pointers null, and the loop skips those.
  const char* lines[3];  // lines that must come back
};

// Each set string begins with & because it is appended directly to action=set. A row may check
// fewer keys than it sets, as the picture adjust row does.
constexpr RoundTrip kRoundTrips[] = {
    {"general title", false, "&General.DeviceTitle=Lobby", "General.*", {"General.DeviceTitle=Lobby"}},
    {"recorder titles and display", false, "&DVR.Camera.CH2.Title=Door&DVR.Display.Title=OFF&DVR.Misc.DateFormat=2",
     "DVR.*", {"DVR.Camera.CH2.Title=Door", "DVR.Display.Title=OFF", "DVR.Misc.DateFormat=2"}},
    {"recorder timer line", false, "&DVR.Timer.Record.Enable=ON&DVR.Timer.Record.L3.Time=0x1,0x2,0x3,0x4,0x5,0xff",
     "DVR.*", {"DVR.Timer.Record.Enable=ON", "DVR.Timer.Record.L3.Time=0x1,0x2,0x3,0x4,0x5,0xff"}},
    {"network time", false, "&Network.SNTP.GMT=5&Network.SNTP.GMTOffset=-330&Network.SNTP.ServerName=ntp.local",
     "Network.*", {"Network.SNTP.GMT=5", "Network.SNTP.GMTOffset=-330", "Network.SNTP.ServerName=ntp.local"}},
    {"notification", true, "&Notification.Method=BOTH&Notification.Trigger.Motion=ENABLE", "Notification.*",
     {"Notification.Method=BOTH", "Notification.Trigger.Motion=ENABLE"}},
    {"camera system", true, "&Camera.System.Display=CAMERA&Camera.System.Position=D-R&Camera.General.Mirror.Value=3",
     "Camera.*", {"Camera.System.Display=CAMERA", "Camera.System.Position=D-R", "Camera.General.Mirror.Value=3"}},
    {"camera picture adjust", true, "&Video.I0.Brightness=61&Video.I0.Contrast=62&Video.I0.Hue=63&Video.I0.Saturation=64",
     "Video.*", {"Video.I0.Brightness=61", "Video.I0.Saturation=64"}},
    {"everything", true, "&Camera.Tracking.Time=42", "*", {"Camera.Tracking.Time=42", "Account.User1.Username=admin"}},
};

// All rows run against the same two devices, so values set by earlier rows are still in place when
// later ones are queried.
TEST_F(CgiTest, ASetValueIsWhatTheNextQueryReturns) {
  for (const RoundTrip& c : kRoundTrips) {
    SimulatedDevice& device = c.on_camera ? camera_ : recorder_;
    EXPECT_EQ(Get(device, std::string("user/Config.cgi?action=set") + c.set), "0\nOK\n") << c.label;
    const std::string body = Get(device, std::string("user/Config.cgi?action=get&category=") + c.category);
    EXPECT_EQ(body.substr(0, 5), "0\nOK\n") << c.label;
    for (const char* line : c.lines) {
      if (line == nullptr) continue;
      EXPECT_TRUE(Has(body, line)) << c.label << ": " << line;
      const std::string text = line;
      // Splits at the first equals sign: "DVR.Camera.CH2.Title=Door" gives the key
      // "DVR.Camera.CH2.Title" and the value "Door".
      const std::size_t equals = text.find('=');
      // rfind with position 0 tests for a prefix. Account lines are checked in the reply only, not
      // through Value.
      if (text.rfind("Account.", 0) != 0) {
        EXPECT_EQ(device.Value(text.substr(0, equals)), text.substr(equals + 1));
      }
    }
  }
}

struct Refusal {
  const char* label;
  const char* path;
  const char* status_line;
};

// The refused set rows put a valid title change before the bad item. A device that applied items
// one at a time would be left with the title X, which the test looks for at the end. Status -1
// goes with unknown names and unusable values, -2 with a read-only key and with PTZ on a recorder.
constexpr Refusal kRefusals[] = {
    {"unknown key", "user/Config.cgi?action=set&General.DeviceTitle=X&General.NoSuchKey=1", "-1"},
    {"read-only key", "user/Config.cgi?action=set&General.DeviceTitle=X&Network.eth0.MACAddress=1", "-2"},
    {"word not in the list", "user/Config.cgi?action=set&General.DeviceTitle=X&DVR.Display.Title=MAYBE", "-1"},
    {"number that is no number", "user/Config.cgi?action=set&General.DeviceTitle=X&DVR.Record.ManualRecordIPS=ten", "-1"},
    {"channel the recorder lacks", "user/Config.cgi?action=set&General.DeviceTitle=X&DVR.Camera.CH5.Title=A", "-1"},
    {"camera key on a recorder", "user/Config.cgi?action=set&General.DeviceTitle=X&Camera.System.ID=2", "-1"},
    {"unknown category", "user/Config.cgi?action=get&category=Nothing.*", "-1"},
    {"unknown action", "user/Config.cgi?action=fly", "-1"},
    {"PTZ on a recorder", "user/PTZ.cgi?action=query&info=location", "-2"},
};

TEST_F(CgiTest, RefusalsCarryAStatusLineAndChangeNothing) {
  for (const Refusal& c : kRefusals) {
    const std::string body = Get(recorder_, c.path);
    // Compares the whole first line, so "-1" would not pass for a longer status such as "-10".
    EXPECT_EQ(body.substr(0, body.find('\n')), c.status_line) << c.label << ": " << body;
    EXPECT_NE(body.find("\nERROR: "), std::string::npos) << c.label;
  }
  EXPECT_EQ(recorder_.Value("General.DeviceTitle"), "Recorder1");  // no change was half made
}

TEST_F(CgiTest, UserListIsWhatLoginsAreCheckedAgainst) {
  FetchOptions bob;
  bob.user = "bob";
  bob.password = "first";
  // Establishes that bob is unknown beforehand, so the 200 after the add comes from the add.
  EXPECT_EQ(Fetch(camera_.base_url() + "/kmx/device", bob).http_status, 401);

  EXPECT_EQ(Get(camera_, "supervisor/PwdGrp.cgi?action=add&user=bob&pwd=first&grp=USER&lifetime=1%20HOUR"), "0\nOK\n");
  EXPECT_EQ(Fetch(camera_.base_url() + "/kmx/device", bob).http_status, 200);
  // Here bob's password is right but his USER level is too low for a supervisor path, which gives
  // 403 rather than 401.
  EXPECT_EQ(Fetch(camera_.base_url() + "/cgi-bin/supervisor/PwdGrp.cgi?action=list", bob).http_status, 403);
  const std::string list = Get(camera_, "supervisor/PwdGrp.cgi?action=list");
  EXPECT_TRUE(Has(list, "bob.Level=USER")) << list;
  // The lifetime was sent as 1%20HOUR and is listed with the escape decoded.
  EXPECT_TRUE(Has(list, "bob.Lifetime=1 HOUR")) << list;

  EXPECT_EQ(Get(camera_, "supervisor/PwdGrp.cgi?action=update&user=bob&pwd=second&grp=POWER%20USER&lifetime=INFINITE"),
            "0\nOK\n");
  // The request still carries the old password, which must stop working as soon as the update is
  // done.
  EXPECT_EQ(Fetch(camera_.base_url() + "/kmx/device", bob).http_status, 401);
  bob.password = "second";
  EXPECT_EQ(Fetch(camera_.base_url() + "/kmx/device", bob).http_status, 200);

  // The all-categories reply lists the users, never their passwords.
  const std::string all = Get(camera_, "user/Config.cgi?action=get&category=*");
  EXPECT_TRUE(Has(all, "Account.User2.Username=bob")) << all;
  EXPECT_TRUE(Has(all, "Account.User2.Level=POWER USER"));
  EXPECT_EQ(all.find("second"), std::string::npos);
  EXPECT_EQ(all.find("Password=admin"), std::string::npos);

  EXPECT_EQ(Get(camera_, "supervisor/PwdGrp.cgi?action=del&user=bob"), "0\nOK\n");
  EXPECT_EQ(Fetch(camera_.base_url() + "/kmx/device", bob).http_status, 401);
  EXPECT_EQ(Get(camera_, "supervisor/PwdGrp.cgi?action=del&user=admin").substr(0, 3), "-2\n");  // the last supervisor

  EXPECT_EQ(Get(camera_, "supervisor/PwdGrp.cgi?action=update&max_user=4"), "0\nOK\n");
  EXPECT_EQ(Get(camera_, "supervisor/PwdGrp.cgi?action=get&param=max_user"), "0\nOK\nmax_user=4\n");
  EXPECT_EQ(Get(camera_, "supervisor/PwdGrp.cgi?action=add&user=x&pwd=y&grp=KING&lifetime=INFINITE").substr(0, 3), "-1\n");
}

TEST_F(CgiTest, TimeCgiSetsTheDeviceClock) {
  EXPECT_EQ(Get(recorder_, "supervisor/Time.cgi?action=set&year=2030&month=7&day=14&hour=9&minute=30"), "0\nOK\n");
  const std::string now = Get(recorder_, "supervisor/Time.cgi?action=get");
  // The 27 characters end after the tens digit of the seconds, so up to nine seconds may pass
  // between setting the clock and reading it.
  EXPECT_EQ(now.substr(0, 27), "0\nOK\n2030/07/14 Sun 09:30:0") << now;
  EXPECT_EQ(Get(recorder_, "supervisor/Time.cgi?action=set&year=2030&month=13&day=1&hour=0&minute=0").substr(0, 3), "-1\n");

  // Sync: the computer's UTC clock moved by the device's time zone offset.
  Get(recorder_, "user/Config.cgi?action=set&Network.SNTP.GMTOffset=-330");
  EXPECT_EQ(Get(recorder_, "supervisor/Time.cgi?action=sync"), "0\nOK\n");
  // The offset is in minutes: -330 puts the device five and a half hours behind UTC.
  const auto expected = std::chrono::system_clock::now() - std::chrono::minutes(330);
  // The two seconds cover the time taken by the request, and abs accepts a difference in either
  // direction.
  EXPECT_LT(std::chrono::abs(recorder_.Clock() - expected), std::chrono::seconds(2));
}

TEST_F(CgiTest, PtzPositionPresetsAndCruise) {
  EXPECT_EQ(Get(camera_, "user/PTZ.cgi?action=set&Mode=2&info=location&LocationP=100&LocationT=200&LocationZ=300&LocationF=400"),
            "0\nOK\n");
  EXPECT_EQ(Get(camera_, "user/PTZ.cgi?action=query&info=location"),
            "0\nOK\nLocation-Pan=100\nLocation-Tilt=200\nLocation-Zoom=300\nLocation-Focus=400\n");
  // Sends only the pan value; tilt must keep the 200 set before.
  Get(camera_, "user/PTZ.cgi?action=set&Mode=4&info=location&LocationP=150");
  EXPECT_EQ(camera_.Ptz().pan, 150);
  EXPECT_EQ(camera_.Ptz().tilt, 200);
  EXPECT_TRUE(Has(Get(camera_, "user/PTZ.cgi?action=query&info=ptz_limit"), "PanRLimit=3599"));
  // The point is at the right edge (352 of 352) and at mid height (144 of 288). Pan goes from 150
  // to 450, and zooming in takes zoom from 300 to 400.
  Get(camera_, "user/PTZ.cgi?action=set&info=coordinates&PointX=352&PointY=144&Resolution=352x288&ZoomWidth=10&Direction=zoom_in");
  EXPECT_EQ(camera_.Ptz().pan, 150 + 300);
  EXPECT_EQ(camera_.Ptz().zoom, 400);

  EXPECT_EQ(Get(camera_, "supervisor/Preset.cgi?action=add&name=Gate&pan=10&tilt=20&zoom=30&focus=40"), "0\nOK\n");
  EXPECT_EQ(Get(camera_, "supervisor/Preset.cgi?action=add&name=Yard&pan=1&tilt=2&zoom=3&focus=4"), "0\nOK\n");
  // Inserting at 1 moves Gate to 2 and Yard to 3, so the update that follows renames Yard.
  EXPECT_EQ(Get(camera_, "supervisor/Preset.cgi?action=insert&no=1&name=Door&pan=5&tilt=6&zoom=7&focus=8"), "0\nOK\n");
  EXPECT_EQ(Get(camera_, "supervisor/Preset.cgi?action=update&no=3&name=Back&zoom=99"), "0\nOK\n");
  EXPECT_EQ(Get(camera_, "user/PTZ.cgi?action=query&info=preset_list"),
            "0\nOK\nPreset.1.Name=Door\nPreset.2.Name=Gate\nPreset.3.Name=Back\n");
  const std::string presets = Get(camera_, "user/Config.cgi?action=get&category=Camera.*");
  EXPECT_TRUE(Has(presets, "Camera.Preset.Count=3"));
  EXPECT_TRUE(Has(presets, "Camera.Preset.P3.Zoom=99"));
  // The update gave only a name and a zoom; the pan of 1 from Yard's add must survive it.
  EXPECT_TRUE(Has(presets, "Camera.Preset.P3.Pan=1"));
  EXPECT_EQ(Get(camera_, "supervisor/Preset.cgi?action=del&no=2"), "0\nOK\n");
  EXPECT_EQ(camera_.Value("Camera.Preset.Count"), "2");
  // Deleting a preset leaves a gap: the count drops to 2, number 2 is empty, and a second delete
  // of it is refused. Back stays at number 3, where the anchors below refer to it.
  EXPECT_FALSE(camera_.Value("Camera.Preset.P2.Name").has_value());
  EXPECT_EQ(Get(camera_, "supervisor/Preset.cgi?action=del&no=2").substr(0, 3), "-2\n");

  EXPECT_EQ(Get(camera_, "supervisor/Cruise.cgi?action=add_anchor&sequence=2&preset_no=1&dwell_time=7&speed=1;2;3"), "0\nOK\n");
  // Inserted in front, so the anchor added before becomes anchor 2.
  EXPECT_EQ(Get(camera_, "supervisor/Cruise.cgi?action=insert_anchor&sequence=2&anchor_no=1&preset_no=3&dwell_time=9&speed=4;5;6"),
            "0\nOK\n");
  // Only one speed part is given, so pan becomes 8 while the tilt speed of 2 and the dwell time of
  // 7 stay.
  EXPECT_EQ(Get(camera_, "supervisor/Cruise.cgi?action=update_anchor&sequence=2&anchor_no=2&preset_no=3&speed=8"), "0\nOK\n");
  const std::string sequence = Get(camera_, "user/Config.cgi?action=get&category=Camera.Cruise.Seq2.*");
  EXPECT_TRUE(Has(sequence, "Camera.Cruise.Seq2.Count=2")) << sequence;
  EXPECT_TRUE(Has(sequence, "Camera.Cruise.Seq2.AnchorNo=1;2"));
  EXPECT_TRUE(Has(sequence, "Camera.Cruise.Seq2.Anchor1.PresetNo=3"));
  EXPECT_TRUE(Has(sequence, "Camera.Cruise.Seq2.Anchor2.Speed.Pan=8"));
  EXPECT_TRUE(Has(sequence, "Camera.Cruise.Seq2.Anchor2.Speed.Tilt=2"));
  EXPECT_TRUE(Has(sequence, "Camera.Cruise.Seq2.Anchor2.DwellTime=7"));
  // A full key without a wildcard is a valid category and returns just that one line.
  EXPECT_EQ(Get(camera_, "user/Config.cgi?action=get&category=Camera.Cruise.Seq2.AnchorNo"),
            "0\nOK\nCamera.Cruise.Seq2.AnchorNo=1;2\n");

  EXPECT_EQ(Get(camera_, "supervisor/Cruise.cgi?&mode=AutoPan&sequence=2&name=Tour&activeseq=2&action=autopan&left=10&right=20&smart_sorting=ENABLE"),
            "0\nOK\n");
  // A request without an action still sets the name of the sequence it gives.
  EXPECT_EQ(Get(camera_, "supervisor/Cruise.cgi?sequence=4&name=Night"), "0\nOK\n");
  EXPECT_EQ(camera_.Value("Camera.Cruise.Mode"), "AutoPan");
  EXPECT_EQ(camera_.Value("Camera.Cruise.Seq2.Name"), "Tour");
  EXPECT_EQ(camera_.Value("Camera.Cruise.Seq4.Name"), "Night");
  EXPECT_EQ(camera_.Value("Camera.Cruise.AutoPan.RightLimit.Pan"), "20");
  EXPECT_EQ(camera_.Value("Camera.Cruise.SmartSorting"), "ENABLE");
  EXPECT_EQ(Get(camera_, "supervisor/Cruise.cgi?action=del_anchor&sequence=2&anchor_no=1"), "0\nOK\n");
  EXPECT_EQ(camera_.Value("Camera.Cruise.Seq2.Count"), "1");
  EXPECT_EQ(camera_.Value("Camera.Cruise.Seq2.Anchor1.PresetNo"), "3");  // the former anchor 2
  // Both anchors pointed at preset 3, so the preset number alone cannot tell which one is left.
  // The pan speed can: 8 belongs to the former anchor 2, while the deleted one had 4.
  EXPECT_EQ(camera_.Value("Camera.Cruise.Seq2.Anchor1.Speed.Pan"), "8");
  EXPECT_FALSE(camera_.Value("Camera.Cruise.Seq2.Anchor2.PresetNo").has_value());
}

TEST_F(CgiTest, DeviceListsAndSmallRequests) {
  EXPECT_EQ(Get(camera_, "guest/Login.cgi?"), "0\nOK\nFirmware-Version=3.1.4\nProduct-ID-Minor=SC-240\nStream-Format=MJPEG\n");
  EXPECT_EQ(Get(recorder_, "supervisor/Firmware.cgi?action=get&information=version"), "0\nOK\nFirmware-Version=3.1.4\n");
  EXPECT_EQ(Get(recorder_, "supervisor/NetworkBk.cgi?action=query&type=hdd"), "0\nOK\nACTIVE=1\nHDD=1\nHDD=2\n");
  const std::string list = Get(recorder_,
      "supervisor/NetworkBk.cgi?action=query&type=search_list&command=latest&hdd_num=1&list_num=3&list_type=ALL");
  // Two status lines plus the three entries asked for by list_num make five newlines.
  ASSERT_EQ(std::count(list.begin(), list.end(), '\n'), 5) << list;
  // Skips the five characters of "0\nOK\n" to reach the first entry.
  EXPECT_EQ(list.substr(5, 6), "CH1 1 ");

  EXPECT_EQ(Get(recorder_, "user/Image.cgi?action=set&channel=4"), "0\nOK\n");
  EXPECT_EQ(recorder_.DisplayView(), 4);
  EXPECT_EQ(Fetch(recorder_.base_url() + "/OPTION:SET_PARAMETER&audio_ch=3").http_status, 200);
  EXPECT_EQ(recorder_.Value("Audio.ActiveChannel"), "3");

  // With no stream open the count is 0, so the request that asks is not itself counted as a user.
  EXPECT_EQ(Get(recorder_, "guest/UserInfo.cgi?action=get"), "0\nOK\nOnline-Number=0\n");
  // Fetch blocks while the audio stream runs, so it needs its own thread for this one to query the
  // user list meanwhile.
  std::thread viewer([&] {
    FetchOptions endless;
    endless.timeout_ms = 2000;
    Fetch(recorder_.base_url() + "/kmx/audio?channel=1", endless);
  });
  std::string online;
  // The viewer connects at an unknown moment, so the list is polled until it appears, at most 200
  // times so that a missing viewer cannot hang the test.
  for (int i = 0; i < 200 && online.find("Online-Number=1") == std::string::npos; ++i) {
    online = Get(recorder_, "guest/UserInfo.cgi?action=get");
  }
  // Has to be EXPECT: an ASSERT would return before join, and destroying a thread that is still
  // joinable ends the program.
  EXPECT_EQ(online, "0\nOK\nOnline-Number=1\nUsername=admin\nIPAddress=127.0.0.1\nLevel=SUPERVISOR\nMedia=MJPEG\n");
  recorder_.StopNetwork();  // ends the viewer's stream
  viewer.join();
}

}  // namespace
}  // namespace dvr::devsim
