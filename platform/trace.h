// The trace channel, standing in for the debugger output. Off by default; the
// setting DVR_TRACE turns it on: "stderr", or the path of a file to append
// to. Each text is written whole with one write. Tests install a sink that
// captures every text instead.
#pragma once

#include <functional>
#include <string_view>

namespace platform {

// Longest text the channel carries.
inline constexpr std::size_t kTraceTextLimit = 255;

void TraceWrite(std::string_view text);

using TraceSink = std::function<void(std::string_view text)>;
// Installs sink for every later TraceWrite; an empty sink restores the
// DVR_TRACE setting. Not to be called while other threads trace.
void InstallTraceSink(TraceSink sink);

}  // namespace platform
