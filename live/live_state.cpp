#include "live/live_state.h"

#include <utility>

namespace dvr::live {

namespace {

// Never destroyed, like the connection table: a call may still arrive while
// the process exits.
std::atomic<std::shared_ptr<LiveState>>& Current() {
  static auto* const current = new std::atomic<std::shared_ptr<LiveState>>;
  return *current;
}

}  // namespace

std::shared_ptr<LiveState> CurrentLiveState() { return Current().load(); }

void SetCurrentLiveState(std::shared_ptr<LiveState> state) { Current().store(std::move(state)); }

}  // namespace dvr::live
