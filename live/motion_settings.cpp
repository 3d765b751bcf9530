/*
 * Stores the host's buffer and event under the motion lock that TakePicture holds while it copies
 * and signals, so the three fields change together, between pictures and not during one.
 */
#include "live/motion_settings.h"

#include <memory>
#include <mutex>

#include "live/connection_table.h"
#include "live/live_connection.h"

namespace dvr::live {

int SetMotionCopy(unsigned slot, int on, void* buffer, HostEvent* event) {
  const std::shared_ptr<LiveConnection> connection = FindConnection(slot);
  if (connection == nullptr) return 0;
  std::lock_guard lock(connection->motion_lock);
  connection->motion_copy_on = on != 0;
  connection->motion_buffer = on != 0 ? buffer : nullptr;
  connection->motion_event = on != 0 ? event : nullptr;
  return 1;
}

}  // namespace dvr::live
