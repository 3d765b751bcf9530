/*
 * Turns the login options into the fixed-size record the library takes. Params gets host and port
 * from the URL when there is one, else from the separate fields, and copies each text with a
 * length check. The password is settled only at that point, from the option, the environment or
 * the default.
 */
#include "reference/host/login_options.h"

#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "reference/host/exit_codes.h"

namespace dvr::host {

// A setting that exists but is empty counts as an empty password; only an unset one leads to the
// default.
std::string DeviceLogin::Password() const {
  if (!password.empty()) return password;
  if (const char* setting = std::getenv(kPasswordSetting); setting != nullptr) return setting;
  return kDefaultPassword;
}

namespace {

struct SchemePort {
  std::string_view scheme;
  uint16_t port;
};
constexpr std::array<SchemePort, 4> kStreamSchemes{{{"rtsp://", 554}, {"rtsps://", 322}, {"http://", 80}, {"https://", 443}}};

HostError BadUrl(const std::string& url, const std::string& why) {
  return HostError(ExitCode::kBadArguments, "--url " + url + ": " + why);
}

}  // namespace

std::pair<std::string, uint16_t> StreamUrlHost(const std::string& url) {
  for (const SchemePort& scheme : kStreamSchemes) {
    if (!url.starts_with(scheme.scheme)) continue;
    const std::size_t start = scheme.scheme.size();
    const std::string authority = url.substr(start, url.find_first_of("/?#", start) - start);
    if (authority.find('@') != std::string::npos) {
      // The message leaves the URL out because it may contain a password.
      throw BadUrl("<the URL>", "give the user name and password with --user and --password, not in the URL");
    }
    const std::size_t bracket = authority.rfind(']');
    const std::size_t colon = authority.rfind(':');
    // A colon before the closing bracket belongs to an IPv6 address, so [::1] gets the scheme's
    // port.
    if (colon == std::string::npos || (bracket != std::string::npos && colon < bracket)) {
      return {authority, scheme.port};
    }
    const std::string port_text = authority.substr(colon + 1);
    uint16_t port = 0;
    const auto [end, error] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
    // Refuses an empty port, trailing characters as in 80x, 0, and anything above 65535.
    if (error != std::errc() || end != port_text.data() + port_text.size() || port == 0) throw BadUrl(url, "no port");
    return {authority.substr(0, colon), port};
  }
  throw BadUrl(url, "not an rtsp, rtsps, http or https URL");
}

std::string DeviceLogin::Device() const { return url.empty() ? address + ":" + std::to_string(port) : url; }

LoginParams DeviceLogin::Params() const {
  LoginParams params{};
  const auto [host, host_port] = url.empty() ? std::pair{address, port} : StreamUrlHost(url);
  CopyField(params.address, host, "the address");
  params.port = host_port;
  CopyField(params.user_name, user, "the user name");
  CopyField(params.password, Password(), "the password");
  return params;
}

}  // namespace dvr::host
