#include "live/live_state.h"

#include <mutex>
#include <utility>

namespace dvr::live {

namespace {

struct Current {
  std::mutex mutex;
  std::shared_ptr<LiveState> state;
};

// Never destroyed, like the connection table: a call may still arrive while
// the process exits.
Current& TheCurrent() {
  static auto* const current = new Current;
  return *current;
}

}  // namespace

std::shared_ptr<LiveState> CurrentLiveState() {
  Current& current = TheCurrent();
  std::lock_guard lock(current.mutex);
  return current.state;
}

void SetCurrentLiveState(std::shared_ptr<LiveState> state) {
  Current& current = TheCurrent();
  std::lock_guard lock(current.mutex);
  std::swap(current.state, state);
}

}  // namespace dvr::live
