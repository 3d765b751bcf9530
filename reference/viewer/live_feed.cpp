/*
 * Carries pictures from the engine's callback to the window: OnFrame hands each record to the
 * monitor's own callback and then to the mailbox, from which TakeNewest later fetches the newest
 * for painting.
 */
#include "reference/viewer/live_feed.h"

#include <algorithm>
#include <utility>

namespace dvr::viewer {

LiveFeed::LiveFeed(host::ConnectionMonitor& monitor, std::function<void()> wake)
    : monitor_(monitor), counted_(monitor.CallbackPair()), mailbox_(std::move(wake)) {}

DvrFrameCallbackPair LiveFeed::CallbackPair() {
  return DvrFrameCallbackPair{&LiveFeed::OnFrame, reinterpret_cast<uintptr_t>(this)};
}

void LiveFeed::OnFrame(uintptr_t user, const void* record) {
  if (user == 0 || record == nullptr) return;
  LiveFeed& feed = *reinterpret_cast<LiveFeed*>(user);
  feed.counted_.function(feed.counted_.user, record);
  feed.mailbox_.Put(*static_cast<const FrameRecord*>(record));
}

bool LiveFeed::TakeNewest() {
  const host::Picture* picture = mailbox_.Take();
  if (picture == nullptr) return false;
  newest_ = picture;
  // Width and height each only grow: after 704x576, a scaled 352x288 changes neither.
  full_width = std::max(full_width, picture->width);
  full_height = std::max(full_height, picture->height);
  return true;
}

}  // namespace dvr::viewer
