// Letting frames of a connection flow to the host.
#pragma once

#include "dvr_types.h"

namespace dvr::live {

// Stores the callback pairs that are given (null keeps the current one),
// restarts both status stopwatches, sends a pending display mode and sets the
// connection running. Does nothing for an empty slot. Changing a callback
// waits for a picture of the connection that the host is being handed.
void StartRunConnection(unsigned slot, const DvrFrameCallbackPair* image_callback,
                        const DvrFrameCallbackPair* second_callback);

}  // namespace dvr::live
