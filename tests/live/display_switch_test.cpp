// Switchdisplay in every row of its table, and display modes of
// disconnected connections.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "live/engine_calls.h"
#include "streamdesk.h"
#include "tests/live/live_fixture.h"

namespace dvr::test {
namespace {

using dvr::test::PrintTo;

// Needs to differ from 0, because 0 is itself a mode that is sent when a connection is hidden.
constexpr int kNone = -1;

// One row holds the state before the call, then the four arguments of Switchdisplay, then the
// expected result. In both bit fields the lowest bit is connection 1, so 0b1010 stands for
// connections 2 and 4.
struct SwitchCase {
  const char* name;
  uint8_t hidden;        // bit n - 1: connection n is hidden before the call
  uint8_t audio_holder;  // 0: no connection's sound is on
  int audio_switch;
  uint8_t show;
  uint8_t hide;
  uint8_t slot;
  int with_sound;
  // The table uses 0 for hidden, 2 for shown without sound and 3 for shown with sound.
  std::array<int, 4> sent;  // the mode sent to each of slots 1..4, kNone for none
  uint8_t displayed;        // afterwards, by bit
  int audio_slot;           // afterwards
};

// Four running connections: 1, 2 and 4 deliver sound, 3 does not.
class DisplaySwitchTest : public LiveTest, public testing::WithParamInterface<SwitchCase> {
 protected:
  void SetUp() override {
    // The logins run in this order so that they take slots 1 to 4, which the loops and the table
    // rely on.
    for (const uint8_t sound : std::array<uint8_t, 4>{1, 1, 0, 1}) LoginRunning(sink_, {.sound = sound});
  }
  FrameSink sink_;
};

TEST_P(DisplaySwitchTest, FollowsItsRow) {
  const SwitchCase& test = GetParam();
  for (uint8_t slot = 1; slot <= 4; ++slot) {
    // Running connections start out displayed, so only the hidden ones need a call.
    if ((test.hidden & (1 << (slot - 1))) != 0) Switchdisplay(0, 1, slot, 0);
  }
  // The sound state is written after the hiding, since hiding the connection that holds the sound
  // would free the audio slot again.
  if (test.audio_holder != 0) Connection(test.audio_holder)->display_mode.store(live::kDisplayVideoAndSound);
  State()->audio_slot.store(test.audio_holder);
  State()->audio_switch.store(test.audio_switch);
  // Forgets the modes sent by the logins and the setup, leaving only those of the call under test.
  engine_.ClearCalls();

  Switchdisplay(test.show, test.hide, test.slot, test.with_sound);
  for (uint8_t slot = 1; slot <= 4; ++slot) {
    SCOPED_TRACE(static_cast<int>(slot));
    const std::vector<int64_t> sent = DisplayModesSent(slot);
    // A slot expects either no mode or exactly one, so sending the right mode twice fails too.
    const std::vector<int64_t> expected =
        test.sent[slot - 1] == kNone ? std::vector<int64_t>{} : std::vector<int64_t>{test.sent[slot - 1]};
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(Connection(slot)->displayed.load() != 0, (test.displayed & (1 << (slot - 1))) != 0);
    if (!expected.empty()) {
      EXPECT_EQ(Connection(slot)->display_mode.load(), expected[0]);
    }
  }
  EXPECT_EQ(State()->audio_slot.load(), test.audio_slot);
  const std::vector<EngineCall> calls = engine_.Calls(EngineOperation::kSetDisplayMode);
  // Strictly rising slots also mean that no slot is served twice. The order matters for sound, as
  // the rows for showing one connection alone depend on it.
  for (size_t i = 1; i < calls.size(); ++i) EXPECT_LT(calls[i - 1].slot, calls[i].slot) << "in slot order";
}

// With show and hide both 0, one connection stays and the others are hidden, in slot order. In
// AloneWithSound, slot 1 holds the sound and is hidden first, so slot 4 finds it free and gets 3.
// In AloneHolderComesLater, slot 1 is shown while slot 4 still holds the sound, so it gets 2, and
// hiding slot 4 then leaves the audio slot at 0. A slot above the range changes nothing when
// showing or hiding one, but AloneAbove hides all four.
INSTANTIATE_TEST_SUITE_P(
    Rows, DisplaySwitchTest,
    testing::Values(
        SwitchCase{"ShowEveryFirstWithSoundTakesAudio", 0b1111, 0, 1, 1, 0, 0, 1, {3, 2, 2, 2}, 0b1111, 1},
        SwitchCase{"ShowEveryWithoutSound", 0b1111, 0, 1, 1, 0, 0, 0, {2, 2, 2, 2}, 0b1111, 0},
        SwitchCase{"ShowEveryLeavesTheDisplayed", 0b1010, 1, 1, 1, 1, 0, 1, {kNone, 2, kNone, 2}, 0b1111, 1},
        SwitchCase{"ShowEveryOwnAudioSlot", 0b0001, 1, 1, 1, 0, 0, 1, {3, kNone, kNone, kNone}, 0b1111, 1},
        SwitchCase{"ShowOne", 0b1111, 0, 1, 1, 0, 4, 1, {kNone, kNone, kNone, 3}, 0b1000, 4},
        SwitchCase{"ShowOneAudioTaken", 0b1000, 1, 1, 1, 0, 4, 1, {kNone, kNone, kNone, 2}, 0b1111, 1},
        SwitchCase{"ShowOneDisplayed", 0, 0, 1, 1, 0, 2, 1, {kNone, kNone, kNone, kNone}, 0b1111, 0},
        SwitchCase{"ShowOneEmptySlot", 0b1111, 0, 1, 1, 0, 9, 1, {kNone, kNone, kNone, kNone}, 0, 0},
        SwitchCase{"ShowAbove", 0b1111, 0, 1, 1, 0, 17, 1, {kNone, kNone, kNone, kNone}, 0, 0},
        SwitchCase{"HideEvery", 0b0100, 2, 1, 0, 1, 0, 0, {0, 0, kNone, 0}, 0, 0},
        SwitchCase{"HideEveryNoHide", 0b0100, 2, 1, 0, 0, 0, 1, {0, 0, kNone, 0}, 0, 0},
        SwitchCase{"HideOneHolder", 0, 1, 1, 0, 1, 1, 0, {0, kNone, kNone, kNone}, 0b1110, 0},
        SwitchCase{"HideOneOther", 0, 1, 1, 0, 1, 2, 0, {kNone, 0, kNone, kNone}, 0b1101, 1},
        SwitchCase{"HideOneHidden", 0b0010, 0, 1, 0, 1, 2, 0, {kNone, kNone, kNone, kNone}, 0b1101, 0},
        SwitchCase{"HideAbove", 0, 1, 1, 0, 1, 17, 0, {kNone, kNone, kNone, kNone}, 0b1111, 1},
        SwitchCase{"AloneWithSound", 0b1000, 1, 1, 0, 0, 4, 0, {0, 0, 0, 3}, 0b1000, 4},
        SwitchCase{"AloneAudioSwitchOff", 0b1000, 1, 0, 0, 0, 4, 1, {0, 0, 0, 2}, 0b1000, 0},
        SwitchCase{"AloneHolderComesLater", 0b0001, 4, 1, 0, 0, 1, 0, {2, 0, 0, 0}, 0b0001, 0},
        SwitchCase{"AloneAlreadyDisplayed", 0, 0, 1, 0, 0, 3, 1, {0, 0, kNone, 0}, 0b0100, 0},
        SwitchCase{"AloneAbove", 0, 0, 1, 0, 0, 17, 1, {0, 0, 0, 0}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

using DisplaySwitchDisconnectedTest = LiveTest;

TEST_F(DisplaySwitchDisconnectedTest, ADisconnectedConnectionGetsThePendingCommand) {
  // The parked worker keeps a relogin from running, so the connection stays disconnected for the
  // whole case.
  ParkReloginWorker();
  FrameSink sink;
  const uint8_t slot = LoginRunning(sink, {.sound = 1});
  engine_.SetResult(EngineOperation::kConnect, 0);
  engine_.ReportError(slot, -1);
  engine_.ClearCalls();
  Switchdisplay(0, 1, slot, 0);
  // The command is kept with the connection, and the mode is stored at once although nothing is
  // sent.
  EXPECT_EQ(Connection(slot)->pending_display_command.load(), 1);
  EXPECT_EQ(Connection(slot)->display_mode.load(), live::kDisplayNothing);
  // The newer command replaces the stored mode and takes the audio slot even while disconnected.
  Switchdisplay(1, 0, slot, 1);
  EXPECT_EQ(Connection(slot)->display_mode.load(), live::kDisplayVideoAndSound);
  EXPECT_EQ(State()->audio_slot.load(), slot);
  EXPECT_EQ(engine_.Count(EngineOperation::kSetDisplayMode), 0);

  StartRun(slot, nullptr, nullptr);  // as the worker does after a relogin
  // Only the latest mode is sent, once; the earlier kDisplayNothing never reaches the engine.
  EXPECT_EQ(DisplayModesSent(slot), (std::vector<int64_t>{live::kDisplayVideoAndSound}));
}

}  // namespace
}  // namespace dvr::test
