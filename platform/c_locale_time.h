// strftime with the "C" locale's English names, whatever locale the process
// runs under.
#pragma once

#include <cstddef>
#include <ctime>

namespace platform {

// The count written without the NUL; 0 when the text did not fit (or is
// empty), and then the buffer's content is undefined.
std::size_t FormatTimeInCLocale(char* buffer, std::size_t capacity, const char* format, const std::tm& parts);

}  // namespace platform
