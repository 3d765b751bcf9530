// Serial.cgi on a simulated camera and recorder: frames move the heads and
// call presets; a frame with a wrong checksum, for another address or that
// reads as nothing moves nothing and is logged.
#include <gtest/gtest.h>

#include <thread>

#include "reference/devsim/simulator.h"
#include "tests/reference/devsim/http_fetch.h"
#include "tests/reference/devsim/json_text.h"

namespace dvr::devsim {
namespace {

using test::Fetch;

// The request's data text with its spaces sent as %20 (libcurl takes no raw spaces).
std::string SerialPath(const std::string& port, const std::string& data) {
  std::string escaped;
  for (char c : data) escaped += c == ' ' ? std::string("%20") : std::string(1, c);
  return "/cgi-bin/user/Serial.cgi?action=write&device=" + port + "&data=" + escaped;
}

bool WaitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::yield();
  }
  return condition();
}

nlohmann::json LastSerialEntry(const SimulatedDevice& device) {
  const auto log = dvr::test::ParseJson(device.LogJson());
  return log.back().value("serial", nlohmann::json::object());
}

TEST(SerialCgi, PelcoDFramesMoveTheCameraAndCallItsPresets) {
  Simulator simulator;
  SimulatedDevice& camera = simulator.AddCamera();
  const std::string base = camera.base_url();
  const int start = camera.Ptz().pan;

  // Pan right at speed 0x20, then stop.
  EXPECT_EQ(Fetch(base + SerialPath("MASTER", "FF 01 00 02 20 00 23 05 23 ")).body, "0\nOK\n");
  ASSERT_TRUE(WaitFor([&] { return camera.Ptz().pan > start + 3; }));
  EXPECT_EQ(Fetch(base + SerialPath("MASTER", "07 FF 01 00 00 00 00 01 14 32 ")).body, "0\nOK\n");
  const int stopped = camera.Ptz().pan;
  // Nothing to wait for when a head stands still: give a moving one time to show (16 units at this speed).
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(camera.Ptz().pan, stopped);
  auto entry = LastSerialEntry(camera);
  EXPECT_EQ(entry["protocol"], "pelco-d");
  EXPECT_EQ(entry["action"], "stop");

  // A preset stored at one place, then called from another.
  Fetch(base + "/cgi-bin/supervisor/Preset.cgi?action=add&name=Gate&pan=1000&tilt=100&zoom=10&focus=20");
  EXPECT_EQ(Fetch(base + SerialPath("MASTER", "07 FF 01 00 07 00 01 09 05 32 ")).body, "0\nOK\n");
  EXPECT_EQ(camera.Ptz().pan, 1000);
  EXPECT_EQ(camera.Ptz().tilt, 100);

  // The wrong checksum of the same frame: refused, logged, no move.
  Fetch(base + "/cgi-bin/user/PTZ.cgi?action=set&Mode=4&info=location&LocationP=50");
  const std::string refused = Fetch(base + SerialPath("MASTER", "07 FF 01 00 07 00 01 0A 05 32 ")).body;
  EXPECT_EQ(refused.substr(0, 3), "-2\n") << refused;
  EXPECT_EQ(camera.Ptz().pan, 50);
  entry = LastSerialEntry(camera);
  EXPECT_EQ(entry["error"], "bad checksum");
  EXPECT_EQ(entry["bytes"], "07 FF 01 00 07 00 01 0A");
  const std::string events =
      Fetch(base + "/cgi-bin/supervisor/Log.cgi?action=query&type=event_log&command=latest&log_num=1&log_type=ALL").body;
  EXPECT_NE(events.find(" 8 "), std::string::npos) << events;
  EXPECT_NE(events.find("Serial bad checksum"), std::string::npos) << events;

  // Another head's address: read, not obeyed.
  EXPECT_EQ(Fetch(base + SerialPath("MASTER", "07 FF 02 00 07 00 01 0A 05 32 ")).body, "0\nOK\n");
  EXPECT_EQ(camera.Ptz().pan, 50);
  EXPECT_EQ(LastSerialEntry(camera)["note"], "addressed to another head");

  // Pelco-D "set preset 2" stores where the head stands.
  EXPECT_EQ(Fetch(base + SerialPath("MASTER", "07 FF 01 00 03 00 02 06 05 32 ")).body, "0\nOK\n");
  EXPECT_EQ(camera.Value("Camera.Preset.P2.Pan"), "50");

  // Text that is no serial data.
  EXPECT_EQ(Fetch(base + SerialPath("MASTER", "hello")).body.substr(0, 3), "-1\n");
  EXPECT_EQ(Fetch(base + SerialPath("SLAVE", "07 FF 01 00 07 00 01 09 05 32 ") + "&channel=1").body.substr(0, 3), "-2\n");
}

