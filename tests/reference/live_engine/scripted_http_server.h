// A loopback HTTP server whose replies are written byte for byte by the
// test: streams, truncated pictures, replies that never end. It listens on
// 127.0.0.1 at a port chosen by the system and runs each connection on a
// thread of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace dvr::test {

class ScriptedConnection {
 public:
  ScriptedConnection(int socket, const std::atomic<bool>& stopping) : socket_(socket), stopping_(stopping) {}
  // False once the client has gone or the server is stopping.
  bool Write(std::string_view bytes);
  bool Write(const std::vector<uint8_t>& bytes);
  // Sleeps for the time unless the server stops first; false when it stops.
  bool Pause(std::chrono::milliseconds time);
  bool stopping() const { return stopping_.load(); }

 private:
  int socket_;
  const std::atomic<bool>& stopping_;
};

struct ScriptedRequest {
  std::string target;         // "/path?query"
  std::string authorization;  // the Authorization header, "" when none
};

class ScriptedHttpServer {
 public:
  using Handler = std::function<void(const ScriptedRequest& request, ScriptedConnection& connection)>;
  explicit ScriptedHttpServer(Handler handler);
  ~ScriptedHttpServer();
  ScriptedHttpServer(const ScriptedHttpServer&) = delete;
  ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

  uint16_t port() const { return port_; }
  // Requests received so far, in order.
  std::vector<ScriptedRequest> Requests() const;
  // Closes the listening socket and every connection, and joins the threads.
  void Stop();

 private:
  void Accept();
  void Serve(int socket);

  Handler handler_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::vector<std::thread> connections_;
  std::vector<int> sockets_;
  std::vector<ScriptedRequest> requests_;
};

// "HTTP/1.0 200 OK" with the given headers and the blank line.
std::string ReplyHead(std::string_view status, std::string_view headers);

}  // namespace dvr::test
