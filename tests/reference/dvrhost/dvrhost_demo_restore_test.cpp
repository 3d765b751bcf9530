// dvrhost demo against devices it did not start (--recorder, --camera): every
// setting it changed is set back, the preset it added deleted and the camera
// moved back, checked in the simulated devices' own state, and the summary
// says so.
#include <map>
#include <string>

#include "tests/reference/dvrhost/dvrhost_run_fixture.h"

namespace dvr::test {
namespace {

class DvrhostDemoRestore : public DvrhostFixture {};

TEST_F(DvrhostDemoRestore, ExternalDevicesAreLeftAsTheyWere) {
  const char* kKeys[] = {"General.DeviceTitle", "DVR.Camera.CH1.Title", "DVR.Timer.Record.Enable"};
  std::map<std::string, std::string> recorder_before;
  for (const char* key : kKeys) recorder_before[key] = recorder_.Value(key).value_or("(none)");
  const devsim::PtzPosition camera_before = camera_.Ptz();
  const std::string presets_before = camera_.Value("Camera.Preset.Count").value_or("(none)");

  const DvrhostRun run = Dvrhost("--json demo --seconds 1 --recorder 127.0.0.1:" + std::to_string(recorder_.port()) +
                                 " --camera 127.0.0.1:" + std::to_string(camera_.port()) + " --work-folder demo");
  const nlohmann::json summary = run.Json();
  ASSERT_TRUE(summary.is_object()) << run.out << run.errors;
  EXPECT_EQ(run.exit_status, 0) << summary.dump(2);
  EXPECT_EQ(summary["left_on_devices"], nlohmann::json::array()) << summary["left_on_devices"];
  EXPECT_EQ(summary["restored"].size(), 5u) << summary["restored"];
  // The download step wrote its row into the download log, as a viewer does.
  ASSERT_EQ(summary["logs"]["downloadlog"].size(), 1u) << summary["logs"].dump();
  // The device's title at the time: the demo's own, set back later.
  EXPECT_EQ(summary["logs"]["downloadlog"][0]["HostName"], "DemoShop");
  EXPECT_EQ(summary["logs"]["downloadlog"][0]["IP"], "127.0.0.1");

  for (const char* key : kKeys) EXPECT_EQ(recorder_.Value(key).value_or("(none)"), recorder_before[key]) << key;
  EXPECT_EQ(camera_.Value("Camera.Preset.Count").value_or("(none)"), presets_before) << "the demo's preset stayed";
  const devsim::PtzPosition camera_after = camera_.Ptz();
  EXPECT_EQ(camera_after.pan, camera_before.pan);
  EXPECT_EQ(camera_after.tilt, camera_before.tilt);
  EXPECT_EQ(camera_after.zoom, camera_before.zoom);
}

}  // namespace
}  // namespace dvr::test
