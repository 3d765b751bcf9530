/*
 * Runs one blocking GET per call on a fresh libcurl handle, so no connection or login carries over
 * between calls. libcurl hands the body to Write in chunks, and Write reaches the result through a
 * Sink on Fetch's stack.
 */
#include "tests/reference/devsim/http_fetch.h"

#include <curl/curl.h>

#include <memory>

namespace dvr::devsim::test {

namespace {

struct Sink {
  std::string* body;
  std::size_t stop_after;
};

size_t Write(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  sink->body->append(data, size * count);
  // Taking fewer bytes than offered makes libcurl fail with CURLE_WRITE_ERROR, so a wanted stop
  // shows that curl_code. The chunk is appended whole first: with stop_after 100, two chunks of 80
  // leave 160 bytes.
  if (sink->stop_after != 0 && sink->body->size() >= sink->stop_after) return 0;  // ends the transfer
  return size * count;
}

}  // namespace

Fetched Fetch(const std::string& url, const FetchOptions& options) {
  Fetched out;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  // Without a handle the caller sees curl_code -1, which is no CURLcode.
  if (!curl) return out;
  Sink sink{&out.body, options.stop_after};
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &Write);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, options.timeout_ms);
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  if (options.credentials != Credentials::None) {
    curl_easy_setopt(curl.get(), CURLOPT_HTTPAUTH,
                     options.credentials == Credentials::Basic ? CURLAUTH_BASIC : CURLAUTH_DIGEST);
    curl_easy_setopt(curl.get(), CURLOPT_USERNAME, options.user.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_PASSWORD, options.password.c_str());
  }
  const auto start = std::chrono::steady_clock::now();
  out.curl_code = curl_easy_perform(curl.get());
  out.elapsed = std::chrono::steady_clock::now() - start;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &out.http_status);
  char* type = nullptr;
  curl_easy_getinfo(curl.get(), CURLINFO_CONTENT_TYPE, &type);
  // The text belongs to the handle and goes with it on return, so it is copied.
  if (type != nullptr) out.content_type = type;
  return out;
}

}  // namespace dvr::devsim::test
