// One relogin pass of the relogin worker for one slot.
#pragma once

#include <cstdint>

#include "platform/message_queue.h"

namespace dvr::live {

struct LiveState;

// Seconds on the relogin stopwatch before the next attempt.
inline constexpr int64_t kFastRetrySeconds = 6;
inline constexpr int64_t kSlowRetrySeconds = 60;
// A failed attempt shorter than this switches to fast retry.
inline constexpr int64_t kLongAttemptSeconds = 8;
// Passes outside slow retry after which slow retry begins.
inline constexpr int32_t kPassesBeforeSlowRetry = 3;
inline constexpr int64_t kPacingPauseMilliseconds = 3000;
inline constexpr int64_t kPassPauseMilliseconds = 1000;

// Runs on the relogin worker with the relogin lock held throughout: decides
// whether to attempt a relogin now, attempts it, keeps the retry state and
// posts the next request for the slot to queue while the slot stays
// disconnected. A request for an empty slot, a connection of another state
// or one that is not disconnected ends at once.
void RunReloginPass(LiveState& state, platform::MessageQueue& queue, uintptr_t slot);

}  // namespace dvr::live
