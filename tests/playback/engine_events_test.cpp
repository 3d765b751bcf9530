// What the engine reports: pictures update PlayInfo and reach the host's
// callbacks; events are posted and come back through PlaybackHandleError.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/playback/playback_fixture.h"
#include "tests/support/make_system_time.h"
#include "tests/support/virtual_clock.h"

namespace dvr::test {
namespace {

using Op = PlaybackOperation;

// One call of the frame callback, kept for checking after the call has returned. The name is
// copied into its own string, so a test doesn't depend on what the record's name holds later.
struct FrameSeen {
  FrameRecord record{};
  std::string name;
};

// user is the address of the fixture's frames_ vector, passed in by SetUp, so calls append to it
// in the order they come.
void KeepFrame(uintptr_t user, const void* address) {
  const auto* record = static_cast<const FrameRecord*>(address);
  reinterpret_cast<std::vector<FrameSeen>*>(user)->push_back({*record, record->name});
}

class EngineEventsTest : public PlaybackTest {
 protected:
  void SetUp() override {
    PlaybackTest::SetUp();
    // The address of frames_ stays valid for the whole test because the vector is a member;
    // clear() empties it without moving it.
    const DvrFrameCallbackPair pair{&KeepFrame, reinterpret_cast<uintptr_t>(&frames_)};
    PlaybackSetCallback(&pair);
    RecordStatusReports();
  }
  // picture_ is shared by all deliveries of a test: a field set for one picture stays set for the
  // next, so a test changes just the field whose effect it wants to see.
  int Deliver(int channel) { return engine_.DeliverPicture(static_cast<uint8_t>(channel), picture_.frame); }
  // A file channel playing "a.kmx", its first picture delivered and the reports cleared.
  int PlayingChannel(const char* title = "Cam") {
    // The title is set before the delivery because it is the name handed to the frame callback.
    // strcpy doesn't check the length, so title must fit the record's field.
    const int channel = StartChannel({"a.kmx"});
    std::strcpy(Record(channel)->title, title);
    // The first picture fills the record with the default values of picture_. Clearing both lists
    // afterwards leaves a later test step to see only what its own changes cause.
    Deliver(channel);
    frames_.clear();
    reports_.clear();
    return channel;
  }

  TestEngineFrame picture_;
  std::vector<FrameSeen> frames_;
};

TEST_F(EngineEventsTest, UnchangedPicturesCallOnlyTheFrameCallback) {
  const int channel = PlayingChannel();
  // The values are copied to the channel's record but don't count as a change: two deliveries give
  // two frame calls and no status report.
  picture_.frame.values[0] = 11;
  picture_.frame.values[3] = 44;
  EXPECT_EQ(Deliver(channel), 0);
  EXPECT_EQ(Deliver(channel), 0);
  EXPECT_TRUE(reports_.empty());
  ASSERT_EQ(frames_.size(), 2u);
  const FrameRecord& record = frames_[0].record;
  EXPECT_EQ(frames_[0].name, "Cam");
  EXPECT_EQ(record.source, 0);
  EXPECT_EQ(record.pixels, picture_.pixels.data());
  EXPECT_EQ(record.width, picture_.frame.width);
  EXPECT_EQ(record.height, picture_.frame.height);
  EXPECT_EQ(record.one, 1);
  EXPECT_EQ(record.picture_option, 1);
  EXPECT_EQ(record.recording, 0);
  EXPECT_EQ(Record(channel)->frame_values[0], 11);
  EXPECT_EQ(Record(channel)->frame_values[3], 44);
}

TEST_F(EngineEventsTest, ChangesReachThePlayStatusCallback) {
  const int channel = PlayingChannel();
  // The counter is built from the day of the month and the time of day, without month or year: day
  // 2 at 01:02:03 gives 172800 + 3600 + 120 + 3 = 176523.
  picture_.frame.play_time = MakeTime(2024, 3, 2, 1, 2, 3);
  Deliver(channel);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].code, REWINDLE_STATUS_CHANGED);
  EXPECT_EQ(reports_[0].info.channel, channel);
  EXPECT_EQ(reports_[0].info.second_counter, 2 * 86400 + 3600 + 2 * 60 + 3);
  EXPECT_STREQ(reports_[0].info.name, Path("a.kmx").c_str());
  EXPECT_EQ(reports_[0].info.width, picture_.frame.width);

