// A download from a simulated recorder as a host runs it: libRewindle.so
// loaded with dlopen beside the reference libCapturist.so, the reference
// playback engine, PlaybackDLStart with a request that names the recording,
// the library's download messages to the host window, and the download's
// pictures and play status while it arrives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/status_text.h"
#include "dvr_records.h"
#include "reference/devsim/device_core.h"
#include "reference/playback_engine/download_source.h"
#include "reference/playback_engine/reference_playback_engine.h"
#include "rewindle.h"
#include "tests/reference/playback_engine/rewindle_host.h"
#include "tests/support/rewindle_module.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/test_host_window.h"

namespace dvr::test {
namespace {

namespace fs = std::filesystem;

class RewindleDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rewindle_ = std::make_unique<RewindleModule>(DVR_TEST_REWINDLE_PATH, DVR_TEST_REFERENCE_CAPTURIST_PATH);
    exports_ = rewindle_->exports();
    engine_ = ReferencePlaybackEngine_Create();
    ASSERT_NE(engine_, nullptr);
    ASSERT_EQ(exports_.initialize(nullptr, engine_), 1);
    started_ = true;
    host_.RegisterCallbacks();
  }

  void TearDown() override {
    if (started_) exports_.close();
    ReferencePlaybackEngine_Destroy(engine_);
  }

  DownloadRequest Request(int number) {
    DownloadSource source{};
    std::snprintf(source.address, sizeof source.address, "%s", recorder_.address().c_str());
    source.port = recorder_.port();
    std::snprintf(source.user, sizeof source.user, "admin");
    std::snprintf(source.password, sizeof source.password, "admin");
    source.disk = devsim::kRecordingDisk;
    source.number = number;
    DownloadRequest request{};
    std::memcpy(request.engine_164, &source, sizeof source);
    std::snprintf(request.destination_path, sizeof request.destination_path, "%s", destination_.c_str());
    return request;
  }

  static devsim::DeviceOptions RecorderOptions() {
    return {.width = 160, .height = 120, .frame_rate = 10, .recorded_seconds = 4, .recording_piece_seconds = 2};
  }

  // The names the play status of the download channel gave, each change once.
  std::vector<std::string> StatusNames() {
    std::vector<std::string> names;
    for (const HostStatus& status : host_.Statuses()) {
      if (status.channel != REWINDLE_DOWNLOAD_CHANNEL || status.code == REWINDLE_STATUS_OPEN_FAILED) continue;
      if (names.empty() || names.back() != status.name) names.push_back(status.name);
    }
    return names;
  }

  // The copies the library posted for download_first and download_switch_file,
  // in order. Each is a block of its own; the other texts are posted as the
  // library's own record, which may read as the last of them, so a block
  // posted more than once is that record.
  std::vector<DownloadInfo*> PostedCopies() {
    const std::vector<PostedMessage> messages = window_.Messages(REWINDLE_MSG_DOWNLOAD);
    std::map<intptr_t, int> times;
    for (const PostedMessage& message : messages) ++times[message.lparam];
    std::vector<DownloadInfo*> copies;
    for (const PostedMessage& message : messages) {
      auto* info = reinterpret_cast<DownloadInfo*>(message.lparam);
      if (times[message.lparam] == 1 && (info->result == kStatusDownloadFirst || info->result == kStatusSwitchFile)) {
        copies.push_back(info);
      }
    }
    return copies;
  }
  void FreePostedCopies() {
    for (DownloadInfo* copy : PostedCopies()) std::free(copy);
  }

  TemporaryFolder folder_;
  const std::string destination_ = folder_.File("clip.kmx");

  std::unique_ptr<RewindleModule> rewindle_;
  RewindleExports exports_;
  PlaybackEngine* engine_ = nullptr;
  bool started_ = false;
  TestHostWindow window_;
  RewindleHost host_{exports_, window_};
  devsim::Simulator simulator_;
  devsim::SimulatedDevice& recorder_ = simulator_.AddRecorder(RecorderOptions());
};

