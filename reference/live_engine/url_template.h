// Stream URLs made from the host's template and a connection's values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dvr::live_engine {

// What a URL template may refer to.
struct StreamTarget {
  std::string address;
  uint16_t port = 0;
  int channel = 0;
  std::string user;
  std::string password;
};

// RFC 3986 percent-encoding of everything but the unreserved characters.
std::string PercentEncode(std::string_view text);

// The URL with every byte that may not stand in a URL (blanks, controls,
// bytes above 0x7E, and " < > \ ^ ` { | }) percent-encoded; everything else,
// '%' and the delimiters included, is kept, so the URL names the same
// resource. The library inserts texts such as serial data ("0xFF 0x01 ...")
// into its requests as they stand, and libcurl refuses a URL with a blank.
std::string EncodeBytesOutsideUrls(std::string_view url);

// The template with {address}, {port}, {channel}, {user} and {password}
// replaced ({user} and {password} percent-encoded); any other text, braces
// included, is kept as it stands.
std::string ExpandUrlTemplate(std::string_view url_template, const StreamTarget& target);

// True for a host name, an IPv4 address or a bracketed IPv6 address: the
// address can stand in a URL without changing what the URL names.
bool IsPlainHostAddress(std::string_view address);

// "http://address:port", the root of a device's requests.
std::string DeviceRoot(const StreamTarget& target);

}  // namespace dvr::live_engine
