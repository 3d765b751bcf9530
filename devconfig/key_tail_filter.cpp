/*
 * Fills the tables that MayHoldKey reads, in two passes over the keys, because tails can be cut
 * only once the shortest key has set width_.
 */
#include "devconfig/key_tail_filter.h"

#include <stdexcept>

namespace dvr::devconfig {

KeyTailFilter::KeyTailFilter(std::span<const std::string_view> keys) {
  for (const std::string_view key : keys) {
    if (key.empty()) throw std::invalid_argument("empty key");
    width_ = std::min(width_, key.size());
  }
  for (const std::string_view key : keys) {
    uint32_t tail = 0;
    for (const char character : key.substr(key.size() - width_)) tail = (tail << 8) | static_cast<uint8_t>(character);
    tails_.push_back(tail);
    ends_key_[static_cast<uint8_t>(key.back())] = true;
    const uint32_t bit = BitOf(tail);
    bits_[bit / 64] |= uint64_t{1} << (bit % 64);
  }
  // The binary search in MayHoldKey needs this order, and unique drops only equal neighbours.
  std::sort(tails_.begin(), tails_.end());
  tails_.erase(std::unique(tails_.begin(), tails_.end()), tails_.end());
}

}  // namespace dvr::devconfig
