// libcurl and the curl program, as the simulator's tests use them: a plain
// GET with Basic or Digest credentials, and a streamed GET that stops after
// enough bytes.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace dvr::devsim::test {

enum class Credentials { None, Basic, Digest };

struct Fetched {
  int curl_code = -1;   // CURLcode
  long http_status = 0;
  std::string body;
  std::string content_type;
  std::chrono::steady_clock::duration elapsed{};
};

struct FetchOptions {
  Credentials credentials = Credentials::Basic;
  std::string user = "admin";
  std::string password = "admin";
  // Stop reading once this many body bytes arrived (0 = read to the end).
  std::size_t stop_after = 0;
  long timeout_ms = 5000;
};

Fetched Fetch(const std::string& url, const FetchOptions& options = {});

}  // namespace dvr::devsim::test
