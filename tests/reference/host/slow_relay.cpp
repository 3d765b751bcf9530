#include "tests/reference/host/slow_relay.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace dvr::test {

namespace {

constexpr std::size_t kChunk = 4096;
constexpr int kPollMs = 50;

// A socket listening on, or connected to, 127.0.0.1:port; -1 when it fails.
int LoopbackSocket(uint16_t port, bool listen) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  const bool ok = listen ? ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, 16) == 0
                         : ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (!ok) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

SlowRelay::SlowRelay(uint16_t target, int bytes_per_second)
    : target_(target), bytes_per_second_(bytes_per_second), listener_(LoopbackSocket(0, true)) {
  if (listener_ < 0) {
    std::fputs("no loopback listener for the relay\n", stderr);
    std::abort();
  }
  sockaddr_in address{};
  socklen_t size = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { Accept(); });
}

SlowRelay::~SlowRelay() {
  Cut();
  for (std::thread& relay : relays_) relay.join();
}

void SlowRelay::Cut() {
  if (cut_.exchange(true)) return;
  acceptor_.join();
  ::close(listener_);
  std::lock_guard lock(mutex_);
  for (const int fd : open_) ::shutdown(fd, SHUT_RDWR);
}

void SlowRelay::Accept() {
  pollfd waiting{listener_, POLLIN, 0};
  while (!cut_.load()) {
    if (::poll(&waiting, 1, kPollMs) <= 0) continue;
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    const int device = LoopbackSocket(target_, false);
    std::lock_guard lock(mutex_);
    open_.push_back(client);
    if (device >= 0) open_.push_back(device);
    relays_.emplace_back([this, client, device] { Relay(client, device); });
  }
}

void SlowRelay::Relay(int client, int device) {
  std::vector<char> buffer(kChunk);
  pollfd ends[2] = {{client, POLLIN, 0}, {device, POLLIN, 0}};
  while (device >= 0 && !cut_.load()) {
    if (::poll(ends, 2, kPollMs) <= 0) continue;
    if (ends[0].revents != 0) {
      const ssize_t got = ::read(client, buffer.data(), buffer.size());
      if (got <= 0 || ::send(device, buffer.data(), static_cast<std::size_t>(got), MSG_NOSIGNAL) != got) break;
    }
    if (ends[1].revents != 0) {
      const ssize_t got = ::read(device, buffer.data(), buffer.size());
      if (got <= 0 || ::send(client, buffer.data(), static_cast<std::size_t>(got), MSG_NOSIGNAL) != got) break;
      // The rate itself is what the relay is for.
      std::this_thread::sleep_for(std::chrono::microseconds(got * 1000000 / bytes_per_second_));
    }
  }
  std::lock_guard lock(mutex_);
  for (const int fd : {client, device}) {
    if (fd < 0) continue;
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    open_.erase(std::remove(open_.begin(), open_.end(), fd), open_.end());
  }
}

}  // namespace dvr::test
