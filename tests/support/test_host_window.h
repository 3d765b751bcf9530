// A host window and a host event for tests. The libraries post to the
// window from any thread; the window only records the message, as a real
// host's post only queues it. Every member may be called from any thread.
// On Windows the window is a real message-only window whose own thread
// takes the posted messages from its queue, and the event a real event
// that a thread of its own watches (test_host_window_win32.cpp).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "dvr_types.h"
#include "tests/support/default_wait.h"

namespace dvr::test {

// Matches any wParam in the queries below.
inline constexpr uintptr_t kAnyWparam = UINTPTR_MAX;

struct PostedMessage {
  uint32_t message = 0;
  uintptr_t wparam = 0;
  intptr_t lparam = 0;
};

class TestHostWindow {
 public:
  TestHostWindow();
  ~TestHostWindow();
  TestHostWindow(const TestHostWindow&) = delete;
  TestHostWindow& operator=(const TestHostWindow&) = delete;

  // The handle to pass to Login.
  HostWindow* handle();

  // Messages posted with message and wparam (kAnyWparam = any).
  int Count(uint32_t message, uintptr_t wparam = kAnyWparam) const;
  std::vector<PostedMessage> Messages() const;
  std::vector<PostedMessage> Messages(uint32_t message, uintptr_t wparam = kAnyWparam) const;
  // Waits in real time until at least count such messages have been posted
  // since the last Clear; false on timeout.
  bool WaitFor(uint32_t message, uintptr_t wparam = kAnyWparam, std::chrono::milliseconds timeout = kDefaultWait,
               int count = 1) const;
  void Clear();

 private:
  struct Native;  // the system's window behind handle()
  void Record(uint32_t message, uintptr_t wparam, intptr_t lparam);
  // Returns once every message posted before the call has been recorded.
  void Flush() const;
  int CountLocked(uint32_t message, uintptr_t wparam) const;

  mutable std::mutex mutex_;
  mutable std::condition_variable posted_;
  std::vector<PostedMessage> messages_;
  // Last, so that it goes first: on Windows its thread records into the
  // members above until it ends.
  std::unique_ptr<Native> native_;
};

class TestHostEvent {
 public:
  TestHostEvent();
  ~TestHostEvent();
  TestHostEvent(const TestHostEvent&) = delete;
  TestHostEvent& operator=(const TestHostEvent&) = delete;

  HostEvent* handle();
  int SetCount() const;
  // Waits in real time until set() has been called count times in all.
  bool WaitForSets(int count, std::chrono::milliseconds timeout = kDefaultWait) const;
  void Clear();

 private:
  struct Native;  // the system's event behind handle()
  void RecordSet();

  mutable std::mutex mutex_;
  mutable std::condition_variable set_;
  mutable int sets_ = 0;  // on Windows the queries collect the event's sets
  std::unique_ptr<Native> native_;
};

}  // namespace dvr::test
