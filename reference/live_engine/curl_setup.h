// The options every request of the engine gives libcurl.
#pragma once

#include <curl/curl.h>

#include <string>

namespace dvr::live_engine {

// libcurl's global set-up, done once per process before the first handle.
void EnsureCurlReady();

// Plain HTTP(S) only, no redirects, no signals (the engine's threads use
// curl), Basic or Digest as the server asks when credentials
// ("user:password") are given, and the connect time-out. 
void ApplyRequestOptions(CURL* handle, const std::string& url, const char* credentials, long connect_timeout_ms);

}  // namespace dvr::live_engine
