/*
 * Drives the wave-out layer against a scripted backend in which a block keeps playing until the
 * test completes it, so each state of the queue can be looked at without a race. A block is
 * prepared, written, handed to the backend, completed, reported through the callback and then
 * unprepared. The layer works on a thread of its own: waiting on the backend shows that a block
 * has arrived there, waiting on the recorder shows that it has come back. A test that closes the
 * device itself must set device_ to null, or the fixture closes it again.
 */
#include "platform/wave_out.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/wave_out_scripted.h"
#include "tests/platform/wave_out_fixture.h"
#include "tests/platform/wave_out_recorder.h"

namespace platform {
namespace {

using test::PcmFormat;
using test::TestBlock;
using test::WaveOutRecorder;

// One byte per block and 8000 bytes a second; the format tests spoil copies of it.
const WaveFormat kMono8 = PcmFormat(1, 8, 8000);

class WaveOutTest : public test::ScriptedWaveOutTest {};

TEST(WaveOut, EveryCallOnNoDeviceReportsInvalidHandle) {
  WaveHeader header{};
  const std::function<int32_t()> calls[] = {
      [&] { return WaveOutPrepareHeader(nullptr, &header); }, [&] { return WaveOutUnprepareHeader(nullptr, &header); },
      [&] { return WaveOutWrite(nullptr, &header); },         [] { return WaveOutReset(nullptr); },
      [] { return WaveOutClose(nullptr); },                   [] { return WaveOutSetVolume(nullptr, 0xFFFF); }};
  for (const auto& call : calls) EXPECT_EQ(call(), kWaveOutInvalidHandle);
  // The refused prepare and write left the header unmarked.
  EXPECT_EQ(header.flags, 0u);
}

TEST_F(WaveOutTest, OpenRejectsMissingArguments) {
  EXPECT_EQ(WaveOutOpen(nullptr, &kMono8, nullptr, 0), kWaveOutInvalidParameter);
  WaveOutHandle device = reinterpret_cast<WaveOutHandle>(&recorder_);  // any stale value
  // The handle is cleared even though another argument is what is wrong.
  EXPECT_EQ(WaveOutOpen(&device, nullptr, nullptr, 0), kWaveOutInvalidParameter);
  EXPECT_EQ(device, nullptr);
  // Bad arguments are refused before the backend is asked.
  EXPECT_TRUE(scripted_.Opens().empty());
}

TEST_F(WaveOutTest, OpenRejectsFormatsItCannotPlay) {
  // The 24-bit and three-channel formats come from PcmFormat, so their derived fields agree (24
  // bits: 3 bytes a block, 24,000 a second) and only the depth or channel count can cause the
  // refusal. The last two cases do the reverse: a playable format with one derived field that
  // should be 1 or 8000.
  struct Case {
    const char* name;
    void (*change)(WaveFormat&);
  };
  const Case cases[] = {
      {"not PCM", [](WaveFormat& f) { f.format_tag = 2; }},
      {"24-bit", [](WaveFormat& f) { f = PcmFormat(1, 24, 8000); }},
      {"no channels", [](WaveFormat& f) { f.channels = 0; }},
      {"three channels", [](WaveFormat& f) { f = PcmFormat(3, 16, 8000); }},
      {"no rate", [](WaveFormat& f) { f = PcmFormat(1, 8, 0); }},
      {"wrong block align", [](WaveFormat& f) { f.block_align = 2; }},
      {"wrong bytes per second", [](WaveFormat& f) { f.average_bytes_per_second = 4000; }},
  };
  for (const Case& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    // A new copy for each case, so that changes do not add up.
    WaveFormat format = kMono8;
    test_case.change(format);
    WaveOutHandle device = nullptr;
    EXPECT_EQ(WaveOutOpen(&device, &format, nullptr, 0), kWaveOutBadFormat);
    EXPECT_EQ(device, nullptr);
  }
  EXPECT_TRUE(scripted_.Opens().empty());
}

TEST_F(WaveOutTest, FailedOpenGivesNoDeviceAndLaterCallsReportInvalidHandle) {
  scripted_.FailOpens(true);
  // A local handle, so the fixture has nothing to close.
  WaveOutHandle device = nullptr;
  EXPECT_EQ(WaveOutOpen(&device, &kMono8, &WaveOutRecorder::Callback, recorder_.instance()), kWaveOutNoDriver);
  EXPECT_EQ(device, nullptr);
  ASSERT_EQ(scripted_.Opens().size(), 1u);
  // The backend was asked once, but what did not open is not closed.
  EXPECT_EQ(scripted_.Closes(), 0);

  TestBlock block({1, 2, 3});
  EXPECT_EQ(WaveOutPrepareHeader(device, &block.header), kWaveOutInvalidHandle);
  EXPECT_EQ(WaveOutWrite(device, &block.header), kWaveOutInvalidHandle);
  EXPECT_EQ(WaveOutClose(device), kWaveOutInvalidHandle);
  EXPECT_TRUE(recorder_.Notifications().empty());
}

TEST_F(WaveOutTest, OpenAndCloseAreNotifiedOnTheLayersThread) {
  const WaveFormat stereo16 = PcmFormat(2, 16, 44100);
  Open(stereo16);
  ASSERT_EQ(scripted_.Opens().size(), 1u);
  EXPECT_EQ(scripted_.Opens()[0].samples_per_second, 44100u);
  EXPECT_EQ(scripted_.Opens()[0].bits_per_sample, 16);
  EXPECT_EQ(scripted_.Opens()[0].channels, 2);

  ASSERT_EQ(WaveOutClose(device_), kWaveOutSuccess);
  device_ = nullptr;
  EXPECT_EQ(scripted_.Closes(), 1);
  const auto notifications = recorder_.Notifications();
  // No wait is needed: the closing message has been delivered by the time WaveOutClose returns.
  ASSERT_EQ(notifications.size(), 2u);
  EXPECT_EQ(notifications[0].message, kWaveOutOpened);
  EXPECT_EQ(notifications[1].message, kWaveOutClosed);
  for (const auto& notification : notifications) EXPECT_NE(notification.thread, std::this_thread::get_id());
}

TEST_F(WaveOutTest, HeaderIsStillPlayingWhileQueuedAndDoneAfter) {
  Open(kMono8);
  TestBlock block({10, 20, 30, 40});
  // A header that was not prepared is refused and can still be prepared afterwards.
  EXPECT_EQ(WaveOutWrite(device_, &block.header), kWaveOutUnprepared);
  ASSERT_EQ(WaveOutPrepareHeader(device_, &block.header), kWaveOutSuccess);
  EXPECT_EQ(block.header.flags, kWaveHeaderPrepared);
  ASSERT_EQ(WaveOutWrite(device_, &block.header), kWaveOutSuccess);

  // The block is now with the backend and stays there until CompleteBlock, so the still-playing
  // answers below do not depend on timing.
  ASSERT_TRUE(scripted_.WaitForBlocks(1));
  EXPECT_EQ(WaveOutUnprepareHeader(device_, &block.header), kWaveOutStillPlaying);
  EXPECT_EQ(WaveOutWrite(device_, &block.header), kWaveOutStillPlaying);
  EXPECT_TRUE(recorder_.Done().empty());

  scripted_.CompleteBlock();
  ASSERT_TRUE(recorder_.WaitForDone(1));
  const auto notifications = recorder_.Notifications();
  ASSERT_EQ(notifications.size(), 2u);  // opened, done
  EXPECT_EQ(notifications[1].message, kWaveOutDone);
  EXPECT_EQ(notifications[1].header, &block.header);
  EXPECT_NE(notifications[1].thread, std::this_thread::get_id());
  // Opening and completion are reported on one and the same thread.
  EXPECT_EQ(notifications[1].thread, notifications[0].thread);

  EXPECT_EQ(block.header.flags, kWaveHeaderPrepared | kWaveHeaderDone);
  EXPECT_EQ(WaveOutUnprepareHeader(device_, &block.header), kWaveOutSuccess);
  // Unpreparing clears only the prepared flag; the done flag stays.
  EXPECT_EQ(block.header.flags, kWaveHeaderDone);
  ASSERT_EQ(scripted_.Blocks().size(), 1u);
  // The fixture opens at unity volume, so the bytes arrive unchanged.
  EXPECT_EQ(scripted_.Blocks()[0].bytes, block.data);
}

TEST_F(WaveOutTest, BlocksPlayAndReturnInTheOrderWritten) {
  Open(kMono8);
  // Held by pointer because the layer keeps the header addresses of queued blocks: when the vector
  // grows, the pointers move and the blocks stay where they are.
  std::vector<std::unique_ptr<TestBlock>> blocks;
  for (unsigned char first = 1; first <= 4; ++first) {
    blocks.push_back(std::make_unique<TestBlock>(std::vector<unsigned char>{first, 100}));
    Queue(*blocks.back());
  }
  for (std::size_t count = 1; count <= blocks.size(); ++count) {
    // Waits for the next block to arrive, so there is one playing to complete. The count covers
    // all blocks so far.
    ASSERT_TRUE(scripted_.WaitForBlocks(count));
    scripted_.CompleteBlock();
  }
  ASSERT_TRUE(recorder_.WaitForDone(blocks.size()));
  const auto done = recorder_.Done();
  const auto played = scripted_.Blocks();
  ASSERT_EQ(played.size(), blocks.size());
  for (std::size_t index = 0; index < blocks.size(); ++index) {
    EXPECT_EQ(done[index], &blocks[index]->header);
    EXPECT_EQ(played[index].bytes, blocks[index]->data);
  }
}

TEST_F(WaveOutTest, ResetReturnsEveryQueuedBlockAsDoneBeforeItReturns) {
  Open(kMono8);
  TestBlock first({1}), second({2}), third({3});
  for (TestBlock* block : {&first, &second, &third}) Queue(*block);
  // Now the first block is with the backend and the other two still wait in the layer, so the
  // reset has to return both kinds.
  ASSERT_TRUE(scripted_.WaitForBlocks(1));

  EXPECT_EQ(WaveOutReset(device_), kWaveOutSuccess);
  // Read without a wait: the reset itself has to deliver these, in the order written.
  EXPECT_EQ(recorder_.Done(), (std::vector<WaveHeader*>{&first.header, &second.header, &third.header}));
  for (TestBlock* block : {&first, &second, &third}) {
    EXPECT_EQ(block->header.flags, kWaveHeaderPrepared | kWaveHeaderDone);
    EXPECT_EQ(WaveOutUnprepareHeader(device_, &block->header), kWaveOutSuccess);
  }
  EXPECT_EQ(scripted_.Blocks().size(), 1u);  // only the first reached the device

  // The device plays on after a reset: the next block waits for its end.
  TestBlock fourth({4});
  Queue(fourth);
  // The second block the backend sees is the fourth written, as the reset kept two from it.
  ASSERT_TRUE(scripted_.WaitForBlocks(2));
  // Still playing, so the earlier reset does not cut this block short as well.
  EXPECT_EQ(scripted_.PlayingBlocks(), 1u);
  scripted_.CompleteBlock();
  ASSERT_TRUE(recorder_.WaitForDone(4));
  EXPECT_EQ(recorder_.Done().back(), &fourth.header);
  EXPECT_EQ(scripted_.Blocks()[1].bytes, fourth.data);
}

TEST_F(WaveOutTest, ResetOfAnIdleDeviceReturnsAtOnce) {
  Open(kMono8);
  // With nothing queued there is no completion to wait for, and none is reported.
  EXPECT_EQ(WaveOutReset(device_), kWaveOutSuccess);
  EXPECT_TRUE(recorder_.Done().empty());
}

// Resets that land at every moment of a block's way to the backend.
TEST_F(WaveOutTest, ResetRightAfterWriteNeverLosesABlock) {
  constexpr int kRounds = 300;
  Open(kMono8);
  TestBlock first({1}), second({2});
  for (int round = 0; round < kRounds; ++round) {
    // The header is still prepared from the round before; preparing it again succeeds. Reuse is
    // possible because the reset has already returned it.
    Queue(first);
    Queue(second);
    ASSERT_EQ(WaveOutReset(device_), kWaveOutSuccess);
    const auto done = recorder_.Done();
    // Two more for each round: after round 4, counted from zero, there are 10. A lost block or one
    // reported twice breaks the count.
    ASSERT_EQ(done.size(), static_cast<std::size_t>(2 * (round + 1))) << "round " << round;
    EXPECT_EQ(done[done.size() - 2], &first.header);
    EXPECT_EQ(done.back(), &second.header);
  }
  // No interruption outlives its reset: the next block waits for completion.
  TestBlock last({3});
  // How many blocks got to the backend before their reset differs from run to run, so the count is
  // taken here.
  const std::size_t played = scripted_.Blocks().size();
  Queue(last);
  ASSERT_TRUE(scripted_.WaitForBlocks(played + 1));
  EXPECT_EQ(scripted_.PlayingBlocks(), 1u);
  EXPECT_EQ(WaveOutUnprepareHeader(device_, &last.header), kWaveOutStillPlaying);
  scripted_.CompleteBlock();
  // 2 * 300 from the rounds and this last one make 601.
  ASSERT_TRUE(recorder_.WaitForDone(2 * kRounds + 1));
}

TEST_F(WaveOutTest, CloseReturnsQueuedBlocksBeforeClosing) {
  Open(kMono8);
  TestBlock first({1}), second({2});
  Queue(first);
  Queue(second);
  ASSERT_TRUE(scripted_.WaitForBlocks(1));
  ASSERT_EQ(WaveOutClose(device_), kWaveOutSuccess);
  device_ = nullptr;

  const auto notifications = recorder_.Notifications();
  // Opened, two done and closed, in that order: no block is reported after the closing message.
  ASSERT_EQ(notifications.size(), 4u);
  EXPECT_EQ(notifications[1].header, &first.header);
  EXPECT_EQ(notifications[2].header, &second.header);
  EXPECT_EQ(notifications[3].message, kWaveOutClosed);
  EXPECT_EQ(scripted_.Closes(), 1);
  // Out of the queue, so the caller has the header back.
  EXPECT_EQ(first.header.flags & kWaveHeaderInQueue, 0u);
}

// From the callback a caller may write again, but a reset or close there
// would wait for the callback's own thread and is refused.
TEST_F(WaveOutTest, CallbackMayWriteAgainButNotResetOrClose) {
  // Results start at -1 to stand for calls not yet made.
  struct FromCallback {
    int32_t reset = -1;
    int32_t close = -1;
    int32_t write = -1;
    int rewrites = 0;
  } from_callback;
  recorder_.OnDone([&from_callback](WaveOutHandle device, WaveHeader* header) {
    // Without this stop each completion would write the block again and the queue would not run
    // empty.
    if (from_callback.rewrites > 0) return;
    ++from_callback.rewrites;
    from_callback.reset = WaveOutReset(device);
    from_callback.close = WaveOutClose(device);
    // Works without another prepare: the header has left the queue before the callback runs and is
    // still prepared.
    from_callback.write = WaveOutWrite(device, header);
  });
  Open(kMono8);
  TestBlock block({5, 6});
  Queue(block);
  ASSERT_TRUE(scripted_.WaitForBlocks(1));
  scripted_.CompleteBlock();
  // The second arrival is the block written from the callback.
  ASSERT_TRUE(scripted_.WaitForBlocks(2));
  scripted_.CompleteBlock();
  // The second completion is recorded on the same thread once the first hook has returned, so the
  // results can be read from here on.
  ASSERT_TRUE(recorder_.WaitForDone(2));
  EXPECT_EQ(from_callback.reset, kWaveOutInvalidParameter);
  EXPECT_EQ(from_callback.close, kWaveOutInvalidParameter);
  EXPECT_EQ(from_callback.write, kWaveOutSuccess);
  EXPECT_EQ(scripted_.Blocks()[1].bytes, block.data);
  // The callback refers to from_callback: close while it is still alive.
  EXPECT_EQ(WaveOutClose(device_), kWaveOutSuccess);
  device_ = nullptr;
}

TEST_F(WaveOutTest, EmptyBlockIsDoneWithoutReachingTheDevice) {
  Open(kMono8);
  TestBlock empty({});
  Queue(empty);
  // Nobody completes a block here: with a length of zero the layer reports it done by itself.
  ASSERT_TRUE(recorder_.WaitForDone(1));
  EXPECT_EQ(recorder_.Done()[0], &empty.header);
  EXPECT_TRUE(scripted_.Blocks().empty());
}

TEST_F(WaveOutTest, BlockLongerThanTheScratchBufferPlaysWhole) {
  Open(kMono8);
  std::vector<unsigned char> bytes(30'000);
  // The pattern repeats every 253 bytes, an odd length that does not line up with pieces sized in
  // powers of two, so a repeated or swapped piece would show.
  for (std::size_t index = 0; index < bytes.size(); ++index) bytes[index] = static_cast<unsigned char>(index % 253);
  TestBlock block(bytes);
  Queue(block);
  ASSERT_TRUE(scripted_.WaitForBlocks(1));
  // The backend lists one block with all 30,000 bytes, however the layer passed them on.
  EXPECT_EQ(scripted_.Blocks()[0].bytes, bytes);
  scripted_.CompleteBlock();
  ASSERT_TRUE(recorder_.WaitForDone(1));
}

TEST_F(WaveOutTest, WriteRejectsAHeaderWithoutData) {
  Open(kMono8);
  WaveHeader header{};
  // A length without data: preparing does not object, writing does. An empty block differs in that
  // its length is zero.
  header.buffer_length = 16;
  ASSERT_EQ(WaveOutPrepareHeader(device_, &header), kWaveOutSuccess);
  EXPECT_EQ(WaveOutWrite(device_, &header), kWaveOutInvalidParameter);
  // On an open device a null header is a bad parameter; with no device the handle is what gets
  // reported.
  EXPECT_EQ(WaveOutWrite(device_, nullptr), kWaveOutInvalidParameter);
  EXPECT_EQ(WaveOutPrepareHeader(device_, nullptr), kWaveOutInvalidParameter);
  EXPECT_EQ(WaveOutUnprepareHeader(device_, nullptr), kWaveOutInvalidParameter);
}

}  // namespace
}  // namespace platform
