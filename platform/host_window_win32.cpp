// The host window is an HWND, messages go out with PostMessage; the host
// event is a HANDLE set with SetEvent.
#include "platform/windows_api.h"
#include "platform/host_window.h"

namespace platform {

void PostToHostWindow(HostWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (window != nullptr) PostMessageA(window, message, wparam, lparam);
}

void SetHostEvent(HostEvent* event) {
  if (event != nullptr) SetEvent(event);
}

}  // namespace platform
