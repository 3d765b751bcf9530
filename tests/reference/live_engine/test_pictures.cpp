/*
 * Makes JPEG test pictures in memory, from plain colours to a detailed scene and a very large grey
 * image, and wraps a picture as one part of a multipart stream. The colour pictures are filled as
 * BGRA pixels and go through one shared TurboJPEG step. The large one is assembled from a small
 * compressed strip with a rewritten header, so its pixels are never held in memory. A peak memory
 * reading lets a test measure what handling a picture cost.
 */
#include "tests/reference/live_engine/test_pictures.h"

#include <sys/resource.h>
#include <turbojpeg.h>

namespace dvr::test {

namespace {

// Returns an empty vector when compression fails. TurboJPEG allocates the output because `jpeg`
// starts null, so it must be released with tjFree after the copy; a pitch of 0 means rows without
// padding.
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
  // The fixed seed makes the scene the same on every run for the same arguments.
  uint32_t noise = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      const int grain = static_cast<int>((noise >> 16) & 0x1F);
      // Tiles of 44 x 36 pixels alternate like a chessboard, 8 by 8 of them at 352 x 288.
      const bool block = ((x / 44) + (y / 36)) % 2 == 0;
      uint8_t* pixel = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
      // The sum can pass 255 and wraps: at x = 351 of 352 the ramp is 254, and a grain of 31 gives
      // 285, stored as 29.
      pixel[0] = static_cast<uint8_t>((x * 255 / width + grain) & 0xFF);
      pixel[1] = static_cast<uint8_t>(((block ? 200 : 60) + grain) & 0xFF);
      pixel[2] = static_cast<uint8_t>((y * 255 / height + grain) & 0xFF);
      pixel[3] = 0xFF;
    }
  }
  return Compress(pixels, width, height, quality);
}

// Changes only the size the header declares, leaving the coded data as it was. Without a matching
// marker the picture comes back unchanged.
std::vector<uint8_t> WithHeaderSize(std::vector<uint8_t> jpeg, int width, int height) {
  // A start-of-frame segment (baseline, extended or progressive): FF Cn,
  // length (2), precision (1), height (2), width (2).
  for (std::size_t at = 2; at + 9 <= jpeg.size(); ++at) {
    if (jpeg[at] != 0xFF || jpeg[at + 1] < 0xC0 || jpeg[at + 1] > 0xC2) continue;
    // Both sizes are stored high byte first in 16 bits: a width of 352 becomes 0x01, 0x60.
    jpeg[at + 5] = static_cast<uint8_t>(height >> 8);
    jpeg[at + 6] = static_cast<uint8_t>(height & 0xFF);
    jpeg[at + 7] = static_cast<uint8_t>(width >> 8);
    jpeg[at + 8] = static_cast<uint8_t>(width & 0xFF);
    break;
  }
  return jpeg;
}

std::vector<uint8_t> LargeGreyJpeg(int width, int height) {
  // 32 x 8 of mid grey: four blocks whose entropy-coded data (DC difference
  // 0, end of block, with the standard tables) is exactly 3 bytes; repeated
  // once for every four blocks of the large picture, it codes the same grey.
  constexpr int kSmallWidth = 32;
  constexpr int kBlocksPerRepeat = 4;
  std::vector<uint8_t> grey(kSmallWidth * 8, 0x80);
  tjhandle compressor = tjInitCompress();
  unsigned char* compressed = nullptr;
  unsigned long size = 0;
  std::vector<uint8_t> small;
  if (tjCompress2(compressor, grey.data(), kSmallWidth, 0, 8, TJPF_GRAY, &compressed, &size, TJSAMP_GRAY, 90, 0) == 0) {
    small.assign(compressed, compressed + size);
  }
  tjFree(compressed);
  tjDestroy(compressor);
  // The scan's data starts after the start-of-scan segment and ends at the end-of-image marker.
  std::size_t scan = 0;
  for (std::size_t at = 2; at + 4 <= small.size(); ++at) {
    if (small[at] == 0xFF && small[at + 1] == 0xDA) {
      // The segment's length counts its own two bytes but not the marker, hence the 2 added to
      // `at`.
      scan = at + 2 + ((static_cast<std::size_t>(small[at + 2]) << 8) | small[at + 3]);
      break;
    }
  }
  // Also covers a failed compression, where `small` is empty and no scan is found.
  if (scan == 0 || small.size() < scan + 2) return {};
  const std::vector<uint8_t> data(small.begin() + static_cast<std::ptrdiff_t>(scan), small.end() - 2);
  std::vector<uint8_t> jpeg = WithHeaderSize({small.begin(), small.begin() + static_cast<std::ptrdiff_t>(scan)}, width,
                                             height);
  // 352 x 288 has 44 * 36 = 1584 blocks, so 396 repeats or 1188 bytes. The division drops
  // remainders, so both sizes should be multiples of 8 and the block count a multiple of four.
  // Whole bytes per repeat let the copies join without shifting bits.
  const long repeats = static_cast<long>(width / 8) * (height / 8) / kBlocksPerRepeat;
  jpeg.reserve(jpeg.size() + data.size() * static_cast<std::size_t>(repeats) + 2);
  for (long repeat = 0; repeat < repeats; ++repeat) jpeg.insert(jpeg.end(), data.begin(), data.end());
  jpeg.push_back(0xFF);
  jpeg.push_back(0xD9);
  return jpeg;
}

// This is the process's high-water mark, which does not fall when memory is freed, so a test has
// to compare readings taken before and after a step.
long PeakResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

std::string MjpegPart(const std::string& boundary, const std::vector<uint8_t>& jpeg, const std::string& device_time) {
  std::string part = "--" + boundary + "\r\nContent-Type: image/jpeg\r\nContent-Length: " + std::to_string(jpeg.size()) +
                     "\r\n";
  if (!device_time.empty()) part += "X-Device-Time: " + device_time + "\r\n";
  part += "\r\n";
  // Content-Length covers just these bytes, not the line break after them; the explicit length
  // keeps zero bytes inside the JPEG.
  part.append(reinterpret_cast<const char*>(jpeg.data()), jpeg.size());
  part += "\r\n";
  return part;
}

}  // namespace dvr::test
