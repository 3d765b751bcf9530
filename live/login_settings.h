// What a new login sets up for the device type: the extra record and the
// settings read from the device.
#pragma once

#include <cstdint>

namespace dvr::live {

struct LiveConnection;

// Called by Login of a new connection once the connection's LoginParams is
// filled, before frames flow. Type 31: title position upper-left and a
// zeroed TitleOverlay; type 23: a zeroed ServerExtra. The settings that
// cameras of types 24 and 25 and recorders of type 31 report over HTTP are
// read next, by ReadDeviceSettingsAtLogin.
void PrepareDeviceAtLogin(LiveConnection& connection);

}  // namespace dvr::live
