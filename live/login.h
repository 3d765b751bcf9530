// Login of a new connection and re-establishing an existing one.
#pragma once

#include <cstdint>
#include <memory>

#include "dvr_records.h"
#include "dvr_types.h"

namespace dvr::live {

struct LiveState;

// Takes the lowest empty slot, connects and starts the engine and sets the
// connection up. Returns the slot; 0 when all 16 slots are taken; otherwise
// the engine's failing Connect or Start result, with the slot left empty.
// Writes the engine's third option byte back into params. sound_on may be
// null (sound off). Host threads.
int LoginNewConnection(const std::shared_ptr<LiveState>& state, HostWindow* window, LoginParams& params,
                       const int* sound_on, uint16_t volume);

// Connects and starts the engine again for the connection of slot, which
// must belong to state. Returns the slot, 0 for an empty slot, or the
// engine's failing result (the connection stays). The relogin worker, or a
// host thread.
int LoginExistingConnection(LiveState& state, unsigned slot);

}  // namespace dvr::live
