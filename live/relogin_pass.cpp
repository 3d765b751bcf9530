/*
 * Tries to bring one disconnected connection back and decides when to try again. RunReloginPass
 * asks AttemptDue whether the retry interval has passed, lets AttemptRelogin log in and restart
 * the frames, and otherwise counts the pass and queues the slot's next request. The fast_retry and
 * slow_retry flags carry the decision from one pass to the next, and both intervals are measured
 * on the connection's relogin stopwatch.
 */
#include "live/relogin_pass.h"

#include <memory>
#include <mutex>

#include "common/debug_trace.h"
#include "common/stopwatch.h"
#include "live/connection_table.h"
#include "live/live_connection.h"
#include "live/live_state.h"
#include "live/login.h"
#include "live/relogin_worker.h"
#include "live/start_run.h"
#include "platform/clock.h"

namespace dvr::live {

namespace {

int64_t StopwatchSeconds(LiveConnection& connection) {
  return ReadStopwatch(&connection.relogin_stopwatch, false, kStopwatchSeconds);
}

void RestartStopwatch(LiveConnection& connection) {
  ReadStopwatch(&connection.relogin_stopwatch, true, kStopwatchSeconds);
}

// No retry flag: at once; fast retry and slow retry: once their interval
// has passed on the relogin stopwatch.
bool AttemptDue(LiveConnection& connection, unsigned slot) {
  int64_t interval = 0;
  if (connection.fast_retry.load() != 0) {
    interval = kFastRetrySeconds;
  } else if (connection.slow_retry.load() != 0) {
    interval = kSlowRetrySeconds;
  } else {
    return true;
  }
  const int64_t seconds = StopwatchSeconds(connection);
  if (seconds < interval) return false;
  DebugTrace("CH %d Relogin interval time %d\n", static_cast<int>(slot), static_cast<int>(seconds));
  return true;
}

// True when the relogin succeeded and frames flow again.
bool AttemptRelogin(LiveState& state, LiveConnection& connection, unsigned slot) {
  // Started before the login so that the same stopwatch can tell below how long a failed attempt
  // took.
  RestartStopwatch(connection);
  if (LoginExistingConnection(state, slot) > 0) {
    StartRunConnection(slot, nullptr, nullptr);
    state.pending_relogins.fetch_sub(1);
    connection.fast_retry.store(0);
    connection.slow_retry.store(0);
    return true;
  }
  // Slow retry stays on until a relogin succeeds; the restart makes the next interval run from the
  // end of this attempt.
  if (connection.slow_retry.load() != 0) {
    RestartStopwatch(connection);
    return false;
  }
  // A failure after 2 seconds sets fast retry, which waits 6 seconds; one that took 8 or more
  // clears it, so the next pass may try at once.
  if (StopwatchSeconds(connection) < kLongAttemptSeconds) {
    connection.fast_retry.store(1);
    RestartStopwatch(connection);
    return false;
  }
  connection.fast_retry.store(0);
  return false;
}

void CountPass(LiveConnection& connection, unsigned slot) {
  if (connection.slow_retry.load() != 0) return;
  // Passes are counted, not attempts, so one that came before its interval was over counts too.
  // From 0, the third pass switches to slow retry.
  if (connection.relogin_passes.fetch_add(1) + 1 < kPassesBeforeSlowRetry) return;
  DebugTrace("CH %d Relogin three times failed\n", static_cast<int>(slot));
  RestartStopwatch(connection);
  connection.slow_retry.store(1);
  connection.fast_retry.store(0);
}

}  // namespace

void RunReloginPass(LiveState& state, platform::MessageQueue& queue, uintptr_t slot_number) {
  std::lock_guard relogin(state.relogin_lock);
  // Compared at full width before the cast, since a large number could otherwise be cut down to a
  // valid slot.
  const unsigned slot = slot_number <= kSlotCount ? static_cast<unsigned>(slot_number) : 0;
  // Logout empties a slot under the same relogin lock, so a connection found here keeps its slot
  // for the whole pass.
  const std::shared_ptr<LiveConnection> connection = FindConnection(slot);
  if (connection == nullptr || connection->state.get() != &state || connection->disconnected.load() == 0) return;

  const bool reconnected = AttemptDue(*connection, slot) && AttemptRelogin(state, *connection, slot);
  if (!reconnected) {
    CountPass(*connection, slot);
    // With 2 relogins pending and pacing at 0, two passes raise it to 2; the third then pauses and
    // starts the count again.
    if (state.relogin_pacing.load() >= state.pending_relogins.load()) {
      platform::SleepMilliseconds(kPacingPauseMilliseconds);
      state.relogin_pacing.store(0);
    }
    queue.Post({kReloginRequest, slot, 0});
  }
  platform::SleepMilliseconds(kPassPauseMilliseconds);
  state.relogin_pacing.fetch_add(1);
}

}  // namespace dvr::live
