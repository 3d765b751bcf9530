// The transport commands of Control and what they ask of a channel.
#pragma once

#include <array>
#include <cstdint>

namespace dvr::engine {

enum class Direction { Forward, Backward };

// Control's operations and the "none" value of its arguments.
inline constexpr int32_t kOperationRun = 0;
inline constexpr int32_t kOperationPause = 1;
inline constexpr int32_t kOperationStep = 2;
inline constexpr int32_t kArgumentNone = 255;
inline constexpr int32_t kDirectionForward = 0;
inline constexpr int32_t kDirectionBackward = 1;

// How many times faster than recorded each speed step plays, in either direction.
inline constexpr std::array<int, 5> kSpeedFactors = {1, 2, 4, 8, 16};
inline constexpr int32_t kFastestStep = static_cast<int32_t>(kSpeedFactors.size()) - 1;

struct TransportCommand {
  enum class Kind { Run, Pause, Step, Resume } kind = Kind::Pause;
  Direction direction = Direction::Forward;
  int speed_step = 0;
};

// The command of a Control triple; false for a triple the engine does not know.
bool ParseControl(int32_t operation, int32_t direction, int32_t speed, TransportCommand* command);

}  // namespace dvr::engine
