// Repair status end to end: libRewindle.so loaded as a host loads it, the
// reference playback engine repairing a damaged recording, and the host
// window receiving message 2041 with the percent and parse result that the
// library draws from each of the engine's repair status texts, in order. The
// engine's texts are seen on their way: the engine is handed to the library
// with its own operations except RegisterCallbacks, which puts a recorder in
// front of the library's entry points.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "common/recording_files.h"
#include "common/status_text.h"
#include "reference/capturist/frame_reader.h"
#include "reference/playback_engine/engine_records.h"
#include "reference/playback_engine/reference_playback_engine.h"
#include "rewindle.h"
#include "tests/reference/recording_support/recording_support.h"
#include "tests/support/make_system_time.h"
#include "tests/support/rewindle_module.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/test_host_window.h"

namespace dvr::test {
namespace {

constexpr int kFullPercent = 100;
// Parse results of repair texts.
constexpr int kRepairNormal = 1;
constexpr int kRepairError = 2;

// The repair texts the engine sends, and the library's entry points they go on to.
struct RepairTexts {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> texts;
  PlaybackEntryPoints library{};
  int32_t (*register_with_engine)(PlaybackEngine*, const PlaybackEntryPoints*) = nullptr;
};

RepairTexts& Texts() {
  static RepairTexts texts;
  return texts;
}

int RelayAudio(unsigned char channel, long audio, long extra) {
  return Texts().library.KMXPB_GetRawAudio(channel, audio, extra);
}

int RelayImage(unsigned char channel, long frame, long extra) {
  return Texts().library.KMXPB_GetRawImage(channel, frame, extra);
}

int RelayEvent(long source, long code, long data, long extra) {
  if (source == REWINDLE_REPAIR_SOURCE && code == engine::kEventRepairStatus && data != 0) {
    {
      std::lock_guard lock(Texts().mutex);
      Texts().texts.emplace_back(reinterpret_cast<const char*>(data));
    }
    Texts().changed.notify_all();
  }
  return Texts().library.KMXPB_GetCallError(source, code, data, extra);
}

int32_t RegisterRelay(PlaybackEngine* engine, const PlaybackEntryPoints* library) {
  Texts().library = *library;
  static const PlaybackEntryPoints relay = {RelayAudio, RelayImage, RelayEvent};
  return Texts().register_with_engine(engine, &relay);
}

// A repair status as the host receives it in message 2041.
struct RepairStatus {
  int percent = 0;
  int result = 0;
  bool operator==(const RepairStatus&) const = default;
};

std::ostream& operator<<(std::ostream& out, const RepairStatus& status) {
  return out << status.percent << "%/" << status.result;
}

class RewindleRepairStatusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      std::lock_guard lock(Texts().mutex);
      Texts().texts.clear();
    }
    rewindle_ = std::make_unique<RewindleModule>(DVR_TEST_REWINDLE_PATH, DVR_TEST_REFERENCE_CAPTURIST_PATH);
    engine_ = ReferencePlaybackEngine_Create();
    ASSERT_NE(engine_, nullptr);
    original_ops_ = engine_->ops;
    relayed_ops_ = *engine_->ops;
    Texts().register_with_engine = original_ops_->RegisterCallbacks;
    relayed_ops_.RegisterCallbacks = RegisterRelay;
    engine_->ops = &relayed_ops_;
    ASSERT_EQ(rewindle_->exports().initialize(nullptr, engine_), 1);
    started_ = true;
    rewindle_->exports().register_window(window_.handle());
  }

  void TearDown() override {
    if (started_) rewindle_->exports().close();
    if (engine_ != nullptr) engine_->ops = original_ops_;
    ReferencePlaybackEngine_Destroy(engine_);
  }

  // A recording of three seconds whose second second begins with zeros.
  std::string DamagedRecording() {
    SyntheticRecording recording;
    recording.path = data_.File("damaged.kmx");
    recording.start = MakeTime(2026, 7, 1, 9, 30, 0);
    WriteRecording(recording);
    char index_path[kPathBuffer];
    MakeIndexPath(recording.path.c_str(), index_path);
    IndexFileReader index;
    EXPECT_TRUE(index.Open(index_path));
    IndexEntry entry;
    EXPECT_TRUE(index.Next(&entry) && index.Next(&entry));
    std::string bytes = ReadFile(recording.path);
    std::memset(bytes.data() + entry.position, 0, 600);
    WriteFile(recording.path, bytes);
    return recording.path;
  }

  // Repairs path and waits for the engine's last text (percent 100).
  void Repair(const std::string& path) {
    const std::size_t before = TextsSeen().size();
    ASSERT_EQ(ReferencePlaybackEngine_Repair(engine_, path.c_str()), 1);
    std::unique_lock lock(Texts().mutex);
    ASSERT_TRUE(Texts().changed.wait_for(lock, std::chrono::seconds(20), [&] {
      return Texts().texts.size() > before &&
             Texts().texts.back().find("Repair.Percent=100\n") != std::string::npos;
    }));
  }

  std::vector<std::string> TextsSeen() {
    std::lock_guard lock(Texts().mutex);
    return Texts().texts;
  }

  // The engine's texts as the library parses them.
  std::vector<RepairStatus> EngineStatuses() {
    std::vector<RepairStatus> statuses;
    for (const std::string& text : TextsSeen()) {
      int32_t percent = -1;
      const int result = ParseStatusText(text.c_str(), '\n', StatusTextMode::Repair, &percent);
      statuses.push_back({percent, result});
    }
    return statuses;
  }

  // Message 2041 as the host received it, after waiting for count of them.
  std::vector<RepairStatus> HostStatuses(std::size_t count) {
    window_.WaitFor(REWINDLE_MSG_REPAIR, REWINDLE_REPAIR_SOURCE, std::chrono::milliseconds(5000),
                    static_cast<int>(count));
    std::vector<RepairStatus> statuses;
    for (const PostedMessage& message : window_.Messages(REWINDLE_MSG_REPAIR)) {
      EXPECT_EQ(message.wparam, static_cast<uintptr_t>(REWINDLE_REPAIR_SOURCE));
      statuses.push_back({static_cast<int>(message.lparam >> 16), static_cast<int>(message.lparam & 0xFFFF)});
    }
    return statuses;
  }

  TemporaryFolder data_;
  TestHostWindow window_;
  std::unique_ptr<RewindleModule> rewindle_;
  PlaybackEngine* engine_ = nullptr;
  const PlaybackEngineOps* original_ops_ = nullptr;
  PlaybackEngineOps relayed_ops_{};
  bool started_ = false;
};

