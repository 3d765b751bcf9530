// A long HTTP GET whose body is handed on as it arrives (an MJPEG or sound
// stream), on the calling thread, until the server ends it, the consumer
// refuses it, a deadline passes or another thread sets the stop flag (seen
// within kStreamPollMilliseconds).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace dvr::live_engine {

// How long one wait for network activity lasts before the stop flag and
// the deadlines are looked at again.
inline constexpr int kStreamPollMilliseconds = 50;

enum class StreamEnd {
  kStopped,    // the stop flag was set
  kNotOpened,  // no 2xx reply came within the connect time-out
  kEnded,      // the server ended the stream or the connection broke
  kRefused,    // the consumer refused the body
  kStalled,    // the caller's deadline passed
};

class HttpStream {
 public:
  struct Callbacks {
    // Once, when a 2xx reply's headers are in; content_type may be empty.
    // Returning false refuses the stream.
    std::function<bool(std::string_view content_type)> opened;
    // Each piece of the body; false refuses the stream.
    std::function<bool(const uint8_t* bytes, std::size_t size)> body;
    // Asked between pieces once opened; true ends the stream as stalled.
    std::function<bool()> stalled;
  };

  explicit HttpStream(const std::atomic<bool>& stop) : stop_(stop) {}
  HttpStream(const HttpStream&) = delete;
  HttpStream& operator=(const HttpStream&) = delete;

  // Runs the stream to its end. Call once.
  StreamEnd Run(const std::string& url, const char* credentials, long connect_timeout_ms, const Callbacks& callbacks);

 private:
  static std::size_t OnHeader(char* bytes, std::size_t, std::size_t count, void* user);
  static std::size_t OnBody(char* bytes, std::size_t, std::size_t count, void* user);

  const std::atomic<bool>& stop_;
  void* easy_ = nullptr;
  const Callbacks* callbacks_ = nullptr;
  bool opened_ = false;
  bool refused_ = false;
};

}  // namespace dvr::live_engine
