// A gate that threads pass through: while it is closed, Pass() blocks the
// caller until the test opens it. A test puts Pass() into an engine hook to
// hold a library thread at a chosen point (for example the relogin worker
// inside Connect) and then races another call against it. Thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "tests/support/default_wait.h"

namespace dvr::test {

class Gate {
 public:
  // open: whether Pass() goes through at once.
  explicit Gate(bool open = false) : open_(open) {}
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;
  // Opens the gate for good; the destructor opens it too.
  ~Gate() { Open(); }

  // Counts the arrival, then waits while the gate is closed.
  void Pass();
  void Open();
  void Close();
  // Waits in real time until count threads in all have arrived at Pass()
  // (whether or not they have gone through); false on timeout.
  bool WaitForArrivals(int count, std::chrono::milliseconds timeout = kDefaultWait) const;
  int arrivals() const;
  // Threads that have gone through Pass().
  int departures() const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool open_;
  int arrivals_ = 0;
  int departures_ = 0;
};

}  // namespace dvr::test