TEST_F(RewindleDownloadTest, TheHostGetsTheFirstPieceTheSwitchAndTheEndInOrder) {
  const DownloadRequest request = Request(2);
  ASSERT_EQ(exports_.start_download(window_.handle(), &request, 0, 100), 1);
  EXPECT_EQ(exports_.is_file_in_download(folder_.File("clip").c_str()), 1);
  EXPECT_EQ(exports_.is_file_in_download(folder_.File("clip_1.kmx").c_str()), 0);

  // The end is the last text; the library posts its own record for it.
  DownloadInfo last{};
  for (int turn = 0; turn < 200 && last.result != kStatusDownloadEnd; ++turn) {
    window_.WaitFor(REWINDLE_MSG_DOWNLOAD, REWINDLE_DOWNLOAD_CHANNEL, std::chrono::milliseconds(50),
                    window_.Count(REWINDLE_MSG_DOWNLOAD) + 1);
    ASSERT_EQ(exports_.download_info(&last), 1);
  }
  ASSERT_EQ(last.result, kStatusDownloadEnd);
  EXPECT_EQ(last.recorder_percent, 100);

  // download_first and download_switch_file come as the host's own copies,
  // which it frees; the others point at the library's record.
  const std::vector<PostedMessage> messages = window_.Messages(REWINDLE_MSG_DOWNLOAD);
  ASSERT_GE(messages.size(), 4u);
  EXPECT_EQ(reinterpret_cast<const DownloadInfo*>(messages.back().lparam)->result, kStatusDownloadEnd);
  std::vector<std::pair<int, std::string>> copies;
  for (const PostedMessage& message : messages) {
    EXPECT_EQ(message.wparam, static_cast<uintptr_t>(REWINDLE_DOWNLOAD_CHANNEL));
    auto* info = reinterpret_cast<DownloadInfo*>(message.lparam);
    if (info->result == kStatusDownloadFirst || info->result == kStatusSwitchFile) {
      copies.emplace_back(info->result, info->file_path);
      std::free(info);
    }
  }
  const std::vector<std::pair<int, std::string>> expected = {{kStatusDownloadFirst, destination_},
                                                             {kStatusSwitchFile, folder_.File("clip_1.kmx")}};
  EXPECT_EQ(copies, expected);
  EXPECT_TRUE(fs::exists(folder_.File("clip_1.idx")));
  exports_.stop(REWINDLE_DOWNLOAD_CHANNEL, 1);
  EXPECT_EQ(exports_.is_file_in_download(folder_.File("clip").c_str()), 0);
}

TEST_F(RewindleDownloadTest, ARecordingTheDeviceLacksPostsNoRecordData) {
  const DownloadRequest request = Request(7);
  ASSERT_EQ(exports_.start_download(window_.handle(), &request, 0, 100), 1);
  ASSERT_TRUE(window_.WaitFor(REWINDLE_MSG_DOWNLOAD, REWINDLE_DOWNLOAD_CHANNEL));
  DownloadInfo info{};
  ASSERT_EQ(exports_.download_info(&info), 1);
  EXPECT_EQ(info.result, kStatusNoRecordData);
  EXPECT_FALSE(fs::exists(destination_));
}

// The network breaks as the second piece starts to come: the library hears
// of the broken download, stops it and tells the host that the download
// channel is released.
TEST_F(RewindleDownloadTest, ANetworkCutMidwayReachesTheHostAsTheReleaseOfTheDownloadChannel) {
  const devsim::RecordingPiece& first = recorder_.impl().recordings->Find(devsim::kRecordingDisk, 2)->pieces.at(0);
  recorder_.CutRecordingRangesAfter(first.kmx_bytes + first.idx_bytes);
  const DownloadRequest request = Request(2);
  ASSERT_EQ(exports_.start_download(window_.handle(), &request, 0, 100), 1);

  ASSERT_TRUE(host_.RunUntil(REWINDLE_PLAYBACK_RELEASED, REWINDLE_DOWNLOAD_CHANNEL));
  // The first piece was whole and the second begun.
  std::vector<int> results;
  for (const DownloadInfo* copy : PostedCopies()) results.push_back(copy->result);
  EXPECT_EQ(results, (std::vector<int>{kStatusDownloadFirst, kStatusSwitchFile}));
  EXPECT_EQ(exports_.is_file_in_download(folder_.File("clip").c_str()), 0);  // no download channel
  EXPECT_EQ(window_.Count(REWINDLE_MSG_PLAYBACK, REWINDLE_PLAYBACK_AT_END), 0);
  DownloadInfo last{};
  ASSERT_EQ(exports_.download_info(&last), 1);
  EXPECT_NE(last.result, kStatusDownloadEnd);
  // Nothing of the broken download is left.
  EXPECT_TRUE(fs::is_empty(folder_.path()));
  FreePostedCopies();
}

TEST_F(RewindleDownloadTest, TheHostSeesTheDownloadAsItArrivesAndHiddenStillHearsOfItsPieces) {
  const DownloadRequest request = Request(2);
  ASSERT_EQ(exports_.start_download(window_.handle(), &request, 0, 100), 1);
  ASSERT_TRUE(host_.WaitForFrames(5));
  // Hidden, the channel's pictures no longer reach the host, but its play
  // status still names each piece.
  exports_.switch_display(0, 1, REWINDLE_DOWNLOAD_CHANNEL, 0);
  const std::size_t shown = host_.Frames().size();
  ASSERT_TRUE(host_.RunUntil(REWINDLE_PLAYBACK_AT_END, REWINDLE_DOWNLOAD_CHANNEL));
  unsigned char state = 0;
  unsigned char saved = 0;
  unsigned char step = 0;
  exports_.get_status(REWINDLE_DOWNLOAD_CHANNEL, &state, &saved, &step);
  EXPECT_EQ(state, REWINDLE_STATE_AT_END);

  const std::vector<HostFrame> frames = host_.Frames();
  EXPECT_LE(frames.size(), shown + 1);  // one may have been on its way
  for (const HostFrame& frame : frames) EXPECT_EQ(frame.title, "Download");
  EXPECT_EQ(StatusNames(), (std::vector<std::string>{destination_, folder_.File("clip_1.kmx")}));
  DownloadInfo last{};
  ASSERT_EQ(exports_.download_info(&last), 1);
  EXPECT_EQ(last.result, kStatusDownloadEnd);
  FreePostedCopies();
}

}  // namespace
}  // namespace dvr::test
