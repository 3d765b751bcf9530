// The trace channel, standing in for the debugger output. Off by default; the
// setting DVR_TRACE turns it on: "stderr", or the path of a file to append
// to; on Windows also "debugger", the debugger output, which is on by default
// while a debugger is attached. Each text is written whole with one write. Tests install a sink that
// captures every text instead.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace platform {

// Longest text the channel carries.
inline constexpr std::size_t kTraceTextLimit = 255;

// Writes text (cut to kTraceTextLimit characters) to the sink or the channel
// the setting names, unchanged: no line end is added. Any thread.
void TraceWrite(std::string_view text);

// True when a text written now would go somewhere: a sink is installed, or
// the setting names a channel that could be opened. After the first call
// (and after each sink change) this reads one atomic value, so callers can
// skip putting together texts that nobody receives. Any thread.
bool TraceEnabled();

// Receives each text, cut, while holding the channel's lock: it must not
// trace itself.
using TraceSink = std::function<void(std::string_view text)>;
// Installs sink for every later TraceWrite; an empty sink restores the
// DVR_TRACE setting. Either way the setting is read afresh at the next text
// (and a trace file opened before is closed). Not to be called while other
// threads trace.
void InstallTraceSink(TraceSink sink);

}  // namespace platform
