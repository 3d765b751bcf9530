// Trace targets on POSIX descriptors: standard error or a file opened for
// appending.
#include "platform/trace_target.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

// Turns the setting's text into a target that writes to a POSIX descriptor, either standard error
// or a file that OpenTraceTarget opens.
constexpr std::string_view kStandardErrorName = "stderr";
constexpr mode_t kTraceFileMode = 0600;

class DescriptorTarget final : public TraceTarget {
 public:
  DescriptorTarget(int descriptor, bool owned) : descriptor_(descriptor), owned_(owned) {}
  ~DescriptorTarget() override {
    if (owned_) close(descriptor_);
  }
  DescriptorTarget(const DescriptorTarget&) = delete;
  DescriptorTarget& operator=(const DescriptorTarget&) = delete;

  void Write(std::string_view text) override {
    // A signal that arrives before anything is written fails the call with EINTR, so it is
    // repeated; after another error the text is dropped.
    while (write(descriptor_, text.data(), text.size()) < 0 && errno == EINTR) {
    }
  }

 private:
  const int descriptor_;
  // False for standard error, which the rest of the process still uses once this target is gone.
  const bool owned_;
};

}  // namespace

std::unique_ptr<TraceTarget> OpenTraceTarget(const char* setting) {
  if (setting == nullptr || setting[0] == '\0') return nullptr;
  if (setting == kStandardErrorName) return std::make_unique<DescriptorTarget>(STDERR_FILENO, false);
  const int descriptor = open(setting, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, kTraceFileMode);
  if (descriptor < 0) return nullptr;
  return std::make_unique<DescriptorTarget>(descriptor, true);
}

}  // namespace platform
