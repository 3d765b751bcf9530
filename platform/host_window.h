// The host's window and event: where the libraries post their notifications
// and which event they set after a motion copy.
#pragma once

#include <cstdint>

#include "dvr_types.h"

namespace platform {

// Posts message to window (queued, never sent; it returns at once); nothing
// for nullptr.
void PostToHostWindow(HostWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam);

// Sets event; nothing for nullptr.
void SetHostEvent(HostEvent* event);

}  // namespace platform
