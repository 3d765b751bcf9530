// libswscale conversions into BGRA, kept between pictures of the same shape.
#pragma once

#include <cstddef>

extern "C" {
#include <libavutil/pixfmt.h>
}

struct SwsContext;

namespace dvr::media {

// Bytes of one BGRA pixel: blue, green, red, alpha.
inline constexpr std::size_t kBgraBytesPerPixel = 4;

// A conversion from one picture shape and format to another, rebuilt only
// when the shape or format changes. JPEG's full-range formats are taken as
// their plain counterparts with full range, as libswscale prefers.
class BgraScaler {
 public:
  BgraScaler() = default;
  ~BgraScaler();
  BgraScaler(const BgraScaler&) = delete;
  BgraScaler& operator=(const BgraScaler&) = delete;

  // The conversion for these shapes; null when libswscale refuses them.
  SwsContext* For(int source_width, int source_height, AVPixelFormat source_format, AVColorRange source_range,
                  int width, int height);

 private:
  struct Shape {
    int source_width = 0;
    int source_height = 0;
    AVPixelFormat source_format = AV_PIX_FMT_NONE;
    bool full_range = false;
    int width = 0;
    int height = 0;
    bool operator==(const Shape&) const = default;
  };
  SwsContext* context_ = nullptr;
  Shape shape_;
};

}  // namespace dvr::media
