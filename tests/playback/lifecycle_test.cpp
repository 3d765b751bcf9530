// Start-up, shut-down, registration and channel allocation.
#include <gtest/gtest.h>

#include "tests/playback/playback_fixture.h"

namespace dvr::test {
namespace {

using Op = PlaybackOperation;

// The user value carries the address of a plain int, so this callback suits tests that deliver
// pictures from their own thread.
void CountFrames(uintptr_t user, const void*) { ++*reinterpret_cast<int*>(user); }

// SetUp has already started the library, so this is the second start: it reports success, yet the
// engine still counts one registration.
TEST_F(PlaybackTest, SecondStartChangesNothing) {
  EXPECT_EQ(PlaybackDllInitail(database_.handle(), engine_.engine()), 1);
  EXPECT_EQ(engine_.Count(Op::kRegisterCallbacks), 1);
}

// A plain TEST, because the fixture's SetUp requires a start that succeeds. The queued 0 refuses
// the first registration; the second start finds no queued result and succeeds, which makes two
// registrations in all.
TEST(PlaybackStartUp, RefusedEntryPointsLeaveTheLibraryStopped) {
  TestPlaybackEngine engine;
  engine.QueueResults(Op::kRegisterCallbacks, {0});
  EXPECT_EQ(PlaybackDllInitail(nullptr, engine.engine()), 0);
  int channel = 0;
  EXPECT_EQ(PlaybackInitial(1, &channel, 1, 0), nullptr);
  EXPECT_EQ(channel, 0);
  EXPECT_EQ(PlaybackGetCount(), 0);

  EXPECT_EQ(PlaybackDllInitail(nullptr, engine.engine()), 1) << "a later start-up tries again";
  EXPECT_EQ(engine.Count(Op::kRegisterCallbacks), 2);
  EXPECT_NE(PlaybackInitial(1, &channel, 1, 0), nullptr);
  EXPECT_EQ(PlaybackDllClose(), 1);
}

// No start comes first here, and the close still answers 1 although there is nothing to close.
TEST(PlaybackStartUp, ExportsDoNothingWhileStopped) {
  int channel = 0;
  EXPECT_EQ(PlaybackInitial(1, &channel, 1, 0), nullptr);
  EXPECT_EQ(PlaybackPlay(1), 0);
  EXPECT_EQ(PlaybackGetFileName(1), nullptr);
  EXPECT_EQ(PlaybackIsFileInList("/x"), 0);
  DownloadInfo info{};
  EXPECT_EQ(PlaybackGetDownloadInfo(&info), 0);
  EXPECT_EQ(KMXPB_GetCallError(3, 7, 0, 0), 0);
  EXPECT_EQ(PlaybackDllClose(), 1);
}

// SetUp registered window_ first. Neither the later RegMsgHwnd nor the window handed to
// PlaybackStart may replace it, so the message caused by the call error arrives there.
TEST_F(PlaybackTest, FirstWindowStays) {
  TestHostWindow second;
  RegMsgHwnd(second.handle());
  const int channel = AddChannel({"a.kmx"});
  const int make_audio = 0;
  ASSERT_EQ(PlaybackStart(channel, second.handle(), &make_audio, 0, 1), 1);
  KMXPB_GetCallError(3, 7, 0, 0);
  EXPECT_EQ(window_.Count(REWINDLE_MSG_PLAYBACK), 1);
  EXPECT_EQ(second.Count(REWINDLE_MSG_PLAYBACK), 0);
}

// After channels 1 to 3 are taken and 2 is stopped, the count is 2 and the next channel is 2
// again, not 4. The loop then fills 4 up to the last file channel, so one more request must fail.
TEST_F(PlaybackTest, LowestFreeChannelIsTaken) {
  EXPECT_EQ(AddChannel({"a.kmx"}), 1);
  EXPECT_EQ(AddChannel({"b.kmx"}), 2);
  EXPECT_EQ(AddChannel({"c.kmx"}), 3);
  PlaybackStop(2, 1);
  EXPECT_EQ(PlaybackGetCount(), 2);
  EXPECT_EQ(AddChannel({"d.kmx"}), 2);
  for (int channel = 4; channel <= REWINDLE_FILE_CHANNELS; ++channel) EXPECT_EQ(AddChannel({"e.kmx"}), channel);
  int channel = -1;
  EXPECT_EQ(PlaybackInitial(1, &channel, 1, 0), nullptr);
  EXPECT_EQ(channel, -1) << "nothing is written when no channel is free";
}

// 300 entries are asked for and 256 are kept. The links are walked as well as the count read,
// since the chain has to end at the same node as the array, index 255.
TEST_F(PlaybackTest, ListsHoldAtMost256Entries) {
  int channel = 0;
  PlaybackChannel* record = PlaybackInitial(300, &channel, 1, 0);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->file_count, REWINDLE_LIST_CAPACITY);
  int linked = 0;
  for (const FileListNode* node = record->first_node; node != nullptr; node = node->next) ++linked;
  EXPECT_EQ(linked, REWINDLE_LIST_CAPACITY);
  EXPECT_EQ(record->last_node, record->nodes[REWINDLE_LIST_CAPACITY - 1]);
  EXPECT_NE(record->open_params, nullptr);
}

TEST_F(PlaybackTest, OnlyTheFirstFrameCallbackCountsUntilRestart) {
  int first = 0;
  int second = 0;
  const DvrFrameCallbackPair first_pair{&CountFrames, reinterpret_cast<uintptr_t>(&first)};
  const DvrFrameCallbackPair second_pair{&CountFrames, reinterpret_cast<uintptr_t>(&second)};
  // A null pair is ignored and does not use up the one registration, so first_pair still takes
  // effect.
  PlaybackSetCallback(nullptr);
  PlaybackSetCallback(&first_pair);
  PlaybackSetCallback(&second_pair);
  const int channel = StartChannel({"a.kmx"});
  const TestEngineFrame picture;
  engine_.DeliverPicture(static_cast<uint8_t>(channel), picture.frame);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);

