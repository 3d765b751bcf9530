// The reference playback engine driven through its operation table with a
// test table of entry points, as the playback library drives it: playing,
// pausing, single frames, fast forward and rewind, ranges, sound, damaged
// files and repair, also with pictures decoded ahead in a burst waiting to
// be shown.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "common/recording_files.h"
#include "common/status_text.h"
#include "common/system_time.h"
#include "reference/capturist/kmx_format.h"
#include "reference/capturist/recording_file_writer.h"
#include "reference/playback_engine/engine_records.h"
#include "reference/playback_engine/reference_playback_engine.h"
#include "reference/playback_engine/transport.h"
#include "tests/reference/playback_engine/cut_recording.h"
#include "tests/reference/playback_engine/engine_listener.h"
#include "tests/reference/recording_support/recording_support.h"
#include "tests/support/gate.h"
#include "tests/support/make_system_time.h"
#include "tests/support/temporary_folder.h"

namespace dvr::test {
namespace {

using engine::kOperationPause;
using engine::kOperationRun;
using engine::kOperationStep;
using engine::kArgumentNone;

constexpr int kChannel = 2;

// Equal neighbours fail too, so a picture shown twice is caught. Empty and one-element lists pass,
// so a test that needs pictures checks for them itself.
bool StrictlyRising(const std::vector<int>& numbers) {
  for (std::size_t i = 1; i < numbers.size(); ++i) {
    if (numbers[i] <= numbers[i - 1]) return false;
  }
  return true;
}

class PlaybackEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    listener_.Reset();
    engine_ = ReferencePlaybackEngine_Create();
    ASSERT_NE(engine_, nullptr);
    ASSERT_EQ(engine_->ops->RegisterCallbacks(engine_, &EngineListener::EntryPoints()), 1);
    recording_.path = folder_.File("cam.kmx");
    // Starts two seconds before midnight, so the tests that lengthen the recording to 3 or 4
    // seconds also cross into the next day.
    recording_.start = MakeTime(2026, 5, 1, 23, 59, 58);
    recording_.seconds = 2;
    recording_.frames_per_second = 10;
  }
  void TearDown() override { ReferencePlaybackEngine_Destroy(engine_); }

  // OpenFile with the open parameters a playback library builds.
  int Open(const std::string& path, bool reset = true, int32_t range_start = 0, int32_t range_end = 0,
           bool backward = false, int speed_step = 0, bool sound = false, int channel = kChannel,
           bool being_recorded = false) {
    OpenParams params{};
    std::snprintf(params.path, sizeof params.path, "%s", path.c_str());
    params.range_start_offset = range_start;
    params.range_end_offset = range_end;
    // Sound is coded 1 for on and 2 for off, unlike the 1 and 0 of the flags around it.
    params.sound = sound ? 1 : 2;
    params.backward = backward ? 1 : 0;
    params.speed_step = static_cast<uint8_t>(speed_step);
    params.being_recorded = being_recorded ? 1 : 0;
    params.one = 1;
    int32_t channel_and_reset[2] = {channel, reset ? 1 : 0};
    return engine_->ops->OpenFile(engine_, channel_and_reset, &params, 0, 0);
  }
  int Control(int32_t operation, int32_t direction, int32_t speed) {
    return engine_->ops->Control(engine_, kChannel, operation, direction, speed);
  }

  // The picture numbers of the pictures seen (from their times).
  std::vector<int> Numbers() {
    std::vector<int> numbers;
    const int64_t start = kmx::MillisecondsOf(recording_.start);
    for (const SeenPicture& picture : listener_.Pictures()) {
      // Multiplied before dividing so that no fraction is lost: 1300 ms at 10 pictures a second
      // gives 13000 / 1000 = 13, while dividing first would give 10.
      numbers.push_back(static_cast<int>((picture.time - start) * recording_.frames_per_second / 1000));
    }
    return numbers;
  }

  std::vector<IndexEntry> Index(const std::string& path) {
    char index_path[kPathBuffer];
    MakeIndexPath(path.c_str(), index_path);
    IndexFileReader reader;
    std::vector<IndexEntry> entries;
    IndexEntry entry;
    if (!reader.Open(index_path)) return entries;
    while (reader.Next(&entry)) entries.push_back(entry);
    return entries;
  }

  int Pictures() const { return recording_.seconds * recording_.frames_per_second; }

  // The pictures seen rise from picture `first` to picture `last`; at 16
  // times late ones may be passed over, the last one never is.
  void ExpectRisingFromTo(int first, int last) {
    const std::vector<int> numbers = Numbers();
    ASSERT_FALSE(numbers.empty());
    EXPECT_EQ(numbers.front(), first);
    EXPECT_EQ(numbers.back(), last);
    EXPECT_TRUE(StrictlyRising(numbers));
  }

  // Four seconds of recording cut five frames into the fourth, which has
  // frames but no index entry yet.
  std::string WriteRecordingCutInItsFourthSecond() {
    recording_.seconds = 4;
    const std::string cut = folder_.File("cut.kmx");
    WriteCutRecording(recording_, FramesBeforeTheCut(), cut);
    return cut;
  }
  int FramesBeforeTheCut() const { return 3 * recording_.frames_per_second + 5; }

  // The range of index entries 1 and 2 (pictures 10..29), played forward and
  // then backward at 16 times.
  void ExpectSecondsOneAndTwoEachWay(const std::string& path, const std::vector<IndexEntry>& entries) {
    ASSERT_EQ(Open(path, false, entries[1].position, entries[2].position, false, 4), 1);
    ASSERT_TRUE(listener_.WaitForEvent(kChannel, engine::kEventForwardEnd));
    ExpectRisingFromTo(10, 29);
    EXPECT_EQ(listener_.Pictures().back().progress, 100);

    listener_.Reset();
    ASSERT_EQ(Open(path, false, entries[1].position, entries[2].position, true, 4), 1);
    ASSERT_TRUE(listener_.WaitForEvent(kChannel, engine::kEventBackwardBegin));
    const std::vector<int> numbers = Numbers();
    ASSERT_FALSE(numbers.empty());
    EXPECT_EQ(numbers.front(), 29);
    EXPECT_EQ(numbers.back(), 10);
  }

