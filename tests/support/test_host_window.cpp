#include "tests/support/test_host_window.h"

namespace dvr::test {

void TestHostWindow::Record(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  {
    std::lock_guard lock(mutex_);
    messages_.push_back({message, wparam, lparam});
  }
  posted_.notify_all();
}

// The caller holds mutex_, which is not recursive, as WaitFor's predicate does inside wait_for.
int TestHostWindow::CountLocked(uint32_t message, uintptr_t wparam) const {
  int count = 0;
  for (const PostedMessage& posted : messages_) {
    if (posted.message == message && (wparam == kAnyWparam || posted.wparam == wparam)) ++count;
  }
  return count;
}

int TestHostWindow::Count(uint32_t message, uintptr_t wparam) const {
  Flush();
  std::lock_guard lock(mutex_);
  return CountLocked(message, wparam);
}

std::vector<PostedMessage> TestHostWindow::Messages() const {
  Flush();
  std::lock_guard lock(mutex_);
  return messages_;
}

std::vector<PostedMessage> TestHostWindow::Messages(uint32_t message, uintptr_t wparam) const {
  Flush();
  std::lock_guard lock(mutex_);
  std::vector<PostedMessage> matching;
  for (const PostedMessage& posted : messages_) {
    if (posted.message == message && (wparam == kAnyWparam || posted.wparam == wparam)) matching.push_back(posted);
  }
  return matching;
}

bool TestHostWindow::WaitFor(uint32_t message, uintptr_t wparam, std::chrono::milliseconds timeout,
                             int count) const {
  std::unique_lock lock(mutex_);
  return posted_.wait_for(lock, timeout, [&] { return CountLocked(message, wparam) >= count; });
}

void TestHostWindow::Clear() {
  Flush();
  std::lock_guard lock(mutex_);
  messages_.clear();
}

}  // namespace dvr::test
