// A TCP relay on loopback in front of a device: what the device sends goes
// on at a slow rate, so that a download takes long enough to be cancelled or
// cut half-way; Cut ends every connection and refuses new ones, as a device
// that drops off the network does.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace dvr::test {

class SlowRelay {
 public:
  // Relays to 127.0.0.1:target from a port of its own; aborts the test
  // program when no loopback port can be had.
  SlowRelay(uint16_t target, int bytes_per_second);
  ~SlowRelay();
  SlowRelay(const SlowRelay&) = delete;
  SlowRelay& operator=(const SlowRelay&) = delete;

  uint16_t port() const { return port_; }
  void Cut();

 private:
  void Accept();
  void Relay(int client, int device);

  const uint16_t target_;
  const int bytes_per_second_;
  const int listener_;
  uint16_t port_ = 0;
  std::atomic<bool> cut_{false};
  std::mutex mutex_;
  std::vector<int> open_;             // sockets of the relays running
  std::vector<std::thread> relays_;
  std::thread acceptor_;
};

}  // namespace dvr::test
