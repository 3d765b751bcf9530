/*
 * Fetches one URL with libcurl into a caller's buffer and sorts the outcome into a FetchStatus.
 * FetchInto makes a handle for the single request and blocks until the transfer ends; meanwhile
 * KeepWhatFits fills the buffer through a CappedBuffer on FetchInto's stack.
 */
#include "reference/live_engine/http_request.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "reference/live_engine/curl_setup.h"

namespace dvr::live_engine {
namespace {

struct CappedBuffer {
  char* data;
  std::size_t capacity;
  std::size_t size = 0;
  bool cut = false;
};

// Keeps what fits; a short count makes libcurl end the transfer.
std::size_t KeepWhatFits(char* bytes, std::size_t, std::size_t count, void* user) {
  auto* buffer = static_cast<CappedBuffer*>(user);
  // With a capacity of 10 and 8 bytes kept, a piece of 5 gives take = 2 and sets cut.
  const std::size_t take = std::min(count, buffer->capacity - buffer->size);
  std::memcpy(buffer->data + buffer->size, bytes, take);
  buffer->size += take;
  if (take < count) buffer->cut = true;
  return take;
}

struct CurlCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

}  // namespace

FetchResult FetchInto(const std::string& url, const char* credentials, const RequestTimeouts& timeouts, char* buffer,
                      std::size_t capacity) {
  FetchResult result;
  if (buffer == nullptr) return result;
  EnsureCurlReady();
  std::unique_ptr<CURL, CurlCleanup> handle(curl_easy_init());
  if (!handle) return result;
  CappedBuffer reply{buffer, capacity};
  ApplyRequestOptions(handle.get(), url, credentials, timeouts.connect_ms);
  curl_easy_setopt(handle.get(), CURLOPT_TIMEOUT_MS, timeouts.total_ms);
  curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, &KeepWhatFits);
  curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &reply);
  const CURLcode code = curl_easy_perform(handle.get());
  curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &result.http_status);
  result.length = reply.size;
  if (reply.size < capacity) buffer[reply.size] = '\0';
  // A write error with cut set is the stop at a full buffer, so the reply is still judged by its
  // status. After any other error the status stays kFailed, or kNotHttp from the line below.
  const bool transferred = code == CURLE_OK || (code == CURLE_WRITE_ERROR && reply.cut);
  if (code == CURLE_WEIRD_SERVER_REPLY || code == CURLE_UNSUPPORTED_PROTOCOL) result.status = FetchStatus::kNotHttp;
  if (!transferred) return result;
  result.status = result.http_status >= 200 && result.http_status < 300 ? FetchStatus::kReply : FetchStatus::kRefused;
  return result;
}

}  // namespace dvr::live_engine
