// The host window and its message loop: a queue and the one thread that
// dispatches what the libraries post (2024, 2025, 2027, 2030, 2037, 2038,
// 2041, ...) and runs every call the host makes into the libraries, as a
// desktop viewer's window thread does. post() only queues and returns.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

#include "dvr_types.h"

namespace dvr::host {

class MessageLoop {
 public:
  using Handler = std::function<void(uintptr_t wparam, intptr_t lparam)>;

  MessageLoop();
  // Dispatches what is queued, then ends the thread.
  ~MessageLoop();
  MessageLoop(const MessageLoop&) = delete;
  MessageLoop& operator=(const MessageLoop&) = delete;

  // The window the libraries post to.
  HostWindow* window() { return &window_.base; }

  // Handles message on the loop thread from now on (an empty handler stops
  // handling it); an unhandled message is counted and dropped.
  void Handle(uint32_t message, Handler handler);

  // Runs work on the loop thread after what is queued and returns its result
  // (or rethrows what it threw). Never called from the loop thread itself.
  template <typename Work>
  auto Invoke(Work work) -> std::invoke_result_t<Work> {
    using Result = std::invoke_result_t<Work>;
    std::packaged_task<Result()> task(std::move(work));
    std::future<Result> result = task.get_future();
    Enqueue(Entry{0, 0, 0, [&task] { task(); }});
    return result.get();
  }

  // How many times message has been posted.
  int Count(uint32_t message) const;

 private:
  struct Window {
    HostWindow base;
    MessageLoop* loop;
  };
  struct Entry {
    uint32_t message;
    uintptr_t wparam;
    intptr_t lparam;
    std::function<void()> work;  // set for Invoke, else a posted message
  };

  static void Post(HostWindow* self, uint32_t message, uintptr_t wparam, intptr_t lparam);
  void Enqueue(Entry entry);
  void Run();
  void Dispatch(const Entry& entry);

  Window window_;
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Entry> queue_;
  std::map<uint32_t, Handler> handlers_;
  std::map<uint32_t, int> counts_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace dvr::host
