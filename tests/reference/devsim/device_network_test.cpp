// Stopping and restoring a simulated device's network, several devices in
// one process, and the device clock.
#include <gtest/gtest.h>

#include <curl/curl.h>

#include <future>
#include <thread>

#include "reference/devsim/simulator.h"
#include "tests/reference/devsim/http_fetch.h"
#include "tests/reference/devsim/json_text.h"

namespace dvr::devsim {
namespace {

using test::Fetch;
using test::FetchOptions;

// Waits (without a fixed sleep) until the device has served at least count requests.
bool WaitForRequests(const SimulatedDevice& device, std::size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    if (dvr::test::ParseJson(device.LogJson()).size() >= count) return true;
    std::this_thread::yield();
  }
  return false;
}

TEST(Network, StopEndsStreamsAndRefusesConnectionsRestoreServesAgainOnTheSamePort) {
  Simulator simulator;
  SimulatedDevice& camera = simulator.AddCamera();
  SimulatedDevice& other = simulator.AddCamera();
  const uint16_t port = camera.port();
  ASSERT_NE(port, other.port());

  FetchOptions endless;
  endless.timeout_ms = 10000;
  auto video = std::async(std::launch::async, [&] { return Fetch(camera.base_url() + "/kmx/video?channel=1", endless); });
  auto sound = std::async(std::launch::async, [&] { return Fetch(camera.base_url() + "/kmx/audio?channel=1", endless); });
  ASSERT_TRUE(WaitForRequests(camera, 2));

  camera.StopNetwork();
  EXPECT_FALSE(camera.network_up());
  for (auto* stream : {&video, &sound}) {
    const auto ended = stream->get();
    EXPECT_EQ(ended.http_status, 200);
    EXPECT_NE(ended.curl_code, CURLE_OPERATION_TIMEDOUT);
    EXPECT_NE(ended.curl_code, CURLE_OK);  // cut off, not a clean end
    EXPECT_LT(ended.elapsed, std::chrono::seconds(5));
  }
  EXPECT_EQ(Fetch(camera.base_url() + "/kmx/device").curl_code, CURLE_COULDNT_CONNECT);
  EXPECT_EQ(Fetch(other.base_url() + "/kmx/device").http_status, 200);  // only this device went down

  ASSERT_TRUE(camera.RestoreNetwork());
  EXPECT_TRUE(camera.network_up());
  EXPECT_EQ(camera.port(), port);
  const auto again = Fetch(camera.base_url() + "/kmx/device");
  EXPECT_EQ(again.http_status, 200);
  EXPECT_NE(again.body.find("DeviceType=24"), std::string::npos);
}

// A viewer that asks again the moment its stream is cut, as a relogin does,
// is answered and never refused, cut after cut.
TEST(Network, InterruptCutsEveryStreamAndServesAViewerThatReconnectsAtOnce) {
  constexpr int kCuts = 10;
  Simulator simulator;
  SimulatedDevice& camera = simulator.AddCamera();
  const uint16_t port = camera.port();
  FetchOptions endless;
  endless.timeout_ms = 10000;
  for (int cut = 1; cut <= kCuts; ++cut) {
    SCOPED_TRACE("cut " + std::to_string(cut));
    const std::size_t served = dvr::test::ParseJson(camera.LogJson()).size();
    auto viewer = std::async(std::launch::async, [&] {
      const auto stream = Fetch(camera.base_url() + "/kmx/video?channel=1", endless);
      return std::pair{stream, Fetch(camera.base_url() + "/kmx/device")};
    });
    auto sound = std::async(std::launch::async, [&] { return Fetch(camera.base_url() + "/kmx/audio?channel=1", endless); });
    ASSERT_TRUE(WaitForRequests(camera, served + 2));

    ASSERT_TRUE(camera.InterruptNetwork());
    EXPECT_TRUE(camera.network_up());
    const auto [stream, again] = viewer.get();
    for (const auto& ended : {stream, sound.get()}) {
      EXPECT_NE(ended.curl_code, CURLE_OPERATION_TIMEDOUT);
      EXPECT_NE(ended.curl_code, CURLE_OK);  // cut off, not a clean end
      EXPECT_LT(ended.elapsed, std::chrono::seconds(5));
    }
    EXPECT_EQ(again.http_status, 200) << "curl code " << again.curl_code;
    EXPECT_NE(again.body.find("DeviceType=24"), std::string::npos);
  }
  EXPECT_EQ(camera.port(), port);
  camera.StopNetwork();
  EXPECT_FALSE(camera.InterruptNetwork()) << "a device whose network is down has nothing to cut";
  EXPECT_FALSE(camera.network_up());
}

TEST(Network, DigestLoginWorksAfterARestore) {
  Simulator simulator;
  DeviceOptions options;
  options.auth = AuthScheme::Digest;
  SimulatedDevice& recorder = simulator.AddRecorder(options);
  FetchOptions digest;
  digest.credentials = test::Credentials::Digest;
  EXPECT_EQ(Fetch(recorder.base_url() + "/kmx/device", digest).http_status, 200);
  recorder.StopNetwork();
  recorder.StopNetwork();  // twice is harmless
  ASSERT_TRUE(recorder.RestoreNetwork());
  EXPECT_EQ(Fetch(recorder.base_url() + "/kmx/device", digest).http_status, 200);
}

TEST(DeviceClock, RunsFromTheTimeItIsSetTo) {
  Simulator simulator;
  SimulatedDevice& camera = simulator.AddCamera();
  const auto set = std::chrono::system_clock::from_time_t(2000000000);  // 2033-05-18
  camera.SetClock(set);
  const auto read = camera.Clock();
  EXPECT_GE(read, set);
  EXPECT_LT(read - set, std::chrono::seconds(2));
  EXPECT_LT(std::chrono::system_clock::now(), set);
}

TEST(Simulator, RefusesOptionsOutOfRangeAndAPortInUse) {
  Simulator simulator;
  DeviceOptions bad;
  bad.frame_rate = 0;
  EXPECT_THROW(simulator.AddCamera(bad), std::runtime_error);
  bad = {};
  bad.ptz_protocol = 3;
  EXPECT_THROW(simulator.AddCamera(bad), std::runtime_error);
  SimulatedDevice& first = simulator.AddRecorder();
  DeviceOptions same_port;
  same_port.port = first.port();
  EXPECT_THROW(simulator.AddRecorder(same_port), std::runtime_error);
  ASSERT_EQ(simulator.devices().size(), 1u);
  EXPECT_EQ(simulator.devices()[0]->name(), "Recorder1");
}

}  // namespace
}  // namespace dvr::devsim
