#include "live/host_messages.h"

#include "live/live_state.h"
#include "platform/host_window.h"

namespace dvr::live {

void PostToHost(const LiveState& state, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  platform::PostToHostWindow(state.host_window.load(), message, wparam, lparam);
}

bool HasHostWindow(const LiveState& state) { return state.host_window.load() != nullptr; }

}  // namespace dvr::live
