/*
 * Computes the pattern once, in the constructor, and serves Fill and Holds from that table,
 * calling the function again just for indexes past its end.
 */
#include "tests/support/byte_pattern.h"

#include <algorithm>
#include <cstring>

namespace dvr::test {

BytePattern::BytePattern(ByteAt byte_at) : byte_at_(byte_at), ready_(kReadyPatternSize) {
  for (std::size_t index = 0; index < ready_.size(); ++index) ready_[index] = byte_at_(index);
}

void BytePattern::Fill(uint8_t* destination, std::size_t size) const {
  const std::size_t ready = std::min(size, ready_.size());
  std::memcpy(destination, ready_.data(), ready);
  for (std::size_t index = ready; index < size; ++index) destination[index] = byte_at_(index);
}

bool BytePattern::Holds(const uint8_t* bytes, std::size_t size) const {
  const std::size_t ready = std::min(size, ready_.size());
  if (std::memcmp(bytes, ready_.data(), ready) != 0) return false;
  // A 704 x 577 picture of 4-byte pixels is one row longer than the table, so its last 2816 bytes
  // are computed here.
  for (std::size_t index = ready; index < size; ++index) {
    if (bytes[index] != byte_at_(index)) return false;
  }
  return true;
}

}  // namespace dvr::test