  // The close drops the registered callback, which lets second_pair in after the restart. started_
  // stays true because the library is running again when TearDown closes it.
  PlaybackDllClose();
  ASSERT_EQ(PlaybackDllInitail(nullptr, engine_.engine()), 1);
  PlaybackSetCallback(&second_pair);
  const int again = StartChannel({"b.kmx"});
  engine_.DeliverPicture(static_cast<uint8_t>(again), picture.frame);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
}

TEST_F(PlaybackTest, CloseClosesEachOpenFileOnceAndStartsClean) {
  const int opened = StartChannel({"a.kmx"});
  const int other = StartChannel({"b.kmx"});
  // This channel is added but not started, so it has no open file and the total of closed files
  // below stays at 2.
  AddChannel({"c.kmx"});
  DownloadRequest request{};
  ASSERT_EQ(PlaybackDLStart(nullptr, &request, 0, 0), 1);
  EXPECT_EQ(PlaybackDllClose(), 1);
  EXPECT_EQ(engine_.Count(Op::kCloseFile, opened), 1);
  EXPECT_EQ(engine_.Count(Op::kCloseFile, other), 1);
  EXPECT_EQ(engine_.Count(Op::kCloseFile), 2);
  EXPECT_EQ(engine_.Count(Op::kStopDownload), 0) << "the download channel is freed without the engine";

  ASSERT_EQ(PlaybackDllInitail(nullptr, engine_.engine()), 1);
  EXPECT_EQ(PlaybackGetCount(), 0);
  EXPECT_EQ(AddChannel({"d.kmx"}), 1);
  EXPECT_EQ(PlaybackIsFileInDL(""), 0);
}

TEST_F(PlaybackTest, PicturesAfterCloseReachNothing) {
  const int channel = StartChannel({"a.kmx"});
  RecordStatusReports();
  PlaybackDllClose();
  // The library is already closed, so TearDown must not close it a second time.
  started_ = false;
  const TestEngineFrame picture;
  EXPECT_EQ(engine_.DeliverPicture(static_cast<uint8_t>(channel), picture.frame), 0);
  EXPECT_EQ(engine_.ReportEvent(channel, 1), 0);
  EXPECT_TRUE(reports_.empty());
  EXPECT_EQ(window_.Count(REWINDLE_MSG_PLAYBACK), 0);
}

}  // namespace
}  // namespace dvr::test
