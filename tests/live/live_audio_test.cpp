// Live sound: KMX_GetRawAudio through the one player on the scripted
// wave-out backend, SwitchAudio and the volume exports.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "live/engine_calls.h"
#include "streamdesk.h"
#include "tests/live/live_fixture.h"

namespace dvr::test {
namespace {

using dvr::test::PrintTo;

// The depths expected in these tests run from 0 to 4, so a field that still holds this value was
// not written by the library.
constexpr uint8_t kUnwritten = 0xEE;

class LiveAudioTest : public LiveTest {
 protected:
  // Calls the entry point as the engine would. The depth is marked afresh before each call, so a
  // depth read afterwards comes from this very call and not from an earlier one.
  int Play(uint8_t slot, TestAudio& audio) {
    audio.audio().queue_depth = kUnwritten;
    return KMX_GetRawAudio(slot, reinterpret_cast<long>(audio.address()), 0);
  }
  FrameSink sink_;
};

TEST_F(LiveAudioTest, SoundOfAConnectionThatIsNotRunningIsIgnored) {
  // The parked device takes slot 1 and holds the worker, so no relogin can bring the broken
  // connection back while its sound is tested.
  ParkReloginWorker();
  // Logged in with its sound on, but StartRun was never called: holding the audio slot is not
  // enough to be played.
  const uint8_t idle = LoginDevice({.sound = 1, .sound_on = 1});
  TestAudio audio;
  EXPECT_EQ(Play(idle, audio), 1);
  const uint8_t broken = LoginRunning(sink_, {.sound = 1});
  engine_.SetResult(EngineOperation::kConnect, 0);
  engine_.ReportError(broken, -1);
  EXPECT_EQ(Play(broken, audio), 1);
  EXPECT_EQ(Play(9, audio), 1) << "an empty slot";
  EXPECT_EQ(audio.audio().queue_depth, kUnwritten);
  EXPECT_TRUE(wave_out_.Opens().empty());
}

TEST_F(LiveAudioTest, PlaysRunningConnectionsAndWritesTheQueueDepth) {
  const uint8_t slot = LoginRunning(sink_, {.sound = 1});
  const uint8_t other = LoginRunning(sink_, {.sound = 1});
  SetAudioVolume(0xFFFF);  // unity: the device gets the bytes as they came
  TestAudio audio;
  EXPECT_EQ(Play(slot, audio), 1);
  ASSERT_EQ(wave_out_.Opens().size(), 1u);
  EXPECT_EQ(wave_out_.Opens()[0].samples_per_second, kDefaultAudioSampleRate);
  EXPECT_EQ(wave_out_.Opens()[0].bits_per_sample, kDefaultAudioBitsPerSample);
  // The depth counts the blocks still playing before this one, so the first block gives 0.
  EXPECT_EQ(audio.audio().queue_depth, 0);
  ASSERT_TRUE(wave_out_.WaitForBlocks(1));
  EXPECT_EQ(wave_out_.Blocks()[0].bytes, audio.data());

  // Nothing finishes playing: each block finds one more still playing.
  for (uint8_t depth = 1; depth <= 4; ++depth) {
    // Depths 1 and 3 come from other, 2 and 4 from slot, and one shared count goes up for both.
    // With the first block, five are now queued.
    EXPECT_EQ(Play(depth % 2 == 0 ? slot : other, audio), 1) << "every running connection is played";
    EXPECT_EQ(audio.audio().queue_depth, depth);
  }
  EXPECT_EQ(Play(slot, audio), 0) << "all five buffers queued: dropped";
  // The mark was set again before the dropped call, so this 4 was written by that call, although
  // the block itself was not played.
  EXPECT_EQ(audio.audio().queue_depth, 4);

  wave_out_.CompleteBlock();
  // The freed buffer may come back a moment after the block ends, so the call is repeated. Tries
  // that come too early are just dropped and change nothing.
  EXPECT_TRUE(WaitUntil([&] { return Play(slot, audio) == 1; })) << "a buffer came back";
  EXPECT_EQ(KMX_GetRawAudio(slot, 0, 0), 0) << "no block";
}

TEST_F(LiveAudioTest, ANewFormatReopensTheDevice) {
  const uint8_t slot = LoginRunning(sink_, {.sound = 1});
  TestAudio audio;
  ASSERT_EQ(Play(slot, audio), 1);
  TestAudio narrow;
  // Only a difference in format makes the player close and open again. Here the sample size goes
  // to 8 bits, which gives the second open and the first close.
  narrow.SetFormat(1, 8000, 8);
  ASSERT_EQ(Play(slot, narrow), 1);
  ASSERT_EQ(wave_out_.Opens().size(), 2u);
  EXPECT_EQ(wave_out_.Opens()[1].bits_per_sample, 8);
  EXPECT_EQ(wave_out_.Closes(), 1);
  // Closed here and not by the fixture, so that the last close of the device can still be counted.
  // The fixture's own close then finds nothing to do.
  LiveDllClose();
  EXPECT_EQ(wave_out_.Closes(), 2) << "closing the library closes the player";
}

TEST_F(LiveAudioTest, VolumeComesFromLoginAndSetAudioVolumeUnlessTheControlIsOff) {
  const uint8_t slot = LoginRunning(sink_, {.sound = 1});  // the fixture logs in with volume 0x8000
  TestAudio audio;
  ASSERT_EQ(Play(slot, audio), 1);
  ASSERT_FALSE(wave_out_.Volumes().empty());
  // The device takes one 16-bit volume per channel in a 32-bit value, so 0x8000 from the login
  // appears twice.
  EXPECT_EQ(wave_out_.Volumes().back(), 0x80008000u);

  SetAudioVolume(0x12345678u);
  ASSERT_EQ(Play(slot, audio), 1);
  EXPECT_EQ(wave_out_.Volumes().back(), 0x56785678u) << "the low 16 bits in both halves";

  SetVolumeCtrl(0);
  const size_t volumes = wave_out_.Volumes().size();
  // With the control off the value is still remembered. It reaches the device at the first block
  // after the control is back on, as 0x11111111 below.
  SetAudioVolume(0x1111);
  ASSERT_EQ(Play(slot, audio), 1);
  EXPECT_EQ(wave_out_.Volumes().size(), volumes) << "the device volume is left alone";
  SetVolumeCtrl(1);
  ASSERT_EQ(Play(slot, audio), 1);
  EXPECT_EQ(wave_out_.Volumes().back(), 0x11111111u);
}

// One row is the state before the call (holder, switch_before), the three arguments of
// SwitchAudio, and the state and engine calls expected after it.
struct SwitchAudioCase {
  const char* name;
  uint8_t holder;  // 0: none; else that connection's sound is on (mode 3)
  int switch_before;
  uint8_t slot;
  int on;
  int remember;
  int audio_slot;
  int switch_after;
  std::array<int, 3> sent;  // mode sent to slots 1..3; -1 for none
};

// Connections 1 and 2 deliver sound, 3 does not.
class SwitchAudioTest : public LiveTest, public testing::WithParamInterface<SwitchAudioCase> {
 protected:
  void SetUp() override {
    // The logins take slots 1, 2 and 3 in this order, which is what the slot numbers in the rows
    // rely on. None asks for sound on, so no connection holds the audio slot until the row says
    // so.
    for (const uint8_t sound : std::array<uint8_t, 3>{1, 1, 0}) LoginRunning(sink_, {.sound = sound});
  }
  FrameSink sink_;
};

TEST_P(SwitchAudioTest, FollowsItsRow) {
  const SwitchAudioCase& test = GetParam();
  if (test.holder != 0) Connection(test.holder)->display_mode.store(live::kDisplayVideoAndSound);
  State()->audio_slot.store(test.holder);
  State()->audio_switch.store(test.switch_before);
  // StartRun in SetUp has already sent the pending video mode to connections 1 and 2. Without
  // clearing, those calls would be counted as sent by SwitchAudio.
  engine_.ClearCalls();

  SwitchAudio(test.slot, test.on, test.remember);
  EXPECT_EQ(State()->audio_slot.load(), test.audio_slot);
  EXPECT_EQ(State()->audio_switch.load(), test.switch_after);
  for (uint8_t slot = 1; slot <= 3; ++slot) {
    const int expected = test.sent[slot - 1];
    // A row value of -1 expects an empty list and any other value exactly one call: {-1, 3, -1}
    // means mode 3 once to slot 2 and nothing to slots 1 and 3.
    EXPECT_EQ(DisplayModesSent(slot), expected < 0 ? std::vector<int64_t>{} : std::vector<int64_t>{expected})
        << "slot " << int{slot};
  }
  // Applies when the sound moves from one connection to another, as in OnWhileAnotherHolds, where
  // it goes from 1 to 2 and slot 1 is sent nothing.
  if (test.holder != 0 && test.audio_slot != 0 && test.audio_slot != test.holder) {
    EXPECT_EQ(Connection(test.holder)->display_mode.load(), live::kDisplayVideoAndSound) << "the old holder keeps it";
  }
}

// Slot 0 sets the switch whatever remember is: SlotZeroOn turns 0 into 1 with remember 0. For the
// other slots the switch follows on only with remember 1, even if the sound itself cannot change:
// RememberWithoutSound goes from 0 to 1, while OffTheHolder keeps 1.
INSTANTIATE_TEST_SUITE_P(Rows, SwitchAudioTest,
                         testing::Values(SwitchAudioCase{"SlotZeroOff", 1, 1, 0, 0, 1, 1, 0, {-1, -1, -1}},
                                         SwitchAudioCase{"SlotZeroOn", 0, 0, 0, 1, 0, 0, 1, {-1, -1, -1}},
                                         SwitchAudioCase{"OnWithoutSound", 0, 0, 3, 1, 0, 0, 0, {-1, -1, -1}},
                                         SwitchAudioCase{"RememberWithoutSound", 0, 0, 3, 1, 1, 0, 1, {-1, -1, -1}},
                                         SwitchAudioCase{"OffNotTheHolder", 1, 1, 2, 0, 1, 1, 0, {-1, -1, -1}},
                                         SwitchAudioCase{"OnWhileAnotherHolds", 1, 1, 2, 1, 0, 2, 1, {-1, 3, -1}},
                                         SwitchAudioCase{"OnAgain", 1, 1, 1, 1, 0, 1, 1, {3, -1, -1}},
                                         SwitchAudioCase{"OffTheHolder", 1, 1, 1, 0, 0, 0, 1, {2, -1, -1}},
                                         SwitchAudioCase{"OnEmptySlot", 0, 0, 9, 1, 1, 0, 1, {-1, -1, -1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LiveAudioTest, WithTheAudioSwitchOffAConnectionShownAloneHasNoSound) {
  LoginRunning(sink_, {.sound = 1});
  const uint8_t slot = LoginRunning(sink_, {.sound = 1});
  Switchdisplay(0, 1, slot, 0);
  // Slot 0 changes the switch alone and sends nothing to a connection, so the effect shows only at
  // the next Switchdisplay.
  SwitchAudio(0, 0, 1);
  engine_.ClearCalls();
  Switchdisplay(0, 0, slot, 1);
  EXPECT_EQ(DisplayModesSent(slot), (std::vector<int64_t>{live::kDisplayVideo}));
  EXPECT_EQ(State()->audio_slot.load(), 0);
  SwitchAudio(0, 1, 0);
  Switchdisplay(0, 1, slot, 0);
  Switchdisplay(0, 0, slot, 0);
  // The calls were not cleared since the first half, so the earlier video mode is still in the
  // list and only the last entry counts.
  EXPECT_EQ(DisplayModesSent(slot).back(), live::kDisplayVideoAndSound);
  EXPECT_EQ(State()->audio_slot.load(), slot);
}

TEST_F(LiveAudioTest, SwitchingSoundOfADisconnectedConnectionWaitsForTheRelogin) {
  // With the worker held, the relogin of the connection below stays in the queue, and the
  // connection stays disconnected for the rest of the test.
  ParkReloginWorker();
  const uint8_t slot = LoginRunning(sink_, {.sound = 1});
  engine_.SetResult(EngineOperation::kConnect, 0);
  engine_.ReportError(slot, -1);
  engine_.ClearCalls();
  SwitchAudio(slot, 1, 0);
  EXPECT_EQ(State()->audio_slot.load(), slot);
  // The audio slot changes at once, but the mode is only noted as pending, since there is no
  // connected device to send it to.
  EXPECT_EQ(Connection(slot)->pending_display_command.load(), 1);
  EXPECT_EQ(engine_.Count(EngineOperation::kSetDisplayMode), 0);
}

}  // namespace
}  // namespace dvr::test
