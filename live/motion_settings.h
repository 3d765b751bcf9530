// SetMotionSettingSwitch. Host threads.
#pragma once

#include "dvr_types.h"

namespace dvr::live {

// Switches the motion copy of slot on (into buffer, then event is set) or
// off (forgetting both). Waits for a picture in progress, so once it returns
// with on 0 the host may free its buffer. 0 for an empty slot, else 1.
int SetMotionCopy(unsigned slot, int on, void* buffer, HostEvent* event);

}  // namespace dvr::live
