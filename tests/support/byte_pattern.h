// A pattern of bytes given by a function of the byte's index, kept ready for
// the first kReadyPatternSize bytes, so that filling and checking picture
// buffers are plain memcpy and memcmp (which matters under the sanitizers
// with pictures at frame rate). Thread-safe after construction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dvr::test {

// A 704 x 576 picture of 4-byte pixels.
inline constexpr std::size_t kReadyPatternSize = std::size_t{704} * 576 * 4;

class BytePattern {
 public:
  using ByteAt = uint8_t (*)(std::size_t index);
  explicit BytePattern(ByteAt byte_at);

  void Fill(uint8_t* destination, std::size_t size) const;
  bool Holds(const uint8_t* bytes, std::size_t size) const;

 private:
  ByteAt byte_at_;
  std::vector<uint8_t> ready_;
};

}  // namespace dvr::test
