// Decoded pictures from the engine (KMX_GetRawImage).
#pragma once

#include "live_records.h"

namespace dvr::live {

// Seconds between two status messages of one kind for the status slot.
inline constexpr int64_t kStatusIntervalSeconds = 2;

// Hands a displayed picture of a running connection to the host's image
// callback (a FrameRecord, or a TestFrame in test mode), keeps the
// PictureStatus, posts it for the status slot and makes the motion copy.
// Engine threads; holds the connection's motion lock from the hand-over to
// the end.
void TakePicture(unsigned slot, const LiveFrame* frame);

}  // namespace dvr::live
