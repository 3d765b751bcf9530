// The serial data text: two-digit hexadecimal bytes, each followed by one
// space, built in a bounded buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dvr::devconfig {

// The capacity of a serial data output, including the NUL.
inline constexpr std::size_t kSerialDataCapacity = 1024;

// The PTZ address as the encoders write it: values outside 1..255 are 0.
constexpr uint32_t SerialAddressByte(int32_t address) {
  return address >= 1 && address <= 255 ? static_cast<uint32_t>(address) : 0;
}

// Collects the text; once an append does not fit, the text counts as
// overflowed and CopyTo refuses to copy it.
class SerialText {
 public:
  void Clear();
  // Appends text and one space.
  void AppendToken(std::string_view text);
  // Appends value as "%.2x " (lower case) or "%.2X ": at least two digits.
  void AppendLowerHex(uint32_t value);
  void AppendUpperHex(uint32_t value);
  // Copies the text, NUL-terminated, to output (kSerialDataCapacity bytes);
  // false, and output untouched, when the text overflowed.
  bool CopyTo(char* output) const;

 private:

  std::array<char, kSerialDataCapacity> text_{};
  std::size_t length_ = 0;
  bool overflowed_ = false;
};

}  // namespace dvr::devconfig
