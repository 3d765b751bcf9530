/*
 * Sets up libcurl once and gives a request handle its common options, leaving the caller to add
 * the rest and perform the request.
 */
#include "reference/live_engine/curl_setup.h"

#include <mutex>

#include "reference/live_engine/url_template.h"

namespace dvr::live_engine {

void EnsureCurlReady() {
  static std::once_flag once;
  // Threads arriving together wait here until the one set-up has finished.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void ApplyRequestOptions(CURL* handle, const std::string& url, const char* credentials, long connect_timeout_ms) {
  // libcurl copies the string, so the temporary may go.
  curl_easy_setopt(handle, CURLOPT_URL, EncodeBytesOutsideUrls(url).c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, connect_timeout_ms);
  // Null or empty credentials leave the handle without a login.
  if (credentials != nullptr && credentials[0] != '\0') {
    curl_easy_setopt(handle, CURLOPT_USERPWD, credentials);
    curl_easy_setopt(handle, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC | CURLAUTH_DIGEST));
  }
}

}  // namespace dvr::live_engine
