// Compressed frames from the engine (KMX_GetBits), for the companion library.
#pragma once

#include <cstdint>

#include "live_records.h"

namespace dvr::live {

// Kinds of frame whose bytes 16 and 20 are not used: they carry the bytes
// of the last frame of another kind, and are dropped until one has come.
inline constexpr uint8_t kFrameKindsWithoutBytes[] = {3, 6, 7};

constexpr bool CarriesNoBytes(uint8_t kind) {
  for (uint8_t without : kFrameKindsWithoutBytes) {
    if (kind == without) return true;
  }
  return false;
}

// Fills the StreamStatus (posting it for the status slot), builds the
// BitsHeader and BitsExtra and hands the frame to Get_BitsImage_Handle.
// Ignored in test mode and for connections that are not running or are
// disconnected. Engine threads; takes no lock.
void TakeBits(unsigned slot, const LiveBits* bits);

}  // namespace dvr::live
