// A realistic reply to the all-categories query: a recorder's and a PTZ
// camera's full configuration, repeated up to a size.
#pragma once

#include <cstddef>
#include <string>

namespace dvr::bench {

// "0" and "OK", then value lines until the text holds at least size bytes.
std::string FullConfigurationReply(std::size_t size);

}  // namespace dvr::bench
