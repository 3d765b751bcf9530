/*
 * Records what is posted to a window handle and how often an event handle is set, so that a test
 * can count these or wait for them. Each handle is a struct of a function pointer with its owner's
 * address behind it, which leads the static callbacks back to their object. They change the record
 * under the mutex and then notify; the waits recheck it under the same mutex.
 */
#include "tests/support/test_host_window.h"

namespace dvr::test {

TestHostWindow::TestHostWindow() : handle_{{&TestHostWindow::Post}, this} {}

void TestHostWindow::Post(HostWindow* self, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // The cast holds because window is the first member of Handle and shares its address; self must
  // come from handle().
  TestHostWindow* window = reinterpret_cast<Handle*>(self)->owner;
  {
    std::lock_guard lock(window->mutex_);
    window->messages_.push_back({message, wparam, lparam});
  }
  window->posted_.notify_all();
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
  std::lock_guard lock(mutex_);
  return CountLocked(message, wparam);
}

std::vector<PostedMessage> TestHostWindow::Messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

std::vector<PostedMessage> TestHostWindow::Messages(uint32_t message, uintptr_t wparam) const {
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
  std::lock_guard lock(mutex_);
  messages_.clear();
}

TestHostEvent::TestHostEvent() : handle_{{&TestHostEvent::Set}, this} {}

void TestHostEvent::Set(HostEvent* self) {
  TestHostEvent* event = reinterpret_cast<Handle*>(self)->owner;
  {
    std::lock_guard lock(event->mutex_);
    ++event->sets_;
  }
  event->set_.notify_all();
}

int TestHostEvent::SetCount() const {
  std::lock_guard lock(mutex_);
  return sets_;
}

bool TestHostEvent::WaitForSets(int count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // Earlier sets count too: with sets_ at 2, waiting for 2 returns at once.
  return set_.wait_for(lock, timeout, [&] { return sets_ >= count; });
}

void TestHostEvent::Clear() {
  std::lock_guard lock(mutex_);
  sets_ = 0;
}

}  // namespace dvr::test
