/*
 * Runs one long HTTP GET through libcurl's multi interface, so that the loop in Run regains
 * control between waits and can look at the stop flag and the deadlines. libcurl calls OnHeader
 * and OnBody on the same thread, inside curl_multi_perform; they pass data to the callbacks and
 * leave their verdict in opened_ and refused_, which Run reads after each step. Those flags are
 * not reset, so an object serves one Run.
 */
#include "reference/live_engine/http_stream.h"

#include <curl/curl.h>

#include <chrono>

#include "reference/live_engine/curl_setup.h"

namespace dvr::live_engine {
namespace {

CURL* Easy(void* handle) { return static_cast<CURL*>(handle); }

// Bytes libcurl reads from the socket at once.
constexpr long kStreamReadBytes = 256 * 1024;

}  // namespace

std::size_t HttpStream::OnHeader(char* bytes, std::size_t, std::size_t count, void* user) {
  auto* self = static_cast<HttpStream*>(user);
  const bool blank_line = count <= 2 && (bytes[0] == '\r' || bytes[0] == '\n');
  if (!blank_line || self->opened_) return count;  // only the line that ends a header block matters
  long status = 0;
  curl_easy_getinfo(Easy(self->easy_), CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status >= 300) return count;  // an authentication challenge, or a refusal
  const char* content_type = nullptr;
  curl_easy_getinfo(Easy(self->easy_), CURLINFO_CONTENT_TYPE, &content_type);
  // Set before the callback is asked, so a refusal there ends as kRefused and not as kNotOpened,
  // and no later header block asks again.
  self->opened_ = true;
  if (self->callbacks_->opened(content_type != nullptr ? content_type : "")) return count;
  self->refused_ = true;
  return 0;
}

std::size_t HttpStream::OnBody(char* bytes, std::size_t, std::size_t count, void* user) {
  auto* self = static_cast<HttpStream*>(user);
  if (self->stop_.load()) return 0;  // ends the transfer at once, however much is buffered
  if (!self->opened_) return count;  // the body of a refusal
  if (self->callbacks_->body(reinterpret_cast<const uint8_t*>(bytes), count)) return count;
  self->refused_ = true;
  return 0;
}

StreamEnd HttpStream::Run(const std::string& url, const char* credentials, long connect_timeout_ms,
                          const Callbacks& callbacks) {
  EnsureCurlReady();
  callbacks_ = &callbacks;
  CURL* easy = curl_easy_init();
  CURLM* multi = curl_multi_init();
  if (easy == nullptr || multi == nullptr) {
    if (easy != nullptr) curl_easy_cleanup(easy);
    if (multi != nullptr) curl_multi_cleanup(multi);
    return StreamEnd::kNotOpened;
  }
  easy_ = easy;
  ApplyRequestOptions(easy, url, credentials, connect_timeout_ms);
  // A picture in few reads: fewer wake-ups of the stream's thread, each of
  // which costs the decoder some of its cache.
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kStreamReadBytes);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpStream::OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpStream::OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  curl_multi_add_handle(multi, easy);

  // Covers the whole opening, not just the TCP connect: a server that accepts the connection and
  // then sends no headers is given up here too.
  const auto open_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(connect_timeout_ms);
  StreamEnd end = StreamEnd::kEnded;
  int running = 1;
  while (true) {
    if (stop_.load()) {
      end = StreamEnd::kStopped;
      break;
    }
    if (curl_multi_perform(multi, &running) != CURLM_OK) break;
    // Looked at before running, because a refusal also finishes the transfer and would otherwise
    // pass for kEnded.
    if (refused_) {
      end = StreamEnd::kRefused;
      break;
    }
    if (running == 0) break;
    if (!opened_ && std::chrono::steady_clock::now() >= open_deadline) break;
    if (opened_ && callbacks.stalled()) {
      end = StreamEnd::kStalled;
      break;
    }
    curl_multi_poll(multi, nullptr, 0, kStreamPollMilliseconds, nullptr);
  }
  if (!opened_ && end != StreamEnd::kStopped) end = StreamEnd::kNotOpened;
  // When OnBody returns 0 for the stop flag, the transfer finishes and the loop leaves with
  // kEnded; this turns it into kStopped.
  if (stop_.load()) end = StreamEnd::kStopped;

  // libcurl wants the easy handle out of the multi handle before either is cleaned up.
  curl_multi_remove_handle(multi, easy);
  curl_easy_cleanup(easy);
  curl_multi_cleanup(multi);
  easy_ = nullptr;
  return end;
}

}  // namespace dvr::live_engine