  EngineListener& listener_ = EngineListener::Get();
  TemporaryFolder folder_;
  SyntheticRecording recording_;
  PlaybackEngine* engine_ = nullptr;
};

// Counts down when step is negative, with the bound still left out: Range(19, -1, -1) gives 19 to
// 0. The step must not be 0.
std::vector<int> Range(int first, int last_exclusive, int step = 1) {
  std::vector<int> numbers;
  for (int i = first; step > 0 ? i < last_exclusive : i > last_exclusive; i += step) numbers.push_back(i);
  return numbers;
}

TEST_F(PlaybackEngineTest, PlaysEveryPictureInOrderAndReportsTheEnd) {
  WriteRecording(recording_);
  ASSERT_EQ(Open(recording_.path), 1);
  // The end event comes after the last picture, so once it is seen the list of pictures is
  // complete.
  ASSERT_TRUE(listener_.WaitForEvent(kChannel, engine::kEventForwardEnd));
  EXPECT_EQ(Numbers(), Range(0, Pictures()));
  const std::vector<SeenPicture> pictures = listener_.Pictures();
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    EXPECT_EQ(pictures[i].channel, kChannel);
    EXPECT_EQ(pictures[i].time, kmx::MillisecondsOf(PictureTime(recording_, static_cast<int>(i))));
    EXPECT_EQ(pictures[i].width, recording_.width);
    EXPECT_EQ(pictures[i].height, recording_.height);
    EXPECT_EQ(pictures[i].bar, BarOf(static_cast<int>(i), recording_.width)) << i;
    if (i > 0) {
      EXPECT_GT(pictures[i].position, pictures[i - 1].position);
    }
  }
  EXPECT_EQ(pictures.back().progress, 100);
  EXPECT_LT(pictures.front().progress, 10);
  EXPECT_EQ(listener_.Events().size(), 1u);
}

TEST_F(PlaybackEngineTest, RewindsFromTheEndAndReportsTheBeginning) {
  WriteRecording(recording_);
  ASSERT_EQ(Open(recording_.path, false, 0, 0, true, 0), 1);
  ASSERT_TRUE(listener_.WaitForEvent(kChannel, engine::kEventBackwardBegin));
  EXPECT_EQ(Numbers(), Range(Pictures() - 1, -1, -1));
}

// Direction 0 is named forward and 1 backward in the suite below; step is an index into
// engine::kSpeedFactors, with 0 for normal speed.
struct SpeedCase {
  int32_t direction;
  int32_t step;
};

class PlaybackSpeedTest : public PlaybackEngineTest, public ::testing::WithParamInterface<SpeedCase> {};

// At every speed the pictures keep their order (some may be passed over at
// the raised speeds) and the run ends with the end or beginning event.
TEST_P(PlaybackSpeedTest, RunsInOrderToTheBound) {
  const SpeedCase& speed = GetParam();
  WriteRecording(recording_);
  const bool backward = speed.direction == engine::kDirectionBackward;
  ASSERT_EQ(Open(recording_.path, false, 0, 0, backward, speed.step), 1);
  ASSERT_TRUE(listener_.WaitForEvent(kChannel, backward ? engine::kEventBackwardBegin : engine::kEventForwardEnd));
  std::vector<int> numbers = Numbers();
  ASSERT_FALSE(numbers.empty());
  if (backward) std::reverse(numbers.begin(), numbers.end());
  EXPECT_TRUE(StrictlyRising(numbers));
  // Whatever was passed over, the picture at the bound itself must be shown: 0 going backward, 19
  // going forward.
  EXPECT_EQ(backward ? numbers.front() : numbers.back(), backward ? 0 : Pictures() - 1);
}

// Each step plays its speed and no faster: every picture, the ones decoded
// ahead in a burst too (steps 1 to 3 at this rate), comes no sooner than its
// recorded time from the first, divided by the speed factor, after the
// start. At 8 pictures a second a gap (125 ms) divided by the factors 2 to
// 16 is never a whole number of milliseconds.
TEST_P(PlaybackSpeedTest, PlaysNoFasterThanItsSpeed) {
  using Clock = std::chrono::steady_clock;
  const SpeedCase& speed = GetParam();
  recording_.seconds = 3;
  recording_.frames_per_second = 8;
  WriteRecording(recording_);
  const bool backward = speed.direction == engine::kDirectionBackward;
  const Clock::time_point start = Clock::now();
  ASSERT_EQ(Open(recording_.path, false, 0, 0, backward, speed.step), 1);
  ASSERT_TRUE(listener_.WaitForEvent(kChannel, backward ? engine::kEventBackwardBegin : engine::kEventForwardEnd));
  const int factor = engine::kSpeedFactors[static_cast<std::size_t>(speed.step)];
  const std::vector<SeenPicture> pictures = listener_.Pictures();
  ASSERT_FALSE(pictures.empty());
  for (const SeenPicture& picture : pictures) {
    const std::chrono::milliseconds recorded(std::abs(picture.time - pictures.front().time));
    EXPECT_GE(picture.arrived - start, Clock::duration(recorded) / factor) << picture.time;
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, PlaybackSpeedTest,
                         ::testing::Values(SpeedCase{0, 1}, SpeedCase{0, 2}, SpeedCase{0, 3}, SpeedCase{0, 4},
                                           SpeedCase{1, 1}, SpeedCase{1, 4}),
                         [](const auto& info) {
                           return std::string(info.param.direction == 0 ? "forward" : "backward") +
                                  std::to_string(info.param.step);
                         });

TEST_F(PlaybackEngineTest, PausedSingleFramesGoBothWaysAndRunResumes) {
  WriteRecording(recording_);
  Gate gate;
  // With pass 0 the player is stopped inside the call for picture 0, so the pause is in force
  // before picture 1 can be shown.
  listener_.HoldPicturesAt(&gate, 0);
  ASSERT_EQ(Open(recording_.path), 1);
  ASSERT_TRUE(gate.WaitForArrivals(1));
  ASSERT_EQ(Control(kOperationPause, kArgumentNone, kArgumentNone), 1);
  // The gate is taken out before it is opened, so later pictures do not meet it and only the one
  // waiting there is let go.
  listener_.HoldPicturesAt(nullptr, 0);
  gate.Open();
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(Control(kOperationStep, engine::kDirectionForward, kArgumentNone), 1);
    // Picture 0 is already counted, so the steps are complete at 2, 3 and 4 pictures. Waiting
    // after each one ties every new picture to its own step.
    ASSERT_TRUE(listener_.WaitForPictures(static_cast<std::size_t>(2 + i)));
  }
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(Control(kOperationStep, engine::kDirectionBackward, kArgumentNone), 1);
    ASSERT_TRUE(listener_.WaitForPictures(static_cast<std::size_t>(5 + i)));
  }
  EXPECT_EQ(Numbers(), (std::vector<int>{0, 1, 2, 3, 2, 1}));
  // Held after a stop, frames still come one by one.
  ASSERT_EQ(engine_->ops->Hold(engine_, kChannel, 0, 0, 0, 0), 1);
  ASSERT_EQ(Control(kOperationStep, engine::kDirectionForward, kArgumentNone), 1);
  ASSERT_TRUE(listener_.WaitForPictures(7));
  EXPECT_EQ(Numbers().back(), 2);
  // Resume (255, 255, 255) runs on at the speed before the pause, to the end.
  ASSERT_EQ(Control(kArgumentNone, kArgumentNone, kArgumentNone), 1);
  ASSERT_TRUE(listener_.WaitForEvent(kChannel, engine::kEventForwardEnd));
  const std::vector<int> numbers = Numbers();
  // The first seven were shown one by one and the last of them was picture 2, so the resumed run
  // must begin with 3, neither repeating nor skipping one.
  EXPECT_EQ(std::vector<int>(numbers.begin() + 7, numbers.end()), Range(3, Pictures()));
}

