// One HTTP GET whose reply goes into a caller's buffer of fixed capacity.
#pragma once

#include <cstddef>
#include <string>

namespace dvr::live_engine {

struct RequestTimeouts {
  long connect_ms = 0;
  long total_ms = 0;
};

enum class FetchStatus {
  kReply,    // a 2xx reply; its first bytes are in the buffer
  kRefused,  // the server answered with another status (401 for a wrong password)
  kNotHttp,  // the server answered, but not in HTTP
  kFailed,   // no answer: no connection, a time-out, a broken transfer
};

struct FetchResult {
  FetchStatus status = FetchStatus::kFailed;
  std::size_t length = 0;  // bytes written to the buffer, at most its capacity
  long http_status = 0;
};

// Fetches url into buffer. At most capacity bytes are ever written: a longer
// reply is cut there (the transfer ends at once, so an endless reply ends
// too) and still counts as a reply. When the reply is shorter than the
// capacity a NUL follows it. credentials: "user:password" or null.
FetchResult FetchInto(const std::string& url, const char* credentials, const RequestTimeouts& timeouts, char* buffer,
                      std::size_t capacity);

}  // namespace dvr::live_engine
