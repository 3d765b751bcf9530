/*
 * Passes messages from the posting threads to the caller of TakeAll through a vector guarded by a
 * mutex.
 */
#include "reference/viewer/posted_messages.h"

#include <utility>

namespace dvr::viewer {

PostedMessages::PostedMessages(std::function<void()> wake) : window_{{&PostedMessages::Post}, this}, wake_(std::move(wake)) {}

void PostedMessages::Post(HostWindow* self, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // The cast holds only while base stays the first member of Window.
  PostedMessages& owner = *reinterpret_cast<Window*>(self)->owner;
  bool first = false;
  {
    std::lock_guard lock(owner.mutex_);
    first = owner.queue_.empty();
    owner.queue_.push_back(PostedMessage{message, wparam, lparam});
  }
  // Runs after the lock is released, so a wake that calls TakeAll directly does not deadlock.
  if (first && owner.wake_) owner.wake_();
}

std::vector<PostedMessage> PostedMessages::TakeAll() {
  std::vector<PostedMessage> taken;
  std::lock_guard lock(mutex_);
  taken.swap(queue_);
  return taken;
}

}  // namespace dvr::viewer
