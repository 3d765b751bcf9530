// The audio slot: the connection whose sound is on (0 = none). Any thread.
#pragma once

#include <cstdint>

#include "live/live_state.h"

namespace dvr::live {

// The audio slot becomes slot when it is free; true when it is slot's now.
inline bool TakeFreeAudioSlot(LiveState& state, unsigned slot) {
  int32_t holder = 0;
  const auto own = static_cast<int32_t>(slot);
  return state.audio_slot.compare_exchange_strong(holder, own) || holder == own;
}

// Frees the audio slot when slot holds it; true when it did.
inline bool ReleaseAudioSlot(LiveState& state, unsigned slot) {
  auto holder = static_cast<int32_t>(slot);
  return state.audio_slot.compare_exchange_strong(holder, 0);
}

}  // namespace dvr::live
