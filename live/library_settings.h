// SetMsgChannel and SetTestMode. Any thread.
#pragma once

#include <cstdint>

namespace dvr::live {

// The connection whose status messages are posted; 0 (or a slot without a
// connection) stops them.
void SetStatusSlot(uint8_t slot);
// Nonzero: pictures go to the image callback as TestFrame, frames are ignored.
void SetTestModeFlag(int flag);

}  // namespace dvr::live
