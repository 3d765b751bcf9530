// The host layer's download from a recorder in steps, as a host that must not
// block runs it: the recordings every disk lists, a download whose percents
// reach the caller on the loop thread while it waits on its own, a cancel
// from another thread that ends the wait at once, and a device that breaks
// off (which the library posts nothing for) ending the wait as broken. A
// slow relay in front of the simulated recorder keeps a download running.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "reference/devsim/simulator.h"
#include "reference/host/download_session.h"
#include "reference/host/live_session.h"
#include "reference/host/playback_session.h"
#include "tests/reference/host/slow_relay.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temporary_folder.h"

namespace dvr::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr int kRecordedSeconds = 4;
constexpr int kChannels = 4;
constexpr int kRelayBytesPerSecond = 100 * 1024;
constexpr milliseconds kWait{20000};

class DownloadSessionSteps : public ::testing::Test {
 protected:
  void SetUp() override {
    recorder_ = &simulator_.AddRecorder({.frame_rate = 10, .recorded_seconds = kRecordedSeconds});
    relay_ = std::make_unique<SlowRelay>(recorder_->port(), kRelayBytesPerSecond);
    host::LiveSessionOptions options;
    options.library_folder = DVR_TEST_LIB_DIR;
    live_ = std::make_unique<host::LiveSession>(loop_, options);
    playback_ = std::make_unique<host::PlaybackSession>(loop_, DVR_TEST_LIB_DIR, nullptr);
  }

  host::DeviceLogin Login(uint16_t port) const {
    host::DeviceLogin login;
    login.address = recorder_->address();
    login.port = port;
    login.password = "admin";
    return login;
  }

  std::vector<host::FoundRecording> List(uint16_t port) {
    return host::ListRecordings(loop_, live_->api(), 1, Login(port));
  }

  // Percents as the callback saw them, with whether each came on the loop thread.
  struct Seen {
    std::mutex mutex;
    std::vector<int> percents;
    bool off_loop = false;
  };

  ScopedEnvironment audio_{"DVR_AUDIO_DEVICE", "null"};
  TemporaryFolder folder_;
  devsim::Simulator simulator_;
  devsim::SimulatedDevice* recorder_ = nullptr;
  std::unique_ptr<SlowRelay> relay_;
  host::MessageLoop loop_;
  std::unique_ptr<host::LiveSession> live_;
  std::unique_ptr<host::PlaybackSession> playback_;
};

TEST_F(DownloadSessionSteps, EveryChannelsRecordingIsListedAndOneDownloadsWithRisingPercents) {
  const std::vector<host::FoundRecording> listed = List(recorder_->port());
  ASSERT_EQ(listed.size(), static_cast<std::size_t>(kChannels));
  for (int i = 0; i < kChannels; ++i) {
    EXPECT_EQ(listed[static_cast<std::size_t>(i)].channel, i + 1);
    EXPECT_EQ(listed[static_cast<std::size_t>(i)].name, "CH" + std::to_string(i + 1));
  }
  host::RecordingWanted wanted;
  wanted.number = listed[2].number;
  const std::optional<host::FoundRecording> found =
      host::FindRecording(loop_, live_->api(), 1, Login(recorder_->port()), wanted);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->channel, 3);

  Seen seen;
  const std::thread::id caller = std::this_thread::get_id();
  const std::string destination = folder_.File("CH3.kmx");
  host::DownloadSession download(loop_, *playback_);
  ASSERT_EQ(download.Start(Login(recorder_->port()), *found, destination,
                           [&](int percent) {
                             std::lock_guard lock(seen.mutex);
                             seen.percents.push_back(percent);
                             seen.off_loop = seen.off_loop || std::this_thread::get_id() == caller;
                           }),
            1);
  EXPECT_TRUE(download.Wait(kWait));
  const host::DownloadOutcome outcome = download.Stop();
  EXPECT_TRUE(outcome.ended);
  EXPECT_FALSE(outcome.broken || outcome.cancelled || outcome.no_record || outcome.disk_full);
  std::lock_guard lock(seen.mutex);
  EXPECT_FALSE(seen.off_loop);
  EXPECT_EQ(seen.percents, outcome.percents);
  ASSERT_GE(seen.percents.size(), 2u);
  EXPECT_EQ(seen.percents.back(), 100);
  EXPECT_TRUE(std::is_sorted(seen.percents.begin(), seen.percents.end()));
  const std::optional<host::DownloadedGroup> group = host::ReadDownloadedGroup(destination);
  ASSERT_TRUE(group.has_value());
  EXPECT_TRUE(group->missing.empty());
}

