// The generic stream cameras a host names: an address and port that Connect
// takes as the URL of an ordinary camera's stream (RTSP or HTTP MJPEG)
// instead of a device of the engine's own protocol. Thread-safe.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace dvr::live_engine {

// True for an rtsp, rtsps, http or https URL with a host and without a user
// part (the login's user name and password go in at Connect, so they are
// never part of what the host configures or traces).
bool IsStreamCameraUrl(std::string_view url);

// url with "user:password@" put after its scheme, both percent-encoded;
// unchanged for an empty user.
std::string UrlWithCredentials(std::string_view url, std::string_view user, std::string_view password);

class StreamCameras {
 public:
  // Names url for Connect to address:port; an empty url forgets the pair.
  // False for an address that is not a plain host or a URL that
  // IsStreamCameraUrl refuses.
  bool Set(const std::string& address, uint16_t port, const std::string& url);
  std::optional<std::string> Find(const std::string& address, uint16_t port) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, uint16_t>, std::string> urls_;
};

}  // namespace dvr::live_engine