  // The play time stays as it was, so the second report can come only from the picture time that
  // has now become valid.
  picture_.frame.picture_time_valid = 1;
  picture_.frame.picture_time = MakeTime(2024, 3, 2, 1, 2, 3);
  Deliver(channel);
  ASSERT_EQ(reports_.size(), 2u);
  EXPECT_EQ(reports_[1].info.picture_time.wSecond, 3);
}

TEST_F(EngineEventsTest, HiddenChannelsReportNamesAndProgressOnly) {
  const int channel = PlayingChannel();
  PlaybackSwitchdisplay(0, 1, static_cast<uint8_t>(channel), 0);
  // The other play-time fields keep their defaults, which is why the counter expected below is
  // just 9.
  picture_.frame.play_time.wSecond = 9;
  picture_.frame.picture_time_valid = 1;
  picture_.frame.picture_time = MakeTime(2024, 1, 1, 0, 0, 9);
  Deliver(channel);
  EXPECT_TRUE(reports_.empty()) << "a new second or picture time of a hidden channel is not reported";
  EXPECT_TRUE(frames_.empty());
  // Progress is the one field changed here, so it alone triggers the report, and that report
  // carries the second from the unreported picture too.
  picture_.frame.progress = 30;
  Deliver(channel);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].info.progress, 30);
  EXPECT_EQ(reports_[0].info.second_counter, 9) << "stored all the same";
}

TEST_F(EngineEventsTest, PicturesWithoutWidthReportCodeSeven) {
  const int channel = PlayingChannel();
  // The size of zero selects the other report code, while the new progress supplies a change to
  // report. The width sent to the host is still that of the first picture.
  picture_.frame.width = 0;
  picture_.frame.height = 0;
  picture_.frame.progress = 5;
  Deliver(channel);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].code, REWINDLE_STATUS_CHANGED_NO_PICTURE);
  EXPECT_EQ(reports_[0].info.width, TestEngineFrame().frame.width) << "the last width is kept";
}

TEST_F(EngineEventsTest, CompleteProgressReportsEveryPicture) {
  const int channel = PlayingChannel();
  // The three pictures are identical. Below 100 the second and third would be unchanged and
  // silent; at 100 each gives a report.
  picture_.frame.progress = 100;
  for (int picture = 0; picture < 3; ++picture) Deliver(channel);
  EXPECT_EQ(reports_.size(), 3u);
}

TEST_F(EngineEventsTest, DownloadPicturesCarryTheEngineFileName) {
  DownloadRequest request{};
  ASSERT_EQ(PlaybackDLStart(nullptr, &request, 0, 0), 1);
  // The download channel reports the name found in the picture itself, whereas a file channel
  // reports the path of its list entry.
  std::strcpy(picture_.frame.file_name, "remote_ch1.kmx");
  picture_.frame.download_byte = 7;
  Deliver(REWINDLE_DOWNLOAD_CHANNEL);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_STREQ(reports_[0].info.name, "remote_ch1.kmx");
  EXPECT_EQ(reports_[0].info.download_byte, 7);
  ASSERT_EQ(frames_.size(), 1u);
  EXPECT_EQ(frames_[0].name, "Download");
  // Filling the whole array leaves no terminating zero. The copy must stop by size and end the
  // name itself, giving a length one less than the field.
  std::memset(picture_.frame.file_name, 'x', sizeof(picture_.frame.file_name));
  Deliver(REWINDLE_DOWNLOAD_CHANNEL);
  EXPECT_EQ(std::strlen(reports_.back().info.name), sizeof(PlayInfo::name) - 1) << "an unterminated name is cut";
}

TEST_F(EngineEventsTest, PicturesForMissingChannelsAreIgnored) {
  // No channel has been started, so an ordinary number, the special channels and a number as high
  // as 200 all have to be turned away without a callback.
  for (int channel : {0, 5, REWINDLE_DOWNLOAD_CHANNEL, REWINDLE_REPAIR_SOURCE, 200}) {
    EXPECT_EQ(Deliver(channel), 0);
  }
  EXPECT_EQ(engine_.DeliverAudio(1), 0);
  EXPECT_TRUE(reports_.empty());
  EXPECT_TRUE(frames_.empty());
}

