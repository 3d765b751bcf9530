// One HTTP server on 127.0.0.1 (libmicrohttpd, a thread per connection so
// that long-lived streams never hold up other requests), handing every
// request to one handler. The handler runs on the connection's thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reference/devsim/http_request.h"

struct MHD_Connection;
struct MHD_Daemon;

namespace dvr::devsim {

// The body of a streamed reply, read on the connection's thread.
class StreamBody {
 public:
  virtual ~StreamBody() = default;
  // Fills up to max bytes, blocking until some are ready. Returns the count,
  // 0 at the end of the stream, or a negative value to drop the connection.
  virtual long Read(char* buffer, std::size_t max) = 0;
};

enum class DigestCheck { Ok, Wrong, StaleNonce };

// One request and its reply. Exactly one Reply* call answers it, unless it is dropped.
class HttpExchange {
 public:
  HttpExchange(MHD_Connection* connection, HttpRequest request);

  const HttpRequest& request() const { return request_; }

  // User name and password of a Basic Authorization header.
  std::optional<std::pair<std::string, std::string>> BasicCredentials() const;
  // User name of a Digest Authorization header.
  std::optional<std::string> DigestUser() const;
  DigestCheck CheckDigest(const std::string& realm, const std::string& user, const std::string& password) const;

  void ReplyText(int status, std::string body, std::string_view content_type = "text/plain");
  void ReplyBasicChallenge(const std::string& realm, std::string body);
  void ReplyDigestChallenge(const std::string& realm, std::string body, bool stale);
  void ReplyStream(std::string_view content_type, std::unique_ptr<StreamBody> body);
  // Instead of a reply: the connection closes without an answer, as when the
  // network breaks while the request is served.
  void Drop() { dropped_ = true; }

  int status() const { return status_; }  // 0 until answered
  bool answered() const { return status_ != 0; }
  bool dropped() const { return dropped_; }

 private:
  MHD_Connection* connection_;
  HttpRequest request_;
  int status_ = 0;
  bool dropped_ = false;
};

class HttpServer {
 public:
  using Handler = std::function<void(HttpExchange&)>;

  explicit HttpServer(Handler handler);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Listens on 127.0.0.1:port (0 = any free port), or on the socket that
  // StopAccepting kept, if any. false when it cannot bind.
  bool Start(uint16_t port);
  // Takes no new connection but keeps the listening socket open, so that a
  // client connecting now waits in its backlog until the next Start serves
  // it. Connections in progress go on until Stop. false (and nothing
  // changed) when not running or the socket cannot be kept.
  bool StopAccepting();
  // Closes every connection, and the listening socket unless StopAccepting
  // kept it; returns when no connection thread is left. Stream bodies must
  // end on their own (Read returning promptly) for this to return.
  void Stop();
  bool running() const { return daemon_ != nullptr; }
  uint16_t port() const { return port_; }

 private:
  static constexpr std::size_t kDigestRandomBytes = 32;
  static constexpr int kNoSocket = -1;

  Handler handler_;
  MHD_Daemon* daemon_ = nullptr;
  int kept_listener_ = kNoSocket;  // the listening socket StopAccepting kept
  uint16_t port_ = 0;
  std::array<unsigned char, kDigestRandomBytes> digest_random_{};
};

}  // namespace dvr::devsim
