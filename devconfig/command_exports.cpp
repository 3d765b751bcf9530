/*
 * Turns PTZ moves and recorder key codes into device commands for a logged-in slot. The PTZ path
 * fills a serial request and hands it to RunCommand. The key path may first change the stored
 * overlay view, then takes one of three routes: a channel switch, the master serial command or the
 * engine's server command.
 */
#include "devconfig/command_exports.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "config_commands.h"
#include "devconfig/config_exports.h"
#include "live/connection_table.h"
#include "live/device_codes.h"
#include "live/engine_calls.h"
#include "live/live_connection.h"
#include "live/live_state.h"

namespace dvr::devconfig {
namespace {

constexpr int32_t kSerialPtzCommand = 5;
constexpr int32_t kMasterSerialCommand = 7;
constexpr int32_t kShowChannelCommand = 8;
constexpr uint8_t kPlainSerialMode = 1;
constexpr int32_t kHighestPtzChannel = LIVE_PTZ_CHANNELS;
// The engine's recorder command code of ServerCommand.
constexpr int32_t kServerCommandRecorderKey = 2;
// Keys of the type-31 recorder that change its view: 0..3 one channel, 18
// all four.
constexpr int32_t kLastSingleViewKey = 3;
constexpr int32_t kAllChannelsViewKey = 18;
constexpr uint8_t kFirstSingleView = 2;
constexpr uint8_t kAllChannelsView = 1;
constexpr int32_t kHighestSwitchableChannel = 15;

// The returned pointer keeps the connection alive while the caller uses it. Null covers both an
// empty slot and a missing login.
std::shared_ptr<live::LiveConnection> LoggedIn(uint8_t slot) {
  std::shared_ptr<live::LiveConnection> connection = live::FindConnection(slot);
  if (connection == nullptr || connection->logged_in.load() == 0) return nullptr;
  return connection;
}

void SetView(live::LiveConnection& connection, uint8_t view) {
  if (connection.title_overlay == nullptr) return;
  std::lock_guard lock(connection.motion_lock);
  std::atomic_ref(connection.title_overlay->view).store(view);
}

}  // namespace

int32_t SendPtzCommandOn(uint8_t slot, int32_t channel, uint8_t command, uint8_t speed) {
  if (LoggedIn(slot) == nullptr || channel < 0 || channel > kHighestPtzChannel) return 0;
  SerialPtzRequest request{};
  request.channel = channel;
  request.speed = speed;
  request.command = command;
  request.mode = kPlainSerialMode;
  return RunCommand(slot, kSerialPtzCommand, &request);
}

int32_t SendDvrCommandOn(uint8_t slot, int32_t command, const int32_t* select) {
  const std::shared_ptr<live::LiveConnection> connection = LoggedIn(slot);
  if (connection == nullptr) return 0;
  // The block is copied under its mutex, so the lock is not held during the requests below.
  ConnectBlock block;
  {
    std::lock_guard lock(connection->block_mutex);
    block = connection->connect_block;
  }
  int32_t code = command;
  bool view_command = false;
  if (block.device_type == live::kTitleOverlayRecorder && code >= 0) {
    if (code <= kLastSingleViewKey) {
      // Key 2 stores view 4 and goes on as code 3. Key 18 stores view 1 and goes on as code 0.
      SetView(*connection, static_cast<uint8_t>(kFirstSingleView + code));
      code += 1;
      view_command = true;
    } else if (code == kAllChannelsViewKey) {
      SetView(*connection, kAllChannelsView);
      code = 0;
      view_command = true;
    }
  }
  const bool switch_asked = select != nullptr && *select != 0;
  if (block.dvr_command_value != 0 && code >= 0 && code <= kHighestSwitchableChannel && switch_asked) {
    // Channels count from 1 here: where no view applies, code 4 asks for channel 5. This route
    // needs a nonzero select and a nonzero dvr_command_value.
    int32_t channel = code + 1;
    return RunCommand(slot, kShowChannelCommand, &channel);
  }
  if (!view_command) return RunCommand(slot, kMasterSerialCommand, &code);
  // Only an engine answer of exactly 1 counts as success.
  return live::EngineServerCommand(connection->state->engine, slot, kServerCommandRecorderKey, code) == 1 ? 1 : 0;
}

}  // namespace dvr::devconfig
