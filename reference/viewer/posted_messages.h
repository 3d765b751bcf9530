// The host window's queue: the libraries post from their threads (post only
// queues and returns, never calls back into a library), and the window thread
// takes everything queued in one go when it is woken.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "dvr_types.h"

namespace dvr::viewer {

struct PostedMessage {
  uint32_t message = 0;
  uintptr_t wparam = 0;
  intptr_t lparam = 0;
};

class PostedMessages {
 public:
  // wake runs on the posting thread when a message lands in an empty queue:
  // one wake per batch, however many messages follow before the batch is taken.
  explicit PostedMessages(std::function<void()> wake);
  PostedMessages(const PostedMessages&) = delete;
  PostedMessages& operator=(const PostedMessages&) = delete;

  // The window handed to the libraries.
  HostWindow* window() { return &window_.base; }

  // Everything posted since the last call, in the order posted.
  std::vector<PostedMessage> TakeAll();

 private:
  struct Window {
    HostWindow base;
    PostedMessages* owner;
  };
  static void Post(HostWindow* self, uint32_t message, uintptr_t wparam, intptr_t lparam);

  Window window_;
  std::function<void()> wake_;
  std::mutex mutex_;
  std::vector<PostedMessage> queue_;
};

}  // namespace dvr::viewer
