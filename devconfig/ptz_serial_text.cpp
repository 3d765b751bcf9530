/*
 * Builds the text in a fixed buffer. Each append goes through AppendToken, whose one check keeps
 * length_ at 1023 or less and so leaves CopyTo a byte for the NUL. An overflow sticks until Clear,
 * so a text that lacks a token is never copied out.
 */
#include "devconfig/ptz_serial_text.h"

#include <cstdio>
#include <cstring>

namespace dvr::devconfig {

void SerialText::Clear() {
  length_ = 0;
  overflowed_ = false;
}

void SerialText::AppendToken(std::string_view text) {
  // Room for the text, its space and the terminating NUL.
  if (overflowed_ || text.size() + 2 > text_.size() - length_) {
    overflowed_ = true;
    return;
  }
  text.copy(text_.data() + length_, text.size());
  length_ += text.size();
  text_[length_++] = ' ';
}

void SerialText::AppendLowerHex(uint32_t value) {
  char digits[16];
  // A 32-bit value has at most eight hexadecimal digits, so nothing is cut off here.
  const int length = std::snprintf(digits, sizeof digits, "%.2x", value);
  AppendToken(std::string_view(digits, static_cast<std::size_t>(length)));
}

void SerialText::AppendUpperHex(uint32_t value) {
  char digits[16];
  const int length = std::snprintf(digits, sizeof digits, "%.2X", value);
  AppendToken(std::string_view(digits, static_cast<std::size_t>(length)));
}

bool SerialText::CopyTo(char* output) const {
  if (overflowed_) return false;
  std::memcpy(output, text_.data(), length_);
  output[length_] = '\0';
  return true;
}

}  // namespace dvr::devconfig
