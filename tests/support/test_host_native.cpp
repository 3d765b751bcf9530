// The test host window and event as host objects with their own post and set
// operations, which record straight away.
#include "tests/support/test_host_window.h"

namespace dvr::test {

struct TestHostWindow::Native {
  HostWindow window;  // first: the libraries see &window as the handle
  TestHostWindow* owner;

  static void Post(HostWindow* self, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    reinterpret_cast<Native*>(self)->owner->Record(message, wparam, lparam);
  }
};

TestHostWindow::TestHostWindow() : native_(new Native{{&Native::Post}, this}) {}
TestHostWindow::~TestHostWindow() = default;
HostWindow* TestHostWindow::handle() { return &native_->window; }

struct TestHostEvent::Native {
  HostEvent event;  // first: the libraries see &event as the handle
  TestHostEvent* owner;

  static void Set(HostEvent* self) { reinterpret_cast<Native*>(self)->owner->RecordSet(); }
};

TestHostEvent::TestHostEvent() : native_(new Native{{&Native::Set}, this}) {}
TestHostEvent::~TestHostEvent() = default;
HostEvent* TestHostEvent::handle() { return &native_->event; }

// Posts are recorded as they are made.
void TestHostWindow::Flush() const {}

void TestHostEvent::RecordSet() {
  {
    std::lock_guard lock(mutex_);
    ++sets_;
  }
  set_.notify_all();
}

int TestHostEvent::SetCount() const {
  std::lock_guard lock(mutex_);
  return sets_;
}

bool TestHostEvent::WaitForSets(int count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return set_.wait_for(lock, timeout, [&] { return sets_ >= count; });
}

void TestHostEvent::Clear() {
  std::lock_guard lock(mutex_);
  sets_ = 0;
}

}  // namespace dvr::test