TEST_F(PlaybackEngineTest, SteppingPastTheEndsReportsThem) {
  recording_.seconds = 1;
  recording_.frames_per_second = 2;
  WriteRecording(recording_);
  Gate gate;
  listener_.HoldPicturesAt(&gate, 0);
  ASSERT_EQ(Open(recording_.path), 1);
  ASSERT_TRUE(gate.WaitForArrivals(1));
  ASSERT_EQ(Control(kOperationPause, kArgumentNone, kArgumentNone), 1);
  listener_.HoldPicturesAt(nullptr, 0);
  gate.Open();
  // There is nothing before picture 0: the step shows no picture and gives the beginning event
  // instead.
  ASSERT_EQ(Control(kOperationStep, engine::kDirectionBackward, kArgumentNone), 1);
  ASSERT_TRUE(listener_.WaitForEvent(kChannel, engine::kEventBackwardBegin));
  // The first step shows picture 1 and the second finds nothing after it. They are sent without a
  // wait between them, so both must count even if the first is still being carried out.
  ASSERT_EQ(Control(kOperationStep, engine::kDirectionForward, kArgumentNone), 1);
  ASSERT_EQ(Control(kOperationStep, engine::kDirectionForward, kArgumentNone), 1);
  ASSERT_TRUE(listener_.WaitForEvent(kChannel, engine::kEventForwardEnd));
  EXPECT_EQ(Numbers(), (std::vector<int>{0, 1}));
  // Rewinding from the end runs back to the beginning.
  ASSERT_EQ(Control(kOperationRun, engine::kDirectionBackward, 0), 1);
  // The step back at the start has already given one such event, so waiting for just any would end
  // at once; the second one belongs to this rewind.
  ASSERT_TRUE(listener_.WaitFor([](const auto&, const auto& events) {
    return std::count_if(events.begin(), events.end(), [](const SeenEvent& e) {
             return e.code == engine::kEventBackwardBegin;
           }) == 2;
  }));
  EXPECT_EQ(Numbers(), (std::vector<int>{0, 1, 0}));
}

// At normal speed picture 1 is decoded in its turn and starts a burst:
// while picture 2 is handed over, pictures 3 and 4 wait decoded ahead. An
// action run there, on the player's thread, must not let them be shown
// out of turn.
class DecodedAheadTest : public PlaybackEngineTest {
 protected:
  static constexpr int kHeld = 2;

  void SetUp() override {
    PlaybackEngineTest::SetUp();
    recording_.seconds = 1;
    WriteRecording(recording_);
  }

  // Plays the recording at normal speed and runs action inside the hand-over
  // of picture kHeld; returns once the action is done.
  void PlayAndAtTheHeldPicture(std::function<void()> action) {
    const auto done = std::make_shared<Gate>(true);
    const auto seen = std::make_shared<std::atomic<int>>(0);
    listener_.SetPictureHook([done, seen, action = std::move(action)] {
      if (seen->fetch_add(1) != kHeld) return;
      action();
      done->Pass();
    });
    ASSERT_EQ(Open(recording_.path), 1);
    ASSERT_TRUE(done->WaitForArrivals(1));
  }
};

TEST_F(DecodedAheadTest, ASingleFrameAfterThemStepsFromThePictureShown) {
  PlayAndAtTheHeldPicture([this] { EXPECT_EQ(Control(kOperationPause, kArgumentNone, kArgumentNone), 1); });
  const std::vector<int32_t> directions = {engine::kDirectionBackward, engine::kDirectionForward,
                                           engine::kDirectionForward, engine::kDirectionForward};
  for (std::size_t i = 0; i < directions.size(); ++i) {
    ASSERT_EQ(Control(kOperationStep, directions[i], kArgumentNone), 1);
    ASSERT_TRUE(listener_.WaitForPictures(static_cast<std::size_t>(kHeld) + 2 + i));
  }
  EXPECT_EQ(Numbers(), (std::vector<int>{0, 1, 2, 1, 2, 3, 4}));
}

