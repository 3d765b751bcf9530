// The --address text of the everyday commands: a host name or IP address,
// optionally followed by ":PORT".
#pragma once

#include <string>

#include "reference/host/login_options.h"

namespace dvr::host {

// Checks login.address and moves a port written after it into login.port
// (port_given: --port was given too, which then conflicts). The problem in
// words, empty when there is none.
std::string SplitAddress(DeviceLogin& login, bool port_given);

}  // namespace dvr::host
