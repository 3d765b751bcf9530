// What the playback engine exchanges with the playback library besides the
// records of rewindle.h (OpenParams, EngineFrame): the event codes and the
// meaning this engine gives the four values of a picture.
#pragma once

#include "rewindle.h"

namespace dvr::engine {

inline constexpr int kFileChannels = REWINDLE_FILE_CHANNELS;
inline constexpr int kRepairSource = REWINDLE_REPAIR_SOURCE;

// The four values of EngineFrame, as this engine fills them.
enum EngineFrameValue { kValuePosition = 0, kValueTimeStamp = 1, kValueKind = 2, kValueCoding = 3 };

// Event codes of KMXPB_GetCallError.
enum EngineEvent : int {
  kEventForwardEnd = 1,
  kEventBackwardBegin = 2,
  kEventHalted = 3,
  kEventBrokenFile = 4,
  kEventDownloadStatus = 5,
  kEventRepairStatus = 6,
};

}  // namespace dvr::engine
