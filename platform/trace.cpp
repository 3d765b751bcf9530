// The trace channel: a sink installed by tests, else the DVR_TRACE setting,
// read at the first text after start-up or after a sink change.
#include "platform/trace.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

#include "platform/trace_target.h"

namespace platform {
namespace {

constexpr const char* kTraceSetting = "DVR_TRACE";

// What TraceEnabled answers without the lock.
enum class Reach : int { kUnknown, kOff, kOn };

struct TraceChannel {
  std::mutex mutex;
  TraceSink sink;                       // when set, takes every text
  bool configured = false;              // the setting has been read into target
  std::unique_ptr<TraceTarget> target;  // where texts go; none is off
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
  channel.target = OpenTraceTarget(std::getenv(kTraceSetting));
  channel.reach.store(channel.target == nullptr ? Reach::kOff : Reach::kOn, std::memory_order_release);
}

// Caller holds channel.mutex.
void ForgetSetting(TraceChannel& channel) {
  channel.target.reset();
  channel.configured = false;
  channel.reach.store(channel.sink ? Reach::kOn : Reach::kUnknown, std::memory_order_release);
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
  if (channel.target == nullptr || cut.empty()) return;
  channel.target->Write(cut);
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
