// The transport controls: the state table row by row with the exact engine
// triples, the speed steps, refusals and the download channel's commands.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <vector>

#include "tests/playback/playback_fixture.h"

namespace dvr::test {
namespace {

using Op = PlaybackOperation;
using Triple = std::array<int32_t, 3>;

// A triple is the command, the direction and the speed step. The command is 0 to run, 1 to pause
// and 2 to move one frame; the direction is 0 forward and 1 backward; 255 fills a place the
// command does not use.
constexpr Triple kPlay{0, 0, 0};
constexpr Triple kPause{1, 255, 255};
constexpr Triple kFrameForward{2, 0, 255};
constexpr Triple kFrameBackward{2, 1, 255};
// Forward(0) equals kPlay, so fast forward starts at step 1.
constexpr Triple Forward(int32_t step) { return {0, 0, step}; }
// Backward(0) is a motion of its own, so rewinding starts at step 0, one lower than fast forward.
constexpr Triple Backward(int32_t step) { return {0, 1, step}; }

// Only the stop that keeps the file is in the table; the one that releases the channel leaves no
// opened file to check and has its own test at the end.
enum class Action { Play, Pause, Fast, Rewind, StopKeepingFile };

constexpr uint8_t kPlaying = REWINDLE_STATE_PLAYING;
constexpr uint8_t kPaused = REWINDLE_STATE_PAUSED;
constexpr uint8_t kFast = REWINDLE_STATE_FAST_FORWARD;
constexpr uint8_t kRewinding = REWINDLE_STATE_REWINDING;
constexpr uint8_t kAtBegin = REWINDLE_STATE_AT_BEGIN;
constexpr uint8_t kAtEnd = REWINDLE_STATE_AT_END;
constexpr uint8_t kHalted = REWINDLE_STATE_HALTED;
constexpr uint8_t kStopped = REWINDLE_STATE_STOPPED;
// The step a channel in kFast or kRewinding starts a case at.
constexpr uint8_t kStartStep = 2;

// The saved state is Playing when each case starts.
struct TransportCase {
  uint8_t state;
  Action action;
  // 1 when the action was carried out, 0 when it was refused. A refused row expects its state,
  // saved state and step unchanged, except that every row outside kFast and kRewinding starts at
  // step 0.
  int result;
  uint8_t new_state;
  // Pausing, stopping and entering a fast motion change the saved state. A further step in the
  // same motion does not: Fast in kFast goes from step 2 to 3 and leaves the saved state Playing.
  uint8_t new_saved;
  uint8_t new_step;
  // Everything sent to the engine, in order; an empty list means that nothing may be sent.
  std::vector<Triple> triples;
};

// The suite has no name generator, so this text is what identifies a failing row. The state is
// widened to int because a uint8_t would be printed as a character.
void PrintTo(const TransportCase& c, std::ostream* out) {
  *out << "state " << int{c.state} << " action " << static_cast<int>(c.action);
}

// PlaybackStop has no result to pass on, so it counts as 1, which is what each of its rows
// expects.
int Apply(Action action, int channel) {
  switch (action) {
    case Action::Play: return PlaybackPlay(channel);
    case Action::Pause: return PlaybackPause(channel);
    case Action::Fast: return PlaybackFast(channel);
    case Action::Rewind: return PlaybackRewind(channel);
    case Action::StopKeepingFile: PlaybackStop(channel, 0); return 1;
  }
  // Reached only with a value outside the enum; -1 matches no expected result.
  return -1;
}

// Gives the forced state a step that fits it: 2 in the two fast motions, where one more step is
// still allowed, and 0 elsewhere.
uint8_t StepIn(uint8_t state) { return state == kFast || state == kRewinding ? kStartStep : 0; }

// Each row: from state, the action gives this result, state, saved state,
// step and triples.
const TransportCase kTransportCases[] = {
    {kPlaying, Action::Play, 1, kPlaying, kPlaying, 0, {}},
    {kPaused, Action::Play, 1, kPlaying, kPlaying, 0, {kPlay}},
    {kFast, Action::Play, 1, kPlaying, kPlaying, 0, {kPlay}},
    {kRewinding, Action::Play, 1, kPlaying, kPlaying, 0, {kPlay}},
    {kAtBegin, Action::Play, 1, kPlaying, kPlaying, 0, {kPlay}},
    {kAtEnd, Action::Play, 1, kPlaying, kPlaying, 0, {kPlay}},
    {kHalted, Action::Play, 1, kPlaying, kPlaying, 0, {kPlay}},
    {kStopped, Action::Play, 1, kPlaying, kPlaying, 0, {kPlay}},

    {kPlaying, Action::Pause, 1, kPaused, kPlaying, 0, {kPause}},
    {kPaused, Action::Pause, 1, kPlaying, kPlaying, 0, {kPlay}},  // saved state Playing resumes
    {kFast, Action::Pause, 1, kPaused, kFast, kStartStep, {kPause}},
    {kRewinding, Action::Pause, 1, kPaused, kRewinding, kStartStep, {kPause}},
    {kAtBegin, Action::Pause, 1, kPaused, kAtBegin, 0, {kPause}},
    {kAtEnd, Action::Pause, 0, kAtEnd, kPlaying, 0, {}},
    {kHalted, Action::Pause, 0, kHalted, kPlaying, 0, {}},
    {kStopped, Action::Pause, 1, kPaused, kStopped, 0, {kPause}},

    {kPlaying, Action::Fast, 1, kFast, kFast, 1, {Forward(1)}},
    {kPaused, Action::Fast, 1, kPaused, kPlaying, 0, {kFrameForward}},
    {kFast, Action::Fast, 1, kFast, kPlaying, kStartStep + 1, {Forward(kStartStep + 1)}},
    {kRewinding, Action::Fast, 1, kFast, kFast, 1, {Forward(1)}},
    {kAtBegin, Action::Fast, 1, kFast, kFast, 1, {Forward(1)}},
    {kAtEnd, Action::Fast, 0, kAtEnd, kPlaying, 0, {}},
    {kHalted, Action::Fast, 0, kHalted, kPlaying, 0, {}},
    {kStopped, Action::Fast, 1, kFast, kFast, 1, {Forward(1)}},

    {kPlaying, Action::Rewind, 1, kRewinding, kRewinding, 0, {Backward(0)}},
    {kPaused, Action::Rewind, 1, kPaused, kPlaying, 0, {kFrameBackward}},
    {kFast, Action::Rewind, 1, kRewinding, kRewinding, 0, {Backward(0)}},
    {kRewinding, Action::Rewind, 1, kRewinding, kPlaying, kStartStep + 1, {Backward(kStartStep + 1)}},
    {kAtBegin, Action::Rewind, 0, kAtBegin, kPlaying, 0, {}},
    {kAtEnd, Action::Rewind, 1, kRewinding, kRewinding, 0, {Backward(0)}},
    {kHalted, Action::Rewind, 1, kRewinding, kRewinding, 0, {Backward(0)}},
    {kStopped, Action::Rewind, 1, kRewinding, kRewinding, 0, {Backward(0)}},

    {kPlaying, Action::StopKeepingFile, 1, kStopped, kPlaying, 0, {kPause}},
    {kPaused, Action::StopKeepingFile, 1, kStopped, kPaused, 0, {kPause}},
    {kFast, Action::StopKeepingFile, 1, kStopped, kFast, kStartStep, {kPause}},
    {kRewinding, Action::StopKeepingFile, 1, kStopped, kRewinding, kStartStep, {kPause}},
    {kAtBegin, Action::StopKeepingFile, 1, kStopped, kAtBegin, 0, {kPause}},
    {kAtEnd, Action::StopKeepingFile, 1, kStopped, kAtEnd, 0, {kPause}},
    {kHalted, Action::StopKeepingFile, 1, kStopped, kHalted, 0, {kPause}},
    {kStopped, Action::StopKeepingFile, 1, kStopped, kStopped, 0, {kPause}},
};

class TransportTableTest : public PlaybackTest, public testing::WithParamInterface<TransportCase> {};

TEST_P(TransportTableTest, StateAndTriples) {
  const TransportCase& row = GetParam();
  const int channel = StartChannel({"a.kmx"});
  // Whatever opening the file sent is dropped, so that the lists below hold only the action's own
  // calls.
  engine_.ClearCalls();
  PlaybackChannel* record = Record(channel);
  // The state is forced through the record after the start, which spares each row the calls that
  // would lead there. Only the record changes; the engine is not told.
  record->state = row.state;
  // A fixed saved state makes Pause from kPaused resume with kPlay, and shows which actions
  // replace it.
  record->saved_state = kPlaying;
  record->speed_step = StepIn(row.state);

  EXPECT_EQ(Apply(row.action, channel), row.result);
  // 99 is no speed step, so a step that PlaybackGetStatus failed to write would not match the row.
  unsigned char state = 99, saved = 99, step = 99;
  PlaybackGetStatus(channel, &state, &saved, &step);
  EXPECT_EQ(state, row.new_state);
  EXPECT_EQ(saved, row.new_saved);
  EXPECT_EQ(step, row.new_step);
  EXPECT_EQ(engine_.Triples(channel), row.triples);
  const bool keeps_file = row.action == Action::StopKeepingFile;
  // A stop that keeps the file sends a hold as well as the pause triple; no other action sends
  // one.
  EXPECT_EQ(engine_.Count(Op::kHold, channel), keeps_file ? 1 : 0);
  EXPECT_EQ(engine_.Count(Op::kCloseFile), 0);
}

// Eight states for each of five actions make 40 rows, numbered from 0 in table order: row 10 is
// Pause in kFast. A row added in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(EveryStateAndAction, TransportTableTest, testing::ValuesIn(kTransportCases));

// The fifth call would need step 5. It returns 0 and sends no triple, so the list ends at four.
TEST_F(PlaybackTest, FastRunsStepsOneToFourThenRefuses) {
  const int channel = StartChannel({"a.kmx"});
  engine_.ClearCalls();
  for (int call = 0; call < 4; ++call) EXPECT_EQ(PlaybackFast(channel), 1);
  EXPECT_EQ(PlaybackFast(channel), 0);
  EXPECT_EQ(engine_.Triples(channel), (std::vector<Triple>{Forward(1), Forward(2), Forward(3), Forward(4)}));
}

// The first rewind is step 0, so five calls succeed before the limit of 4 is reached, one more
// than for fast forward.
TEST_F(PlaybackTest, RewindRunsStepsZeroToFourThenRefuses) {
  const int channel = StartChannel({"a.kmx"});
  engine_.ClearCalls();
  for (int call = 0; call < 5; ++call) EXPECT_EQ(PlaybackRewind(channel), 1);
  EXPECT_EQ(PlaybackRewind(channel), 0);
  EXPECT_EQ(engine_.Triples(channel),
            (std::vector<Triple>{Backward(0), Backward(1), Backward(2), Backward(3), Backward(4)}));
}

// Pausing saves the motion and leaves the step alone, so the second pause sends Backward(0) again
// and does not move on to step 1.
TEST_F(PlaybackTest, PauseTwiceResumesTheRewindAtItsStep) {
  const int channel = StartChannel({"a.kmx"});
  ASSERT_EQ(PlaybackRewind(channel), 1);
  engine_.ClearCalls();
  EXPECT_EQ(PlaybackPause(channel), 1);
  EXPECT_EQ(PlaybackPause(channel), 1);
  EXPECT_EQ(engine_.Triples(channel), (std::vector<Triple>{kPause, Backward(0)}));
}

// A second pause resumes what the first one paused, at the step it ran at.
struct ResumeCase {
  const char* name;
  std::vector<Action> before_pause;  // from Playing
  Triple resume;
  uint8_t state;
  uint8_t step;
};

// The same number of calls gives different steps: three times Fast reaches step 3, three times
// Rewind only step 2, because rewinding begins at 0.
const ResumeCase kResumeCases[] = {
    {"Playing", {}, kPlay, kPlaying, 0},
    {"FastForwardAtStep1", {Action::Fast}, Forward(1), kFast, 1},
    {"FastForwardAtStep3", {Action::Fast, Action::Fast, Action::Fast}, Forward(3), kFast, 3},
    {"RewindAtStep0", {Action::Rewind}, Backward(0), kRewinding, 0},
    {"RewindAtStep2", {Action::Rewind, Action::Rewind, Action::Rewind}, Backward(2), kRewinding, 2},
};

void PrintTo(const ResumeCase& c, std::ostream* out) { *out << c.name; }

class ResumeTest : public PlaybackTest, public testing::WithParamInterface<ResumeCase> {};

TEST_P(ResumeTest, SendsThePausedMotionAtItsStep) {
  const ResumeCase& row = GetParam();
  const int channel = StartChannel({"a.kmx"});
  for (Action action : row.before_pause) ASSERT_EQ(Apply(action, channel), 1);
  ASSERT_EQ(PlaybackPause(channel), 1);
  // The first pause has sent kPause by now; clearing it leaves the resuming triple alone in the
  // list.
  engine_.ClearCalls();
  EXPECT_EQ(PlaybackPause(channel), 1);
  EXPECT_EQ(engine_.Triples(channel), (std::vector<Triple>{row.resume}));
  unsigned char state = 99, saved = 99, step = 99;
  PlaybackGetStatus(channel, &state, &saved, &step);
  // The state is the motion's again, not Playing, so a further Fast or Rewind would count on from
  // the resumed step.
  EXPECT_EQ(state, row.state);
  EXPECT_EQ(step, row.step);
}

// The names come from the rows and must be unique and free of spaces to be valid test names.
INSTANTIATE_TEST_SUITE_P(PausedMotions, ResumeTest, testing::ValuesIn(kResumeCases),
                         [](const testing::TestParamInfo<ResumeCase>& info) { return info.param.name; });

// Only Playing, fast forward and rewinding have a motion to resume. For another saved state the
// second pause still returns 1, but all three places of its triple are 255.
TEST_F(PlaybackTest, ResumingAnOtherSavedStateSendsNoneTriple) {
  const int channel = StartChannel({"a.kmx"});
  Record(channel)->state = kHalted;
  ASSERT_EQ(PlaybackRewind(channel), 1);
  // Puts the channel where a rewind that reached the beginning would leave it; the next pause then
  // saves kAtBegin, which has no motion.
  Record(channel)->state = kAtBegin;
  ASSERT_EQ(PlaybackPause(channel), 1);
  engine_.ClearCalls();
  EXPECT_EQ(PlaybackPause(channel), 1);
  EXPECT_EQ(engine_.Triples(channel), (std::vector<Triple>{{255, 255, 255}}));
}

TEST_F(PlaybackTest, RefusedStepIsTakenBackAboveOne) {
  const int channel = StartChannel({"a.kmx"});
  ASSERT_EQ(PlaybackFast(channel), 1);
  ASSERT_EQ(PlaybackFast(channel), 1);
  // The queued 0 makes the engine refuse the next control. Fast has raised the step from 2 to 3 by
  // then and takes it back to 2.
  engine_.QueueResults(Op::kControl, {0});
  EXPECT_EQ(PlaybackFast(channel), 0);
  unsigned char state = 0, saved = 0, step = 0;
  PlaybackGetStatus(channel, &state, &saved, &step);
  EXPECT_EQ(state, kFast);
  EXPECT_EQ(step, 2);
  engine_.QueueResults(Op::kControl, {0});
  // From Playing, Fast starts again at step 1 instead of going on from 2. When the engine refuses
  // that one, the step stays at 1, since only a step above 1 is taken back.
  Record(channel)->state = kPlaying;
  EXPECT_EQ(PlaybackFast(channel), 0);
  PlaybackGetStatus(channel, &state, &saved, &step);
  EXPECT_EQ(state, kFast) << "the state is not restored";
  EXPECT_EQ(step, 1);
}

TEST_F(PlaybackTest, ControlsNeedAnOpenedFile) {
  // The channel has its list but was not started, so no file is open.
  const int channel = AddChannel({"a.kmx"});
  EXPECT_EQ(PlaybackPause(channel), 0);
  EXPECT_EQ(PlaybackFast(channel), 0);
  EXPECT_EQ(PlaybackRewind(channel), 0);
  EXPECT_EQ(PlaybackPlay(channel), 1) << "play does not look at the opened flag";
  EXPECT_EQ(PlaybackPlay(REWINDLE_FILE_CHANNELS), 0) << "no such channel";
  // Play returned 1 above without sending a control, so its result alone does not tell that the
  // engine was reached.
  EXPECT_EQ(engine_.Count(Op::kControl), 0);
}

TEST_F(PlaybackTest, DownloadChannelUsesTheDownloadCommands) {
  DownloadRequest request{};
  ASSERT_EQ(PlaybackDLStart(nullptr, &request, 0, 0), 1);
  // On a file channel, Play while playing sends nothing; here it sends kPlay each time.
  EXPECT_EQ(PlaybackPlay(REWINDLE_DOWNLOAD_CHANNEL), 1);
  EXPECT_EQ(PlaybackFast(REWINDLE_DOWNLOAD_CHANNEL), 1);
  PlaybackStop(REWINDLE_DOWNLOAD_CHANNEL, 0);
  EXPECT_EQ(engine_.Triples(REWINDLE_DOWNLOAD_CHANNEL), (std::vector<Triple>{kPlay, Forward(1), kPause}))
      << "the download channel is played whatever its state";
  // The last download command is the pause that PlaybackStop sent, so this checks the fourth
  // argument of that call.
  const auto last = engine_.LastCall(Op::kControlDownload);
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->arguments.at(3), 0);
  EXPECT_EQ(engine_.Count(Op::kHoldDownload), 1);
  // The download channel has its own control and hold operations, and none of its commands may go
  // out as the file channels' kControl.
  EXPECT_EQ(engine_.Count(Op::kControl), 0);
}

TEST_F(PlaybackTest, StatusCallsAndReleasingStop) {
  const int channel = StartChannel({"a.kmx"}, kStreamWithSound);
  ASSERT_EQ(PlaybackFast(channel), 1);
  ASSERT_EQ(PlaybackPause(channel), 1);
  // Makes the saved state current again: the pause saved kFast, and the state reads kFast
  // afterwards although the engine was last told to pause.
  PlaybackSetStatus(channel);
  unsigned char state = 0, saved = 0, step = 0;
  PlaybackGetStatus(channel, &state, &saved, &step);
  EXPECT_EQ(state, kFast);
  // The calls are not cleared in this test, so the two triples are those of Fast and Pause, and
  // starting the channel added none.
  EXPECT_EQ(engine_.Triples(channel).size(), 2u) << "SetStatus sends nothing";
  EXPECT_EQ(PlaybackbHasAudio(channel), 1);
  EXPECT_STREQ(PlaybackGetFileName(channel), Path("a.kmx").c_str());
  PlaybackSnapshot(channel);
  // The call leaves a request in the channel's record.
  EXPECT_EQ(Record(channel)->snapshot_request, 1);

  // With 1 as its second argument, stop closes the file and gives up the channel: the name becomes
  // null, the sound flag 0 and the channel count 0. With 0, as in the table, the file stays open.
  PlaybackStop(channel, 1);
  EXPECT_EQ(engine_.Count(Op::kCloseFile, channel), 1);
  EXPECT_EQ(PlaybackGetFileName(channel), nullptr);
  EXPECT_EQ(PlaybackbHasAudio(channel), 0);
  EXPECT_EQ(PlaybackGetCount(), 0);
}

}  // namespace
}  // namespace dvr::test
