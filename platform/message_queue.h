// A thread's message queue and a thread that owns one: the stand-in for
// posting to a thread, peeking and waiting.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {

struct ThreadMessage {
  uint32_t message = 0;
  uintptr_t wparam = 0;
  intptr_t lparam = 0;
};

// Unbounded FIFO; any thread may post, one thread takes. Thread-safe.
class MessageQueue {
 public:
  void Post(const ThreadMessage& message);
  // Removes and returns the oldest message, waiting while there is none.
  ThreadMessage Take();
  // Removes and returns the oldest message, or nothing when the queue is empty.
  std::optional<ThreadMessage> TryTake();
  std::size_t Size() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<ThreadMessage> messages_;
};

// A std::thread running body(queue) with a queue of its own. A thread cannot
// be terminated safely: StopFor waits for the body to return and, when it has
// not returned in time, detaches it; the queue and everything the body holds
// through the shared state stay alive until the body returns. Post may be
// called from any thread; StopFor and the destructor only from the thread
// that owns the object, never from the body. An exception that leaves the
// body ends the body (it is traced), not the process.
class MessageThread {
 public:
  using Body = std::function<void(MessageQueue& queue)>;
  explicit MessageThread(Body body);
  ~MessageThread();  // detaches a thread that is still running
  MessageThread(const MessageThread&) = delete;
  MessageThread& operator=(const MessageThread&) = delete;

  void Post(const ThreadMessage& message);
  // Waits up to timeout (real time) for the body to return; it does not ask
  // the body to return (post it a message that does). True when it returned
  // (the thread is joined); false when it was detached.
  bool StopFor(std::chrono::milliseconds timeout);
  // True until the body has returned.
  bool Running() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace platform
