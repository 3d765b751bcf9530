// The live test support must itself be right before other tests lean on it:
// the engine's scripts and records, deliveries, the virtual clock, the host
// window and the two test modules.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "platform/host_window.h"
#include "tests/support/gate.h"
#include "tests/support/test_capturist_client.h"
#include "tests/support/test_database_client.h"
#include "tests/support/test_host_window.h"
#include "tests/support/test_live_engine.h"
#include "tests/support/virtual_clock.h"

namespace dvr::test {
namespace {

// Entry points that count what reaches them, standing for the library.
std::atomic<int> g_pictures{0};
std::atomic<int> g_bits{0};
std::atomic<int> g_audio{0};
std::atomic<int> g_errors{0};
std::atomic<int> g_last_width{0};

int CountBits(unsigned char, long, long) { return ++g_bits, 0; }
// Writes into the caller's record and returns 1, unlike the other three, which return 0, so a test
// can check that both the change and the result travel back. The long carries the record's
// address, so it must be as wide as a pointer.
int CountAudio(unsigned char, long audio, long) {
  reinterpret_cast<LiveAudio*>(audio)->queue_depth = 3;
  return ++g_audio, 1;
}
int CountPicture(unsigned char, long frame, long) {
  g_last_width = reinterpret_cast<const LiveFrame*>(frame)->width;
  return ++g_pictures, 0;
}
int CountError(int, int, int, int) { return ++g_errors, 0; }

// The order must match the members of LiveEntryPoints. The bits, audio and picture functions share
// one signature, so swapping two of them would still compile.
constexpr LiveEntryPoints kCountingEntries = {&CountBits, &CountAudio, &CountPicture, &CountError};

class LiveTestSupportTest : public testing::Test {
 protected:
  void SetUp() override {
    // The counters are globals that outlive each fixture, so without this reset one test would see
    // the deliveries of the one before.
    g_pictures = g_bits = g_audio = g_errors = g_last_width = 0;
    engine_.engine()->ops->RegisterCallbacks(engine_.engine(), &kCountingEntries);
  }

  // The engine gets the address of this function's own copy of slot, so anything it wrote there
  // would not reach the test.
  int32_t Connect(int32_t slot, ConnectBlock* block) {
    return engine_.engine()->ops->Connect(engine_.engine(), &slot, block, sizeof *block, 0);
  }

