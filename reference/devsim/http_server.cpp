/*
 * Runs a loopback libmicrohttpd daemon and turns a request into a call of the handler. LogUri
 * saves the raw URI as a request begins, the access callback in Start parses it and wraps it in an
 * HttpExchange, and RequestDone frees the saved text. The Reply* methods queue a response and set
 * status_, which the callback then reads to choose between that reply, a 500 and closing the
 * connection. Calling StopAccepting, Stop and then Start hands one listening socket from a daemon
 * to the next.
 */
#include "reference/devsim/http_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/random.h>
#include <unistd.h>

#include <cstring>
#include <utility>

namespace dvr::devsim {

namespace {

constexpr unsigned kNonceCount = 1024;
constexpr unsigned kDigestNonceSeconds = 300;
constexpr std::size_t kStreamBlockBytes = 64 * 1024;

// What libmicrohttpd keeps for one request between its callbacks.
struct RequestContext {
  std::string raw_uri;
};

// The returned pointer becomes the request's *context, which the access callback reads and
// RequestDone deletes.
void* LogUri(void*, const char* uri, MHD_Connection*) { return new RequestContext{uri != nullptr ? uri : ""}; }

void RequestDone(void*, MHD_Connection*, void** context, MHD_RequestTerminationCode) {
  delete static_cast<RequestContext*>(*context);
  *context = nullptr;
}

// A count of 0 from Read ends the stream normally and a negative one ends it as an error;
// libmicrohttpd needs its own codes for both.
ssize_t ReadStream(void* body, uint64_t, char* buffer, size_t max) {
  const long count = static_cast<StreamBody*>(body)->Read(buffer, max);
  if (count > 0) return count;
  return count == 0 ? MHD_CONTENT_READER_END_OF_STREAM : MHD_CONTENT_READER_END_WITH_ERROR;
}

void FreeStream(void* body) { delete static_cast<StreamBody*>(body); }

// The response takes its own copy of body, so the caller's string may go away before the bytes are
// sent. Returns null when the response cannot be created.
MHD_Response* TextResponse(const std::string& body, std::string_view content_type) {
  MHD_Response* response =
      MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
  if (response != nullptr) MHD_add_response_header(response, "Content-Type", std::string(content_type).c_str());
  return response;
}

}  // namespace

HttpExchange::HttpExchange(MHD_Connection* connection, HttpRequest request)
    : connection_(connection), request_(std::move(request)) {}

std::optional<std::pair<std::string, std::string>> HttpExchange::BasicCredentials() const {
  char* password = nullptr;
  char* user = MHD_basic_auth_get_username_password(connection_, &password);
  // Null means no usable Basic header. Both strings belong to the library's allocator and go back
  // through MHD_free.
  if (user == nullptr) {
    if (password != nullptr) MHD_free(password);
    return std::nullopt;
  }
  std::pair<std::string, std::string> out{user, password != nullptr ? password : ""};
  MHD_free(user);
  if (password != nullptr) {
    std::memset(password, 0, std::strlen(password));
    MHD_free(password);
  }
  return out;
}

std::optional<std::string> HttpExchange::DigestUser() const {
  char* user = MHD_digest_auth_get_username(connection_);
  if (user == nullptr) return std::nullopt;
  std::string out = user;
  MHD_free(user);
  return out;
}

DigestCheck HttpExchange::CheckDigest(const std::string& realm, const std::string& user,
                                      const std::string& password) const {
  const int result = MHD_digest_auth_check2(connection_, realm.c_str(), user.c_str(), password.c_str(),
                                            kDigestNonceSeconds, MHD_DIGEST_ALG_MD5);
  // A stale nonce is told apart from a wrong password so that the caller can pass stale to
  // ReplyDigestChallenge, and the client can retry without asking its user again.
  if (result == MHD_YES) return DigestCheck::Ok;
  return result == MHD_INVALID_NONCE ? DigestCheck::StaleNonce : DigestCheck::Wrong;
}

void HttpExchange::ReplyText(int status, std::string body, std::string_view content_type) {
  MHD_Response* response = TextResponse(body, content_type);
  // Returning with status_ still 0 leaves the exchange unanswered, which the access callback in
  // Start detects.
  if (response == nullptr) return;
  MHD_queue_response(connection_, static_cast<unsigned>(status), response);
  // Gives up only this function's reference; a queued response is kept by the connection until it
  // is sent.
  MHD_destroy_response(response);
  status_ = status;
}

void HttpExchange::ReplyBasicChallenge(const std::string& realm, std::string body) {
  MHD_Response* response = TextResponse(body, "text/plain");
  if (response == nullptr) return;
  MHD_queue_basic_auth_fail_response(connection_, realm.c_str(), response);
  MHD_destroy_response(response);
  status_ = MHD_HTTP_UNAUTHORIZED;
}

void HttpExchange::ReplyDigestChallenge(const std::string& realm, std::string body, bool stale) {
  MHD_Response* response = TextResponse(body, "text/plain");
  if (response == nullptr) return;
  // The realm is passed twice: the second one serves as the opaque value of the challenge.
  MHD_queue_auth_fail_response2(connection_, realm.c_str(), realm.c_str(), response, stale ? MHD_YES : MHD_NO,
                                MHD_DIGEST_ALG_MD5);
  MHD_destroy_response(response);
  status_ = MHD_HTTP_UNAUTHORIZED;
}

void HttpExchange::ReplyStream(std::string_view content_type, std::unique_ptr<StreamBody> body) {
  MHD_Response* response =
      MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, kStreamBlockBytes, ReadStream, body.get(), FreeStream);
  if (response == nullptr) return;
  // From here the response owns the body and deletes it through FreeStream. Releasing only after
  // the null check lets the unique_ptr free it when creation fails.
  body.release();
  MHD_add_response_header(response, "Content-Type", std::string(content_type).c_str());
  MHD_add_response_header(response, "Cache-Control", "no-cache");
  MHD_queue_response(connection_, MHD_HTTP_OK, response);
  MHD_destroy_response(response);
  status_ = MHD_HTTP_OK;
}

