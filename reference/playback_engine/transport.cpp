/*
 * Turns the three numbers of a Control call into a TransportCommand, checking only the arguments
 * that its operation uses.
 */
#include "reference/playback_engine/transport.h"

namespace dvr::engine {
namespace {

bool ParseDirection(int32_t value, Direction* direction) {
  if (value != kDirectionForward && value != kDirectionBackward) return false;
  *direction = value == kDirectionForward ? Direction::Forward : Direction::Backward;
  return true;
}

}  // namespace

bool ParseControl(int32_t operation, int32_t direction, int32_t speed, TransportCommand* command) {
  // Filled in apart and copied at the end, so that a refused triple leaves the caller's command
  // untouched.
  TransportCommand parsed;
  switch (operation) {
    case kOperationRun:
      // The speed is an index into kSpeedFactors: 4 plays 16 times as fast, 5 is refused.
      if (speed < 0 || speed > kFastestStep || !ParseDirection(direction, &parsed.direction)) return false;
      parsed.kind = TransportCommand::Kind::Run;
      parsed.speed_step = speed;
      break;
    case kOperationPause:
      parsed.kind = TransportCommand::Kind::Pause;
      break;
    case kOperationStep:
      if (!ParseDirection(direction, &parsed.direction)) return false;
      parsed.kind = TransportCommand::Kind::Step;
      break;
    case kArgumentNone:
      // Resumes whatever ran before the pause.
      parsed.kind = TransportCommand::Kind::Resume;
      break;
    default:
      return false;
  }
  *command = parsed;
  return true;
}

}  // namespace dvr::engine
