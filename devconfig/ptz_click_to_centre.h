// The click-to-centre serial data: the clicked cell of a 16 x 12 grid over
// the picture, sent to the camera at address.
#pragma once

#include <cstdint>

#include "devconfig/ptz_serial_text.h"

namespace dvr::devconfig {

// The grid over the picture; a smaller picture has no cell of a pixel.
inline constexpr int32_t kClickGridColumns = 16;
inline constexpr int32_t kClickGridRows = 12;

// Writes the data for point (x, y) of a width x height picture into output
// (kSerialDataCapacity bytes) and returns 1; 0, output untouched, when the
// picture is smaller than the grid. address outside 1..255 is taken as 0.
int EncodeClickToCentre(int32_t x, int32_t y, int32_t width, int32_t height, char* output, int32_t address);

}  // namespace dvr::devconfig
