// The host window and event are host objects that carry their own post and
// set operations.
#include "platform/host_window.h"

namespace platform {

void PostToHostWindow(HostWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (window != nullptr && window->post != nullptr) window->post(window, message, wparam, lparam);
}

void SetHostEvent(HostEvent* event) {
  if (event != nullptr && event->set != nullptr) event->set(event);
}

}  // namespace platform
