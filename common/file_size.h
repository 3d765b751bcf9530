// The size of a file by path.
#pragma once

#include <cstdint>

namespace dvr {

// The file's size in bytes (32-bit), or 0 when it cannot be examined.
uint32_t FileSize(const char* path);

}  // namespace dvr