TEST_F(EngineEventsTest, OtherEventsArePostedWithSourceAndCode) {
  EXPECT_EQ(engine_.ReportEvent(3, 7), 0);
  EXPECT_EQ(engine_.ReportEvent(REWINDLE_DOWNLOAD_CHANNEL, 1), 0);
  // The source goes above bit 16 and the code below it: source 3 with code 7 gives 196608 + 7 =
  // 196615. The post needs no open channel, as none exists here.
  EXPECT_EQ(PlaybackMessages(REWINDLE_PLAYBACK_ENGINE_EVENT),
            (std::vector<intptr_t>{(3 << 16) | 7, (REWINDLE_DOWNLOAD_CHANNEL << 16) | 1}));
}

TEST_F(EngineEventsTest, EndOfASingleFile) {
  const int channel = PlayingChannel();
  // Bit 16 is set on top of event 1 and must not matter: the event is still handled as the end of
  // the file.
  PlaybackHandleError(static_cast<uint8_t>(channel), 0x10000u | 1u);
  EXPECT_EQ(Record(channel)->state, REWINDLE_STATE_AT_END);
  EXPECT_EQ(PlaybackMessages(REWINDLE_PLAYBACK_AT_END), (std::vector<intptr_t>{channel}));
}

TEST_F(EngineEventsTest, EndOfTheLastEntryKeepsTheFileOpen) {
  const int channel = StartChannel({"a.kmx", "b.kmx"});
  ASSERT_EQ(PlaybackPlayNext(channel, 0, nullptr), 1);
  // Moving to b.kmx closed a.kmx. Dropping those calls makes the count of zero below speak for the
  // event alone.
  engine_.ClearCalls();
  PlaybackHandleError(static_cast<uint8_t>(channel), 1);
  EXPECT_EQ(Record(channel)->state, REWINDLE_STATE_AT_END);
  EXPECT_EQ(PlaybackMessages(REWINDLE_PLAYBACK_AT_END), (std::vector<intptr_t>{channel}));
  EXPECT_EQ(engine_.Count(Op::kCloseFile), 0);
}

TEST_F(EngineEventsTest, EndAdvancesToTheNextFile) {
  const int channel = StartChannel({"a.kmx", "b.kmx"});
  // The same event 1 as at the end of a single file, but a later entry exists, so the channel
  // moves on and posts a file change in place of the end message.
  PlaybackHandleError(static_cast<uint8_t>(channel), 1);
  EXPECT_STREQ(PlaybackGetFileName(channel), Path("b.kmx").c_str());
  EXPECT_EQ(PlaybackMessages(REWINDLE_PLAYBACK_FILE_CHANGED), (std::vector<intptr_t>{channel}));
  EXPECT_TRUE(PlaybackMessages(REWINDLE_PLAYBACK_AT_END).empty());
}

TEST_F(EngineEventsTest, EndWithEveryLaterFileMissingReleasesTheChannel) {
  // The last list names the files that are missing. The walk from a.kmx tries b.kmx, then c.kmx,
  // marks both in the database, and releases the channel when nothing is left to open.
  const int channel = AddChannel({"a.kmx", "b.kmx", "c.kmx"}, kStreamWithoutSound, {"b.kmx", "c.kmx"});
  ASSERT_EQ(PlaybackStart(channel, nullptr, nullptr, 0, 1), 1);
  PlaybackHandleError(static_cast<uint8_t>(channel), 1);
  EXPECT_EQ(PlaybackMessages(REWINDLE_PLAYBACK_RELEASED), (std::vector<intptr_t>{channel}));
  EXPECT_EQ(PlaybackGetFileName(channel), nullptr);
  EXPECT_EQ(engine_.Count(Op::kCloseFile, channel), 1);
  EXPECT_EQ(database_.Statements().size(), 2u) << "both missing files are marked";
}

