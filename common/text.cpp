// In-place blank trimming and the bounded text copy.
#include "common/text.h"

#include <cstring>

namespace dvr {

void TrimSpaces(char* text) {
  if (text == nullptr) {
    return;
  }
  // Never looks past the terminator nor past the first kTrimSpacesLimit characters.
  const std::size_t length = strnlen(text, kTrimSpacesLimit);
  std::size_t first = 0;
  while (first < length && text[first] == ' ') {
    ++first;
  }
  std::size_t end = length;
  while (end > first && text[end - 1] == ' ') {
    --end;
  }
  std::memmove(text, text + first, end - first);
  text[end - first] = '\0';  // at most index length: the terminator or a character of a longer text
}

void CopyText(char* destination, std::size_t capacity, const char* source) {
  if (destination == nullptr || capacity == 0) {
    return;
  }
  const std::size_t length = source == nullptr ? 0 : strnlen(source, capacity - 1);
  if (length > 0) {
    std::memmove(destination, source, length);
  }
  destination[length] = '\0';
}

}  // namespace dvr
