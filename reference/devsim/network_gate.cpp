/*
 * Guards an open flag with a mutex and wakes sleeping streams when it is cleared.
 */
#include "reference/devsim/network_gate.h"

namespace dvr::devsim {

void NetworkGate::Open() {
  std::lock_guard lock(mutex_);
  open_ = true;
}

void NetworkGate::Close() {
  {
    std::lock_guard lock(mutex_);
    open_ = false;
  }
  changed_.notify_all();
}

bool NetworkGate::open() const {
  std::lock_guard lock(mutex_);
  return open_;
}

bool NetworkGate::WaitUntil(std::chrono::steady_clock::time_point deadline) const {
  std::unique_lock lock(mutex_);
  // Waiters wait only for closing, so Open need not notify; spurious wakeups are absorbed by the
  // predicate.
  changed_.wait_until(lock, deadline, [this] { return !open_; });
  return open_;
}

}  // namespace dvr::devsim
