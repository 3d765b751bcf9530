// Puts the presets and cruise anchors of a camera's settings in order after
// a query filled them: presets by ascending number, each sequence's anchors
// in the order its anchor order lists them.
#pragma once

#include "device_settings.h"

namespace dvr::devconfig {

void TidyCameraSettings(CameraSettings& camera);

}  // namespace dvr::devconfig
