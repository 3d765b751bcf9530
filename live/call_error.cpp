/*
 * Reacts to the engine's error codes for a connection. HandleCallError finds the connection and
 * runs the handler that the code table names. The two break handlers first mark the connection as
 * down, then log and post the break, and last ask the relogin worker to restore it; the two stall
 * handlers only post a message.
 */
#include "live/call_error.h"

#include <cstdint>
#include <memory>
#include <mutex>

#include "live/connection_table.h"
#include "live/database_log.h"
#include "live/host_messages.h"
#include "live/live_connection.h"
#include "live/live_state.h"

namespace dvr::live {

namespace {

void ReportBreak(LiveState& state, LiveConnection& connection, unsigned slot) {
  LogLogout(state, connection);
  PostToHost(state, kMessageConnectionBroken, slot, reinterpret_cast<intptr_t>(&connection.login_params));
}

void HandleBreakStoppingFrames(LiveState& state, LiveConnection& connection, unsigned slot) {
  connection.logged_in.store(0);
  connection.running.store(0);
  // Cleared before disconnected is set: SendDisplayMode marks the command pending once it sees
  // disconnected, and clearing afterwards could wipe out such a fresh mark.
  connection.pending_display_command.store(0);
  connection.relogin_passes.store(0);
  connection.slow_retry.store(0);
  connection.disconnected.store(1);
  ReportBreak(state, connection, slot);
  // The retry timetable starts again from an immediate attempt.
  if (!state.relogin_worker.Exists()) return;
  connection.fast_retry.store(0);
  state.relogin_worker.RequestRelogin(static_cast<uint8_t>(slot), state.pending_relogins);
}

// Unlike code -1, this leaves running and the retry state as they were; disconnected alone already
// makes TakeBits ignore frames and SendDisplayMode postpone its command.
void HandleBreakKeepingFrames(LiveState& state, LiveConnection& connection, unsigned slot) {
  connection.logged_in.store(0);
  connection.pending_display_command.store(0);
  connection.disconnected.store(1);
  {
    std::lock_guard lock(connection.params_mutex);
    connection.login_params.connect_option = 0;
  }
  ReportBreak(state, connection, slot);
  state.relogin_worker.RequestRelogin(static_cast<uint8_t>(slot), state.pending_relogins);
}

void HandleStall(LiveState& state, LiveConnection& connection, unsigned slot) {
  // The exchange lets just one of several reports through: the first finds 0 and posts, later ones
  // find 1 and stay silent until the flag is reset.
  if (connection.stall_reported.exchange(1) != 0) return;
  PostToHost(state, kMessageStall, slot, kStallReported);
}

void HandleRepeatedStall(LiveState& state, LiveConnection&, unsigned slot) {
  PostToHost(state, kMessageStall, slot, kStallRepeated);
}

struct CallErrorRow {
  int code;
  void (*handle)(LiveState& state, LiveConnection& connection, unsigned slot);
};

constexpr CallErrorRow kCallErrors[] = {
    {-1, HandleBreakStoppingFrames},
    {-2, HandleBreakKeepingFrames},
    {-3, HandleStall},
    {-4, HandleRepeatedStall},
};

}  // namespace

void HandleCallError(int slot, int code) {
  if (slot < 1 || slot > static_cast<int>(kSlotCount)) return;
  const unsigned slot_number = static_cast<unsigned>(slot);
  // The shared reference keeps the connection and its state alive through the handler, even if the
  // slot is emptied meanwhile.
  const std::shared_ptr<LiveConnection> connection = FindConnection(slot_number);
  if (connection == nullptr) return;
  for (const CallErrorRow& row : kCallErrors) {
    if (row.code == code) {
      row.handle(*connection->state, *connection, slot_number);
      return;
    }
  }
}

}  // namespace dvr::live
