#include "live/login.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <utility>

#include "capturist.h"
#include "common/text.h"
#include "live/connection_table.h"
#include "live/database_log.h"
#include "live/device_codes.h"
#include "live/engine_calls.h"
#include "live/host_messages.h"
#include "live/live_connection.h"
#include "live/live_state.h"
#include "live/login_device_reads.h"
#include "live/login_settings.h"

namespace dvr::live {

namespace {

// ConnectBlock picture option byte of a new connection.
constexpr uint8_t kNewConnectionPictureOption = 1;
// Set in the block by a relogin only; a new login leaves the field at 0.
constexpr uint8_t kReloginMarker = 1;
constexpr uint8_t kDeviceDeliversSound = 1;
constexpr uint8_t kTitleViewAll = 1;

// The fields a new login and a relogin both take from a LoginParams. Texts
// are cut to the block's fields (the address to 31 characters).
void FillConnectBlock(const LoginParams& params, ConnectBlock& block) {
  CopyText(block.user_name, sizeof block.user_name, params.user_name);
  CopyText(block.password, sizeof block.password, params.password);
  CopyText(block.address, sizeof block.address, params.address);
  block.port = params.port;
  block.connect_option = params.connect_option;
  block.second_option = params.second_option;
  block.sound_flag = params.sound_flag;
  block.third_option = params.third_option;
}

// 1 when both Connect and Start succeeded, else the failing result.
int32_t ConnectAndStart(LiveEngine* engine, unsigned slot, ConnectBlock& block) {
  const int32_t connected = EngineConnect(engine, static_cast<int32_t>(slot), &block);
  // Start is tried only after a successful Connect. Without an engine EngineConnect returns 0, so
  // the login as a whole gives 0.
  if (connected != kEngineDone) return connected;
  return EngineStart(engine, static_cast<int32_t>(slot));
}

// The connection's LoginParams after a first connect: the block as the
// engine left it. The address is the host's own (up to 32 characters), of
// which the block holds a cut copy.
void FillOwnLoginParams(LiveConnection& connection, const LoginParams& params, const ConnectBlock& block) {
  std::lock_guard lock(connection.params_mutex);
  LoginParams& own = connection.login_params;
  // Cleared first, so fields not copied below start at zero rather than with old values.
  own = LoginParams{};
  CopyText(own.user_name, sizeof own.user_name, block.user_name);
  CopyText(own.password, sizeof own.password, block.password);
  CopyText(own.address, sizeof own.address, params.address);
  own.port = block.port;
  own.connect_option = block.connect_option;
  own.second_option = block.second_option;
  own.sound_flag = block.sound_flag;
  // Kept because a relogin sends this option again, instead of the constant used for a new
  // connection.
  own.picture_option = block.picture_option;
  own.device_type = block.device_type;
}

void StoreConnectBlock(LiveConnection& connection, const ConnectBlock& block) {
  std::lock_guard lock(connection.block_mutex);
  connection.connect_block = block;
}

// Chooses between three cases. A sound_flag other than 1 in the block means no sound. With sound
// wanted by the host, slot 2 for example becomes the audio slot and its mode changes from 2 to 3.
// With sound available but not wanted, the mode stays at video and a display command is left
// pending.
void SetUpSound(LiveState& state, LiveConnection& connection, uint8_t slot, const ConnectBlock& block,
                const int* sound_on) {
  if (block.sound_flag != kDeviceDeliversSound) {
    connection.sound_flag.store(0);
    return;
  }
  connection.sound_flag.store(1);
  if (sound_on != nullptr && *sound_on != 0) {
    state.audio_slot.store(slot);
    connection.display_mode.store(kDisplayVideoAndSound);
    return;
  }
  connection.pending_display_command.store(1);
}

void TellCompanion(const LiveState& state, const LiveConnection& connection, uint8_t slot,
                   const ConnectBlock& block) {
  const auto initial = platform::FindFunction<CapturistInitialFunction>(state.companion_module, "Initial");
  if (initial == nullptr) return;
  char address[DVR_ADDRESS_FIELD];
  // CopyAddress takes params_mutex itself, and that mutex is not recursive, so this call must stay
  // outside the locked block below.
  connection.CopyAddress(address);
  char display_name[LIVE_DISPLAY_NAME_FIELD];
  CopyText(display_name, sizeof display_name, block.display_name);
  // A device without a display name is shown under the connection's own name, such as Live3, so
  // the name has to be set before this function runs.
  if (display_name[0] == '\0') CopyText(display_name, sizeof display_name, connection.name);
  int second_option_clear = 0;
  {
    std::lock_guard lock(connection.params_mutex);
    // Inverted on purpose of the argument: a second_option of 0 is passed as 1, any other value as
    // 0.
    second_option_clear = connection.login_params.second_option == 0 ? 1 : 0;
  }
  // Called after the lock is released, so companion code does not run while params_mutex is held.
  initial(slot, address, display_name, second_option_clear);
}

// What every successful login and relogin ends with.
int FinishLogin(const LiveState& state, LiveConnection& connection, unsigned slot, const ConnectBlock& block) {
  if (block.device_type == kTitleOverlayRecorder && connection.title_overlay != nullptr) {
    std::atomic_ref(connection.title_overlay->view).store(kTitleViewAll);
  }
  LogLogin(state, connection);
  // Each login arms the time sync again (a device that was away may have
  // lost its clock); a StartRun that only swaps the callbacks does not.
  connection.time_sync_done.store(0);
  connection.logged_in.store(1);
  connection.disconnected.store(0);
  connection.stall_reported.store(0);
  connection.relogin_passes.store(0);
  connection.slow_retry.store(0);
  return static_cast<int>(slot);
}

// Type 23 after a relogin: the enabled value follows what the engine left in
// the block, and the host hears of every change.
void FollowServerExtra(const LiveState& state, LiveConnection& connection, unsigned slot,
                       const ConnectBlock& block) {
  if (block.device_type != kServerExtraCamera || connection.server_extra == nullptr) return;
  std::atomic_ref enabled(connection.server_extra->enabled);
  const bool engine_enabled = block.server_extra_enabled != 0;
  // Example: with enabled 1 and a block value of 0, enabled becomes 0 and the host gets a message
  // with lParam 0. The opposite case below sends 1, and equal values send nothing.
  if (enabled.load() != 0 && !engine_enabled) {
    enabled.store(0);
    PostToHost(state, kMessageServerExtra, slot, 0);
    return;
  }
  if (enabled.load() == 0 && engine_enabled) {
    enabled.store(1);
    PostToHost(state, kMessageServerExtra, slot, 1);
  }
}

}  // namespace

// Returns the new slot, 0 when no slot is free, or the engine's failing result. The slot is
// reserved up front because the engine needs its number to connect; the reservation must end in
// either CancelReservation or PublishConnection.
int LoginNewConnection(const std::shared_ptr<LiveState>& state, HostWindow* window, LoginParams& params,
                       const int* sound_on, uint16_t volume) {
  const uint8_t slot = ReserveLowestEmptySlot();
  if (slot == 0) return 0;
  auto connection = std::make_shared<LiveConnection>(state);
  // There is one player for the whole library, so this volume also applies to the sound of other
  // connections.
  state->audio.SetVolume(volume);

  ConnectBlock block{};
  FillConnectBlock(params, block);
  block.picture_option = kNewConnectionPictureOption;
  const int32_t started = ConnectAndStart(state->engine, slot, block);
  if (started != kEngineDone) {
    CancelReservation(slot);
    return started;
  }
  // Has to come before SetUpSound, which may set the command to 1.
  connection->pending_display_command.store(0);
  // Hands the option, as the engine left it, back in the caller's own record.
  params.third_option = block.third_option;

  FillOwnLoginParams(*connection, params, block);
  PrepareDeviceAtLogin(*connection);
  ReadDeviceSettingsAtLogin(*state, *connection, slot, params);
  // Slot 3 gives Live3. TellCompanion below may use this name.
  std::snprintf(connection->name, sizeof connection->name, kConnectionNameFormat, slot);
  StoreConnectBlock(*connection, block);

  // A login without a window keeps the one already known.
  if (window != nullptr) state->host_window.store(window);
  // Status messages follow the latest new login until SetStatusSlot chooses another slot.
  state->status_slot.store(slot);
  // The starting mode; SetUpSound may raise it to video and sound, so it must run afterwards.
  connection->display_mode.store(kDisplayVideo);
  SetUpSound(*state, *connection, slot, block, sound_on);
  TellCompanion(*state, *connection, slot, block);
  const int result = FinishLogin(*state, *connection, slot, block);
  // Comes last: other threads find the connection through the table, and after the move this
  // function no longer holds it.
  PublishConnection(slot, std::move(connection));
  return result;
}

// Returns the slot, 0 when the slot has no connection of this state, or the engine's failing
// result. A failed attempt leaves the stored parameters, the block and the flags as they were.
int LoginExistingConnection(LiveState& state, unsigned slot) {
  const std::shared_ptr<LiveConnection> connection = FindConnection(slot);
  // The comparison rejects a connection that belongs to a different LiveState than the one passed
  // in.
  if (connection == nullptr || connection->state.get() != &state) return 0;

  ConnectBlock block{};
  {
    // One lock covers the whole copy, so an address and port changed by another thread cannot be
    // mixed with older values.
    std::lock_guard lock(connection->params_mutex);
    FillConnectBlock(connection->login_params, block);
    block.picture_option = connection->login_params.picture_option;
    block.relogin_marker = kReloginMarker;
    if (connection->login_params.device_type == kServerExtraCamera && connection->server_extra != nullptr) {
      // Any nonzero value is sent to the engine as 1.
      block.server_extra_enabled = std::atomic_ref(connection->server_extra->enabled).load() != 0 ? 1 : 0;
      block.server_extra_selected = std::atomic_ref(connection->server_extra->selected).load() != 0 ? 1 : 0;
    }
  }
  const int32_t started = ConnectAndStart(state.engine, slot, block);
  if (started != kEngineDone) return started;

  {
    // Only these three options are taken over from the engine; the address, port and user data
    // stay as stored.
    std::lock_guard lock(connection->params_mutex);
    connection->login_params.connect_option = block.connect_option;
    connection->login_params.second_option = block.second_option;
    connection->login_params.sound_flag = block.sound_flag;
  }
  StoreConnectBlock(*connection, block);
  // Posted after the options above are stored. The lParam points at the connection's own
  // LoginParams, not at a copy, so it is valid only while the connection exists.
  PostToHost(state, kMessageReloginDone, slot, reinterpret_cast<intptr_t>(&connection->login_params));
  FollowServerExtra(state, *connection, slot, block);
  return FinishLogin(state, *connection, slot, block);
}

}  // namespace dvr::live
