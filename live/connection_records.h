// The connection's LoginParams and ConnectBlock as the host reads and
// changes them. Host threads.
#pragma once

#include "dvr_records.h"

namespace dvr::live {

// The connection's own LoginParams, valid until Logout; null for an empty slot.
LoginParams* FindLoginParams(unsigned slot);
// Takes the device address and port of params for the next relogin; 0 for
// an empty slot (or null params), else 1.
int ChangeLoginAddress(unsigned slot, const LoginParams* params);
// Copies the connection's 524-byte ConnectBlock to destination; 0 for an
// empty slot (or null destination), else 1.
int CopyConnectBlock(unsigned slot, void* destination);

}  // namespace dvr::live
