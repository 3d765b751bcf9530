// Trace targets on Win32: the debugger output, standard error, or a file
// opened for appending. Standard error and the file are written through the
// system's handles, so no text-mode translation changes the texts.
#include "platform/windows_api.h"
#include "platform/trace_target.h"

#include <string>

namespace platform {
namespace {

constexpr std::string_view kStandardErrorName = "stderr";
constexpr std::string_view kDebuggerName = "debugger";

class HandleTarget final : public TraceTarget {
 public:
  HandleTarget(HANDLE handle, bool owned) : handle_(handle), owned_(owned) {}
  ~HandleTarget() override {
    if (owned_) CloseHandle(handle_);
  }
  HandleTarget(const HandleTarget&) = delete;
  HandleTarget& operator=(const HandleTarget&) = delete;

  // Texts are at most kTraceTextLimit long, well within one WriteFile.
  void Write(std::string_view text) override {
    DWORD written = 0;
    WriteFile(handle_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }

 private:
  const HANDLE handle_;
  const bool owned_;
};

class DebuggerTarget final : public TraceTarget {
 public:
  void Write(std::string_view text) override { OutputDebugStringA(std::string(text).c_str()); }
};

}  // namespace

std::unique_ptr<TraceTarget> OpenTraceTarget(const char* setting) {
  if (setting == nullptr || setting[0] == '\0') {
    if (IsDebuggerPresent() != 0) return std::make_unique<DebuggerTarget>();
    return nullptr;
  }
  if (setting == kDebuggerName) return std::make_unique<DebuggerTarget>();
  if (setting == kStandardErrorName) {
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<HandleTarget>(error, false);
  }
  // FILE_APPEND_DATA alone: every write goes to the end, as O_APPEND does.
  const HANDLE file = CreateFileA(setting, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<HandleTarget>(file, true);
}

}  // namespace platform
