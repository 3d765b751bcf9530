/*
 * Passes notifications to the host through the function pointer in its HostWindow, which a login
 * stores in the shared state.
 */
#include "live/host_messages.h"

#include "live/live_state.h"

namespace dvr::live {

void PostToHost(const LiveState& state, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // Loaded once, so the checks and the call below use the same window even if a login stores
  // another meanwhile.
  HostWindow* window = state.host_window.load();
  if (window == nullptr || window->post == nullptr) return;
  window->post(window, message, wparam, lparam);
}

bool HasHostWindow(const LiveState& state) { return state.host_window.load() != nullptr; }

}  // namespace dvr::live
