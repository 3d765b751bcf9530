// What the engine reports: pictures, sound and events (on the engine's
// threads), and the host's answer to a posted event.
#pragma once

#include <cstdint>

#include "rewindle.h"

namespace dvr::playback {

// Engine event codes.
inline constexpr uint16_t kEventForwardEnd = 1;
inline constexpr uint16_t kEventBackwardBegin = 2;
inline constexpr uint16_t kEventHalt = 3;
inline constexpr uint16_t kEventBrokenFile = 4;
inline constexpr uint16_t kEventDownloadStatus = 5;
inline constexpr uint16_t kEventRepairStatus = 6;

// At speed steps 3 and 4 a new picture time holds the engine back this long,
// before the play-status callback hears of the picture.
inline constexpr int64_t kFastPictureDelayMilliseconds = 200;

int HandleRawImage(unsigned char channel, const EngineFrame* frame);
int HandleCallError(long source, long code, const char* data);
// Host thread.
void HandleError(unsigned char channel, unsigned int event);

}  // namespace dvr::playback
