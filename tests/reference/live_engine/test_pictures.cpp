/*
 * Builds BGRA pixels in memory, compresses them through one shared helper and frames the resulting
 * JPEG as a multipart section. Nothing is kept between calls, and equal arguments give equal
 * pixels.
 */
#include "tests/reference/live_engine/test_pictures.h"

#include <turbojpeg.h>

namespace dvr::test {

namespace {

// Gives an empty vector when compression fails. The library allocates the output because jpeg
// starts as null, so tjFree has to release it; the pitch of 0 means rows without padding.
std::vector<uint8_t> Compress(const std::vector<uint8_t>& pixels, int width, int height, int quality) {
  tjhandle compressor = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  std::vector<uint8_t> result;
  if (tjCompress2(compressor, pixels.data(), width, 0, height, TJPF_BGRA, &jpeg, &size, TJSAMP_420, quality, 0) ==
      0) {
    result.assign(jpeg, jpeg + size);
  }
  tjFree(jpeg);
  tjDestroy(compressor);
  return result;
}

}  // namespace

std::vector<uint8_t> SolidJpeg(int width, int height, uint8_t blue, uint8_t green, uint8_t red) {
  // The cast comes first so that the product is computed in size_t: 352 x 288 x 4 is 405504 bytes.
  std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
  for (std::size_t at = 0; at < pixels.size(); at += 4) {
    pixels[at] = blue;
    pixels[at + 1] = green;
    pixels[at + 2] = red;
    pixels[at + 3] = 0xFF;
  }
  return Compress(pixels, width, height, 90);
}

std::vector<uint8_t> SceneJpeg(int width, int height, int quality) {
  std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
  // A fixed seed, so the grain is the same on every run.
  uint32_t noise = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      const int grain = static_cast<int>((noise >> 16) & 0x1F);
      // Blocks are 44 x 36 pixels: (50, 10) gives 1 + 0, odd, so green is 60; (50, 40) gives 1 +
      // 1, even, so it is 200.
      const bool block = ((x / 44) + (y / 36)) % 2 == 0;
      uint8_t* pixel = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
      // Grain adds 0 to 31, and a sum past 255 wraps: 250 + 20 is stored as 14.
      pixel[0] = static_cast<uint8_t>((x * 255 / width + grain) & 0xFF);
      pixel[1] = static_cast<uint8_t>(((block ? 200 : 60) + grain) & 0xFF);
      pixel[2] = static_cast<uint8_t>((y * 255 / height + grain) & 0xFF);
      pixel[3] = 0xFF;
    }
  }
  return Compress(pixels, width, height, quality);
}

std::string MjpegPart(const std::string& boundary, const std::vector<uint8_t>& jpeg, const std::string& device_time) {
  // Content-Length covers the JPEG alone, not the line break that follows it.
  std::string part = "--" + boundary + "\r\nContent-Type: image/jpeg\r\nContent-Length: " + std::to_string(jpeg.size()) +
                     "\r\n";
  if (!device_time.empty()) part += "X-Device-Time: " + device_time + "\r\n";
  part += "\r\n";
  part.append(reinterpret_cast<const char*>(jpeg.data()), jpeg.size());
  part += "\r\n";
  return part;
}

}  // namespace dvr::test
