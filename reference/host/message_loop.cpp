/*
 * Runs queued entries one at a time, in order, on a single thread: Invoke's work directly, posted
 * messages through their handler. One mutex guards the queue, handlers, counts and stop flag, and
 * it is released before outside code runs.
 */
#include "reference/host/message_loop.h"

namespace dvr::host {

// thread_ is the last member declared, so the queue and mutex exist before Run starts.
MessageLoop::MessageLoop() : window_{{&MessageLoop::Post}, this}, thread_([this] { Run(); }) {}

MessageLoop::~MessageLoop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_one();
  thread_.join();
}

void MessageLoop::Handle(uint32_t message, Handler handler) {
  std::lock_guard lock(mutex_);
  handlers_[message] = std::move(handler);
}

int MessageLoop::Count(uint32_t message) const {
  std::lock_guard lock(mutex_);
  const auto found = counts_.find(message);
  return found == counts_.end() ? 0 : found->second;
}

void MessageLoop::Post(HostWindow* self, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // The cast works because base is the first member of Window.
  Window* window = reinterpret_cast<Window*>(self);
  window->loop->Enqueue(Entry{message, wparam, lparam, nullptr});
}

void MessageLoop::Enqueue(Entry entry) {
  {
    std::lock_guard lock(mutex_);
    if (!entry.work) ++counts_[entry.message];
    queue_.push_back(std::move(entry));
  }
  ready_.notify_one();
}

void MessageLoop::Run() {
  for (;;) {
    Entry entry;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Stopping ends the loop only once the queue is empty, so work queued earlier still runs.
      if (queue_.empty()) return;
      entry = std::move(queue_.front());
      queue_.pop_front();
    }
    Dispatch(entry);
  }
}

void MessageLoop::Dispatch(const Entry& entry) {
  if (entry.work) {
    entry.work();
    return;
  }
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    const auto found = handlers_.find(entry.message);
    if (found == handlers_.end() || !found->second) return;
    // Copied so that the call happens without the lock; a handler may then post or call Handle
    // itself.
    handler = found->second;
  }
  handler(entry.wparam, entry.lparam);
}

}  // namespace dvr::host
