// Recordings played end to end as a host plays them: libRewindle.so loaded
// with dlopen beside the reference libCapturist.so, the reference playback
// engine, and the host's answers to the library's messages. The host sees
// the pictures in order with their times, moves on to the next file at the
// end of one, rewinds back into the previous one, steps single frames and
// plays a time range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/recording_files.h"
#include "keepbook.h"
#include "reference/capturist/kmx_format.h"
#include "reference/playback_engine/reference_playback_engine.h"
#include "rewindle.h"
#include "tests/database/fixture/database_fixture.h"
#include "tests/reference/playback_engine/cut_recording.h"
#include "tests/reference/playback_engine/rewindle_host.h"
#include "tests/reference/recording_support/recording_support.h"
#include "tests/support/gate.h"
#include "tests/support/loaded_module.h"
#include "tests/support/make_system_time.h"
#include "tests/support/rewindle_module.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/test_host_window.h"

namespace dvr::test {
namespace {

namespace fs = std::filesystem;

class RewindlePlaybackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rewindle_ = std::make_unique<RewindleModule>(DVR_TEST_REWINDLE_PATH, DVR_TEST_REFERENCE_CAPTURIST_PATH);
    exports_ = rewindle_->exports();
    host_ = std::make_unique<RewindleHost>(exports_, window_);
    engine_ = ReferencePlaybackEngine_Create();
    ASSERT_NE(engine_, nullptr);
    ASSERT_EQ(exports_.initialize(DatabaseModule(), engine_), 1);
    exports_.register_window(window_.handle());
    host_->RegisterCallbacks();
    started_ = true;
  }

  void TearDown() override {
    if (started_) exports_.close();
    ReferencePlaybackEngine_Destroy(engine_);
  }

  // The Keepbook module handed to the library; none unless a test has one.
  virtual void* DatabaseModule() { return nullptr; }

  // A channel of kind 1 that lists paths (written already).
  int AddChannelOf(const std::vector<std::string>& paths) {
    int channel = 0;
    PlaybackChannel* record = exports_.allocate(static_cast<int>(paths.size()), &channel, REWINDLE_KIND_RECORD_LOG, 0);
    EXPECT_NE(record, nullptr);
    if (record == nullptr) return 0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      std::strncpy(record->nodes[i]->path, paths[i].c_str(), REWINDLE_PATH_BUFFER - 1);
    }
    channel_record_ = record;
    return channel;
  }

  // Writes recordings of one second each, one after the other, and a channel
  // that lists them.
  int AddChannel(const std::vector<std::string>& names, int seconds = 1) {
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < names.size(); ++i) {
      SyntheticRecording recording;
      recording.path = data_.File(names[i]);
      recording.start = TimeAfter(start_, static_cast<int64_t>(i) * seconds * 1000);
      recording.seconds = seconds;
      recording.frames_per_second = kRate;
      WriteRecording(recording);
      paths.push_back(recording.path);
    }
    return AddChannelOf(paths);
  }

  // The last channel added plays the seconds `from` to `to` of the recordings' start.
  void SetTimeRange(int64_t from, int64_t to) {
    channel_record_->time_range = 1;
    channel_record_->range_start = TimeAfter(start_, from * 1000);
    channel_record_->range_end = TimeAfter(start_, to * 1000);
    channel_record_->range_end_flag = 1;
  }

  bool RunUntil(uintptr_t wparam, int channel, int count = 1) { return host_->RunUntil(wparam, channel, count); }

  unsigned char State(int channel) {
    unsigned char state = 0;
    unsigned char saved = 0;
    unsigned char step = 0;
    exports_.get_status(channel, &state, &saved, &step);
    return state;
  }

  // The file and picture time of every status change; a status comes when
  // the second changes, so the time counts to the second.
  std::vector<std::pair<std::string, int64_t>> Statuses() {
    std::vector<std::pair<std::string, int64_t>> statuses;
    for (const HostStatus& status : host_->Statuses()) {
      if (status.code != REWINDLE_STATUS_CHANGED) continue;
      SYSTEMTIME second = status.picture_time;
      second.wMilliseconds = 0;
      statuses.emplace_back(fs::path(status.name).filename().string(), kmx::MillisecondsOf(second));
    }
    return statuses;
  }
  bool WaitForBars(std::size_t count) { return host_->WaitForFrames(count); }
  // The bar of every picture.
  std::vector<int> Bars() {
    std::vector<int> bars;
    for (const HostFrame& frame : host_->Frames()) bars.push_back(frame.bar);
    return bars;
  }
  int64_t Second(int n) const { return kmx::MillisecondsOf(start_) + int64_t{n} * 1000; }

  static constexpr int kRate = 10;
  TemporaryFolder data_;
  TestHostWindow window_;
  std::unique_ptr<RewindleModule> rewindle_;
  RewindleExports exports_;
  std::unique_ptr<RewindleHost> host_;
  PlaybackEngine* engine_ = nullptr;
  PlaybackChannel* channel_record_ = nullptr;
  bool started_ = false;
  SYSTEMTIME start_ = MakeTime(2026, 6, 30, 12, 0, 0);
};