TEST_F(RewindleRepairStatusTest, TheHostGetsEveryNewPercentOfARepairInOrderEndingInSuccess) {
  const std::string path = DamagedRecording();
  const std::size_t frames_before = ReadFile(path).size();
  Repair(path);

  // The engine's texts: normal, rising from 0 to 100.
  const std::vector<RepairStatus> engine = EngineStatuses();
  ASSERT_GE(engine.size(), 3u);
  EXPECT_EQ(engine.front(), (RepairStatus{0, kRepairNormal}));
  EXPECT_EQ(engine.back(), (RepairStatus{kFullPercent, kRepairNormal}));
  for (std::size_t i = 1; i < engine.size(); ++i) EXPECT_GT(engine[i].percent, engine[i - 1].percent) << i;

  // The host hears of every text whose percent differs from the last one
  // reported: all but the opening 0, in the same order.
  const std::vector<RepairStatus> expected(engine.begin() + 1, engine.end());
  EXPECT_EQ(HostStatuses(expected.size()), expected);

  // The repaired recording is whole: every frame reads, fewer than before.
  kmx::FileByteSource source;
  ASSERT_TRUE(source.Open(path));
  kmx::FrameAt frame;
  uint64_t at = kRecordingHeaderSize;
  while (kmx::ReadFrameAt(source, at, &frame) == kmx::FrameRead::Frame) at = frame.End();
  EXPECT_EQ(at, source.Size());
  EXPECT_LT(source.Size(), frames_before);
}

struct UnrepairableFile {
  const char* label;
  const char* name;
  bool exists;  // with a recording header and nothing but zeros after it
};

TEST_F(RewindleRepairStatusTest, ARepairThatSavesNothingEndsInTheFailureResultAndLeavesTheFile) {
  constexpr UnrepairableFile kCases[] = {
      {"zeros after the header", "zeros.kmx", true},
      {"missing file", "missing.kmx", false},
  };
  std::vector<RepairStatus> expected;
  for (const UnrepairableFile& unrepairable : kCases) {
    SCOPED_TRACE(unrepairable.label);
    const std::string path = data_.File(unrepairable.name);
    std::string bytes;
    if (unrepairable.exists) {
      SyntheticRecording recording;
      recording.path = path;
      recording.start = MakeTime(2026, 7, 1, 9, 30, 0);
      WriteRecording(recording);
      bytes = ReadFile(path);
      std::memset(bytes.data() + kRecordingHeaderSize, 0, bytes.size() - kRecordingHeaderSize);
      WriteFile(path, bytes);
    }
    Repair(path);
    EXPECT_EQ(EngineStatuses().back(), (RepairStatus{kFullPercent, kRepairError}));
    // Each failure is one message, the library having started again from 0
    // after the 100 before it.
    expected.push_back({kFullPercent, kRepairError});
    EXPECT_EQ(HostStatuses(expected.size()), expected);
    if (unrepairable.exists) {
      EXPECT_EQ(ReadFile(path), bytes);
    }
  }
}

}  // namespace
}  // namespace dvr::test