TEST(SerialCgi, OtherProtocolsAndARecordersChannels) {
  Simulator simulator;
  SimulatedDevice& camera = simulator.AddCamera();
  SimulatedDevice& recorder = simulator.AddRecorder();

  // Keypad protocol: click-to-centre on the right edge, middle row turns right by almost half the view.
  const int pan = camera.Ptz().pan;
  EXPECT_EQ(Fetch(camera.base_url() + SerialPath("MASTER", "07 D0 01 3C 52 6F 00 CE 01 32 ")).body, "0\nOK\n");
  EXPECT_EQ(camera.Ptz().pan, pan + 281);
  // Letter protocol: tilt down, then stop.
  const int tilt = camera.Ptz().tilt;
  Fetch(camera.base_url() + SerialPath("MASTER", "05 FF C0 01 4E 7F 20 23 "));
  ASSERT_TRUE(WaitFor([&] { return camera.Ptz().tilt > tilt; }));
  Fetch(camera.base_url() + SerialPath("MASTER", "05 FF C0 01 53 7F 20 23 "));
  EXPECT_EQ(LastSerialEntry(camera)["action"], "stop");

  // The PTZ camera on recorder channel 2 has address 2 (DVR.Device.CH2.ID).
  const int channel_pan = recorder.Ptz(2).pan;
  EXPECT_EQ(Fetch(recorder.base_url() + SerialPath("SLAVE", "FF 02 00 04 3F 00 45 05 23 ") + "&channel=2").body,
            "0\nOK\n");
  ASSERT_TRUE(WaitFor([&] { return recorder.Ptz(2).pan < channel_pan; }));
  EXPECT_EQ(recorder.Ptz(1).pan, channel_pan);  // channel 1's head stays
  // A new address set through the configuration is the one the channel's head answers to.
  Fetch(recorder.base_url() + "/cgi-bin/user/Config.cgi?action=set&DVR.Device.CH1.ID=9");
  Fetch(recorder.base_url() + SerialPath("SLAVE", "FF 01 00 04 3F 00 44 05 23 ") + "&channel=1");
  EXPECT_EQ(LastSerialEntry(recorder)["note"], "addressed to another head");
  Fetch(recorder.base_url() + SerialPath("SLAVE", "FF 09 00 04 3F 00 4C 05 23 ") + "&channel=1");
  EXPECT_FALSE(LastSerialEntry(recorder).contains("note"));
  ASSERT_TRUE(WaitFor([&] { return recorder.Ptz(1).pan < channel_pan; }));
  // Its master port drives no head: the frame is read and logged.
  EXPECT_EQ(Fetch(recorder.base_url() + SerialPath("MASTER", "02 14 00 00 23 ")).body, "0\nOK\n");
  EXPECT_EQ(LastSerialEntry(recorder)["protocol"], "short");
  EXPECT_EQ(LastSerialEntry(recorder)["note"], "no PTZ head on this port");
}

}  // namespace
}  // namespace dvr::devsim
