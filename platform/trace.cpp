// The trace channel: a sink installed by tests, else the DVR_TRACE setting,
// read at the first text after start-up or after a sink change.
#include "platform/trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <utility>

namespace platform {
namespace {

constexpr const char* kTraceSetting = "DVR_TRACE";
constexpr std::string_view kStandardErrorName = "stderr";
constexpr mode_t kTraceFileMode = 0600;
constexpr int kNoDescriptor = -1;

// What TraceEnabled answers without the lock.
enum class Reach : int { kUnknown, kOff, kOn };

struct TraceChannel {
  std::mutex mutex;
  TraceSink sink;                 // when set, takes every text
  bool configured = false;        // the setting has been read into descriptor
  int descriptor = kNoDescriptor; // where texts go; kNoDescriptor is off
  bool owns_descriptor = false;   // descriptor is a file the channel opened
  std::atomic<Reach> reach{Reach::kUnknown};  // kUnknown until the setting is read or a sink installed
};

// Never destroyed: detached workers may still trace while the process exits.
TraceChannel& Channel() {
  static TraceChannel* const channel = new TraceChannel();
  return *channel;
}

// Caller holds channel.mutex.
void ReadSetting(TraceChannel& channel) {
  channel.configured = true;
  const char* setting = std::getenv(kTraceSetting);
  if (setting != nullptr && setting == kStandardErrorName) {
    channel.descriptor = STDERR_FILENO;
  } else if (setting != nullptr && setting[0] != '\0') {
    channel.descriptor = open(setting, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, kTraceFileMode);
    channel.owns_descriptor = channel.descriptor != kNoDescriptor;
  }
  channel.reach.store(channel.descriptor == kNoDescriptor ? Reach::kOff : Reach::kOn, std::memory_order_release);
}

// Caller holds channel.mutex.
void ForgetSetting(TraceChannel& channel) {
  if (channel.owns_descriptor) close(channel.descriptor);
  channel.descriptor = kNoDescriptor;
  channel.owns_descriptor = false;
  channel.configured = false;
  channel.reach.store(channel.sink ? Reach::kOn : Reach::kUnknown, std::memory_order_release);
}

// One write, so that texts from several threads never interleave.
void WriteWhole(int descriptor, std::string_view text) {
  while (write(descriptor, text.data(), text.size()) < 0 && errno == EINTR) {
  }
}

}  // namespace

void TraceWrite(std::string_view text) {
  const std::string_view cut = text.substr(0, kTraceTextLimit);
  TraceChannel& channel = Channel();
  std::lock_guard lock(channel.mutex);
  if (channel.sink) {
    channel.sink(cut);
    return;
  }
  if (!channel.configured) ReadSetting(channel);
  if (channel.descriptor == kNoDescriptor || cut.empty()) return;
  WriteWhole(channel.descriptor, cut);
}

bool TraceEnabled() {
  TraceChannel& channel = Channel();
  const Reach reach = channel.reach.load(std::memory_order_acquire);
  if (reach != Reach::kUnknown) return reach == Reach::kOn;
  std::lock_guard lock(channel.mutex);
  if (!channel.sink && !channel.configured) ReadSetting(channel);
  return channel.reach.load(std::memory_order_relaxed) == Reach::kOn;
}

void InstallTraceSink(TraceSink sink) {
  TraceChannel& channel = Channel();
  std::lock_guard lock(channel.mutex);
  channel.sink = std::move(sink);
  ForgetSetting(channel);
}

}  // namespace platform
