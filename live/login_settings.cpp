/*
 * Allocates the extra record a device type needs, under params_mutex, choosing by the type already
 * stored in login_params; types other than the two tested leave the connection as it is.
 */
#include "live/login_settings.h"

#include <memory>
#include <mutex>

#include "live/device_codes.h"
#include "live/live_connection.h"

namespace dvr::live {

void PrepareDeviceAtLogin(LiveConnection& connection) {
  std::lock_guard lock(connection.params_mutex);
  const uint16_t device_type = connection.login_params.device_type;
  if (device_type == kTitleOverlayRecorder) {
    connection.login_params.title_position = DVR_TITLE_POSITION_UPPER_LEFT;
    // An overlay that already exists keeps its contents.
    if (connection.title_overlay == nullptr) connection.title_overlay = std::make_unique<TitleOverlay>();
    return;
  }
  if (device_type == kServerExtraCamera && connection.server_extra == nullptr) {
    connection.server_extra = std::make_unique<ServerExtra>();
  }
}

}  // namespace dvr::live
