/*
 * Keeps a table from address and port to a camera URL, and builds the URL that carries the login.
 * Set checks the address and then the URL before it stores anything, so Find hands out only URLs
 * that passed IsStreamCameraUrl; one mutex covers both. UrlWithCredentials can put the user part
 * straight behind the scheme because a stored URL has none.
 */
#include "reference/live_engine/stream_cameras.h"

#include <array>

#include "reference/live_engine/url_template.h"

namespace dvr::live_engine {

namespace {

constexpr std::array<std::string_view, 4> kSchemes{"rtsp://", "rtsps://", "http://", "https://"};

// Where the part after the scheme begins; npos for another scheme.
std::size_t AfterScheme(std::string_view url) {
  for (const std::string_view scheme : kSchemes) {
    // The comparison is case-sensitive, and a bare scheme with nothing after it does not match.
    if (url.size() > scheme.size() && url.substr(0, scheme.size()) == scheme) return scheme.size();
  }
  return std::string_view::npos;
}

}  // namespace

bool IsStreamCameraUrl(std::string_view url) {
  const std::size_t start = AfterScheme(url);
  if (start == std::string_view::npos) return false;
  const std::string_view authority = url.substr(start, url.find_first_of("/?#", start) - start);
  if (authority.empty() || authority.front() == ':') return false;
  for (const char ch : url) {
    if (static_cast<unsigned char>(ch) <= 0x20 || static_cast<unsigned char>(ch) >= 0x7F) return false;
  }
  // Only the authority is searched, so an '@' in a path or query is accepted.
  return authority.find('@') == std::string_view::npos;
}

std::string UrlWithCredentials(std::string_view url, std::string_view user, std::string_view password) {
  const std::size_t start = AfterScheme(url);
  if (user.empty() || start == std::string_view::npos) return std::string(url);
  return std::string(url.substr(0, start)) + PercentEncode(user) + ":" + PercentEncode(password) + "@" +
         std::string(url.substr(start));
}

bool StreamCameras::Set(const std::string& address, uint16_t port, const std::string& url) {
  if (!IsPlainHostAddress(address)) return false;
  std::lock_guard lock(mutex_);
  if (url.empty()) {
    urls_.erase({address, port});
    return true;
  }
  if (!IsStreamCameraUrl(url)) return false;
  urls_[{address, port}] = url;
  return true;
}

std::optional<std::string> StreamCameras::Find(const std::string& address, uint16_t port) const {
  std::lock_guard lock(mutex_);
  const auto found = urls_.find({address, port});
  if (found == urls_.end()) return std::nullopt;
  return found->second;
}

}  // namespace dvr::live_engine