TEST_F(DownloadSessionSteps, ACancelFromAnotherThreadEndsTheWaitAndTheDownload) {
  const std::vector<host::FoundRecording> listed = List(relay_->port());
  ASSERT_FALSE(listed.empty());
  host::DownloadSession download(loop_, *playback_);
  std::mutex mutex;
  std::condition_variable changed;
  bool first_percent = false;
  ASSERT_EQ(download.Start(Login(relay_->port()), listed[0], folder_.File("CH1.kmx"),
                           [&](int) {
                             std::lock_guard lock(mutex);
                             first_percent = true;
                             changed.notify_all();
                           }),
            1);
  std::thread canceller([&] {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, kWait, [&] { return first_percent; });
    download.Cancel();
  });
  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(download.Wait(kWait));
  EXPECT_LT(std::chrono::steady_clock::now() - before, kWait);
  canceller.join();
  const host::DownloadOutcome outcome = download.Stop();
  EXPECT_TRUE(first_percent);
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_FALSE(outcome.ended);
  ASSERT_FALSE(outcome.percents.empty());
  EXPECT_LT(outcome.percents.back(), 100);
}

TEST_F(DownloadSessionSteps, ADeviceThatBreaksOffEndsTheWaitAsBroken) {
  const std::vector<host::FoundRecording> listed = List(relay_->port());
  ASSERT_FALSE(listed.empty());
  host::DownloadSession download(loop_, *playback_);
  std::mutex mutex;
  bool cut = false;
  ASSERT_EQ(download.Start(Login(relay_->port()), listed[0], folder_.File("CH1.kmx"),
                           [&](int) {
                             std::lock_guard lock(mutex);
                             if (cut) return;
                             cut = true;
                             relay_->Cut();
                           }),
            1);
  EXPECT_TRUE(download.Wait(kWait));
  const host::DownloadOutcome outcome = download.Stop();
  EXPECT_TRUE(outcome.broken);
  EXPECT_FALSE(outcome.ended || outcome.cancelled);
}

// Cut at its first range request, before any picture arrives: the wait ends
// as broken, well before the wait for a first status would, and leaves no
// file.
TEST_F(DownloadSessionSteps, ADownloadCutAtItsFirstRangeEndsTheWaitAsBroken) {
  const std::vector<host::FoundRecording> listed = List(recorder_->port());
  ASSERT_FALSE(listed.empty());
  recorder_->CutRecordingRangesAfter(0);
  host::DownloadSession download(loop_, *playback_);
  ASSERT_EQ(download.Start(Login(recorder_->port()), listed[0], folder_.File("CH1.kmx")), 1);
  EXPECT_TRUE(download.Wait(kWait));
  const host::DownloadOutcome outcome = download.Stop();
  EXPECT_TRUE(outcome.broken);
  EXPECT_FALSE(outcome.ended || outcome.cancelled);
  EXPECT_FALSE(fs::exists(folder_.File("CH1.kmx")));
}

TEST_F(DownloadSessionSteps, ARecordingTheDeviceLacksEndsTheWaitWithNoRecord) {
  host::FoundRecording missing;
  missing.name = "CH1";
  missing.number = 99;
  missing.disk = 1;
  host::DownloadSession download(loop_, *playback_);
  ASSERT_EQ(download.Start(Login(recorder_->port()), missing, folder_.File("CH1.kmx")), 1);
  EXPECT_TRUE(download.Wait(kWait));
  const host::DownloadOutcome outcome = download.Stop();
  EXPECT_TRUE(outcome.no_record);
  EXPECT_FALSE(outcome.ended || outcome.broken || outcome.cancelled);
  EXPECT_FALSE(fs::exists(folder_.File("CH1.kmx")));
}

TEST(FileStemOf, ANameADeviceListsStaysInsideTheFolder) {
  constexpr std::pair<const char*, const char*> kCases[] = {
      {"CH1", "CH1"},          {"cam-2_b", "cam-2_b"}, {"", "recording"},       {"..", "__"},
      {"../../etc/x", "______etc_x"}, {"a/b", "a_b"},  {"C:\\x", "C__x"},      {"na\xc3\xafve", "na__ve"},
  };
  for (const auto& [name, stem] : kCases) EXPECT_EQ(host::FileStemOf(name), stem) << name;
}

}  // namespace
}  // namespace dvr::test