HttpServer::HttpServer(Handler handler) : handler_(std::move(handler)) {
  std::size_t filled = 0;
  // getrandom may return fewer bytes than asked, so the loop continues from where the last call
  // ended.
  while (filled < digest_random_.size()) {
    const ssize_t got = getrandom(digest_random_.data() + filled, digest_random_.size() - filled, 0);
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
  }
}

HttpServer::~HttpServer() {
  Stop();
  if (kept_listener_ != kNoSocket) close(kept_listener_);
}

bool HttpServer::Start(uint16_t port) {
  // A running daemon is left as it is, so after StopAccepting a Stop must come first for Start to
  // serve the kept socket.
  if (daemon_ != nullptr) return true;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

  auto access = [](void* self, MHD_Connection* connection, const char*, const char* method, const char*,
                   const char*, size_t*, void** context) -> MHD_Result {
    auto* server = static_cast<HttpServer*>(self);
    auto* request_context = static_cast<RequestContext*>(*context);
    HttpRequest request;
    request.method = method != nullptr ? method : "";
    request.raw_uri = request_context != nullptr ? request_context->raw_uri : "";
    SplitUri(request.raw_uri, &request);
    HttpExchange exchange(connection, std::move(request));
    // An exception must not unwind into the C library that called this lambda. A handler that
    // throws before replying gets the 500 below; one that already replied keeps its reply.
    try {
      server->handler_(exchange);
    } catch (...) {
    }
    // MHD_NO makes the library close the connection; Drop wins even over a reply already queued.
    if (exchange.dropped()) return MHD_NO;
    if (!exchange.answered()) exchange.ReplyText(MHD_HTTP_INTERNAL_SERVER_ERROR, "Internal error\n");
    return exchange.answered() ? MHD_YES : MHD_NO;
  };

  // A kept listening socket goes to the daemon, which closes it when it
  // stops (a start that fails does not close it here); without one
  // (kNoSocket) the daemon binds the address itself.
  const int listener = std::exchange(kept_listener_, kNoSocket);
  daemon_ = MHD_start_daemon(
      MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_THREAD_PER_CONNECTION | MHD_USE_ITC, port, nullptr, nullptr,
      +access, this, MHD_OPTION_LISTEN_SOCKET, listener, MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&address),
      MHD_OPTION_URI_LOG_CALLBACK, &LogUri, nullptr, MHD_OPTION_NOTIFY_COMPLETED, &RequestDone, nullptr,
      MHD_OPTION_DIGEST_AUTH_RANDOM, digest_random_.size(), digest_random_.data(), MHD_OPTION_NONCE_NC_SIZE,
      kNonceCount, MHD_OPTION_END);
  if (daemon_ == nullptr) return false;
  // With port 0 the system picks the port, so the real one is asked back from the daemon.
  const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
  port_ = info != nullptr ? info->port : port;
  return true;
}

bool HttpServer::StopAccepting() {
  if (daemon_ == nullptr) return false;
  // The socket is already held, so a repeated call changes nothing.
  if (kept_listener_ != kNoSocket) return true;
  const MHD_socket listener = MHD_quiesce_daemon(daemon_);
  if (listener == MHD_INVALID_SOCKET) return false;
  kept_listener_ = listener;
  return true;
}

void HttpServer::Stop() {
  if (daemon_ == nullptr) return;
  // Blocks until the connection threads have ended. A quiesced daemon no longer owns its listening
  // socket, so kept_listener_ stays open for the next Start.
  MHD_stop_daemon(daemon_);
  daemon_ = nullptr;
}

}  // namespace dvr::devsim
