// Sets a device's clock from this computer's: UTC moved by the device's
// time zone offset, sent to the minute. The compressed-frame path starts it
// once per login (the first and each relogin, not each StartRun) for devices
// whose frames carry no time; it runs on the calling thread and blocks for
// two requests.
#pragma once

#include <cstdint>

#include "dvr_types.h"

namespace dvr::devconfig {

// utc moved by offset_minutes (east of UTC positive); false when the result
// is no valid date.
bool DeviceLocalTime(const SYSTEMTIME& utc, int32_t offset_minutes, SYSTEMTIME* local);

// Reads the device's network settings and sends it its local time; does
// nothing more when the settings cannot be read. The result of the setting
// request is not examined.
void SyncDeviceTime(uint8_t slot);

}  // namespace dvr::devconfig
