// Fuzzes ConvertToCmdCode with arbitrary template text, part, address and
// trailer, and the click-to-centre encoder with arbitrary numbers. Input:
// byte 0 the part (signed), bytes 1..2 the address (little-endian, signed),
// byte 3 the trailer, the rest the template (up to its first NUL); the
// first 16 bytes also give the four click-to-centre numbers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "devconfig/ptz_click_to_centre.h"
#include "devconfig/ptz_command_encoder.h"
#include "fuzz/fuzz_support.h"

namespace {

using dvr::fuzz::Check;

constexpr std::size_t kHeaderSize = 4;
constexpr char kSentinel = '\x7F';

// The output is either untouched or one terminated text of space-separated
// tokens that fits the buffer.
void CheckOutput(int result, const char* output, const char* before) {
  if (result != 1) {
    Check(std::memcmp(output, before, dvr::devconfig::kSerialDataCapacity) == 0);
    return;
  }
  const std::size_t length = strnlen(output, dvr::devconfig::kSerialDataCapacity);
  Check(length < dvr::devconfig::kSerialDataCapacity && length >= 6);
  Check(output[length - 1] == ' ');
}

int32_t ReadInt32(const uint8_t* data) {
  uint32_t value = 0;
  std::memcpy(&value, data, sizeof value);
  return static_cast<int32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < kHeaderSize) return 0;
  const int32_t part = static_cast<int8_t>(data[0]);
  const int32_t address = static_cast<int16_t>(static_cast<uint16_t>(data[1] | data[2] << 8));
  const int32_t trailer = data[3];
  // The template in a buffer of exactly its size, so that a read past its
  // end is seen by the address sanitizer.
  const std::size_t length = size - kHeaderSize;
  const auto serial_template = std::make_unique<char[]>(length + 1);
  std::memcpy(serial_template.get(), data + kHeaderSize, length);
  serial_template[length] = '\0';

  char before[dvr::devconfig::kSerialDataCapacity];
  std::memset(before, kSentinel, sizeof before);
  char output[dvr::devconfig::kSerialDataCapacity];
  std::memcpy(output, before, sizeof output);
  CheckOutput(dvr::devconfig::ConvertToCmdCode(serial_template.get(), output, part, address, trailer), output, before);

  if (size >= 16) {
    std::memcpy(output, before, sizeof output);
    const int result = dvr::devconfig::EncodeClickToCentre(ReadInt32(data), ReadInt32(data + 4), ReadInt32(data + 8),
                                                           ReadInt32(data + 12), output, address);
    CheckOutput(result, output, before);
  }
  return 0;
}