TEST_F(EngineEventsTest, BeginningGoesBackOrStops) {
  const int single = PlayingChannel();
  PlaybackHandleError(static_cast<uint8_t>(single), 2);
  EXPECT_EQ(Record(single)->state, REWINDLE_STATE_AT_BEGIN);
  EXPECT_EQ(PlaybackMessages(REWINDLE_PLAYBACK_AT_BEGIN), (std::vector<intptr_t>{single}));

  const int listed = StartChannel({"b.kmx", "c.kmx"});
  ASSERT_EQ(PlaybackPlayNext(listed, 0, nullptr), 1);
  // Event 2 mirrors event 1: from c.kmx it steps back to b.kmx. Sent again on the first entry, it
  // has nowhere to go and sets the begin state instead.
  PlaybackHandleError(static_cast<uint8_t>(listed), 2);
  EXPECT_STREQ(PlaybackGetFileName(listed), Path("b.kmx").c_str());
  PlaybackHandleError(static_cast<uint8_t>(listed), 2);
  EXPECT_EQ(Record(listed)->state, REWINDLE_STATE_AT_BEGIN);
  // Messages add up over the test, so the one from the single channel comes first. The step back
  // to b.kmx added none of this kind.
  EXPECT_EQ(PlaybackMessages(REWINDLE_PLAYBACK_AT_BEGIN), (std::vector<intptr_t>{single, listed}));
}

TEST_F(EngineEventsTest, HaltAndUnknownEvents) {
  const int channel = PlayingChannel();
  PlaybackHandleError(static_cast<uint8_t>(channel), 3);
  EXPECT_EQ(Record(channel)->state, REWINDLE_STATE_HALTED);
  EXPECT_EQ(PlaybackMessages(REWINDLE_PLAYBACK_HALTED), (std::vector<intptr_t>{channel}));
  const std::size_t before = window_.Messages().size();
  // Neither an unknown event on a live channel nor a known event on a channel that doesn't exist
  // may post anything, hence the comparison with the count taken before.
  PlaybackHandleError(static_cast<uint8_t>(channel), 9);
  PlaybackHandleError(9, 1);
  EXPECT_EQ(window_.Messages().size(), before);
}

TEST_F(EngineEventsTest, BrokenFileIsMarkedAndItsChannelReleased) {
  const int channel = PlayingChannel();
  PlaybackHandleError(static_cast<uint8_t>(channel), 4);
  // The mark identifies the file by its full path. The channel is then closed and removed, which
  // brings the count to zero.
  EXPECT_EQ(database_.Statements(), (std::vector<std::string>{RecordLogMark(Path("a.kmx"))}));
  EXPECT_EQ(PlaybackMessages(REWINDLE_PLAYBACK_RELEASED), (std::vector<intptr_t>{channel}));
  EXPECT_EQ(engine_.Count(Op::kCloseFile, channel), 1);
  EXPECT_EQ(PlaybackGetCount(), 0);
}

TEST_F(EngineEventsTest, DownloadChannelEvents) {
  DownloadRequest request{};
  ASSERT_EQ(PlaybackDLStart(nullptr, &request, 0, 0), 1);
  ASSERT_EQ(PlaybackFast(REWINDLE_DOWNLOAD_CHANNEL), 1);
  // Each of these two events saves the state it replaces: fast forward becomes the saved state at
  // the end, and the end state becomes the saved one at the beginning.
  PlaybackHandleError(REWINDLE_DOWNLOAD_CHANNEL, 1);
  unsigned char state = 0, saved = 0, step = 0;
  PlaybackGetStatus(REWINDLE_DOWNLOAD_CHANNEL, &state, &saved, &step);
  EXPECT_EQ(state, REWINDLE_STATE_AT_END);
  EXPECT_EQ(saved, REWINDLE_STATE_FAST_FORWARD);
  PlaybackHandleError(REWINDLE_DOWNLOAD_CHANNEL, 2);
  PlaybackGetStatus(REWINDLE_DOWNLOAD_CHANNEL, &state, &saved, &step);
  EXPECT_EQ(state, REWINDLE_STATE_AT_BEGIN);
  EXPECT_EQ(saved, REWINDLE_STATE_AT_END);
  PlaybackHandleError(REWINDLE_DOWNLOAD_CHANNEL, 3);
  PlaybackHandleError(REWINDLE_DOWNLOAD_CHANNEL, 4);
  EXPECT_EQ(engine_.Count(Op::kStopDownload), 1);
  EXPECT_TRUE(database_.Statements().empty()) << "the download channel has no log entry to mark";
  EXPECT_EQ(PlaybackGetFileName(REWINDLE_DOWNLOAD_CHANNEL), nullptr);
  // Events 1 to 4 post one message each. The loop below checks that each kind came once, with the
  // download channel as its value.
  EXPECT_EQ(window_.Messages(REWINDLE_MSG_PLAYBACK).size(), 4u);
  for (uintptr_t wparam : {REWINDLE_PLAYBACK_AT_END, REWINDLE_PLAYBACK_AT_BEGIN, REWINDLE_PLAYBACK_HALTED,
                           REWINDLE_PLAYBACK_RELEASED}) {
    EXPECT_EQ(PlaybackMessages(wparam), (std::vector<intptr_t>{REWINDLE_DOWNLOAD_CHANNEL}));
  }
}

