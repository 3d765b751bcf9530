/*
 * Splits an address in place: the text is checked first, then a port after a single colon moves
 * into the login, so "cam:8000" leaves "cam" and 8000. On a problem the login stays as it was.
 */
#include "reference/dvrhost/device_address.h"

#include <algorithm>
#include <charconv>

namespace dvr::host {

namespace {

constexpr int kHighestPort = 65535;

// The cast keeps bytes above 127 from turning negative where char is signed and so counting as
// control characters.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' ' || c == '\x7f'; }

}  // namespace

std::string SplitAddress(DeviceLogin& login, bool port_given) {
  std::string& address = login.address;
  if (address.empty()) return "the address is empty";
  if (std::any_of(address.begin(), address.end(), IsBlankOrControl)) {
    return "the address may not hold a blank or a control character: \"" + address + "\"";
  }
  const std::size_t colon = address.find(':');
  // More than one colon: an IPv6 address, taken as it stands.
  if (colon == std::string::npos || address.find(':', colon + 1) != std::string::npos) return {};
  const std::string digits = address.substr(colon + 1);
  int port = 0;
  // The end pointer must reach the last digit, which rejects "80x".
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  if (colon == 0 || digits.empty() || error != std::errc() || end != digits.data() + digits.size() || port < 1 ||
      port > kHighestPort) {
    return "not ADDRESS or ADDRESS:PORT: \"" + address + "\"";
  }
  if (port_given) return "the port is given twice, in --address and with --port";
  login.port = static_cast<uint16_t>(port);
  address.resize(colon);
  return {};
}

}  // namespace dvr::host
