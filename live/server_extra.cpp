/*
 * Changes the enabled value and selected flags of type-23 cameras and tells the engine about them.
 * SetServerExtra picks a helper by kind; the helpers find cameras through the connection table and
 * send server commands for them. A selection travels as one mask of slot bits, and the three
 * selecting helpers set flags only after the engine accepts that mask.
 */
#include "live/server_extra.h"

#include <atomic>
#include <memory>

#include "live/connection_table.h"
#include "live/device_codes.h"
#include "live/engine_calls.h"
#include "live/live_connection.h"
#include "live/live_state.h"

namespace dvr::live {

namespace {

bool IsExtraCamera(const LiveConnection& connection) {
  return connection.login_params.device_type == kServerExtraCamera && connection.server_extra != nullptr;
}

// The connection of slot when it is a type-23 camera with its ServerExtra.
std::shared_ptr<LiveConnection> FindExtraCamera(unsigned slot) {
  // The returned shared_ptr keeps the connection, and so its ServerExtra, alive while the caller
  // works on it.
  std::shared_ptr<LiveConnection> connection = FindConnection(slot);
  return connection != nullptr && IsExtraCamera(*connection) ? connection : nullptr;
}

template <typename Visit>
void ForEachExtraCamera(Visit visit) {
  ForEachConnection([&visit](LiveConnection& connection, unsigned slot) {
    if (IsExtraCamera(connection)) visit(*connection.server_extra, slot);
  });
}

// The fields are plain integers shared between threads; a direct access alongside these atomic
// ones would be a data race.
std::atomic_ref<int32_t> Enabled(ServerExtra& extra) { return std::atomic_ref(extra.enabled); }
std::atomic_ref<int32_t> Selected(ServerExtra& extra) { return std::atomic_ref(extra.selected); }

bool SelectConnections(const LiveState& state, uint32_t mask) {
  return EngineServerCommand(state.engine, 0, kServerCommandSelectConnections, static_cast<int32_t>(mask)) ==
         kEngineDone;
}

// Every type-23 camera is selected exactly when it is in slot.
void SelectOnly(unsigned slot) {
  ForEachExtraCamera([slot](ServerExtra& extra, unsigned n) { Selected(extra).store(n == slot ? 1 : 0); });
}

int SetEnabled(const LiveState& state, unsigned slot, int32_t value) {
  const std::shared_ptr<LiveConnection> connection = FindExtraCamera(slot);
  if (connection == nullptr) return 0;
  ServerExtra& extra = *connection->server_extra;
  // Stored before the checks below, so the value stays even when the call then returns 0.
  Enabled(extra).store(value);
  if (connection->disconnected.load() != 0) return 0;
  if (EngineServerCommand(state.engine, static_cast<int32_t>(slot), kServerCommandSetExtraEnabled, value) !=
      kEngineDone) {
    return 0;
  }
  if (value != 0) return 1;
  Selected(extra).store(0);
  return SelectConnections(state, 0) ? 1 : 0;
}

int SelectOne(const LiveState& state, unsigned slot) {
  if (!SelectConnections(state, SlotBit(slot))) return 0;
  SelectOnly(slot);
  return 1;
}

// With cameras enabled in slots 1 and 4, the mask is SlotBit(1) | SlotBit(4).
int SelectEveryEnabled(const LiveState& state) {
  uint32_t mask = 0;
  ForEachExtraCamera([&mask](ServerExtra& extra, unsigned n) {
    if (Enabled(extra).load() != 0) mask |= SlotBit(n);
  });
  if (!SelectConnections(state, mask)) return 0;
  // Tests the mask rather than reading enabled again, so the flags set match what the engine was
  // told even if enabled changed in between.
  ForEachExtraCamera([mask](ServerExtra& extra, unsigned n) {
    if ((mask & SlotBit(n)) != 0) Selected(extra).store(1);
  });
  return 1;
}

int SelectOneIfEnabled(const LiveState& state, unsigned slot) {
  const std::shared_ptr<LiveConnection> connection = FindExtraCamera(slot);
  const bool enabled = connection != nullptr && Enabled(*connection->server_extra).load() != 0;
  if (!SelectConnections(state, enabled ? SlotBit(slot) : 0)) return 0;
  SelectOnly(slot);
  return 1;
}

}  // namespace

int SetServerExtra(uint8_t slot, uint8_t kind, const int* value) {
  const std::shared_ptr<LiveState> state = CurrentLiveState();
  if (state == nullptr) return 0;
  switch (kind) {
    case kServerExtraSetEnabled:
      return value == nullptr ? 0 : SetEnabled(*state, slot, *value);
    case kServerExtraSelectOne:
      return SelectOne(*state, slot);
    case kServerExtraSelectEnabled:
      if (value == nullptr) return 0;
      // A nonzero value ignores slot; zero limits the selection to slot.
      return *value != 0 ? SelectEveryEnabled(*state) : SelectOneIfEnabled(*state, slot);
    default:
      return 0;
  }
}

}  // namespace dvr::live
