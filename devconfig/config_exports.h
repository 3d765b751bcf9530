// GetDeviceConfig and SetDeviceConfig behind the exports: one query or
// command on a slot's connection, with the follow-up requests and the
// mirroring into the library's own state after success.
#pragma once

#include <cstdint>

#include "config_commands.h"
#include "device_config.h"
#include "live/live_connection.h"

namespace dvr::devconfig {

// 1 on success, else 0. Never throws beyond what allocation may.
int32_t RunQuery(uint8_t slot, uint8_t type, void* target, void* record);
int32_t RunCommand(uint8_t slot, uint8_t type, void* record);

// The mirroring after a successful command 1 and command 15.
void MirrorConfigChange(live::LiveConnection& connection, uint8_t slot, const DeviceConfig& config);
void MirrorPasswordChange(live::LiveConnection& connection, const UserRequest& user);

}  // namespace dvr::devconfig
