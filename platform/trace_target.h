// Where the trace channel writes, as the DVR_TRACE setting names it.
#pragma once

#include <memory>
#include <string_view>

namespace platform {

class TraceTarget {
 public:
  virtual ~TraceTarget() = default;
  // Writes text whole with one system call, so that texts from several
  // threads never interleave. Called under the channel's lock.
  virtual void Write(std::string_view text) = 0;
};

// The target setting names: "stderr", "debugger" on Windows (the debugger
// output), else the path of a file to append to. nullptr when setting is
// unset or empty (off; on Windows the debugger output when a debugger is
// attached) or the file cannot be opened.
std::unique_ptr<TraceTarget> OpenTraceTarget(const char* setting);

}  // namespace platform