// The pause comes while the player waits for the time of picture 3, which
// it has taken from the pictures ahead.
TEST_F(DecodedAheadTest, APauseWhileWaitingForOneOfThemStepsOnFromThePictureShown) {
  ASSERT_EQ(Open(recording_.path), 1);
  ASSERT_TRUE(listener_.WaitForPictures(kHeld + 1));
  ASSERT_EQ(Control(kOperationPause, kArgumentNone, kArgumentNone), 1);
  for (std::size_t i = 0; i < 2; ++i) {
    ASSERT_EQ(Control(kOperationStep, engine::kDirectionForward, kArgumentNone), 1);
    ASSERT_TRUE(listener_.WaitForPictures(static_cast<std::size_t>(kHeld) + 2 + i));
  }
  EXPECT_EQ(Numbers(), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(DecodedAheadTest, RunningTheOtherWayGoesBackFromThePictureShown) {
  PlayAndAtTheHeldPicture([this] { EXPECT_EQ(Control(kOperationRun, engine::kDirectionBackward, 0), 1); });
  ASSERT_TRUE(listener_.WaitForEvent(kChannel, engine::kEventBackwardBegin));
  EXPECT_EQ(Numbers(), (std::vector<int>{0, 1, 2, 1, 0}));
}

// Paused and resumed, told to run again, or hidden: every picture comes
// once, in order, with its own time, position and pixels (none once hidden).
TEST_F(DecodedAheadTest, AnotherCommandOrAHiddenChannelKeepsEveryPictureInTurn) {
  struct Case {
    const char* name;
    std::function<void(PlaybackEngine*)> action;
    bool hides;
  };
  const std::vector<Case> cases = {
      {"pause and resume",
       [](PlaybackEngine* target) {
         EXPECT_EQ(target->ops->Control(target, kChannel, kOperationPause, kArgumentNone, kArgumentNone), 1);
         EXPECT_EQ(target->ops->Control(target, kChannel, kArgumentNone, kArgumentNone, kArgumentNone), 1);
       },
       false},
      {"run again",
       [](PlaybackEngine* target) {
         EXPECT_EQ(target->ops->Control(target, kChannel, kOperationRun, engine::kDirectionForward, 0), 1);
       },
       false},
      {"hidden", [](PlaybackEngine* target) { EXPECT_EQ(target->ops->Display(target, kChannel, 0), 1); }, true},
  };
  for (const Case& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    listener_.Reset();
    PlayAndAtTheHeldPicture([&] { test_case.action(engine_); });
    ASSERT_TRUE(listener_.WaitForEvent(kChannel, engine::kEventForwardEnd));
    EXPECT_EQ(Numbers(), Range(0, Pictures()));
    const std::vector<SeenPicture> pictures = listener_.Pictures();
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      EXPECT_EQ(pictures[i].time, kmx::MillisecondsOf(PictureTime(recording_, static_cast<int>(i)))) << i;
      if (i > 0) {
        EXPECT_GT(pictures[i].position, pictures[i - 1].position) << i;
      }
      const bool shown = !test_case.hides || i <= static_cast<std::size_t>(kHeld);
      EXPECT_EQ(pictures[i].has_pixels, shown) << i;
      EXPECT_EQ(pictures[i].bar, shown ? BarOf(static_cast<int>(i), recording_.width) : -1) << i;
    }
  }
}

// The reopen plays backward from the end, where the pictures ahead would
// stand out.
TEST_F(DecodedAheadTest, AReopenShowsOnlyItsOwnPictures) {
  PlayAndAtTheHeldPicture([this] { EXPECT_EQ(Open(recording_.path, false, 0, 0, true), 1); });
  ASSERT_TRUE(listener_.WaitForEvent(kChannel, engine::kEventBackwardBegin));
  std::vector<int> expected = {0, 1, 2};
  for (int number : Range(Pictures() - 1, -1, -1)) expected.push_back(number);
  EXPECT_EQ(Numbers(), expected);
}

TEST_F(DecodedAheadTest, AClosedChannelShowsNoneOfThem) {
  PlayAndAtTheHeldPicture([this] { EXPECT_EQ(engine_->ops->CloseFile(engine_, kChannel), 1); });
  // The closed player is joined when the engine goes.
  ReferencePlaybackEngine_Destroy(engine_);
  engine_ = ReferencePlaybackEngine_Create();
  ASSERT_NE(engine_, nullptr);
  EXPECT_EQ(Numbers(), (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(listener_.Events().empty());
}

// A burst stops at the range's end, which comes after its pictures; run back
// from there, the range plays backward from the picture before the last.
TEST_F(PlaybackEngineTest, ARangeEndsAfterThePicturesDecodedAheadAndRunsBackFromTheLast) {
  recording_.seconds = 3;
  WriteRecording(recording_);
  const std::vector<IndexEntry> entries = Index(recording_.path);
  ASSERT_EQ(entries.size(), 3u);
  ASSERT_EQ(Open(recording_.path, false, entries[1].position, entries[1].position), 1);
  ASSERT_TRUE(listener_.WaitForEvent(kChannel, engine::kEventForwardEnd));
  ASSERT_EQ(Control(kOperationRun, engine::kDirectionBackward, 0), 1);
  ASSERT_TRUE(listener_.WaitForEvent(kChannel, engine::kEventBackwardBegin));
  std::vector<int> expected = Range(10, 20);
  for (int number : Range(18, 9, -1)) expected.push_back(number);
  EXPECT_EQ(Numbers(), expected);
}

TEST_F(PlaybackEngineTest, PlaysOnlyTheSecondsOfItsRange) {
  recording_.seconds = 4;
  WriteRecording(recording_);
  const std::vector<IndexEntry> entries = Index(recording_.path);
  ASSERT_EQ(entries.size(), 4u);
  ExpectSecondsOneAndTwoEachWay(recording_.path, entries);
}

// A range that holds nothing of the file starts at the file's length: the
// run meets the end (backward, the beginning) at once, as at the end of a
// file, and no damage is reported; a start past the length is damage.
TEST_F(PlaybackEngineTest, ARangeStartingAtTheFilesLengthPlaysNothing) {
  WriteRecording(recording_);
  const auto length = static_cast<int32_t>(std::filesystem::file_size(recording_.path));
  for (const bool backward : {false, true}) {
    listener_.Reset();
    ASSERT_EQ(Open(recording_.path, false, length, 0, backward), 1);
    const long bound = backward ? engine::kEventBackwardBegin : engine::kEventForwardEnd;
    ASSERT_TRUE(listener_.WaitForEvent(kChannel, bound)) << "backward " << backward;
    EXPECT_TRUE(listener_.Pictures().empty());
    const std::vector<SeenEvent> events = listener_.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, bound);
    EXPECT_EQ(engine_->ops->CloseFile(engine_, kChannel), 1);
  }
  listener_.Reset();
  ASSERT_EQ(Open(recording_.path, true, length + 1), 1);
  EXPECT_TRUE(listener_.WaitForEvent(kChannel, engine::kEventBrokenFile));
}

// A recording cut while its fourth second was being written (the recorder
// died, or still writes it) has no index entry for that second: a range that
// ends with the last indexed second still stops before it.
TEST_F(PlaybackEngineTest, ARangeEndingWithTheLastIndexedSecondLeavesOutTheUnindexedRest) {
  const std::string cut = WriteRecordingCutInItsFourthSecond();
  const std::vector<IndexEntry> entries = Index(cut);
  ASSERT_EQ(entries.size(), 3u);
  ExpectSecondsOneAndTwoEachWay(cut, entries);
}

// A range whose end lies beyond the index (its end offset is the file's
// length) plays the unfinished fourth second too, each way.
TEST_F(PlaybackEngineTest, ARangeEndingBeyondTheIndexPlaysTheUnfinishedRest) {
  const std::string cut = WriteRecordingCutInItsFourthSecond();
  const std::vector<IndexEntry> entries = Index(cut);
  ASSERT_EQ(entries.size(), 3u);
  const auto length = static_cast<int32_t>(ReadFile(cut).size());
  ASSERT_EQ(Open(cut, false, entries[1].position, length, false, 4), 1);
  ASSERT_TRUE(listener_.WaitForEvent(kChannel, engine::kEventForwardEnd));
  ExpectRisingFromTo(10, FramesBeforeTheCut() - 1);

  listener_.Reset();
  ASSERT_EQ(Open(cut, false, entries[1].position, length, true, 4), 1);
  ASSERT_TRUE(listener_.WaitForEvent(kChannel, engine::kEventBackwardBegin));
  const std::vector<int> numbers = Numbers();
  ASSERT_FALSE(numbers.empty());
  EXPECT_EQ(numbers.front(), FramesBeforeTheCut() - 1);
  EXPECT_EQ(numbers.back(), 10);
}

// The same, with the recording still being written: when the range opens,
// the first frame of the fourth second is only partly in the file; the rest
// comes while the range plays.
TEST_F(PlaybackEngineTest, ARangeEndingWithTheLastIndexedSecondLeavesOutALaterSecondThatComesWhilePlaying) {
  const std::string cut = WriteRecordingCutInItsFourthSecond();
  const std::vector<IndexEntry> entries = Index(cut);
  ASSERT_EQ(entries.size(), 3u);
  const std::vector<ScannedFrame> frames = ScanFrames(cut);
  ASSERT_EQ(frames.size(), static_cast<std::size_t>(FramesBeforeTheCut()));
  const std::string bytes = ReadFile(cut);
  const auto written =
      static_cast<std::size_t>(frames[3 * recording_.frames_per_second].frame.offset + kmx::kFrameHeaderSize / 2);
  WriteFile(cut, bytes.substr(0, written));

  Gate gate;
  listener_.HoldPicturesAt(&gate, 0);
  ASSERT_EQ(Open(cut, false, entries[1].position, entries[2].position, false, 4), 1);
  ASSERT_TRUE(gate.WaitForArrivals(1));
  std::ofstream(cut, std::ios::binary | std::ios::app) << bytes.substr(written);
  gate.Open();
  ASSERT_TRUE(listener_.WaitForEvent(kChannel, engine::kEventForwardEnd));
  ExpectRisingFromTo(10, 29);
}

TEST_F(PlaybackEngineTest, SoundComesOnlyWhenAskedForAtNormalSpeed) {
  recording_.seconds = 1;
  recording_.sound = true;
  WriteRecording(recording_);
  ASSERT_EQ(Open(recording_.path, true, 0, 0, false, 0, true), 1);
  ASSERT_TRUE(listener_.WaitForEvent(kChannel, engine::kEventForwardEnd));
  EXPECT_EQ(listener_.AudioBlocks(), Pictures());
  EXPECT_EQ(listener_.AudioBytes(), Pictures() * 640);
  EXPECT_EQ(listener_.FirstSample(), -32124);
  EXPECT_EQ(Numbers(), Range(0, Pictures()));

  listener_.Reset();
  ASSERT_EQ(Open(recording_.path, true, 0, 0, false, 0, false), 1);
  ASSERT_TRUE(listener_.WaitForEvent(kChannel, engine::kEventForwardEnd));
  EXPECT_EQ(listener_.AudioBlocks(), 0);

  // Shown without sound, or played fast, the sound stays off.
  listener_.Reset();
  ASSERT_EQ(Open(recording_.path, true, 0, 0, false, 0, true), 1);
  ASSERT_EQ(engine_->ops->Display(engine_, kChannel, 2), 1);
  ASSERT_EQ(Control(kOperationRun, engine::kDirectionForward, 4), 1);
  ASSERT_TRUE(listener_.WaitForEvent(kChannel, engine::kEventForwardEnd));
  EXPECT_LE(listener_.AudioBlocks(), 1);

  // Shown with sound, at every raised forward speed from the first picture
  // on, the pictures come and the sound does not.
  for (int step = 1; step <= engine::kFastestStep; ++step) {
    SCOPED_TRACE(step);
    listener_.Reset();
    ASSERT_EQ(Open(recording_.path, false, 0, 0, false, step, true), 1);
    ASSERT_TRUE(listener_.WaitForEvent(kChannel, engine::kEventForwardEnd));
    EXPECT_EQ(Numbers().back(), Pictures() - 1);
    EXPECT_EQ(listener_.AudioBlocks(), 0);
  }
}

// A file still being recorded is followed as it grows; its end is reported
// once nothing new has come for a while.
TEST_F(PlaybackEngineTest, FollowsAFileBeingRecorded) {
  kmx::RecordingFileWriter writer;
  ASSERT_TRUE(writer.Create(recording_.path, {}));
  const auto append = [&](int first, int count) {
    for (int i = first; i < first + count; ++i) ASSERT_TRUE(AppendPicture(writer, recording_, i));
  };
  append(0, 5);
  ASSERT_EQ(Open(recording_.path, true, 0, 0, false, 0, false, kChannel, true), 1);
  ASSERT_TRUE(listener_.WaitForPictures(5));
  // All that was written has been shown, yet no end may be reported while the file can still grow.
  EXPECT_TRUE(listener_.Events().empty());
  append(5, 5);
  writer.Finish();
  ASSERT_TRUE(listener_.WaitForPictures(10));
  EXPECT_TRUE(listener_.WaitForEvent(kChannel, engine::kEventForwardEnd));
  EXPECT_EQ(Numbers(), Range(0, 10));
}

// H.264: forward every picture decodes in turn; backward only the key
// pictures, which decode on their own, are shown.
TEST_F(PlaybackEngineTest, PlaysH264ForwardInFullAndBackwardByKeyPictures) {
  if (!WriteH264Recording(recording_, 5)) GTEST_SKIP() << "libavcodec has no libx264 encoder";
  // The fastest step shortens the run, but here no picture may be passed over, as later ones are
  // decoded from those before them.
  ASSERT_EQ(Open(recording_.path, false, 0, 0, false, 4), 1);
  ASSERT_TRUE(listener_.WaitForEvent(kChannel, engine::kEventForwardEnd));
  EXPECT_EQ(Numbers(), Range(0, Pictures()));
  const std::vector<SeenPicture> pictures = listener_.Pictures();
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    EXPECT_EQ(pictures[i].width, recording_.width);
    EXPECT_EQ(pictures[i].bar, BarOf(static_cast<int>(i), recording_.width)) << i;
  }

  listener_.Reset();
  ASSERT_EQ(Open(recording_.path, false, 0, 0, true, 4), 1);
  ASSERT_TRUE(listener_.WaitForEvent(kChannel, engine::kEventBackwardBegin));
  // With a key picture every 5 of the 20, the key pictures are 0, 5, 10 and 15, met from the end.
  EXPECT_EQ(Numbers(), (std::vector<int>{15, 10, 5, 0}));
}

TEST_F(PlaybackEngineTest, AHiddenChannelReportsPicturesWithoutPixels) {
  WriteRecording(recording_);
  Gate gate;
  listener_.HoldPicturesAt(&gate, 0);
  ASSERT_EQ(Open(recording_.path), 1);
  ASSERT_TRUE(gate.WaitForArrivals(1));
  // Picture 0 already has its pixels and is held in its call, so hiding the channel now takes
  // effect from picture 1 on, or whichever the faster run shows next.
  ASSERT_EQ(engine_->ops->Display(engine_, kChannel, 0), 1);
  ASSERT_EQ(Control(kOperationRun, engine::kDirectionForward, 4), 1);
  listener_.HoldPicturesAt(nullptr, 0);
  gate.Open();
  ASSERT_TRUE(listener_.WaitForEvent(kChannel, engine::kEventForwardEnd));
  const std::vector<SeenPicture> pictures = listener_.Pictures();
  ASSERT_GE(pictures.size(), 2u);
  EXPECT_TRUE(pictures.front().has_pixels);
  for (std::size_t i = 1; i < pictures.size(); ++i) {
    EXPECT_FALSE(pictures[i].has_pixels);
    EXPECT_EQ(pictures[i].width, 0);
  }
  EXPECT_EQ(pictures.back().progress, 100);
}

TEST_F(PlaybackEngineTest, RefusesWhatItCannotDo) {
  WriteRecording(recording_);
  EXPECT_EQ(Open(folder_.File("missing.kmx")), 0);
  EXPECT_EQ(Open(recording_.path, true, 0, 0, false, 0, false, 0), 0);
  EXPECT_EQ(Open(recording_.path, true, 0, 0, false, 0, false, 17), 0);
  EXPECT_EQ(Control(kOperationRun, engine::kDirectionForward, 0), 0);  // nothing open
  EXPECT_EQ(engine_->ops->CloseFile(engine_, kChannel), 0);
  ASSERT_EQ(Open(recording_.path, false, 0, 0, false, 4), 1);
  // Speed steps run from 0 to 4, so 5 is turned down; a run and a step also need a direction, and
  // 7 is no known operation.
  EXPECT_EQ(Control(kOperationRun, engine::kDirectionForward, 5), 0);
  EXPECT_EQ(Control(kOperationRun, kArgumentNone, 0), 0);
  EXPECT_EQ(Control(kOperationStep, kArgumentNone, kArgumentNone), 0);
  EXPECT_EQ(Control(7, 0, 0), 0);
  EXPECT_EQ(engine_->ops->Display(engine_, kChannel, 1), 0);
  EXPECT_EQ(engine_->ops->StartDownload(engine_, nullptr, 432, 0, 0), 0);
  EXPECT_EQ(engine_->ops->CloseFile(engine_, kChannel), 1);
  EXPECT_EQ(engine_->ops->CloseFile(engine_, kChannel), 0);
}

TEST_F(PlaybackEngineTest, ChannelsPlayAtTheSameTimeAndCloseWhilePlaying) {
  recording_.seconds = 3;
  WriteRecording(recording_);
  for (int channel = 1; channel <= 4; ++channel) {
    // Even channels run at the fastest step and odd ones at normal speed, so that 2 and 4 can end
    // while 1 and 3 are still playing their 3 seconds.
    ASSERT_EQ(Open(recording_.path, false, 0, 0, false, channel % 2 == 0 ? 4 : 0, false, channel), 1);
  }
  ASSERT_TRUE(listener_.WaitForEvent(2, engine::kEventForwardEnd));
  ASSERT_TRUE(listener_.WaitForEvent(4, engine::kEventForwardEnd));
  EXPECT_EQ(engine_->ops->CloseFile(engine_, 1), 1);
  EXPECT_EQ(engine_->ops->CloseFile(engine_, 3), 1);
  for (const SeenEvent& event : listener_.Events()) EXPECT_EQ(event.code, engine::kEventForwardEnd);
}

// An entry point may call the engine while the host closes or reopens its
// channel: the close waits for the call without holding the engine.
TEST_F(PlaybackEngineTest, ClosingWaitsForAnEntryPointThatCallsTheEngine) {
  WriteRecording(recording_);
  Gate gate;
  listener_.HoldPicturesAt(&gate, 0);
  // The hook runs on the player's thread after the gate. If the reopen held the engine's lock
  // while it waited for that thread, this call could not finish and both would wait for ever.
  listener_.SetPictureHook([this] { engine_->ops->Display(engine_, kChannel, 2); });
  ASSERT_EQ(Open(recording_.path), 1);
  ASSERT_TRUE(gate.WaitForArrivals(1));
  // The reopen joins the player while its picture call, let go just after,
  // calls the engine.
  std::atomic<bool> reopening{false};
  std::thread opener([&] {
    reopening.store(true);
    EXPECT_EQ(Open(recording_.path), 1);
  });
  while (!reopening.load()) std::this_thread::yield();
  // The flag tells only that the other thread is about to open, so the picture call may be let go
  // before or during the reopen, and both must work.
  listener_.HoldPicturesAt(nullptr, 0);
  gate.Open();
  opener.join();
  EXPECT_EQ(engine_->ops->CloseFile(engine_, kChannel), 1);
}

// Damaged recordings: each gives the broken-file event, never a crash.
enum class Damage { CutInsideTheIndex, Zeros, IndexPastTheEnd, ShortHeader, ZerosInsideASecond, GarbageHeader };

struct DamageCase {
  const char* name;
  Damage damage;
};

class DamagedRecordingTest : public PlaybackEngineTest, public ::testing::WithParamInterface<DamageCase> {
 protected:
  // Spoils the recording just written, so each call needs a fresh file. The index is read before
  // the change because its positions tell where the seconds begin. The parameter says enum Damage
  // as the method's own name hides the type.
  void Damage(enum Damage damage, std::mt19937& random) {
    const std::string path = recording_.path;
    const auto size = std::filesystem::file_size(path);
    const std::vector<IndexEntry> entries = Index(path);
    std::string bytes = ReadFile(path);
    switch (damage) {
      case Damage::CutInsideTheIndex: {
        // The file keeps at most one byte less than the last second's position, so the last index
        // entry points past its end.
        std::uniform_int_distribution<uint64_t> cut(0, static_cast<uint64_t>(entries.back().position) - 1);
        std::filesystem::resize_file(path, cut(random));
        return;
      }
      case Damage::Zeros:
        WriteFile(path, std::string(size, '\0'));
        return;
      case Damage::IndexPastTheEnd: {
        char index_path[kPathBuffer];
        MakeIndexPath(path.c_str(), index_path);
        std::string index = ReadFile(index_path);
        // A copy of the last entry, in which only the position at byte 4 and the byte at 16 are
        // changed, so the rest still fits the recording.
        std::string extra = index.substr(index.size() - kIndexEntrySize);
        const int32_t past = static_cast<int32_t>(size + 100);
        std::memcpy(extra.data() + 4, &past, sizeof past);
        extra[16] = static_cast<char>(extra[16] + 1);  // a later year keeps the entry valid
        WriteFile(index_path, index + extra);
        return;
      }
      case Damage::ShortHeader:
        std::filesystem::resize_file(path, 40);
        return;
      case Damage::ZerosInsideASecond: {
        // Leaves the first 200 bytes of the first second and clears the rest up to the next
        // second, whose start stays whole. The first second must be longer than 200 bytes, or the
        // unsigned length would wrap round.
        const auto at = static_cast<std::size_t>(entries[0].position) + 200;
        std::memset(bytes.data() + at, 0, static_cast<std::size_t>(entries[1].position) - at);
        WriteFile(path, bytes);
        return;
      }
      case Damage::GarbageHeader:
        // XOR changes the byte whatever it held: one bit flips near the start of the second
        // second, and all the rest stays as written.
        bytes[static_cast<std::size_t>(entries[1].position) + 5] ^= 0x40;
        WriteFile(path, bytes);
        return;
    }
  }
};

TEST_P(DamagedRecordingTest, ReportsABrokenFile) {
  std::mt19937 random(20260501);
  const int rounds = GetParam().damage == Damage::CutInsideTheIndex ? 5 : 1;
  for (int round = 0; round < rounds; ++round) {
    listener_.Reset();
    // The writer never replaces an existing recording or index.
    char index_path[kPathBuffer];
    MakeIndexPath(recording_.path.c_str(), index_path);
    std::filesystem::remove(recording_.path);
    std::filesystem::remove(index_path);
    WriteRecording(recording_);
    Damage(GetParam().damage, random);
    for (const bool backward : {false, true}) {
      listener_.Reset();
      ASSERT_EQ(Open(recording_.path, false, 0, 0, backward, 4), 1);
      ASSERT_TRUE(listener_.WaitForEvent(kChannel, engine::kEventBrokenFile)) << "round " << round;
      std::vector<int> numbers = Numbers();
      if (backward) std::reverse(numbers.begin(), numbers.end());
      EXPECT_TRUE(StrictlyRising(numbers));
      for (const SeenPicture& picture : listener_.Pictures()) EXPECT_GE(picture.bar, 0);
      EXPECT_EQ(engine_->ops->CloseFile(engine_, kChannel), 1);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedRecordingTest,
                         ::testing::Values(DamageCase{"cut_inside_the_index", Damage::CutInsideTheIndex},
                                           DamageCase{"zeros", Damage::Zeros},
                                           DamageCase{"index_past_the_end", Damage::IndexPastTheEnd},
                                           DamageCase{"short_header", Damage::ShortHeader},
                                           DamageCase{"zeros_inside_a_second", Damage::ZerosInsideASecond},
                                           DamageCase{"garbage_header", Damage::GarbageHeader}),
                         [](const auto& info) { return std::string(info.param.name); });

// What a recorder killed while writing leaves plays to its end, not as damage.
TEST_F(PlaybackEngineTest, AKilledRecordingPlaysEveryFinishedSecond) {
  // The child writes a picture, reports it and waits for a go; the last go
  // is followed at once by the kill, which so lands in the middle of a write
  // or just after one.
  int ticks[2];
  int goes[2];
  ASSERT_EQ(pipe(ticks), 0);
  ASSERT_EQ(pipe(goes), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    kmx::RecordingFileWriter writer;
    // _exit ends the child at once; returning or calling exit() would run the parent's test and
    // clean-up code a second time.
    if (!writer.Create(recording_.path, {})) _exit(1);
    for (int i = 0;; ++i) {
      AppendPicture(writer, recording_, i);
      char byte = 1;
      // One byte out, then a blocking read: the child never gets more than one picture ahead of
      // the parent.
      if (write(ticks[1], &byte, 1) != 1 || read(goes[0], &byte, 1) != 1) _exit(1);
    }
  }
  KillAfterPictures(child, ticks, goes, 37);
  const std::size_t indexed = Index(recording_.path).size();
  // 37 pictures at 10 a second are three full seconds and part of a fourth, so at least three
  // entries must have reached the index file before the kill.
  ASSERT_GE(indexed, 3u);

  ASSERT_EQ(Open(recording_.path, false, 0, 0, false, 4), 1);
  ASSERT_TRUE(listener_.WaitForEvent(kChannel, engine::kEventForwardEnd));
  std::vector<int> numbers = Numbers();
  EXPECT_TRUE(StrictlyRising(numbers));
  // The pictures after the last indexed second may play too, hence no exact number: with 3 entries
  // the last picture must be at least 29.
  EXPECT_GE(numbers.back() + 1, static_cast<int>(indexed) * recording_.frames_per_second);
  listener_.Reset();
  ASSERT_EQ(Open(recording_.path, false, 0, 0, true, 4), 1);
  ASSERT_TRUE(listener_.WaitForEvent(kChannel, engine::kEventBackwardBegin));
  EXPECT_EQ(Numbers().back(), 0);
}

TEST_F(PlaybackEngineTest, RepairRebuildsTheIndexAndReportsItsProgress) {
  recording_.seconds = 4;
  WriteRecording(recording_);
  const std::vector<IndexEntry> before = Index(recording_.path);
  ASSERT_EQ(before.size(), 4u);
  // Zeros over the first frames of the second second, a cut last frame, no index.
  std::string bytes = ReadFile(recording_.path);
  const auto damaged = static_cast<std::size_t>(before[1].position);
  // Wipes 300 bytes from the start of second 1, picture 10 among them; the frames left in that
  // second must still give it an index entry.
  std::memset(bytes.data() + damaged, 0, 300);
  bytes.resize(bytes.size() - 10);
  WriteFile(recording_.path, bytes);
  char index_path[kPathBuffer];
  MakeIndexPath(recording_.path.c_str(), index_path);
  std::filesystem::remove(index_path);

  // 1 means only that the repair was taken on; how it goes comes as events.
  ASSERT_EQ(ReferencePlaybackEngine_Repair(engine_, recording_.path.c_str()), 1);
  ASSERT_TRUE(listener_.WaitFor([](const auto&, const auto& events) {
    return !events.empty() && events.back().text.find("Repair.Percent=100") != std::string::npos;
  }));
  int last_percent = -1;
  for (const SeenEvent& event : listener_.Events()) {
    EXPECT_EQ(event.source, engine::kRepairSource);
    EXPECT_EQ(event.code, engine::kEventRepairStatus);
    int32_t percent = -1;
    EXPECT_EQ(ParseStatusText(event.text.c_str(), '\n', StatusTextMode::Repair, &percent), 1) << event.text;
    EXPECT_GT(percent, last_percent);
    last_percent = percent;
  }
  EXPECT_EQ(last_percent, 100);

  const std::vector<IndexEntry> after = Index(recording_.path);
  ASSERT_EQ(after.size(), 4u);
  // The rebuilt entries must carry the same times, also for second 1, whose first pictures are
  // gone.
  for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(CompareSystemTimes(after[i].time, before[i].time), 0);
  RecordingHeader header;
  ASSERT_TRUE(ReadRecordingHeader(recording_.path.c_str(), &header));
  EXPECT_EQ(header.Length(), 4u);

  // The lost pictures are the damaged first ones of second 1 and the cut last one.
  listener_.Reset();
  ASSERT_EQ(Open(recording_.path, false, 0, 0, false, 4), 1);
  ASSERT_TRUE(listener_.WaitForEvent(kChannel, engine::kEventForwardEnd));
  std::vector<int> numbers = Numbers();
  EXPECT_TRUE(StrictlyRising(numbers));
  EXPECT_EQ(numbers.front(), 0);
  EXPECT_EQ(numbers.back(), Pictures() - 2);
  EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 10), 0);
  // A single event, the end, shows that the repaired file no longer counts as broken.
  EXPECT_TRUE(listener_.Events().size() == 1);
}

TEST_F(PlaybackEngineTest, RepairOfAFileWithoutFramesReportsAnError) {
  WriteFile(recording_.path, std::string(5000, '\0'));
  ASSERT_EQ(ReferencePlaybackEngine_Repair(engine_, recording_.path.c_str()), 1);
  ASSERT_TRUE(listener_.WaitFor([](const auto&, const auto& events) {
    return !events.empty() && events.back().text.rfind("Status=error", 0) == 0;
  }));
  int32_t percent = -1;
  EXPECT_EQ(ParseStatusText(listener_.Events().back().text.c_str(), '\n', StatusTextMode::Repair, &percent), 2);
  EXPECT_EQ(percent, 100);  // the repair is over
  // A failed repair leaves the file as it was.
  EXPECT_EQ(ReadFile(recording_.path), std::string(5000, '\0'));
  EXPECT_EQ(ReferencePlaybackEngine_Repair(engine_, nullptr), 0);
}

}  // namespace
}  // namespace dvr::test
