// DebugTrace: one bounded printf-style text to the trace channel.
#include "common/debug_trace.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <string_view>

#include "platform/trace.h"

namespace dvr {

void DebugTrace(const char* format, ...) {
  if (format == nullptr || !platform::TraceEnabled()) {
    return;  // nothing to write, or nobody to receive it
  }
  std::array<char, platform::kTraceTextLimit + 1> text{};
  va_list arguments;
  va_start(arguments, format);
  const int wanted = std::vsnprintf(text.data(), text.size(), format, arguments);
  va_end(arguments);
  if (wanted < 0) {
    return;  // an encoding error: nothing trustworthy to send
  }
  const std::size_t length = std::min(static_cast<std::size_t>(wanted), platform::kTraceTextLimit);
  // A diagnostic never changes what its caller does: a sink that fails is ignored.
  try {
    platform::TraceWrite(std::string_view(text.data(), length));
  } catch (...) {
  }
}

}  // namespace dvr
