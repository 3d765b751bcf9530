#include "live/relogin_lock.h"

namespace dvr::live {

void ReloginLock::lock() {
  std::unique_lock lock(mutex_);
  const uint64_t ticket = next_ticket_++;
  turn_.wait(lock, [&] { return serving_ == ticket; });
}

void ReloginLock::unlock() {
  {
    std::lock_guard lock(mutex_);
    ++serving_;
  }
  turn_.notify_all();
}

int ReloginLock::Waiting() const {
  std::lock_guard lock(mutex_);
  // Tickets handed out minus the one being served, when it is held.
  const uint64_t holders_and_waiters = next_ticket_ - serving_;
  return holders_and_waiters == 0 ? 0 : static_cast<int>(holders_and_waiters - 1);
}

}  // namespace dvr::live
