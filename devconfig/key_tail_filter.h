// A quick test of whether a text may hold one of a list of keys. A key that
// lies in the text ends with its last `width` bytes, width being the length
// of the shortest key but at most four; a text in which no run of `width`
// bytes is the end of some key holds none of the keys. Runs are looked up in
// a small bit table first and, only when their bit is set, in the exact list
// of key ends, so a "may hold" is wrong only when the text holds the end of a
// key without the rest of it. Only the runs that end with the last byte of
// some key are looked up.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace dvr::devconfig {

class KeyTailFilter {
 public:
  // Keys must be non-empty. With no keys, no text may hold one.
  explicit KeyTailFilter(std::span<const std::string_view> keys);

  bool MayHoldKey(std::string_view text) const {
    for (std::size_t position = width_ - 1; position < text.size(); ++position) {
      if (!ends_key_[static_cast<uint8_t>(text[position])]) [[likely]] continue;
      uint32_t tail = 0;
      for (std::size_t index = position + 1 - width_; index <= position; ++index) {
        tail = (tail << 8) | static_cast<uint8_t>(text[index]);
      }
      const uint32_t bit = BitOf(tail);
      if (((bits_[bit / 64] >> (bit % 64)) & 1u) == 0) continue;
      if (std::binary_search(tails_.begin(), tails_.end(), tail)) return true;
    }
    return false;
  }

 private:
  static constexpr unsigned kBitCountLog2 = 12;
  static uint32_t BitOf(uint32_t tail) { return (tail * 0x9E3779B1u) >> (32 - kBitCountLog2); }

  std::size_t width_ = 4;
  std::array<bool, 256> ends_key_{};     // the last byte of some key
  std::array<uint64_t, (std::size_t{1} << kBitCountLog2) / 64> bits_{};
  std::vector<uint32_t> tails_;          // the last `width_` bytes of each key, sorted
};

}  // namespace dvr::devconfig
