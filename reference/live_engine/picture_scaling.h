// ScalePicture: a BGRA picture scaled into a BGRA destination of another
// size with libswscale. Safe to call from any number of threads at once.
#pragma once

namespace dvr::live_engine {

// 1 when the destination holds the scaled picture; 0 (destination
// untouched) for a null buffer or a size not above 0.
int ScaleBgraPicture(const void* source, int source_width, int source_height, void* destination, int width,
                     int height);

}  // namespace dvr::live_engine
