// A device's address and credentials as the command line gives them, and
// the LoginParams record made of them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "dvr_records.h"
#include "reference/host/exit_codes.h"

namespace dvr::host {

// The setting that holds the device password when --password is not given
// (a password on the command line is visible to other users of the machine).
inline constexpr const char kPasswordSetting[] = "DVRHOST_PASSWORD";
// The factory login of the devices (and of the simulator), used when neither
// --user/--password nor the setting says otherwise.
inline constexpr const char kDefaultUser[] = "admin";
inline constexpr const char kDefaultPassword[] = "admin";
inline constexpr uint16_t kDefaultPort = 80;

struct DeviceLogin {
  std::string address;
  uint16_t port = kDefaultPort;
  std::string user = kDefaultUser;
  std::string password;  // empty: the setting, else the default
  std::string device;    // --device: the address book's entry of this name gives all of the above
  // A generic stream camera's URL (RTSP or HTTP MJPEG, no user part): the
  // address and port are then the URL's own.
  std::string url;

  // Throws HostError (bad arguments) when a field does not fit the record
  // or the URL does not read.
  LoginParams Params() const;
  std::string Password() const;
  // What messages name the device by: the URL, else address:port.
  std::string Device() const;
};

// The host and port of an rtsp, rtsps, http or https URL (the scheme's port
// when it names none). Throws HostError (bad arguments) for another URL and
// for one with a user part (--user and --password give those).
std::pair<std::string, uint16_t> StreamUrlHost(const std::string& url);

// value into a text field of a record; throws HostError (bad arguments)
// naming what when it does not fit.
template <std::size_t N>
void CopyField(char (&field)[N], const std::string& value, const char* what) {
  if (value.size() >= N) {
    throw HostError(ExitCode::kBadArguments,
                    std::string(what) + " is longer than " + std::to_string(N - 1) + " characters");
  }
  std::memcpy(field, value.c_str(), value.size() + 1);
}

}  // namespace dvr::host
