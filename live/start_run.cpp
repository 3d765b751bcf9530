/*
 * Prepares a connection for delivery and sets running last, so a thread that sees this store also
 * finds the callbacks and cleared fields in place.
 */
#include "live/start_run.h"

#include "live/connection_table.h"
#include "live/engine_calls.h"
#include "live/live_connection.h"
#include "live/live_state.h"

namespace dvr::live {

void StartRunConnection(unsigned slot, const DvrFrameCallbackPair* image_callback,
                        const DvrFrameCallbackPair* second_callback) {
  const std::shared_ptr<LiveConnection> connection = FindConnection(slot);
  if (connection == nullptr) return;
  LiveState& state = *connection->state;
  connection->SetCallbacks(image_callback, second_callback);
  state.picture_status_stopwatch.Restart();
  state.stream_status_stopwatch.Restart();
  // exchange reads and clears the flag in one step, so two simultaneous starts cannot both send
  // the same pending mode.
  if (connection->pending_display_command.exchange(0) != 0) {
    EngineSetDisplayMode(state.engine, static_cast<int32_t>(slot), connection->display_mode.load());
  }
  connection->first_frame.store(1);
  connection->remembered_byte_20.store(0);
  connection->remembered_byte_16.store(0);
  connection->running.store(1);
}

}  // namespace dvr::live