// A channel fast-forwarded to the step of the parameter (0: playing). The
// clock is virtual: the library's sleeps are counted, not slept.
class SlowDownTest : public PlaybackTest, public testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    PlaybackTest::SetUp();
    // The pointer is taken as SlowDownTest and must be cast back to that same type in the
    // callback. The class has two bases, so a detour through a base pointer could give another
    // address.
    const DvrPlayStatusCallbackPair pair{&KeepSleepCount, reinterpret_cast<uintptr_t>(this)};
    PlaybackSetPlayCallback(&pair);
  }
  // Notes how many sleeps had begun when the play-status callback came.
  static void KeepSleepCount(uintptr_t user, int32_t, int32_t, const void*) {
    auto* test = reinterpret_cast<SlowDownTest*>(user);
    test->sleeps_at_reports_.push_back(test->clock_.SleepCount());
  }

  VirtualClock clock_;
  // Declared after clock_, so it is built once the clock exists and destroyed before it; swapping
  // the two would leave the scope referring to a dead clock.
  ScopedClock installed_{clock_};
  std::vector<int> sleeps_at_reports_;
};

TEST_P(SlowDownTest, NewPictureTimesHoldTheEngineBeforeTheCallbackAtSteps3And4) {
  const int step = GetParam();
  const int channel = StartChannel({"a.kmx"});
  // Each call raises the speed by one step. With parameter 0 the loop doesn't run and the channel
  // simply plays.
  for (int call = 0; call < step; ++call) ASSERT_EQ(PlaybackFast(channel), 1);
  TestEngineFrame picture;
  picture.frame.picture_time_valid = 1;
  picture.frame.picture_time = MakeTime(2024, 5, 6, 7, 8, 9);
  engine_.DeliverPicture(static_cast<uint8_t>(channel), picture.frame);

  const bool slowed = step >= 3;
  ASSERT_EQ(sleeps_at_reports_.size(), 1u);
  // The count noted inside the callback proves the order: 1 means the sleep began before the
  // report, while a sleep after it would have left 0.
  EXPECT_EQ(sleeps_at_reports_[0], slowed ? 1 : 0) << "the sleep is over before the host hears of the picture";
  const std::vector<VirtualClock::Sleep> sleeps = clock_.Sleeps();
  ASSERT_EQ(sleeps.size(), slowed ? 1u : 0u);
  if (slowed) {
    EXPECT_EQ(sleeps[0].milliseconds, 200);
  }
  // The same picture again: its picture time is no longer new, so the count must stay where it
  // was, even at steps 3 and 4.
  engine_.DeliverPicture(static_cast<uint8_t>(channel), picture.frame);
  EXPECT_EQ(clock_.SleepCount(), slowed ? 1 : 0) << "an unchanged picture time does not wait";
}

// The end of the range is excluded, so the steps are 0 to 4: three without a sleep and two with
// one.
INSTANTIATE_TEST_SUITE_P(SpeedSteps, SlowDownTest, testing::Range(0, 5));

}  // namespace
}  // namespace dvr::test
