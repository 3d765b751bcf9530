// Number, word, hexadecimal-list and text readings of reply values.
#include "devconfig/value_readings.h"

#include <array>
#include <cstring>
#include <limits>

namespace dvr::devconfig {
namespace {

// The line feed is absent because values end before it.
bool IsBlank(char character) {
  return character == ' ' || character == '\t' || character == '\r' || character == '\v' || character == '\f';
}

bool IsDigit(char character) { return character >= '0' && character <= '9'; }

// The value of each byte as a hexadecimal digit, -1 for a byte that is none.
constexpr std::array<int8_t, 256> kHexDigits = [] {
  std::array<int8_t, 256> digits{};
  digits.fill(-1);
  for (int digit = 0; digit < 10; ++digit) digits['0' + digit] = static_cast<int8_t>(digit);
  for (int digit = 0; digit < 6; ++digit) {
    digits['a' + digit] = static_cast<int8_t>(10 + digit);
    digits['A' + digit] = static_cast<int8_t>(10 + digit);
  }
  return digits;
}();

// char may be signed; without the cast a byte above 127 would give a negative index.
int HexDigit(char character) { return kHexDigits[static_cast<uint8_t>(character)]; }

}  // namespace

std::optional<int32_t> ReadDecimalInFull(std::string_view value, std::size_t* consumed) {
  std::size_t position = 0;
  while (position < value.size() && IsBlank(value[position])) ++position;
  bool negative = false;
  if (position < value.size() && (value[position] == '-' || value[position] == '+')) {
    negative = value[position] == '-';
    ++position;
  }
  const std::size_t digits_begin = position;
  int64_t magnitude = 0;
  constexpr int64_t kLimit = static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1;
  while (position < value.size() && IsDigit(value[position])) {
    magnitude = magnitude * 10 + (value[position] - '0');
    if (magnitude > kLimit) return std::nullopt;
    ++position;
  }
  if (position == digits_begin) return std::nullopt;
  const int64_t number = negative ? -magnitude : magnitude;
  if (number > std::numeric_limits<int32_t>::max()) return std::nullopt;
  if (consumed != nullptr) *consumed = position;
  return static_cast<int32_t>(number);
}

bool BeginsWithWord(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t index = 0; index < word.size(); ++index) {
    if (LowerAscii(text[index]) != LowerAscii(word[index])) return false;
  }
  return true;
}

std::size_t ReadHexList(std::string_view value, std::span<uint32_t> values) {
  const char* position = value.data();
  const char* const end = position + value.size();
  std::size_t count = 0;
  while (count < values.size()) {
    if (count > 0) {
      if (position == end || *position != ',') break;
      ++position;
    }
    while (position != end && IsBlank(*position)) ++position;
    if (end - position > 2 && position[0] == '0' && LowerAscii(position[1]) == 'x' && HexDigit(position[2]) >= 0) position += 2;
    const char* const digits = position;
    uint32_t number = 0;
    for (int digit = 0; position != end && (digit = HexDigit(*position)) >= 0; ++position) {
      number = (number << 4) | static_cast<uint32_t>(digit);
    }
    if (position == digits) break;
    values[count++] = number;
  }
  return count;
}

// Width 4 turns "abcdef" into "abc". Bytes after the terminator keep their old content, and a
// width of 0 writes nothing, not even the terminator.
void StoreText(std::string_view value, char* field, std::size_t width) {
  if (width == 0) return;
  const std::size_t length = value.size() < width - 1 ? value.size() : width - 1;
  if (length > 0) std::memcpy(field, value.data(), length);
  field[length] = '\0';
}

}  // namespace dvr::devconfig
