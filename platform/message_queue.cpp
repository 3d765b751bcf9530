// The message queue and the thread that owns one.
#include "platform/message_queue.h"

#include <thread>
#include <utility>

#include "platform/trace.h"

namespace platform {

void MessageQueue::Post(const ThreadMessage& message) {
  {
    std::lock_guard lock(mutex_);
    messages_.push_back(message);
  }
  arrived_.notify_one();
}

ThreadMessage MessageQueue::Take() {
  std::unique_lock lock(mutex_);
  arrived_.wait(lock, [this] { return !messages_.empty(); });
  const ThreadMessage message = messages_.front();
  messages_.pop_front();
  return message;
}

std::optional<ThreadMessage> MessageQueue::TryTake() {
  std::lock_guard lock(mutex_);
  if (messages_.empty()) return std::nullopt;
  const ThreadMessage message = messages_.front();
  messages_.pop_front();
  return message;
}

std::size_t MessageQueue::Size() const {
  std::lock_guard lock(mutex_);
  return messages_.size();
}

// Owned jointly by the MessageThread and its running thread, so that a
// detached body keeps its queue and body object until it returns.
struct MessageThread::Shared {
  explicit Shared(Body thread_body) : body(std::move(thread_body)) {}

  MessageQueue queue;
  Body body;
  mutable std::mutex mutex;
  std::condition_variable ended;
  bool finished = false;  // guarded by mutex
  std::thread thread;     // used only by the owner of the MessageThread
};

namespace {

void RunBody(MessageThread::Body& body, MessageQueue& queue) {
  try {
    body(queue);
  } catch (...) {
    // An exception must not end the process from a worker thread.
    TraceWrite("MessageThread: the thread body ended with an exception\n");
  }
}

}  // namespace

MessageThread::MessageThread(Body body) : shared_(std::make_shared<Shared>(std::move(body))) {
  shared_->thread = std::thread([shared = shared_] {
    RunBody(shared->body, shared->queue);
    {
      std::lock_guard lock(shared->mutex);
      shared->finished = true;
    }
    shared->ended.notify_all();
  });
}

MessageThread::~MessageThread() {
  if (!shared_->thread.joinable()) return;
  if (Running()) {
    shared_->thread.detach();
    return;
  }
  shared_->thread.join();
}

void MessageThread::Post(const ThreadMessage& message) { shared_->queue.Post(message); }

bool MessageThread::StopFor(std::chrono::milliseconds timeout) {
  bool finished = false;
  {
    std::unique_lock lock(shared_->mutex);
    finished = shared_->ended.wait_for(lock, timeout, [this] { return shared_->finished; });
  }
  if (!shared_->thread.joinable()) return finished;
  if (finished) {
    shared_->thread.join();
  } else {
    shared_->thread.detach();
  }
  return finished;
}

bool MessageThread::Running() const {
  std::lock_guard lock(shared_->mutex);
  return !shared_->finished;
}

}  // namespace platform
