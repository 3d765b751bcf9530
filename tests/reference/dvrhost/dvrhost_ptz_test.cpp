// dvrhost ptz by direction, by preset name and on a recorder channel, against
// simulated heads: a move goes the way asked and then stops, on every serial
// protocol the library's table fills.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/reference/dvrhost/dvrhost_run_fixture.h"

namespace dvr::test {
namespace {

constexpr int kExitFailure = 1;
constexpr int kExitBadArguments = 2;
constexpr auto kSettle = std::chrono::milliseconds(300);

class DvrhostPtz : public DvrhostFixture {
 protected:
  // The head's position, and whether it is still there a while later.
  static devsim::PtzPosition StillPosition(const devsim::SimulatedDevice& device, int port, bool* still) {
    const devsim::PtzPosition first = device.Ptz(port);
    std::this_thread::sleep_for(kSettle);
    const devsim::PtzPosition second = device.Ptz(port);
    *still = first.pan == second.pan && first.tilt == second.tilt && first.zoom == second.zoom;
    return second;
  }
};

TEST_F(DvrhostPtz, MovesByDirectionThenStopsOnEveryProtocol) {
  struct Case {
    int protocol;
    std::string direction;
    int devsim::PtzPosition::*axis;
    int sign;  // +1: the value grows
  };
  const std::vector<Case> cases = {
      {8, "--pan left", &devsim::PtzPosition::pan, -1},    {8, "--zoom in", &devsim::PtzPosition::zoom, +1},
      {24, "--pan right", &devsim::PtzPosition::pan, +1},  {24, "--tilt down", &devsim::PtzPosition::tilt, +1},
      {25, "--tilt up", &devsim::PtzPosition::tilt, -1},   {25, "--zoom in", &devsim::PtzPosition::zoom, +1},
      {27, "--pan left", &devsim::PtzPosition::pan, -1},   {27, "--tilt up", &devsim::PtzPosition::tilt, -1},
  };
  for (const Case& c : cases) {
    devsim::DeviceOptions options = SmallPictures();
    options.ptz_protocol = c.protocol;
    devsim::SimulatedDevice& camera = simulator_.AddCamera(options);
    SCOPED_TRACE("protocol " + std::to_string(c.protocol) + " " + c.direction);
    const devsim::PtzPosition before = camera.Ptz();
    const DvrhostRun run = Dvrhost("ptz " + At(camera) + " " + c.direction + " --for 0.4 --speed 20");
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    bool still = false;
    const devsim::PtzPosition after = StillPosition(camera, 0, &still);
    EXPECT_GT(c.sign * (after.*c.axis - before.*c.axis), 0) << run.out;
    EXPECT_TRUE(still) << "the head did not stop";
  }
}

TEST_F(DvrhostPtz, RecorderChannelCameraMovesAndStops) {
  const devsim::PtzPosition before = recorder_.Ptz(2);
  const DvrhostRun run = Dvrhost("--json ptz " + At(recorder_) + " --channel 2 --pan right --for 0.4");
  ASSERT_EQ(run.exit_status, 0) << run.errors;
  EXPECT_EQ(run.Json()["moved"]["direction"], "right") << run.out;
  EXPECT_FALSE(run.Json().contains("location")) << "a recorder has no head of its own to report";
  bool still = false;
  EXPECT_GT(StillPosition(recorder_, 2, &still).pan, before.pan);
  EXPECT_TRUE(still);
  EXPECT_EQ(recorder_.Ptz(1).pan, before.pan) << "another channel's camera moved";

  // --stop alone stops a head on the move.
  ASSERT_EQ(Dvrhost("ptz " + At(recorder_) + " --channel 2 --serial 54").exit_status, 0);
  ASSERT_EQ(Dvrhost("ptz " + At(recorder_) + " --channel 2 --stop").exit_status, 0);
  StillPosition(recorder_, 2, &still);
  EXPECT_TRUE(still);
}

TEST_F(DvrhostPtz, GoesToAPresetByName) {
  ASSERT_EQ(Dvrhost("ptz " + At(camera_) + " --move-to 1000 300 0 500").exit_status, 0);
  const auto wait_at = [&](int pan) {
    for (int i = 0; i < 100 && camera_.Ptz().pan != pan; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return camera_.Ptz().pan == pan;
  };
  ASSERT_TRUE(wait_at(1000));
  ASSERT_EQ(Dvrhost("ptz " + At(camera_) + " --add-preset Door").exit_status, 0);
  ASSERT_EQ(Dvrhost("ptz " + At(camera_) + " --move-to 200 300 0 500").exit_status, 0);
  ASSERT_TRUE(wait_at(200));
  const DvrhostRun run = Dvrhost("ptz " + At(camera_) + " --preset Door");
  ASSERT_EQ(run.exit_status, 0) << run.errors;
  EXPECT_TRUE(wait_at(1000)) << camera_.Ptz().pan;

  const DvrhostRun missing = Dvrhost("ptz " + At(camera_) + " --preset Window");
  EXPECT_EQ(missing.exit_status, kExitFailure);
  EXPECT_NE(missing.errors.find("no preset named Window (it has Door)"), std::string::npos) << missing.errors;
}

TEST_F(DvrhostPtz, WhatCannotBeDoneIsRefused) {
  devsim::DeviceOptions options = SmallPictures();
  options.ptz_protocol = 24;
  devsim::SimulatedDevice& letters = simulator_.AddCamera(options);
  const DvrhostRun zoom = Dvrhost("ptz " + At(letters) + " --zoom in --for 0.2");
  EXPECT_EQ(zoom.exit_status, kExitFailure);
  EXPECT_NE(zoom.errors.find("serial PTZ protocol 24 has no command for in"), std::string::npos) << zoom.errors;
  for (const std::string arguments : {"--pan left --tilt up", "--pan left --stop", "--preset Door --channel 1",
                                      "--pan up", "--for 0 --pan left"}) {
    EXPECT_EQ(Dvrhost("ptz " + At(camera_) + " " + arguments).exit_status, kExitBadArguments) << arguments;
  }
}

}  // namespace
}  // namespace dvr::test
