// Letting frames of a connection flow to the host.
#pragma once

#include "dvr_types.h"

namespace dvr::live {

// Stores the callback pairs that are given (null keeps the current one),
// restarts both status stopwatches, sends a pending display mode and sets the
// connection running. Does nothing for an empty slot. A new callback never
// waits for a picture in progress: that picture goes to the callback it
// started with, every later one to the new callback.
void StartRunConnection(unsigned slot, const DvrFrameCallbackPair* image_callback,
                        const DvrFrameCallbackPair* second_callback);

}  // namespace dvr::live
