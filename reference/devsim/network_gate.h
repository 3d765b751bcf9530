// Whether a device's network is up, and a wait that ends early when it goes
// down, so that streams end at once. Thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace dvr::devsim {

class NetworkGate {
 public:
  void Open();
  void Close();
  bool open() const;
  // Sleeps until the deadline; false (at once) when the gate is or becomes closed.
  bool WaitUntil(std::chrono::steady_clock::time_point deadline) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool open_ = false;
};

}  // namespace dvr::devsim
