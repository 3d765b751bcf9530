// Device type codes with handling of their own in the live library.
#pragma once

#include <cstdint>

#include "common/device_types.h"

namespace dvr::live {

// Recorder whose pictures carry its date and channel titles (TitleOverlay).
inline constexpr uint16_t kTitleOverlayRecorder = 31;
// Camera with the two ServerExtra flags.
inline constexpr uint16_t kServerExtraCamera = 23;

// Cameras of the second sub-family (24, 25): own title settings and motion-copy sizes.
inline bool IsSecondCameraSubtype(uint16_t code) { return IsCameraType(code) != 0 && IsCameraSubtype(code) == 0; }

}  // namespace dvr::live
