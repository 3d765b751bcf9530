#include "reference/viewer/live_feed.h"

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

}  // namespace dvr::viewer
