/*
 * Runs a whole picture through this thread's cached libswscale conversion in one call, after
 * refusing null buffers and sizes not above 0.
 */
#include "reference/live_engine/picture_scaling.h"

#include <cstdint>

extern "C" {
#include <libswscale/swscale.h>
}

#include "reference/media/bgra_scaling.h"

namespace dvr::live_engine {

int ScaleBgraPicture(const void* source, int source_width, int source_height, void* destination, int width,
                     int height) {
  if (source == nullptr || destination == nullptr) return 0;
  if (source_width <= 0 || source_height <= 0 || width <= 0 || height <= 0) return 0;
  // Each connection's thread scales its own pictures: one conversion each.
  thread_local media::BgraScaler scaler;
  // BGRA is already RGB, so the range given here only takes part in the scaler's cache key.
  SwsContext* context =
      scaler.For(source_width, source_height, AV_PIX_FMT_BGRA, AVCOL_RANGE_JPEG, width, height);
  if (context == nullptr) return 0;
  const uint8_t* source_planes[1] = {static_cast<const uint8_t*>(source)};
  // Rows are packed without padding: 704 pixels make a stride of 704 * 4 = 2816 bytes.
  const int source_strides[1] = {static_cast<int>(static_cast<std::size_t>(source_width) * media::kBgraBytesPerPixel)};
  uint8_t* planes[1] = {static_cast<uint8_t*>(destination)};
  const int strides[1] = {static_cast<int>(static_cast<std::size_t>(width) * media::kBgraBytesPerPixel)};
  // sws_scale returns the rows written, so anything short of the full height is a failure.
  return sws_scale(context, source_planes, source_strides, 0, source_height, planes, strides) == height ? 1 : 0;
}

}  // namespace dvr::live_engine
