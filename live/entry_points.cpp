/*
 * Builds, at compile time, the callback table that InitializeLibrary hands to the engine through
 * EngineRegisterCallbacks.
 */
#include "live/entry_points.h"

#include "streamdesk.h"

namespace dvr::live {

namespace {

// Filled by position, so the order must follow the members of LiveEntryPoints.
constexpr LiveEntryPoints kLiveEntryPoints = {&KMX_GetBits, &KMX_GetRawAudio, &KMX_GetRawImage, &KMX_GetCallError};

}  // namespace

const LiveEntryPoints* LiveEntryPointTable() { return &kLiveEntryPoints; }

}  // namespace dvr::live
