// The pictures of one channel of a device: drawn and encoded at most once
// per picture tick, whatever the number of clients, and only while someone
// asks. Thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "reference/devsim/jpeg_encoder.h"
#include "reference/devsim/test_pattern.h"

namespace dvr::devsim {

struct EncodedPicture {
  int64_t tick = 0;
  std::string device_time;  // "YYYY-MM-DD HH:MM:SS.mmm" when it was drawn
  std::vector<uint8_t> jpeg;
};

class PictureSource {
 public:
  // compose returns what the picture of a tick shows and the device time it is taken at.
  using Composer = std::function<std::vector<SceneTile>(int64_t tick, std::string* device_time)>;

  PictureSource(int width, int height, int quality, Composer compose);

  // The picture of this tick; drawn now unless a client already had it.
  std::shared_ptr<const EncodedPicture> PictureFor(int64_t tick);

 private:
  std::mutex mutex_;
  int quality_;
  Composer compose_;
  TestPatternPainter painter_;
  JpegEncoder encoder_;
  std::shared_ptr<const EncodedPicture> latest_;
};

}  // namespace dvr::devsim
