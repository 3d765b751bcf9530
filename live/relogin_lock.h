// The relogin lock: held by a relogin pass and by Logout for their whole
// length. It is first come, first served, so that a Logout waiting for a
// pass gets the lock when that pass ends, before the worker's next pass
// (a plain mutex would let the worker, which locks again at once, starve
// the Logout for pass after pass).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace dvr::live {

class ReloginLock {
 public:
  void lock();
  void unlock();
  // Threads waiting for the lock now.
  int Waiting() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable turn_;
  uint64_t next_ticket_ = 0;
  uint64_t serving_ = 0;
};

}  // namespace dvr::live
