// Login of new connections, StartRun, Logout and the login records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "keepbook.h"
#include "live/engine_calls.h"
#include "streamdesk.h"
#include "tests/live/live_fixture.h"

namespace dvr::test {
namespace {

using dvr::test::PrintTo;

using LoginTest = LiveTest;

TEST_F(LoginTest, TakesTheLowestEmptySlotAndAnswersZeroWhenAllAreTaken) {
  // Each login has to give the next number from 1 to 16, which shows that the search starts at the
  // lowest slot.
  for (uint8_t slot = 1; slot <= STREAMDESK_SLOT_COUNT; ++slot) EXPECT_EQ(LoginDevice(), slot);
  LoginParams params = Params();
  EXPECT_EQ(Login(0, window_.handle(), &params, nullptr, 0), 0);
  EXPECT_EQ(engine_.Count(EngineOperation::kConnect), 16) << "the 17th login reaches no engine";

  // Frees a slot in the middle of a full table. The next login must find 5 and not go on from the
  // last number given.
  ASSERT_EQ(Logout(5), 1);
  EXPECT_EQ(Login(0, window_.handle(), &params, nullptr, 0), 5);
}

// One row names the engine call that fails and the answer it gives.
struct EngineFailure {
  const char* name;
  EngineOperation operation;
  int32_t result;
};

class LoginFailureTest : public LiveTest, public testing::WithParamInterface<EngineFailure> {};

TEST_P(LoginFailureTest, LeavesTheSlotEmptyAndReturnsTheEngineResult) {
  // Set for whatever slot the login tries. The calls before the failing one still succeed, so the
  // StartFails rows connect first and fail only after that.
  engine_.SetResult(GetParam().operation, GetParam().result);
  LoginParams params = Params();
  // Login hands the failing answer on unchanged, -5 for ConnectFails and 2 for StartFailsHigh. The
  // last row also shows that a start counts as done with 1 and not with just any nonzero answer.
  EXPECT_EQ(Login(0, window_.handle(), &params, nullptr, 0), GetParam().result);
  EXPECT_EQ(GetLoginParams(1), nullptr);
  // The database and the companion are told about a login only once it has succeeded, so a failed
  // one leaves no trace in either.
  EXPECT_EQ(database_.Count(0), 0);
  EXPECT_EQ(capturist_.InitialCount(), 0);
  EXPECT_EQ(State()->host_window.load(), nullptr) << "a failed login does not take the window";

  engine_.SetResult(GetParam().operation, 1);
  EXPECT_EQ(Login(0, window_.handle(), &params, nullptr, 0), 1) << "the slot is free again";
}

INSTANTIATE_TEST_SUITE_P(Engine, LoginFailureTest,
                         testing::Values(EngineFailure{"ConnectFails", EngineOperation::kConnect, -5},
                                         EngineFailure{"ConnectRefuses", EngineOperation::kConnect, 0},
                                         EngineFailure{"StartFails", EngineOperation::kStart, 0},
                                         EngineFailure{"StartFailsHigh", EngineOperation::kStart, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoginTest, BuildsTheConnectBlockFromTheParams) {
  LoginParams params = Params();
  // Each option has its own value, so two fields swapped on the way into the block would show.
  params.connect_option = 0x11;
  params.second_option = 0x22;
  params.sound_flag = 1;
  params.third_option = 0x33;
  params.picture_option = 0x44;  // a new connection passes 1 instead
  params.device_type = 9;        // filled by the engine, not passed
  std::strcpy(params.camera_title, "not passed");
  ASSERT_EQ(Login(0, window_.handle(), &params, nullptr, 0), 1);

  const auto call = engine_.LastCall(EngineOperation::kConnect);
  ASSERT_TRUE(call.has_value());
  EXPECT_EQ(call->slot, 1);
  EXPECT_EQ(call->arguments.at(2), STREAMDESK_CONNECT_BLOCK_SIZE);
  EXPECT_EQ(call->arguments.at(3), 0);
  // Starts from zeros and fills in only what should be passed. The comparison of the whole block
  // then also catches a device type or camera title that slipped in from the params.
  ConnectBlock expected{};
  std::strcpy(expected.user_name, "admin");
  std::strcpy(expected.password, "secret");
  std::strcpy(expected.address, kDeviceAddress);
  expected.port = kDevicePort;
  expected.connect_option = 0x11;
  expected.second_option = 0x22;
  expected.sound_flag = 1;
  expected.third_option = 0x33;
  expected.picture_option = 1;
  EXPECT_EQ(std::memcmp(call->block.get(), &expected, sizeof expected), 0) << "every other byte is 0";
  // The start goes to the slot that was just connected.
  EXPECT_EQ(engine_.LastCall(EngineOperation::kStart)->slot, 1);
}

TEST_F(LoginTest, KeepsTheBlockAsTheEngineLeftIt) {
  engine_.SetDeviceType(kAnySlot, 27);
  // The hook runs inside the connect call and changes the block there. The values checked below
  // can therefore only come from reading the block after the engine returned, not from the params.
  engine_.SetConnectHook([](int32_t, ConnectBlock& block, int32_t&) {
    block.connect_option = 0x66;
    block.second_option = 0x67;
    block.third_option = 0x55;
    block.picture_option = 9;
    block.channel_count = 4;
  });
  LoginParams params = Params();
  params.third_option = 0x33;
  ASSERT_EQ(Login(0, window_.handle(), &params, nullptr, 0), 1);
  // The third option has three values in play: 0x33 is passed in, 0x55 comes back to the host's
  // record, and the copy the library keeps holds 0.
  EXPECT_EQ(params.third_option, 0x55) << "written back into the host's record";

  const LoginParams* own = GetLoginParams(1);
  ASSERT_NE(own, nullptr);
  EXPECT_STREQ(own->address, kDeviceAddress);
  EXPECT_EQ(own->port, kDevicePort);
  EXPECT_STREQ(own->user_name, "admin");
  EXPECT_STREQ(own->password, "secret");
  EXPECT_EQ(own->connect_option, 0x66);
  EXPECT_EQ(own->second_option, 0x67);
  EXPECT_EQ(own->third_option, 0) << "the library's copy keeps 0";
  EXPECT_EQ(own->picture_option, 9);
  // The host's params left the type at 0; 27 is what the engine reported while connecting.
  EXPECT_EQ(own->device_type, 27);
  EXPECT_EQ(own->title_position, 0);

  ConnectBlock copy{};
  // Hands out the connect block as the engine left it, including values such as the channel count.
  // A null target answers 0, though the slot is taken.
  ASSERT_EQ(GetLoginGetParams(1, &copy), 1);
  EXPECT_EQ(copy.device_type, 27);
  EXPECT_EQ(copy.picture_option, 9);
  EXPECT_EQ(copy.channel_count, 4);
  EXPECT_EQ(GetLoginGetParams(1, nullptr), 0);
  // The connection is named from its slot number, and the companion gets this name when the device
  // gives none.
  EXPECT_EQ(std::string(Connection(1)->name), "Live1");
}

TEST_F(LoginTest, CutsAnOverlongAddressToTheBlockAndKeepsItInTheParams) {
  // The address field of the params is longer than the name fields of the connect block, so this
  // text fits the first and has to be cut for the second.
  const std::string longest(DVR_ADDRESS_FIELD - 1, 'a');  // 32 characters: all the record holds
  LoginParams params = Params();
  std::memcpy(params.address, longest.c_str(), longest.size() + 1);
  // Every byte is filled, so the library has to stop at the size of the field; looking for the end
  // of the text would run on into the fields behind it.
  std::memset(params.user_name, 'u', sizeof params.user_name);  // no terminator at all
  std::memset(params.password, 'p', sizeof params.password);
  ASSERT_EQ(Login(0, window_.handle(), &params, nullptr, 0), 1);

  const auto block = engine_.LastCall(EngineOperation::kConnect)->block;
  // One character less than the field, because the last byte stays free for the terminator. The
  // same holds for user name and password.
  EXPECT_EQ(std::string(block->address), longest.substr(0, LIVE_CONNECT_BLOCK_NAME_FIELD - 1));
  EXPECT_EQ(std::string(block->user_name), std::string(LIVE_CONNECT_BLOCK_NAME_FIELD - 1, 'u'));
  EXPECT_EQ(std::string(block->password), std::string(LIVE_CONNECT_BLOCK_NAME_FIELD - 1, 'p'));
  EXPECT_EQ(block->port, kDevicePort) << "the field after the address is intact";
  // The cut applies to the block alone: the library's own params and the database row keep all 32
  // characters.
  EXPECT_EQ(std::string(GetLoginParams(1)->address), longest);
  EXPECT_EQ(database_.Count(KEEPBOOK_LOG_LOGIN, longest.c_str()), 1);
}

// The first two fields after the name are the input, what the device reports and what the host
// asks for; the rest is the state expected after the login.
struct SoundCase {
  const char* name;
  uint8_t device_sound;
  // A pointer, as in Login itself, so that a row can also leave the choice out with null.
  const int* sound_on;
  int sound_flag;
  uint8_t display_mode;
  int pending_display_command;
  bool takes_audio_slot;
};

// The rows keep the addresses of these two, so they must live as long as the test program and
// cannot be temporaries.
constexpr int kOn = 1;
constexpr int kOff = 0;

class LoginSoundTest : public LiveTest, public testing::WithParamInterface<SoundCase> {};

TEST_P(LoginSoundTest, SetsDisplayModeAudioSlotAndPendingCommand) {
  const SoundCase& sound = GetParam();
  engine_.SetSoundFlag(kAnySlot, sound.device_sound);
  LoginParams params = Params();
  ASSERT_EQ(Login(0, window_.handle(), &params, sound.sound_on, 0), 1);
  const auto connection = Connection(1);
  // The connection keeps 1 or 0 and not the byte of the device: a reported 2 is stored as 0.
  EXPECT_EQ(connection->sound_flag.load(), sound.sound_flag);
  EXPECT_EQ(bHasAudio(1), sound.sound_flag);
  EXPECT_EQ(connection->display_mode.load(), sound.display_mode);
  EXPECT_EQ(connection->pending_display_command.load(), sound.pending_display_command);
  EXPECT_EQ(State()->audio_slot.load(), sound.takes_audio_slot ? 1 : 0);

  StartRun(1, nullptr, nullptr);
  // SoundOff leaves a command pending, so the first StartRun sends the video mode and clears it,
  // and the second sends nothing more. SoundOn has nothing pending, so neither call sends a mode.
  const std::vector<int64_t> expected_modes =
      sound.pending_display_command != 0 ? std::vector<int64_t>{live::kDisplayVideo} : std::vector<int64_t>{};
  EXPECT_EQ(DisplayModesSent(1), expected_modes) << "StartRun sends only a pending mode";
  EXPECT_EQ(connection->pending_display_command.load(), 0);
  StartRun(1, nullptr, nullptr);
  EXPECT_EQ(DisplayModesSent(1), expected_modes) << "and only once";
}

// Sound needs both sides: a device that reports exactly 1 and a host that asks for it. A missing
// choice counts as off. A mode is pending only where the device has sound and the host does not
// want it; without sound there is nothing to switch off.
INSTANTIATE_TEST_SUITE_P(
    Sound, LoginSoundTest,
    testing::Values(SoundCase{"SoundOff", 1, &kOff, 1, live::kDisplayVideo, 1, false},
                    SoundCase{"SoundOnNotGiven", 1, nullptr, 1, live::kDisplayVideo, 1, false},
                    SoundCase{"SoundOn", 1, &kOn, 1, live::kDisplayVideoAndSound, 0, true},
                    SoundCase{"NoSoundDevice", 0, &kOn, 0, live::kDisplayVideo, 0, false},
                    SoundCase{"SoundFlagNotOne", 2, &kOn, 0, live::kDisplayVideo, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoginTest, ANewLoginWithSoundOnTakesTheAudioSlotFromWhoeverHeldIt) {
  engine_.SetSoundFlag(kAnySlot, 1);
  EXPECT_EQ(LoginDevice({.sound = 1, .sound_on = 1}), 1);
  EXPECT_EQ(LoginDevice({.sound = 1, .sound_on = 1}), 2);
  // The audio slot holds a single number, so the second login replaces 1 by 2. Nothing is sent to
  // the first connection.
  EXPECT_EQ(State()->audio_slot.load(), 2);
  EXPECT_EQ(Connection(1)->display_mode.load(), live::kDisplayVideoAndSound) << "the first keeps its mode";
}

// A row gives the type the engine reports and which extra record, if any, the login has to create
// for it.
struct DeviceCase {
  const char* name;
  uint16_t device_type;
  bool title_overlay;
  bool server_extra;
  uint8_t title_position;
};

class LoginDeviceTest : public LiveTest, public testing::WithParamInterface<DeviceCase> {};

TEST_P(LoginDeviceTest, CreatesTheExtraRecordOfTheType) {
  const DeviceCase& device = GetParam();
  const uint8_t slot = LoginDevice({.device_type = device.device_type});
  const auto connection = Connection(slot);
  // A record exists exactly if its pointer is set, so each row also checks that the other types do
  // not get one.
  EXPECT_EQ(connection->title_overlay != nullptr, device.title_overlay);
  EXPECT_EQ(connection->server_extra != nullptr, device.server_extra);
  EXPECT_EQ(GetLoginParams(slot)->title_position, device.title_position);
  EXPECT_EQ(GetLoginParams(slot)->title_switch, 0);
  EXPECT_EQ(GetLoginParams(slot)->camera_title[0], '\0');
  if (connection->title_overlay != nullptr) {
    TitleOverlay expected{};
    expected.view = 1;  // every login of a type-31 recorder shows all four titles
    // Compares the whole record, so any field other than view that does not start at 0 fails.
    EXPECT_EQ(std::memcmp(connection->title_overlay.get(), &expected, sizeof expected), 0);
  }
  if (connection->server_extra != nullptr) {
    EXPECT_EQ(connection->server_extra->enabled, 0);
    EXPECT_EQ(connection->server_extra->selected, 0);
  }
  // Types 24, 25 and 31 ask for their settings; the test engine does not answer.
  const bool reads_settings = device.device_type == 24 || device.device_type == 25 || device.device_type == 31;
  EXPECT_EQ(engine_.Count(EngineOperation::kHttpGet), reads_settings ? 1 : 0);
}

// Type 31 alone gets the title overlay and title position 1, and type 23 alone the server extra.
// Types 24 and 25 get neither record although they ask for their settings, so the two decisions
// are separate.
INSTANTIATE_TEST_SUITE_P(Types, LoginDeviceTest,
                         testing::Values(DeviceCase{"TitleRecorder", 31, true, false, 1},
                                         DeviceCase{"ExtraCamera", 23, false, true, 0},
                                         DeviceCase{"TitledCamera", 24, false, false, 0},
                                         DeviceCase{"OtherCamera", 25, false, false, 0},
                                         DeviceCase{"Recorder", 20, false, false, 0},
                                         DeviceCase{"Unknown", 0, false, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoginTest, TellsTheCompanionAndTheDatabase) {
  ASSERT_EQ(LoginDevice({.address = "10.0.0.7"}), 1);
  // Set between the two logins, so the first device reports no display name and a second option of
  // 0, and the second one a name and 5.
  engine_.SetConnectHook([](int32_t, ConnectBlock& block, int32_t&) {
    std::strcpy(block.display_name, "Front door");
    block.second_option = 5;
  });
  ASSERT_EQ(LoginDevice({.address = "10.0.0.8"}), 2);

  ASSERT_EQ(capturist_.InitialCount(), 2);
  const TestCapturistCall first = capturist_.InitialAt(0);
  EXPECT_EQ(first.slot, 1);
  EXPECT_STREQ(first.address, "10.0.0.7");
  EXPECT_STREQ(first.name, "Live1") << "no display name: the connection name";
  EXPECT_EQ(first.flag, 1) << "second option byte 0";
  const TestCapturistCall second = capturist_.InitialAt(1);
  EXPECT_EQ(second.slot, 2);
  EXPECT_STREQ(second.name, "Front door");
  // The flag tells whether the second option is 0: the first login had 0 and gives 1, this one had
  // 5 and gives 0.
  EXPECT_EQ(second.flag, 0);

  // The rows come in the order of the logins, one for each, and carry the address of the device.
  const std::vector<DatabaseRow> rows = database_.Rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].kind, static_cast<unsigned>(KEEPBOOK_LOG_LOGIN));
  EXPECT_EQ(rows[0].text, "10.0.0.7");
  EXPECT_EQ(rows[1].text, "10.0.0.8");
}

TEST_F(LoginTest, TheWindowOfTheLastLoginThatGaveOneIsKept) {
  EXPECT_EQ(LoginDevice({.with_window = false}), 1);
  EXPECT_EQ(State()->host_window.load(), nullptr);
  EXPECT_EQ(LoginDevice(), 2);
  EXPECT_EQ(State()->host_window.load(), window_.handle());
  // A login without a window succeeds and leaves the stored one alone; it does not reset it to
  // null.
  EXPECT_EQ(LoginDevice({.with_window = false}), 3);
  EXPECT_EQ(State()->host_window.load(), window_.handle());
  EXPECT_EQ(window_.Messages().size(), 0u) << "a login posts nothing";
}

TEST_F(LoginTest, ReloginOfAnEmptySlotAnswersZero) {
  const int zero = 0;
  // A slot other than 0 asks to log that connection in again, which is why the params may be null.
  // Nothing is stored in slot 3, so the call ends before it reaches the engine.
  EXPECT_EQ(Login(3, window_.handle(), nullptr, &zero, 0), 0);
  EXPECT_EQ(engine_.Count(EngineOperation::kConnect), 0);
}

TEST_F(LoginTest, StartRunStoresTheGivenCallbacksAndKeepsThoseNotGiven) {
  FrameSink first;
  FrameSink second;
  const uint8_t slot = LoginDevice();
  TestPicture picture;
  // The engine already delivers for this slot, but the connection is not running yet, so the
  // picture goes to no callback.
  engine_.DeliverPicture(slot, picture.frame());
  EXPECT_EQ(first.Count(), 0) << "no frames before StartRun";

  const DvrFrameCallbackPair first_pair = first.pair();
  const DvrFrameCallbackPair second_pair = second.pair();
  StartRun(slot, &first_pair, &second_pair);
  EXPECT_EQ(Connection(slot)->running.load(), 1);
  engine_.DeliverPicture(slot, picture.frame());
  // Null pairs leave the stored callbacks in place, so the next picture still goes to first and
  // brings its count to 2.
  StartRun(slot, nullptr, nullptr);
  engine_.DeliverPicture(slot, picture.frame());
  EXPECT_EQ(first.Count(), 2);
  EXPECT_EQ(second.Count(), 0) << "the second callback is kept, never called";
  EXPECT_EQ(Connection(slot)->second_callback.user, second_pair.user);

  // A pair that is given replaces the stored one, so the fourth picture goes to second. Its count
  // of 1 comes from here and not from its earlier place as the second callback.
  StartRun(slot, &second_pair, nullptr);
  engine_.DeliverPicture(slot, picture.frame());
  EXPECT_EQ(second.Count(), 1);
  StartRun(9, &first_pair, nullptr);  // empty slot: nothing
  EXPECT_EQ(Connection(9), nullptr);
}

TEST_F(LoginTest, LogoutDisconnectsLogsAndEmptiesTheSlot) {
  engine_.SetSoundFlag(kAnySlot, 1);
  const uint8_t slot = LoginDevice({.sound = 1, .sound_on = 1});
  const LoginParams* params = GetLoginParams(slot);
  ASSERT_NE(params, nullptr);
  EXPECT_EQ(State()->audio_slot.load(), slot);

  EXPECT_EQ(Logout(slot), 1);
  EXPECT_EQ(GetLoginParams(slot), nullptr);
  EXPECT_EQ(engine_.Count(EngineOperation::kDisconnect, slot), 1);
  EXPECT_EQ(database_.Count(KEEPBOOK_LOG_LOGOUT, kDeviceAddress), 1);
  // This connection held the sound, so its logout has to give the audio slot back. Otherwise the
  // slot number would stay there for the next device that logs in.
  EXPECT_EQ(State()->audio_slot.load(), 0);
  EXPECT_EQ(window_.Messages().size(), 0u) << "no message is posted";
  // An empty slot and a number past the table both answer 0 and stop before the engine, so the
  // count of disconnects stays at 1.
  EXPECT_EQ(Logout(slot), 0);
  EXPECT_EQ(Logout(17), 0);
  EXPECT_EQ(engine_.Count(EngineOperation::kDisconnect), 1);
}

TEST_F(LoginTest, LogoutOfAnotherSlotKeepsTheAudioSlot) {
  engine_.SetSoundFlag(kAnySlot, 1);
  const uint8_t with_sound = LoginDevice({.sound = 1, .sound_on = 1});
  // Logs in without asking for sound, so the audio slot is still with the first connection when
  // this one leaves.
  const uint8_t other = LoginDevice();
  EXPECT_EQ(Logout(other), 1);
  EXPECT_EQ(State()->audio_slot.load(), with_sound);
}

TEST_F(LoginTest, SetLoginParamsChangesOnlyAddressAndPort) {
  const uint8_t slot = LoginDevice();
  LoginParams change = Params("192.168.7.9");
  change.port = 554;
  // Changed on purpose next to address and port: the user name must come out as admin, so the
  // record is not copied as a whole.
  std::strcpy(change.user_name, "other");
  EXPECT_EQ(SetLoginParams(slot, &change), 1);
  EXPECT_STREQ(GetLoginParams(slot)->address, "192.168.7.9");
  EXPECT_EQ(GetLoginParams(slot)->port, 554);
  EXPECT_STREQ(GetLoginParams(slot)->user_name, "admin");
  EXPECT_EQ(SetLoginParams(slot, nullptr), 0);
  // The next slot is empty, so there is no record to change and the answer is 0, the same as for
  // null params.
  EXPECT_EQ(SetLoginParams(slot + 1, &change), 0);
}

}  // namespace
}  // namespace dvr::test
