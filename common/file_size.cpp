// FileSize: a file's size by path, as a 32-bit count.
#include "common/file_size.h"

#include <algorithm>
#include <limits>

#include "platform/files.h"

namespace dvr {

uint32_t FileSize(const char* path) {
  uint64_t size = 0;
  if (path == nullptr || !platform::QueryFileSize(path, &size)) {
    return 0;
  }
  // A file of 4 GiB or more reads as the largest 32-bit size, never as its
  // low 32 bits: callers take small sizes to mean an empty or broken file.
  return static_cast<uint32_t>(std::min<uint64_t>(size, std::numeric_limits<uint32_t>::max()));
}

}  // namespace dvr
