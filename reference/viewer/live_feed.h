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

// The channels a split recorder's output shows two by two.
inline constexpr int kSplitRecorderChannels = 4;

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

  // Window thread only: takes the mailbox's newest picture when one has
  // come since the last call (false when none has). Every tile showing the
  // connection paints newest(), which stays valid until the next call.
  bool TakeNewest();
  const host::Picture* newest() const { return newest_; }

  // Window thread only: the largest picture taken from this connection so
  // far, which is its full size once one picture has come unscaled (a login
  // starts unscaled).
  int full_width = 0;
  int full_height = 0;
  // Window thread only: the connection is a recorder whose output shows its
  // four channels split two by two (device type 31), and what its output
  // shows as the window last switched it: 0 the split, n channel n alone.
  bool split_recorder = false;
  int recorder_view = 0;

 private:
  static void OnFrame(uintptr_t user, const void* record);

  host::ConnectionMonitor& monitor_;
  const DvrFrameCallbackPair counted_;
  PictureMailbox mailbox_;
  const host::Picture* newest_ = nullptr;
};

}  // namespace dvr::viewer
