/*
 * Builds request text piece by piece under a fixed capacity; after the first refusal further
 * appends do nothing, so callers can check once at the end.
 */
#include "devconfig/request_text.h"

#include <cstdarg>
#include <cstdio>

namespace dvr::devconfig {

bool IsSafeRequestValue(std::string_view text) {
  for (const char c : text) {
    // Plain char may be signed; without the cast, bytes from 0x80 up would be negative and count
    // as control characters.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '&' || c == '#' || byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

RequestText::RequestText(std::size_t capacity) : capacity_(capacity) { text_.reserve(capacity); }

void RequestText::Append(const char* format, ...) {
  if (refused_) return;
  const std::size_t room = capacity_ - text_.size();  // including the NUL
  std::vector<char> piece(room);
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(piece.data(), room, format, arguments);
  va_end(arguments);
  // vsnprintf returns the full length without the NUL, so a room of 10 takes at most 9 characters.
  if (length < 0 || static_cast<std::size_t>(length) >= room) {
    refused_ = true;
    return;
  }
  text_.append(piece.data(), static_cast<std::size_t>(length));
}

const char* RequestText::Value(const char* field, std::size_t width) {
  const std::string_view text(field, strnlen(field, width));
  if (!IsSafeRequestValue(text)) refused_ = true;
  // A deque does not move its elements when it grows at the end, so pointers from earlier Value
  // calls stay valid within the same Append.
  return values_.emplace_back(text).c_str();
}

}  // namespace dvr::devconfig
