// SetServerExtraParam and the ServerExtra of type-23 cameras after a relogin.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "live/engine_calls.h"
#include "live/host_messages.h"
#include "streamdesk.h"
#include "tests/live/live_fixture.h"

namespace dvr::test {
namespace {

using dvr::test::PrintTo;

using Command = std::array<int64_t, 3>;  // slot, code, value

// Checks SetServerExtraParam through three results: its return value, the commands that reached
// the test engine, and the enabled and selected fields of the camera. Camera logs in a device of
// the type that has a ServerExtra, and Extra gives the live record, so a test can preset its state
// without sending a command. ScriptCommands decides how the engine answers, and Commands reads
// back what was sent, in order.
class ServerExtraTest : public LiveTest {
 protected:
  uint8_t Camera() { return LoginDevice({.device_type = kExtraCameraType}); }
  // Dereferences server_extra unchecked, so slot must belong to a device logged in with
  // kExtraCameraType.
  ServerExtra& Extra(uint8_t slot) { return *Connection(slot)->server_extra; }

  // Scripts ServerCommand's result per operation code (1 when not given).
  void ScriptCommands(std::map<int32_t, int32_t> results) {
    // The hook holds its own copy of the map, since it runs after this function has returned and
    // the parameter is gone.
    engine_.SetServerCommandHook([results](int32_t, int32_t code, int32_t) {
      const auto found = results.find(code);
      return found == results.end() ? 1 : found->second;
    });
  }

