// The results of Connect and Start other than 1, which the live library hands
// to the host unchanged from Login, and how a device's answers map to them.
#pragma once

#include <cstdint>

namespace dvr::live_engine {

enum ConnectResult : int32_t {
  kConnected = 1,
  kDeviceUnreachable = -1,  // no answer within the time-outs
  kLoginRefused = -2,       // the device refused the user name or password (HTTP or RTSP 401, 403)
  kNotADevice = -3,         // the answer is not a device of this kind: not HTTP or RTSP, no description, no pictures
  kBadRequest = -4,         // no such slot, a short block, an address that is not a host
  kStreamNotOpened = -5,    // Start: the device's picture stream did not open
  kNotFound = -6,           // the device answered 404: it has no such resource (not a device of this kind)
  kDeviceFailed = -7,       // the device answered 5xx: an error of its own
};

// The result for a complete reply of another status than 2xx.
ConnectResult ResultOfHttpStatus(long status);
// The result for avformat_open_input's error of a stream that did not open.
ConnectResult ResultOfStreamError(int error);

}  // namespace dvr::live_engine