// The status changes seen, without repeats of the same file and second.
std::vector<std::pair<std::string, int64_t>> Distinct(std::vector<std::pair<std::string, int64_t>> statuses) {
  statuses.erase(std::unique(statuses.begin(), statuses.end()), statuses.end());
  return statuses;
}

TEST_F(RewindlePlaybackTest, PlaysTheListForwardFastThenRewindsIntoThePreviousFile) {
  const int channel = AddChannel({"a.kmx", "b.kmx"});
  ASSERT_GT(channel, 0);
  const int make_audio = 0;
  ASSERT_EQ(exports_.start(channel, window_.handle(), &make_audio, 0, 1), 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(exports_.fast(channel), 1);
  ASSERT_TRUE(RunUntil(REWINDLE_PLAYBACK_AT_END, channel));
  EXPECT_EQ(State(channel), REWINDLE_STATE_AT_END);
  EXPECT_EQ(window_.Count(REWINDLE_MSG_PLAYBACK, REWINDLE_PLAYBACK_FILE_CHANGED), 1);
  const auto forward = Distinct(Statuses());
  ASSERT_FALSE(forward.empty());
  EXPECT_EQ(forward.front(), std::make_pair(std::string("a.kmx"), Second(0)));
  EXPECT_EQ(forward.back(), std::make_pair(std::string("b.kmx"), Second(1)));
  for (std::size_t i = 1; i < forward.size(); ++i) EXPECT_GE(forward[i].second, forward[i - 1].second);

  host_->Clear();
  EXPECT_EQ(exports_.rewind(channel), 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(exports_.rewind(channel), 1);
  ASSERT_TRUE(RunUntil(REWINDLE_PLAYBACK_AT_BEGIN, channel));
  EXPECT_EQ(State(channel), REWINDLE_STATE_AT_BEGIN);
  EXPECT_EQ(window_.Count(REWINDLE_MSG_PLAYBACK, REWINDLE_PLAYBACK_FILE_CHANGED), 2);
  const auto backward = Distinct(Statuses());
  ASSERT_FALSE(backward.empty());
  EXPECT_EQ(backward.front().first, "b.kmx");
  EXPECT_EQ(backward.back(), std::make_pair(std::string("a.kmx"), Second(0)));
  for (std::size_t i = 1; i < backward.size(); ++i) EXPECT_LE(backward[i].second, backward[i - 1].second);
  EXPECT_EQ(Bars().back(), BarOf(0, 64));
}

TEST_F(RewindlePlaybackTest, PausedTheHostStepsSingleFrames) {
  const int channel = AddChannel({"a.kmx"});
  ASSERT_GT(channel, 0);
  Gate gate;
  host_->HoldFramesAt(&gate, 0);
  const int make_audio = 0;
  ASSERT_EQ(exports_.start(channel, window_.handle(), &make_audio, 0, 1), 1);
  ASSERT_TRUE(gate.WaitForArrivals(1));
  EXPECT_EQ(exports_.pause(channel), 1);
  host_->HoldFramesAt(nullptr, 0);
  gate.Open();
  EXPECT_EQ(exports_.fast(channel), 1);    // paused: one frame forward
  EXPECT_EQ(exports_.fast(channel), 1);
  EXPECT_EQ(exports_.rewind(channel), 1);  // paused: one frame back
  EXPECT_EQ(State(channel), REWINDLE_STATE_PAUSED);
  ASSERT_TRUE(WaitForBars(4));
  // The library passes pictures on once the channel counts as displayed,
  // which it marks only after the open: the first picture may be 0 or 1.
  const int first = Bars().front() == BarOf(0, 64) ? 0 : 1;
  EXPECT_EQ(Bars(), (std::vector<int>{BarOf(first, 64), BarOf(first + 1, 64), BarOf(first + 2, 64),
                                      BarOf(first + 1, 64)}));
  // Resumed, it plays on from there to the end.
  EXPECT_EQ(exports_.pause(channel), 1);
  ASSERT_TRUE(RunUntil(REWINDLE_PLAYBACK_AT_END, channel));
  const std::vector<int> bars = Bars();
  ASSERT_EQ(bars.size(), static_cast<std::size_t>(4 + kRate - first - 2));
  EXPECT_EQ(bars[4], BarOf(first + 2, 64));
  EXPECT_EQ(bars.back(), BarOf(kRate - 1, 64));
}

TEST_F(RewindlePlaybackTest, ATimeRangePlaysOnlyItsSeconds) {
  const int channel = AddChannel({"long.kmx"}, 4);
  ASSERT_GT(channel, 0);
  SetTimeRange(1, 2);
  const int make_audio = 0;
  ASSERT_EQ(exports_.start(channel, window_.handle(), &make_audio, 0, 1), 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(exports_.fast(channel), 1);
  ASSERT_TRUE(RunUntil(REWINDLE_PLAYBACK_AT_END, channel));
  const auto statuses = Distinct(Statuses());
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.front().second, Second(1));
  EXPECT_EQ(statuses.back().second, Second(2));
  const std::vector<int> bars = Bars();
  ASSERT_FALSE(bars.empty());
  // The first picture may come before the library marks the channel displayed.
  EXPECT_TRUE(bars.front() == BarOf(kRate, 64) || bars.front() == BarOf(kRate + 1, 64)) << bars.front();
  EXPECT_EQ(bars.back(), BarOf(3 * kRate - 1, 64));
}

// The recording is cut during second 12: its recorder died there, or another
// process is still writing it, so second 12 has frames but no index entry. A
// range played at its own pace shows every picture of its seconds: one that
// ends with second 11, the last indexed, shows none of second 12; one that
// ends later shows second 12 up to the cut as well.
struct CutRangeCase {
  const char* name;
  int64_t range_to;             // the range is seconds 10 to this
  std::vector<int> seconds;     // the seconds the play statuses name
  bool through_the_cut;         // whether the pictures of second 12 play
};

void PrintTo(const CutRangeCase& row, std::ostream* out) { *out << row.name; }

class RewindleCutRangeTest : public RewindlePlaybackTest, public testing::WithParamInterface<CutRangeCase> {};

TEST_P(RewindleCutRangeTest, PlaysEveryPictureOfTheRangesSeconds) {
  const CutRangeCase& row = GetParam();
  const int cut_after = 12 * kRate + 5;
  SyntheticRecording recording;
  recording.path = data_.File("whole.kmx");
  recording.start = start_;
  recording.frames_per_second = kRate;
  const std::string cut = data_.File("cut.kmx");
  WriteCutRecording(recording, cut_after, cut);
  const int channel = AddChannelOf({cut});
  ASSERT_GT(channel, 0);
  SetTimeRange(10, row.range_to);
  const int make_audio = 0;
  ASSERT_EQ(exports_.start(channel, window_.handle(), &make_audio, 0, 1), 1);
  ASSERT_TRUE(RunUntil(REWINDLE_PLAYBACK_AT_END, channel));
  std::vector<int64_t> seconds;
  for (const auto& [file, second] : Distinct(Statuses())) seconds.push_back(second);
  std::vector<int64_t> expected;
  for (const int second : row.seconds) expected.push_back(Second(second));
  EXPECT_EQ(seconds, expected);
  const std::vector<int> bars = Bars();
  ASSERT_FALSE(bars.empty());
  // The first picture may come before the library marks the channel
  // displayed; a decoded bar may show one column off its place.
  const int first = std::abs(bars.front() - BarOf(10 * kRate, 64)) <= 1 ? 10 * kRate : 10 * kRate + 1;
  const int pictures_to = row.through_the_cut ? cut_after : 12 * kRate;
  ASSERT_EQ(bars.size(), static_cast<std::size_t>(pictures_to - first));
  for (std::size_t i = 0; i < bars.size(); ++i) EXPECT_NEAR(bars[i], BarOf(first + static_cast<int>(i), 64), 1) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, RewindleCutRangeTest,
    testing::Values(CutRangeCase{"ends_with_the_last_indexed_second", 11, {10, 11}, false},
                    CutRangeCase{"ends_after_the_index", 13, {10, 11, 12}, true}),
    [](const testing::TestParamInfo<CutRangeCase>& info) { return std::string(info.param.name); });

// A range that holds nothing of a file plays nothing of it: the file ends at
// once, as a file that ends, and the list goes on or reaches its end. Both
// recordings last one second, the second after the first.
struct EmptyRangeCase {
  const char* name;
  int64_t from;
  int64_t to;
  std::vector<std::pair<std::string, int64_t>> seen;  // file and second, from the recordings' start
};

void PrintTo(const EmptyRangeCase& row, std::ostream* out) { *out << row.name; }

class RewindleEmptyRangeTest : public RewindlePlaybackTest, public ::testing::WithParamInterface<EmptyRangeCase> {};

TEST_P(RewindleEmptyRangeTest, AFileTheRangeHoldsNothingOfEndsAtOnce) {
  const EmptyRangeCase& row = GetParam();
  const int channel = AddChannel({"early.kmx", "late.kmx"});
  ASSERT_GT(channel, 0);
  SetTimeRange(row.from, row.to);
  const int make_audio = 0;
  ASSERT_EQ(exports_.start(channel, window_.handle(), &make_audio, 0, 1), 1);
  ASSERT_TRUE(RunUntil(REWINDLE_PLAYBACK_AT_END, channel));
  std::vector<std::pair<std::string, int64_t>> expected;
  for (const auto& [file, second] : row.seen) expected.emplace_back(file, Second(static_cast<int>(second)));
  EXPECT_EQ(Distinct(Statuses()), expected);
  EXPECT_EQ(window_.Count(REWINDLE_MSG_PLAYBACK, REWINDLE_PLAYBACK_RELEASED), 0) << "no file counts as damaged";
}

INSTANTIATE_TEST_SUITE_P(Ranges, RewindleEmptyRangeTest,
                         ::testing::Values(EmptyRangeCase{"starts_after_the_first_file", 1, 1, {{"late.kmx", 1}}},
                                           EmptyRangeCase{"ends_before_the_last_file", 0, 0, {{"early.kmx", 0}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The whole life of a damaged recording: the companion library records it
// with its record log row in Keepbook, the file is damaged, playing it marks
// the row and releases the channel, the engine repairs it with the progress
// reaching the host, and it plays again.
class RewindleRepairTest : public RewindlePlaybackTest {
 protected:
  void SetUp() override {
    MakeDatabase(database_);
    ASSERT_NE(keepbook_.handle(), nullptr) << keepbook_.error();
    keepbook_.Require(&keepbook_initial_, "DBDllInitial");
    keepbook_.Require(&keepbook_close_, "DBDllClose");
    keepbook_initial_((data_.path() + "/").c_str(), database_.c_str());
    RewindlePlaybackTest::SetUp();
  }
  void TearDown() override {
    RewindlePlaybackTest::TearDown();
    keepbook_close_();
  }
  void* DatabaseModule() override { return keepbook_.handle(); }

  std::string database_ = data_.File("DvrData.mdb");
  LoadedModule keepbook_{KeepbookLibraryPath()};
  decltype(&DBDllInitial) keepbook_initial_ = nullptr;
  decltype(&DBDllClose) keepbook_close_ = nullptr;
};

TEST_F(RewindleRepairTest, ADamagedRecordingIsMarkedRepairedAndPlaysAgain) {
  CapturistModule capturist;
  CapturistSettings settings{};
  const std::string folder = data_.File("recordings");
  fs::create_directory(folder);
  settings.folder = folder.c_str();
  settings.keepbook_module = keepbook_.handle();
  ASSERT_EQ(capturist.setup(&settings), 1);
  capturist.initial(1, "192.168.7.20", "Live1", 1);
  ASSERT_EQ(capturist.start(1, 1), 1);
  for (int i = 0; i < 3 * kRate; ++i) {
    capturist.Feed(1, MakeJpeg(64, 48, i), kmx::kKeyPicture, TimeAfter(start_, int64_t{i} * 1000 / kRate), 0, 64, 48);
  }
  capturist.stop(1);
  const std::vector<std::string> recordings = FilesWithExtension(folder, ".kmx");
  ASSERT_EQ(recordings.size(), 1u);
  const std::string path = recordings[0];

  // Zeros over the first pictures of the second second.
  char index_path[kPathBuffer];
  MakeIndexPath(path.c_str(), index_path);
  IndexFileReader index;
  ASSERT_TRUE(index.Open(index_path));
  IndexEntry entry;
  ASSERT_TRUE(index.Next(&entry));
  ASSERT_TRUE(index.Next(&entry));
  std::string bytes = ReadFile(path);
  std::memset(bytes.data() + entry.position, 0, 2000);
  WriteFile(path, bytes);

  const int make_audio = 0;
  int channel = AddChannelOf({path});
  ASSERT_EQ(exports_.start(channel, window_.handle(), &make_audio, 0, 1), 1);
  for (int i = 0; i < 4; ++i) exports_.fast(channel);
  ASSERT_TRUE(RunUntil(REWINDLE_PLAYBACK_RELEASED, channel));
  {
    RawDatabase raw(database_);
    EXPECT_EQ(raw.Query("SELECT RecEvent, IP, FileURL, ErrorMark FROM recordlog"),
              (std::vector<RawRow>{{"1", "192.168.7.20", path, "1"}}));
  }

  ASSERT_EQ(ReferencePlaybackEngine_Repair(engine_, path.c_str()), 1);
  const auto repair_done = [&] {
    for (const PostedMessage& message : window_.Messages(REWINDLE_MSG_REPAIR)) {
      if ((message.lparam >> 16) == 100) return true;
    }
    return false;
  };
  for (int turn = 0; turn < 100 && !repair_done(); ++turn) {
    window_.WaitFor(REWINDLE_MSG_REPAIR, REWINDLE_REPAIR_SOURCE, std::chrono::milliseconds(100),
                    window_.Count(REWINDLE_MSG_REPAIR) + 1);
  }
  ASSERT_TRUE(repair_done());
  int last_percent = -1;
  for (const PostedMessage& message : window_.Messages(REWINDLE_MSG_REPAIR)) {
    EXPECT_EQ(message.wparam, static_cast<uintptr_t>(REWINDLE_REPAIR_SOURCE));
    EXPECT_EQ(message.lparam & 0xFFFF, 1);  // Status=normal
    EXPECT_GT(message.lparam >> 16, last_percent);
    last_percent = static_cast<int>(message.lparam >> 16);
  }

  host_->Clear();
  channel = AddChannelOf({path});
  ASSERT_EQ(exports_.start(channel, window_.handle(), &make_audio, 0, 1), 1);
  for (int i = 0; i < 4; ++i) exports_.fast(channel);
  ASSERT_TRUE(RunUntil(REWINDLE_PLAYBACK_AT_END, channel));
  const std::vector<int> bars = Bars();
  ASSERT_FALSE(bars.empty());
  EXPECT_EQ(bars.back(), BarOf(3 * kRate - 1, 64));
}

}  // namespace
}  // namespace dvr::test
