// BGRA pictures to baseline JPEG (TurboJPEG, 4:2:0). Not thread-safe: one
// encoder per thread or under the owner's lock.
#pragma once

#include <cstdint>
#include <vector>

namespace dvr::devsim {

class JpegEncoder {
 public:
  JpegEncoder();
  ~JpegEncoder();
  JpegEncoder(const JpegEncoder&) = delete;
  JpegEncoder& operator=(const JpegEncoder&) = delete;

  // false (and out emptied) when the encoder fails.
  bool Encode(const uint8_t* bgra, int width, int stride, int height, int quality, std::vector<uint8_t>* out);

 private:
  void* handle_;
};

}  // namespace dvr::devsim
