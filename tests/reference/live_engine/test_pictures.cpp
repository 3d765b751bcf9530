#include "tests/reference/live_engine/test_pictures.h"

#include <turbojpeg.h>

namespace dvr::test {

std::vector<uint8_t> SolidJpeg(int width, int height, uint8_t blue, uint8_t green, uint8_t red) {
  std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
  for (std::size_t at = 0; at < pixels.size(); at += 4) {
    pixels[at] = blue;
    pixels[at + 1] = green;
    pixels[at + 2] = red;
    pixels[at + 3] = 0xFF;
  }
  tjhandle compressor = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  std::vector<uint8_t> result;
  if (tjCompress2(compressor, pixels.data(), width, 0, height, TJPF_BGRA, &jpeg, &size, TJSAMP_420, 90, 0) == 0) {
    result.assign(jpeg, jpeg + size);
  }
  tjFree(jpeg);
  tjDestroy(compressor);
  return result;
}

std::string MjpegPart(const std::string& boundary, const std::vector<uint8_t>& jpeg, const std::string& device_time) {
  std::string part = "--" + boundary + "\r\nContent-Type: image/jpeg\r\nContent-Length: " + std::to_string(jpeg.size()) +
                     "\r\n";
  if (!device_time.empty()) part += "X-Device-Time: " + device_time + "\r\n";
  part += "\r\n";
  part.append(reinterpret_cast<const char*>(jpeg.data()), jpeg.size());
  part += "\r\n";
  return part;
}

}  // namespace dvr::test
