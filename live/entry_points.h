// The table of entry points registered with the live engine.
#pragma once

#include "live_engine.h"

namespace dvr::live {

// KMX_GetBits, KMX_GetRawAudio, KMX_GetRawImage, KMX_GetCallError; a
// constant that lives as long as the library is loaded.
const LiveEntryPoints* LiveEntryPointTable();

}  // namespace dvr::live
