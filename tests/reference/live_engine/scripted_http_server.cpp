/*
 * The constructor binds a port and starts the Accept thread, which gives each client a thread
 * running Serve; that reads the request head, records it, runs the handler and closes the socket.
 * Waits are cut into short polls or sleeps so that every loop soon sees stopping_. mutex_ guards
 * the lists of threads, sockets and requests, which these threads share with Stop and Requests.
 */
#include "tests/reference/live_engine/scripted_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dvr::test {
namespace {

constexpr int kPollMilliseconds = 20;
constexpr std::size_t kMaxRequestBytes = 16 * 1024;

// Starts after the first line break, so the request line is never taken for a header. Names match
// without regard to case, and a missing header gives an empty string.
std::string HeaderValue(std::string_view head, std::string_view name) {
  std::size_t at = 0;
  while ((at = head.find("\r\n", at)) != std::string_view::npos) {
    at += 2;
    // Too little is left for the name and its colon, and later lines are shorter still.
    if (head.size() - at < name.size() + 1) break;
    if (strncasecmp(head.data() + at, name.data(), name.size()) != 0 || head[at + name.size()] != ':') continue;
    std::size_t begin = at + name.size() + 1;
    while (begin < head.size() && head[begin] == ' ') ++begin;
    return std::string(head.substr(begin, head.find("\r\n", begin) - begin));
  }
  return {};
}

}  // namespace

bool ScriptedConnection::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    if (stopping_.load()) return false;
    pollfd ready{socket_, POLLOUT, 0};
    // A timeout goes back to the stopping_ check, so a client that does not read cannot hold up
    // Stop.
    if (poll(&ready, 1, kPollMilliseconds) <= 0) continue;
    // MSG_NOSIGNAL turns a vanished client into an error return instead of a SIGPIPE that would
    // end the process.
    const ssize_t sent = send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

bool ScriptedConnection::Write(const std::vector<uint8_t>& bytes) {
  return Write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool ScriptedConnection::Pause(std::chrono::milliseconds time) {
  const auto until = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < until) {
    if (stopping_.load()) return false;
    // Sleeps in steps of 5 ms, so a pause of 12 ms ends after about 15.
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMilliseconds / 4));
  }
  return !stopping_.load();
}

ScriptedHttpServer::ScriptedHttpServer(Handler handler) : handler_(std::move(handler)) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  // Binding to port 0 lets the system choose, and getsockname reads the choice back. On failure
  // port_ stays 0 and no thread starts.
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return;
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { Accept(); });
}

ScriptedHttpServer::~ScriptedHttpServer() { Stop(); }

void ScriptedHttpServer::Stop() {
  // Only the first call does the work, so the destructor may follow an explicit Stop.
  if (stopping_.exchange(true)) return;
  // Joined first, so that no connection can be added once the lists are taken below.
  if (acceptor_.joinable()) acceptor_.join();
  std::vector<std::thread> connections;
  {
    std::lock_guard lock(mutex_);
    // Only shut down, not closed: the serving thread still uses the number and closes it itself.
    for (const int socket : sockets_) shutdown(socket, SHUT_RDWR);
    // Moved out so the joins run without the mutex, which Serve needs in order to finish.
    connections.swap(connections_);
  }
  for (std::thread& connection : connections) connection.join();
  if (listener_ >= 0) close(listener_);
}

void ScriptedHttpServer::Accept() {
  while (!stopping_.load()) {
    pollfd ready{listener_, POLLIN, 0};
    if (poll(&ready, 1, kPollMilliseconds) <= 0) continue;
    const int socket = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (socket < 0) continue;
    std::lock_guard lock(mutex_);
    sockets_.push_back(socket);
    connections_.emplace_back([this, socket] { Serve(socket); });
  }
}

void ScriptedHttpServer::Serve(int socket) {
  std::string head;
  char chunk[1024];
  // Reads up to the blank line that ends the head; a request body is not waited for.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxRequestBytes && !stopping_.load()) {
    pollfd ready{socket, POLLIN, 0};
    if (poll(&ready, 1, kPollMilliseconds) <= 0) continue;
    const ssize_t received = recv(socket, chunk, sizeof chunk, 0);
    if (received <= 0) break;
    head.append(chunk, static_cast<std::size_t>(received));
  }
  if (head.find("\r\n\r\n") != std::string::npos) {
    ScriptedRequest request;
    // In "GET /kmx/device HTTP/1.1" the target begins at 4 and the next space is at 15, which
    // gives 11 characters.
    const std::size_t target_begin = head.find(' ') + 1;
    request.target = head.substr(target_begin, head.find(' ', target_begin) - target_begin);
    request.authorization = HeaderValue(head, "Authorization");
    {
      std::lock_guard lock(mutex_);
      // Recorded before the handler runs, so a test can see the request of a stream that is still
      // open.
      requests_.push_back(request);
    }
    ScriptedConnection connection(socket, stopping_);
    handler_(request, connection);
  }
  shutdown(socket, SHUT_RDWR);
  // Closing and marking the entry -1 share one lock. The system may give the number to a new
  // client at once, and Stop must not meet it under the old entry.
  std::lock_guard lock(mutex_);
  // The socket number is closed only here, after the last use above.
  close(socket);
  for (int& kept : sockets_) {
    if (kept == socket) kept = -1;
  }
}

std::vector<ScriptedRequest> ScriptedHttpServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// Each header passed in must bring its own line break. No length is added here, so unless a header
// gives one, the body ends when the connection closes.
std::string ReplyHead(std::string_view status, std::string_view headers) {
  return "HTTP/1.0 " + std::string(status) + "\r\n" + std::string(headers) + "\r\n";
}

}  // namespace dvr::test
