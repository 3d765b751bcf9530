// Start-up and shut-down of the library, and what every export answers
// while the library is not running.
#include <gtest/gtest.h>

#include <cstring>

#include "keepbook.h"
#include "streamdesk.h"
#include "tests/live/live_fixture.h"
#include "tests/support/live_record_builders.h"
#include "tests/support/test_live_engine.h"

namespace dvr::test {
namespace {

// Every export and entry point with a slot, called while no library state
// exists: each gives its empty-slot result and nothing crashes.
void ExpectEmptySlotResults(TestLiveEngine& engine) {
  // 0 names no connection, 1 and 16 are the two ends of the table, 17 is the first number past it
  // and 255 the largest an unsigned char holds. A missing range check would show on either side.
  for (const int slot_number : {0, 1, 16, 17, 255}) {
    SCOPED_TRACE(slot_number);
    const auto slot = static_cast<unsigned char>(slot_number);
    LoginParams params{};
    std::strcpy(params.address, kDeviceAddress);
    const int sound_on = 1;
    // Slot 0 asks for a new login and any other number for a relogin, so the list of slots takes
    // both paths through Login. The next call repeats them without params.
    EXPECT_EQ(Login(slot, nullptr, &params, &sound_on, 0), 0);
    EXPECT_EQ(Login(slot, nullptr, nullptr, &sound_on, 0), 0);
    EXPECT_EQ(GetLoginParams(slot), nullptr);
    EXPECT_EQ(Logout(slot), 0);
    EXPECT_EQ(SetLoginParams(slot, &params), 0);
    ConnectBlock block{};
    EXPECT_EQ(GetLoginGetParams(slot, &block), 0);
    const int value = 1;
    for (const int kind : {1, 2, 3}) EXPECT_EQ(SetServerExtraParam(slot, static_cast<unsigned char>(kind), &value), 0);
    EXPECT_EQ(SetMotionSettingSwitch(slot, 1, &block, nullptr), 0);
    EXPECT_EQ(bHasAudio(slot), 0);
    const DvrFrameCallbackPair pair{};
    // These calls return nothing. What can be checked is that they come back at all and, at the
    // end of the function, that they made no engine call. The null callbacks in pair must not
    // matter either.
    StartRun(slot, &pair, &pair);
    Switchdisplay(1, 0, slot, 1);
    Switchdisplay(0, 0, slot, 1);
    SwitchAudio(slot, 1, 1);

    TestPicture picture;
    TestBits bits;
    TestAudio audio;
    EXPECT_EQ(KMX_GetRawImage(slot, reinterpret_cast<long>(&picture.frame()), 0), 0);
    EXPECT_EQ(KMX_GetBits(slot, reinterpret_cast<long>(&bits.bits()), 0), 0);
    // The answer for sound is 1 where pictures and bits give 0. KMX_GetRawAudio gives the same 1
    // for a connection that is not running, and keeps 0 for a block that was dropped or not given.
    EXPECT_EQ(KMX_GetRawAudio(slot, reinterpret_cast<long>(audio.address()), 0), 1);
    EXPECT_EQ(KMX_GetCallError(slot, -1, 0, 0), 0);
  }
  // These exports take no slot, so one call each outside the loop is enough.
  SetMsgChannel(1);
  SetTestMode(1);
  SetAudioVolume(0xFFFF);
  SetVolumeCtrl(0);
  EXPECT_EQ(engine.Calls().size(), 0u) << "no export reaches an engine";
}

// A plain TEST, because the LiveTest fixture starts the library in its constructor and this test
// needs the time before any start.
TEST(LiveLifecycle, ExportsGiveEmptySlotResultsBeforeStartAndAfterClose) {
  TestLiveEngine engine;
  LiveDllClose();  // closing a library that never started does nothing
  ExpectEmptySlotResults(engine);

  // The start and the close make calls of their own, such as registering the callbacks. They go to
  // this second engine, so that the call record of the first is still empty when the helper checks
  // it again.
  TestLiveEngine running_engine;
  ASSERT_EQ(LiveDllInitial(nullptr, nullptr, running_engine.engine()), 1);
  LiveDllClose();
  ExpectEmptySlotResults(engine);
  LiveDllClose();
}

TEST(LiveLifecycle, StartsAgainAfterClose) {
  // Anything a close left behind would show in the next round: a connection still in the table
  // would make the second login answer 2 instead of 1.
  for (int round = 0; round < 3; ++round) {
    // A new engine for each round, so the count of disconnects below starts at 0 and has to be
    // exactly 1 every time.
    TestLiveEngine engine;
    ASSERT_EQ(LiveDllInitial(nullptr, nullptr, engine.engine()), 1);
    LoginParams params{};
    std::strcpy(params.address, kDeviceAddress);
    EXPECT_EQ(Login(0, nullptr, &params, nullptr, 0), 1) << "round " << round;
    // No Logout comes first: the close itself has to disconnect slot 1.
    LiveDllClose();
    EXPECT_EQ(engine.Count(EngineOperation::kDisconnect, 1), 1);
    EXPECT_EQ(GetLoginParams(1), nullptr);
  }
}

TEST(LiveLifecycle, WithoutEngineNothingReachesAnEngineAndLoginFails) {
  // The start succeeds even with no engine and no modules. The lack of an engine shows only at
  // Login, which answers 0 and leaves slot 1 empty.
  ASSERT_EQ(LiveDllInitial(nullptr, nullptr, nullptr), 1);
  LoginParams params{};
  std::strcpy(params.address, kDeviceAddress);
  EXPECT_EQ(Login(0, nullptr, &params, nullptr, 0), 0);
  EXPECT_EQ(GetLoginParams(1), nullptr);
  // There is no fixture to clean up here. A library left running would make the next
  // LiveDllInitial keep the old state and ignore the engine it is given.
  LiveDllClose();
}

using LiveLifecycleTest = LiveTest;

TEST_F(LiveLifecycleTest, RegistersTheFourEntryPointsInOrder) {
  ASSERT_TRUE(engine_.registered());
  EXPECT_EQ(engine_.Count(EngineOperation::kRegisterCallbacks), 1);
  const LiveEntryPoints table = engine_.entry_points();
  // The table is the one the library handed over when the fixture started it. Comparing each
  // member with its own function catches two entries that were swapped.
  EXPECT_EQ(table.KMX_GetBits, &KMX_GetBits);
  EXPECT_EQ(table.KMX_GetRawAudio, &KMX_GetRawAudio);
  EXPECT_EQ(table.KMX_GetRawImage, &KMX_GetRawImage);
  EXPECT_EQ(table.KMX_GetCallError, &KMX_GetCallError);
}

TEST_F(LiveLifecycleTest, BindsTheDatabaseAndCompanionByName) {
  const auto state = State();
  ASSERT_NE(state, nullptr);
  // The stored function pointers are compared as plain addresses with what the module itself finds
  // under the name, so a pointer bound to the wrong name fails.
  EXPECT_EQ(reinterpret_cast<void*>(state->database_add_record), database_.module().Find("DBAddRecord"));
  EXPECT_EQ(reinterpret_cast<void*>(state->get_bits_image_handle), capturist_.module().Find("Get_BitsImage_Handle"));
  EXPECT_EQ(reinterpret_cast<void*>(state->is_recording), capturist_.module().Find("IsRecording"));
  EXPECT_EQ(state->companion_module, capturist_.handle());
  EXPECT_TRUE(state->relogin_worker.Exists());
  EXPECT_EQ(state->closing.load(), 0);
  EXPECT_EQ(state->audio_switch.load(), 1);
  EXPECT_EQ(state->test_mode.load(), 0);
}

TEST_F(LiveLifecycleTest, SecondInitialIsRefusedAndChangesNothing) {
  const auto state = State();
  TestLiveEngine other_engine;
  // The refused start also answers 1, so the result does not tell a caller that its engine was
  // ignored. The checks below do: same state object, no registration, and later logins go to the
  // first engine.
  EXPECT_EQ(LiveDllInitial(nullptr, nullptr, other_engine.engine()), 1);
  EXPECT_EQ(State(), state);
  EXPECT_FALSE(other_engine.registered());
  EXPECT_EQ(engine_.Count(EngineOperation::kRegisterCallbacks), 1);
  // The second call passed null modules, which must not clear the bindings of the first.
  EXPECT_NE(state->database_add_record, nullptr);
  EXPECT_EQ(LoginDevice(), 1);
  EXPECT_EQ(other_engine.Count(EngineOperation::kConnect), 0);
}

TEST_F(LiveLifecycleTest, MissingModulesOnlySwitchTheirFeaturesOff) {
  // The fixture has already started the library with both modules, and a second start would be
  // refused, so it is closed before it starts again without them.
  LiveDllClose();
  ASSERT_EQ(LiveDllInitial(nullptr, nullptr, engine_.engine()), 1);
  FrameSink sink;
  const uint8_t slot = LoginRunning(sink);
  // The companion would report this slot as recording. The frame must still say 0, because nothing
  // asks the companion.
  capturist_.SetRecording(slot, 1);
  TestPicture picture;
  engine_.DeliverPicture(slot, picture.frame());
  TestBits bits;
  engine_.DeliverBits(slot, bits.bits());
  Logout(slot);
  ASSERT_EQ(sink.Count(), 1);
  EXPECT_EQ(sink.Last().record.recording, 0);
  EXPECT_EQ(database_.Count(0), 0);
  EXPECT_EQ(capturist_.InitialCount(), 0);
  EXPECT_EQ(capturist_.BitsCount(0), 0);
  EXPECT_EQ(capturist_.IsRecordingCount(), 0);
}

TEST_F(LiveLifecycleTest, CloseLogsOutEveryConnectionAlsoWhenDisconnected) {
  const uint8_t running = LoginDevice({.address = "10.0.0.1"});
  const uint8_t broken = LoginDevice({.address = "10.0.0.2"});
  // Only the broken slot refuses to connect, so its relogin fails and it is still disconnected
  // when the library closes.
  engine_.SetResult(EngineOperation::kConnect, 0, broken);
  clock_.HoldSleepsFrom(clock_.SleepCount());
  engine_.ReportError(broken, -1);
  ASSERT_TRUE(clock_.WaitForHeldSleeper());
  // The worker sleeps with the relogin lock held, and logging out needs that lock. Without this
  // release the close would wait for good.
  clock_.ReleaseSleeps();

  LiveDllClose();
  EXPECT_EQ(State(), nullptr);
  EXPECT_EQ(GetLoginParams(running), nullptr);
  EXPECT_EQ(GetLoginParams(broken), nullptr);
  EXPECT_EQ(database_.Count(KEEPBOOK_LOG_LOGOUT, "10.0.0.1"), 1);
  EXPECT_EQ(database_.Count(KEEPBOOK_LOG_LOGOUT, "10.0.0.2"), 2) << "the break and the close";
  EXPECT_EQ(engine_.Count(EngineOperation::kDisconnect, running), 1);
  EXPECT_EQ(engine_.Count(EngineOperation::kDisconnect, broken), 0) << "a disconnected device is not disconnected again";
  EXPECT_EQ(wave_out_.Closes(), 0) << "the player was never opened";
}

TEST_F(LiveLifecycleTest, StatusSlotFollowsNewLoginsAndSetMsgChannel) {
  const uint8_t first = LoginDevice();
  EXPECT_EQ(State()->status_slot.load(), first);
  const uint8_t second = LoginDevice();
  EXPECT_EQ(State()->status_slot.load(), second);
  SetMsgChannel(first);
  EXPECT_EQ(State()->status_slot.load(), first);
  // 0 is stored like any slot number and leaves no connection selected.
  SetMsgChannel(0);
  EXPECT_EQ(State()->status_slot.load(), 0);
  // The mode is kept as given: 5 stays 5 and is not reduced to 1.
  SetTestMode(5);
  EXPECT_EQ(State()->test_mode.load(), 5);
}

}  // namespace
}  // namespace dvr::test
