// What the image callback of one shown connection does, on the engine's
// threads: counts the picture in the connection's monitor (pictures a second,
// overlay texts) and leaves it in the mailbox its tile paints from. Never
// waits for the window thread. The feed must outlive the connection's Logout.
#pragma once

#include <functional>

#include "dvr_types.h"
#include "reference/host/connection_monitor.h"
#include "reference/viewer/picture_mailbox.h"

namespace dvr::viewer {

class LiveFeed {
 public:
  // wake: see PictureMailbox.
  LiveFeed(host::ConnectionMonitor& monitor, std::function<void()> wake);
  LiveFeed(const LiveFeed&) = delete;
  LiveFeed& operator=(const LiveFeed&) = delete;

  // The pair StartRun takes; its user value is this object.
  DvrFrameCallbackPair CallbackPair();
  host::ConnectionMonitor& monitor() { return monitor_; }
  PictureMailbox& mailbox() { return mailbox_; }

  // Window thread only: the largest picture taken from this connection so
  // far, which is its full size once one picture has come unscaled (a login
  // starts unscaled).
  int full_width = 0;
  int full_height = 0;

 private:
  static void OnFrame(uintptr_t user, const void* record);

  host::ConnectionMonitor& monitor_;
  const DvrFrameCallbackPair counted_;
  PictureMailbox mailbox_;
};

}  // namespace dvr::viewer
