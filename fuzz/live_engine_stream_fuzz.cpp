// What the live engine reads from a device: the MJPEG multipart body fed in
// pieces of every size, the device description and the part's device clock.
// The first byte chooses the piece size.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "reference/live_engine/device_description.h"
#include "reference/live_engine/multipart_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = static_cast<std::size_t>(data[0]) + 1;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  dvr::live_engine::ParseDeviceDescription(text);
  dvr::live_engine::ParseDeviceTime(text);
  const std::string boundary = dvr::live_engine::MultipartBoundary(text.substr(0, text.find('\n')));
  dvr::live_engine::MultipartReader reader(boundary.empty() ? "b" : boundary);
  std::size_t total = 0;
  for (std::size_t at = 1; at < size; at += piece) {
    const std::size_t length = size - at < piece ? size - at : piece;
    const bool going = reader.Feed(data + at, length, [&](const dvr::live_engine::MultipartPart& part) {
      for (const uint8_t byte : part.body) total += byte;  // every byte of a part is readable
    });
    if (!going) break;
  }
  volatile std::size_t read_back = total;
  (void)read_back;
  return 0;
}