  std::vector<Command> Commands() const {
    std::vector<Command> commands;
    for (const EngineCall& call : engine_.Calls(EngineOperation::kServerCommand)) {
      commands.push_back({call.arguments.at(0), call.arguments.at(1), call.arguments.at(2)});
      // The last two arguments must be 0 in each command, so a test that reads the list checks
      // them too. EXPECT is used because ASSERT cannot be used in a function that returns a value.
      EXPECT_EQ(call.arguments.at(3), 0);
      EXPECT_EQ(call.arguments.at(4), 0);
    }
    return commands;
  }
};

TEST_F(ServerExtraTest, SettingTheEnabledValueNeedsATypeTwentyThreeCamera) {
  const uint8_t recorder = LoginDevice();
  const int value = 1;
  EXPECT_EQ(SetServerExtraParam(recorder, 1, &value), 0);
  // The slot after the recorder must still be free here, so the camera is logged in only below.
  EXPECT_EQ(SetServerExtraParam(recorder + 1, 1, &value), 0);
  const uint8_t camera = Camera();
  EXPECT_EQ(SetServerExtraParam(camera, 1, nullptr), 0);
  EXPECT_EQ(SetServerExtraParam(camera, 3, nullptr), 0);
  // 0 and 4 lie just outside the kinds 1 to 3, and 255 is the largest uint8_t. The value pointer
  // is valid, so the kind alone causes the refusal.
  for (const int kind : {0, 4, 255}) EXPECT_EQ(SetServerExtraParam(camera, static_cast<uint8_t>(kind), &value), 0);
  EXPECT_TRUE(Commands().empty());
}

// One call with kind 1: the engine's answers to the two possible commands, and how many of those
// commands must be sent.
struct EnableCase {
  const char* name;
  int value;
  int32_t set_result;
  int32_t select_result;
  int expected;
  int32_t selected_after;
  size_t commands;
};

class ServerExtraEnableTest : public ServerExtraTest, public testing::WithParamInterface<EnableCase> {};

TEST_P(ServerExtraEnableTest, StoresTheValueAndSendsIt) {
  const EnableCase& test = GetParam();
  const uint8_t slot = Camera();
  // Starts at 1, so that a case which clears the selection can be told from one that leaves it
  // alone.
  Extra(slot).selected = 1;
  ScriptCommands({{live::kServerCommandSetExtraEnabled, test.set_result},
                  {live::kServerCommandSelectConnections, test.select_result}});
  EXPECT_EQ(SetServerExtraParam(slot, 1, &test.value), test.expected);
  // The value is stored even when the engine refuses it, as in OnRefused, where enabled becomes 5
  // although the call returns 0.
  EXPECT_EQ(Extra(slot).enabled, test.value);
  EXPECT_EQ(Extra(slot).selected, test.selected_after);
  // The longest sequence a case can produce; the comparison takes its first test.commands entries.
  // "On" sends only the value, while "Off" goes on to send selection mask 0.
  const std::vector<Command> expected = {Command{slot, 3, test.value}, Command{0, 4, 0}};
  EXPECT_EQ(Commands(), std::vector<Command>(expected.begin(), expected.begin() + test.commands));
}

// Only an answer of exactly 1 counts as accepted: OffRefused gets 2, so the select command is not
// sent and selected stays 1. In OffSelectRefused the second command is sent and refused, and
// selected still drops to 0 while the call returns 0.
INSTANTIATE_TEST_SUITE_P(Kind1, ServerExtraEnableTest,
                         testing::Values(EnableCase{"On", 5, 1, 1, 1, 1, 1},
                                         EnableCase{"OnRefused", 5, 0, 1, 0, 1, 1},
                                         EnableCase{"Off", 0, 1, 1, 1, 0, 2},
                                         EnableCase{"OffSelectRefused", 0, 1, 0, 0, 0, 2},
                                         EnableCase{"OffRefused", 0, 2, 1, 0, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServerExtraTest, ADisconnectedCameraKeepsTheValueAndAnswersZero) {
  ParkReloginWorker();
  const uint8_t slot = Camera();
  // Set after the login, which must succeed; from here on, a connect attempt fails and the camera
  // stays disconnected.
  engine_.SetResult(EngineOperation::kConnect, 0);
  engine_.ReportError(slot, -1);
  const int value = 7;
  EXPECT_EQ(SetServerExtraParam(slot, 1, &value), 0);
  EXPECT_EQ(Extra(slot).enabled, 7);
  EXPECT_TRUE(Commands().empty());
}

// Cameras in slots 1, 2 and 4 (enabled 1, 0 and 3), a recorder in slot 3.
class ServerExtraSelectTest : public ServerExtraTest {
 protected:
  // Relies on logins filling the slots in order from 1. Slot 2 starts selected but not enabled, so
  // the state before a call is {0, 1, 0}.
  void SetUp() override {
    for (uint16_t type : {kExtraCameraType, kExtraCameraType, kRecorderType, kExtraCameraType}) {
      LoginDevice({.device_type = type});
    }
    Extra(1).enabled = 1;
    Extra(2).enabled = 0;
    Extra(4).enabled = 3;
    Extra(2).selected = 1;
  }
  std::array<int32_t, 3> Selected() { return {Extra(1).selected, Extra(2).selected, Extra(4).selected}; }
};

struct SelectCase {
  const char* name;
  uint8_t slot;
  uint8_t kind;
  int value;
  // Bit slot - 1 stands for a slot: slot 2 gives 0b10, and slots 1 and 4 together give 0b1001.
  int64_t mask;
  std::array<int32_t, 3> selected;  // of the cameras in slots 1, 2 and 4
};

class ServerExtraSelectionTest : public ServerExtraSelectTest, public testing::WithParamInterface<SelectCase> {};

TEST_P(ServerExtraSelectionTest, SelectsThroughTheEngine) {
  const SelectCase& test = GetParam();
  EXPECT_EQ(SetServerExtraParam(test.slot, test.kind, &test.value), 1);
  EXPECT_EQ(Commands(), (std::vector<Command>{{0, 4, test.mask}}));
  EXPECT_EQ(Selected(), test.selected);
}

// The command is sent once, and after the refusal the selected fields still hold what SetUp gave
// them.
TEST_P(ServerExtraSelectionTest, ChangesNothingWhenTheEngineRefuses) {
  const SelectCase& test = GetParam();
  ScriptCommands({{live::kServerCommandSelectConnections, 0}});
  EXPECT_EQ(SetServerExtraParam(test.slot, test.kind, &test.value), 0);
  EXPECT_EQ(Commands().size(), 1u);
  EXPECT_EQ(Selected(), (std::array<int32_t, 3>{0, 1, 0}));
}

// Kind 2 sends the bit of the given slot, even for the recorder in slot 3. Kind 3 looks at
// enabled: with value 1 it takes slots 1 and 4, whose values 1 and 3 both count as on.
// OneNotEnabled and NoneBySlotZero both send mask 0, but the first leaves slot 2 marked as
// selected and the second clears it.
INSTANTIATE_TEST_SUITE_P(
    Kinds2And3, ServerExtraSelectionTest,
    testing::Values(SelectCase{"OneCamera", 2, 2, 0, 0b10, {0, 1, 0}},
                    SelectCase{"OneByNoSlot", 0, 2, 0, 0, {0, 0, 0}},
                    SelectCase{"OneRecorder", 3, 2, 0, 0b100, {0, 0, 0}},
                    SelectCase{"EveryEnabled", 0, 3, 1, 0b1001, {1, 1, 1}},
                    SelectCase{"OneEnabled", 1, 3, 0, 0b1, {1, 0, 0}},
                    SelectCase{"OneNotEnabled", 2, 3, 0, 0, {0, 1, 0}},
                    SelectCase{"NoneBySlotZero", 0, 3, 0, 0, {0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReloginExtraCase {
  const char* name;
  int32_t enabled;
  int32_t selected;
  int32_t engine_enabled;  // what the engine leaves at block offset 488; -1: as sent
  int32_t enabled_after;
  intptr_t posted;  // lParam of 2044; -1: none
};

class ServerExtraReloginTest : public ServerExtraTest, public testing::WithParamInterface<ReloginExtraCase> {};

TEST_P(ServerExtraReloginTest, FollowsTheEngineAndTellsTheHost) {
  const ReloginExtraCase& test = GetParam();
  const uint8_t slot = Camera();
  Extra(slot).enabled = test.enabled;
  Extra(slot).selected = test.selected;
  engine_.SetConnectHook([&test](int32_t, ConnectBlock& block, int32_t&) {
    // Changes the block only in a relogin, and only when the case names a value; -1 leaves the
    // field as it was sent.
    if (block.relogin_marker == 1 && test.engine_enabled >= 0) block.server_extra_enabled = test.engine_enabled;
  });
  engine_.ReportError(slot, -1);
  ASSERT_TRUE(WaitForRelogins());
  ASSERT_EQ(window_.Count(live::kMessageReloginDone), 1);

  const ConnectBlock& sent = *engine_.LastCall(EngineOperation::kConnect, slot)->block;
  // The block carries 0 or 1, not the stored number: enabled 5 goes out as 1. The recorded call
  // shows the block before the hook changed it, so EngineDisables still expects 1 here.
  EXPECT_EQ(sent.server_extra_enabled, test.enabled != 0 ? 1 : 0);
  EXPECT_EQ(sent.server_extra_selected, test.selected != 0 ? 1 : 0);
  // The stored value changes only when the engine's answer differs in being on or off.
  // StaysEnabled keeps its 5 rather than taking the 1 from the block, and EngineEnables goes from
  // 0 to 1.
  EXPECT_EQ(Extra(slot).enabled, test.enabled_after);
  const std::vector<PostedMessage> extra = window_.Messages(live::kMessageServerExtra);
  if (test.posted < 0) {
    EXPECT_TRUE(extra.empty());
    return;
  }
  ASSERT_EQ(extra.size(), 1u);
  EXPECT_EQ(extra[0].wparam, slot);
  EXPECT_EQ(extra[0].lparam, test.posted);
  const std::vector<PostedMessage> all = window_.Messages();
  EXPECT_EQ(all.back().message, live::kMessageServerExtra) << "after 2025";
}

INSTANTIATE_TEST_SUITE_P(Relogin, ServerExtraReloginTest,
                         testing::Values(ReloginExtraCase{"StaysEnabled", 5, 1, -1, 5, -1},
                                         ReloginExtraCase{"EngineDisables", 5, 0, 0, 0, 0},
                                         ReloginExtraCase{"EngineEnables", 0, 0, 1, 1, 1},
                                         ReloginExtraCase{"StaysDisabled", 0, 1, -1, 0, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dvr::test