  TestLiveEngine engine_;
};

TEST_F(LiveTestSupportTest, ConnectRecordsTheBlockReceivedAndAppliesTheScript) {
  // The value for kAnySlot serves slots that have none of their own: slot 2 gets 24 below, while
  // slot 3 falls back to 20.
  engine_.SetDeviceType(kAnySlot, 20);
  engine_.SetDeviceType(2, 24);
  engine_.SetSoundFlag(2, 1);
  // The hook can change both the block and the result. Slot 3 shows that a failing result does not
  // stop the script from filling in the block: Connect returns -9, yet device_type is 20.
  engine_.SetConnectHook([](int32_t slot, ConnectBlock& block, int32_t& result) {
    block.server_extra_enabled = 7;
    if (slot == 3) result = -9;
  });
  ConnectBlock block{};
  std::strcpy(block.address, "10.0.0.2");
  EXPECT_EQ(Connect(2, &block), 1);
  EXPECT_EQ(block.device_type, 24);
  EXPECT_EQ(block.sound_flag, 1);
  EXPECT_EQ(block.server_extra_enabled, 7);
  const std::optional<EngineCall> call = engine_.LastCall(EngineOperation::kConnect, 2);
  ASSERT_TRUE(call.has_value());
  ASSERT_NE(call->block, nullptr);
  EXPECT_STREQ(call->block->address, "10.0.0.2");
  EXPECT_EQ(call->block->device_type, 0) << "the record keeps the block as received";
  ConnectBlock other{};
  EXPECT_EQ(Connect(3, &other), -9);
  EXPECT_EQ(engine_.LastCall(EngineOperation::kConnect, 3)->result, -9);
  EXPECT_EQ(other.device_type, 20);
  EXPECT_EQ(other.sound_flag, 0);
}

TEST_F(LiveTestSupportTest, QueuedResultsComeBeforeTheScriptedOnes) {
  // The result comes before the slot here, so Start answers 0 on slot 4 only. QueueResults takes
  // the slot first, then the results in the order they are to be given.
  engine_.SetResult(EngineOperation::kStart, 0, 4);
  engine_.QueueResults(EngineOperation::kConnect, 1, {-5, 0});
  ConnectBlock block{};
  EXPECT_EQ(Connect(1, &block), -5);
  EXPECT_EQ(Connect(1, &block), 0);
  // The two queued results are used up, so the third call gets the default answer, 1.
  EXPECT_EQ(Connect(1, &block), 1);
  EXPECT_EQ(engine_.engine()->ops->Start(engine_.engine(), 4), 0);
  EXPECT_EQ(engine_.engine()->ops->Start(engine_.engine(), 5), 1);
  EXPECT_EQ(engine_.Count(EngineOperation::kConnect, 1), 3);
  EXPECT_EQ(engine_.CountResults(EngineOperation::kConnect, 1, 1), 1);
  EXPECT_EQ(engine_.Count(EngineOperation::kStart), 2);
}

TEST_F(LiveTestSupportTest, ScalePictureFillsExactlyTheRequestedSize) {
  constexpr int32_t kWidth = 8;
  constexpr int32_t kHeight = 3;
  // One spare row: the engine must leave it alone.
  std::vector<uint8_t> destination(kWidth * (kHeight + 1) * kPictureBytesPerPixel, 0);
  // The buffer has 4 rows of 8 x 4 = 32 bytes, 128 in all, of which the engine may fill the first
  // 96.
  engine_.engine()->ops->ScalePicture(engine_.engine(), 1, 1, nullptr, 704, 576, destination.data(), kWidth,
                                      kHeight, 0, 0);
  EXPECT_TRUE(HoldsScalePattern(destination.data(), kWidth, kHeight));
  // Checking one row more must fail, because the spare row still holds zeros instead of the
  // pattern.
  EXPECT_FALSE(HoldsScalePattern(destination.data(), kWidth, kHeight + 1));
  const std::optional<EngineCall> call = engine_.LastCall(EngineOperation::kScalePicture);
  ASSERT_TRUE(call.has_value());
  EXPECT_EQ(call->arguments, (std::vector<int64_t>{1, 1, 0, 704, 576,
                                                   static_cast<int64_t>(reinterpret_cast<uintptr_t>(destination.data())),
                                                   kWidth, kHeight, 0, 0}));
}

TEST_F(LiveTestSupportTest, HttpGetAnswersCannedRepliesWithinTheCapacity) {
  engine_.SetHttpReply("/cgi-bin/a", "title=Gate");
  // Shorter than the 10 characters of the canned reply, to force a cut. The 6 bytes have no room
  // for a terminator, so the text is compared by length.
  char reply[6];
  int32_t length = sizeof reply;
  EXPECT_EQ(engine_.engine()->ops->HttpGet(engine_.engine(), 1, "u:p", "/cgi-bin/a", reply, &length), 1);
  EXPECT_EQ(length, 6);
  EXPECT_EQ(std::string(reply, 6), "title=");
  // The length is capacity on the way in and bytes written on the way out, so it is set again
  // before each call.
  length = sizeof reply;
  EXPECT_EQ(engine_.engine()->ops->HttpGet(engine_.engine(), 1, "u:p", "/other", reply, &length), 0);
  EXPECT_EQ(engine_.LastCall(EngineOperation::kHttpGet)->credentials, "u:p");
}

TEST_F(LiveTestSupportTest, DeliveriesReachTheRegisteredEntryPoints) {
  TestPicture picture(704, 576);
  TestBits bits;
  TestAudio audio;
  engine_.DeliverPicture(1, picture.frame());
  engine_.DeliverBits(1, bits.bits());
  EXPECT_EQ(engine_.DeliverAudio(1, audio.address()), 1);
  engine_.ReportError(1, -1);
  EXPECT_EQ(g_last_width, 704);
  EXPECT_EQ(audio.audio().queue_depth, 3);
  EXPECT_EQ(g_pictures + g_bits + g_audio + g_errors, 4);
  // The error code comes first here and the slot second, the reverse of ReportError. Without a
  // slot, errors of any slot count.
  EXPECT_EQ(engine_.ErrorsReported(-1, 1), 1);
  EXPECT_EQ(engine_.ErrorsReported(-2), 0);
}

TEST_F(LiveTestSupportTest, FeedingThreadsDeliverUntilStopped) {
  engine_.StartFeeding(1, kDeliverPictures | kDeliverAudio, std::chrono::microseconds(0));
  engine_.StartFeeding(2, kDeliverBits, std::chrono::microseconds(0));
  // Audio is not waited for, as its count is only compared with the engine's own and may be any
  // number.
  while (engine_.Delivered(kDeliverPictures, 1) < 50 || engine_.Delivered(kDeliverBits, 2) < 50) {
    std::this_thread::yield();
  }
  // Feeding must end before the comparisons, or a delivery between reading the two sides would
  // make them differ.
  engine_.StopFeeding();
  EXPECT_EQ(engine_.Delivered(kDeliverPictures), g_pictures.load());
  EXPECT_EQ(engine_.Delivered(kDeliverBits), g_bits.load());
  EXPECT_EQ(engine_.Delivered(kDeliverAudio, 1), g_audio.load());
  EXPECT_EQ(engine_.Delivered(kDeliverBits, 1), 0);
}

TEST(VirtualClockTest, SleepsAdvanceTimeAndHoldsStopSleepers) {
  VirtualClock clock(0);
  clock.SleepMilliseconds(1000);
  clock.Advance(500);
  int64_t ticks = 0;
  ASSERT_TRUE(clock.ReadCounter(&ticks));
  EXPECT_EQ(ticks, 1500 * (platform::kCounterFrequency / 1000));
  // Sleeps are numbered from this call, not from the clock's start. The earlier 1000 ms sleep does
  // not count; if it did, the next one would be number 2 and block this thread.
  clock.HoldSleepsFrom(2);
  clock.SleepMilliseconds(3000);  // number 1: not held
  std::thread sleeper([&] { clock.SleepMilliseconds(1000); });
  // Without this wait the time could be read before the thread reached its sleep, and 1500 + 3000
  // = 4500 would prove nothing about holding.
  ASSERT_TRUE(clock.WaitForHeldSleeper());
  EXPECT_EQ(clock.NowMilliseconds(), 4500) << "a held sleeper has not advanced the time";
  clock.ReleaseSleeps();
  sleeper.join();
  EXPECT_EQ(clock.NowMilliseconds(), 5500);
  const std::vector<VirtualClock::Sleep> sleeps = clock.Sleeps();
  // Advance leaves no entry, so the list holds the sleeps of 1000, 3000 and 1000 ms. Each entry's
  // time is when the sleep began, 4500 for the last, not when it ended.
  ASSERT_EQ(sleeps.size(), 3u);
  EXPECT_EQ(sleeps[2].at_milliseconds, 4500);
  EXPECT_EQ(sleeps[2].milliseconds, 1000);
}

TEST(VirtualClockTest, InstalledClockIsWhatTheEngineRecords) {
  VirtualClock clock(0);
  TestLiveEngine engine;
  {
    // The clock is installed for this block only. The call is read back after it ends, which shows
    // that the time was stored when the call was made.
    ScopedClock installed(clock);
    clock.Advance(42'000);
    engine.engine()->ops->Disconnect(engine.engine(), 1);
  }
  EXPECT_EQ(engine.LastCall(EngineOperation::kDisconnect)->milliseconds, 42'000);
}

TEST(GateTest, HoldsThreadsUntilOpened) {
  Gate gate;
  std::thread passer([&] { gate.Pass(); });
  // Arrival is counted before the thread blocks, so one arrival with no departure means that it is
  // held at the gate.
  ASSERT_TRUE(gate.WaitForArrivals(1));
  EXPECT_EQ(gate.departures(), 0);
  gate.Open();
  passer.join();
  EXPECT_EQ(gate.departures(), 1);
}

TEST(TestHostWindowTest, RecordsPostsFromAnyThread) {
  TestHostWindow window;
  TestHostEvent event;
  std::thread poster([&] {
    platform::PostToHostWindow(window.handle(), 2024, 3, 77);
    platform::PostToHostWindow(window.handle(), 2027, 1, 0);
    platform::SetHostEvent(event.handle());
  });
  EXPECT_TRUE(window.WaitFor(2027, 1));
  EXPECT_TRUE(event.WaitForSets(1));
  poster.join();
  EXPECT_EQ(window.Count(2024, 3), 1);
  EXPECT_EQ(window.Count(2024, 4), 0);
  EXPECT_EQ(window.Messages(2024).at(0).lparam, 77);
  // Nothing posts 2025, so this wait has to run out; the 1 ms replaces the long default, which
  // would be spent in full.
  EXPECT_FALSE(window.WaitFor(2025, kAnyWparam, std::chrono::milliseconds(1)));
  window.Clear();
  EXPECT_TRUE(window.Messages().empty());
}

TEST(TestModulesTest, CompanionRecordsWhatItReceives) {
  TestCapturistClient capturist;
  // FindFunction casts without checking, so each type must match its export exactly. A missing
  // name gives null, which the assertion below catches before any call.
  auto initial = capturist.module().FindFunction<CapturistInitialFunction>("Initial");
  auto bits_handle = capturist.module().FindFunction<CapturistGetBitsImageHandleFunction>("Get_BitsImage_Handle");
  auto is_recording = capturist.module().FindFunction<CapturistIsRecordingFunction>("IsRecording");
  auto file_name = capturist.module().FindFunction<CapturistGetFileNameFunction>("GetFileName");
  ASSERT_TRUE(initial && bits_handle && is_recording && file_name);
  initial(3, "10.0.0.3", "Live3", 1);
  BitsHeader header{};
  header.kind = 9;
  BitsExtra extra{};
  extra.byte_30 = 30;
  bits_handle(3, &header, &header, &extra);
  capturist.SetRecording(3, 1);
  EXPECT_EQ(is_recording(3), 1);
  EXPECT_EQ(is_recording(4), 0);
  // Starts with text so that the first call can show that the buffer is left alone when the slot
  // has no file name.
  char buffer[CAPTURIST_FILE_NAME_BUFFER] = "untouched";
  EXPECT_EQ(file_name(2, buffer), 0);
  EXPECT_STREQ(buffer, "untouched");
  capturist.SetFileName(2, "/rec/a.kmx");
  EXPECT_EQ(file_name(2, buffer), 1);
  EXPECT_STREQ(buffer, "/rec/a.kmx");

  EXPECT_EQ(capturist.InitialCount(), 1);
  EXPECT_STREQ(capturist.InitialAt(0).name, "Live3");
  // Only one call was recorded, so index 1 is past the end and gives a record with slot -1 instead
  // of failing.
  EXPECT_EQ(capturist.InitialAt(1).slot, -1);
  EXPECT_EQ(capturist.BitsCount(3), 1);
  // Slot 0 counts the frames of every slot, here the one sent for slot 3.
  EXPECT_EQ(capturist.BitsCount(0), 1);
  const TestCapturistBits last = capturist.LastBits(3);
  // The records are kept as raw bytes, so these indexes depend on the struct layouts: kind lands
  // at 22 of the header and byte_30 at 4 of the extra part.
  EXPECT_EQ(last.header[22], 9);
  EXPECT_EQ(last.extra[4], 30);
  EXPECT_EQ(capturist.LastBits(4).slot, -1);
  capturist.Reset();
  EXPECT_EQ(capturist.InitialCount(), 0);
  EXPECT_EQ(is_recording(3), 0);
}

TEST(TestModulesTest, DatabaseModuleKeepsRowsInOrder) {
  TestDatabaseClient database;
  auto add = database.module().FindFunction<int (*)(unsigned int, const void*)>("DBAddRecord");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(1, "10.0.0.1"), 1);
  // Changes only the answer: the row added next is still kept, which is why kind 2 counts two rows
  // below.
  database.SetResult(0);
  EXPECT_EQ(add(2, "10.0.0.1"), 0);
  add(2, "10.0.0.2");
  EXPECT_EQ(database.Count(2), 2);
  EXPECT_EQ(database.Count(2, "10.0.0.1"), 1);
  // Kind 0 matches every row: one of kind 1 and two of kind 2.
  EXPECT_EQ(database.Count(0), 3);
  const std::vector<DatabaseRow> rows = database.Rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].kind, 1u);
  EXPECT_EQ(rows[2].text, "10.0.0.2");
}

}  // namespace
}  // namespace dvr::test
