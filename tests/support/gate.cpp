/*
 * Keeps the gate's state and its two counters under one mutex, with one condition variable for
 * both blocked threads and waiting tests.
 */
#include "tests/support/gate.h"

namespace dvr::test {

void Gate::Pass() {
  std::unique_lock lock(mutex_);
  ++arrivals_;
  changed_.notify_all();
  // A thread woken by Open waits on if Close takes the mutex first.
  changed_.wait(lock, [this] { return open_; });
  ++departures_;
  changed_.notify_all();
}

void Gate::Open() {
  {
    std::lock_guard lock(mutex_);
    open_ = true;
  }
  changed_.notify_all();
}

void Gate::Close() {
  std::lock_guard lock(mutex_);
  open_ = false;
}

bool Gate::WaitForArrivals(int count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return arrivals_ >= count; });
}

int Gate::arrivals() const {
  std::lock_guard lock(mutex_);
  return arrivals_;
}

int Gate::departures() const {
  std::lock_guard lock(mutex_);
  return departures_;
}

}  // namespace dvr::test
