#include "live/logout.h"

#include <memory>
#include <mutex>

#include "live/audio_slot.h"
#include "live/connection_table.h"
#include "live/database_log.h"
#include "live/engine_calls.h"
#include "live/live_connection.h"
#include "live/live_state.h"

namespace dvr::live {

namespace {

// Waits for a picture in progress, then makes every later picture of the
// connection end before it reaches the host. The connection itself is freed
// when the last engine callback holding it returns.
void EndPictures(LiveConnection& connection) {
  std::lock_guard lock(connection.motion_lock);
  connection.removed = true;
  connection.motion_copy_on = false;
  connection.motion_buffer = nullptr;
  connection.motion_event = nullptr;
}

}  // namespace

int LogoutConnection(unsigned slot) {
  const std::shared_ptr<LiveConnection> connection = FindConnection(slot);
  if (connection == nullptr) return 0;
  LiveState& state = *connection->state;
  connection->running.store(0);
  {
    std::lock_guard relogin(state.relogin_lock);
    // Another Logout of the slot got here first.
    if (FindConnection(slot) != connection) return 0;
    ReleaseAudioSlot(state, slot);
    if (connection->logged_in.load() != 0) EngineDisconnect(state.engine, static_cast<int32_t>(slot));
    LogLogout(state, *connection);
    ReleaseSlot(slot, connection);
  }
  EndPictures(*connection);
  return 1;
}

}  // namespace dvr::live
