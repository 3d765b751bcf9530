/*
 * Stores library-wide settings as atomics in the current LiveState; without a started library a
 * call has no effect and is not remembered.
 */
#include "live/library_settings.h"

#include <memory>

#include "live/live_state.h"

namespace dvr::live {

void SetStatusSlot(uint8_t slot) {
  const std::shared_ptr<LiveState> state = CurrentLiveState();
  if (state != nullptr) state->status_slot.store(slot);
}

void SetTestModeFlag(int flag) {
  const std::shared_ptr<LiveState> state = CurrentLiveState();
  if (state != nullptr) state->test_mode.store(flag);
}

}  // namespace dvr::live
