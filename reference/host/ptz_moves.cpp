/*
 * Turns a move into its protocol's command index or into its name, using the enum value as the
 * position in both arrays.
 */
#include "reference/host/ptz_moves.h"

#include <cstddef>

namespace dvr::host {

std::optional<int> PtzCommandOf(int protocol, PtzMove move) {
  for (const PtzProtocolMoves& row : kPtzProtocolMoves) {
    if (row.protocol != protocol) continue;
    const int command = row.commands[static_cast<std::size_t>(move)];
    // Row 24 has 52 for kStop but nothing for kUpLeft, which ends here.
    if (command == kNoCommand) return std::nullopt;
    return command;
  }
  return std::nullopt;
}

std::string_view PtzMoveName(PtzMove move) {
  static constexpr std::array<std::string_view, kPtzMoveCount> kNames = {
      "left", "right", "up", "down", "up-left", "up-right", "down-left", "down-right",
      "in",   "out",   "near", "far", "open", "close", "stop"};
  return kNames[static_cast<std::size_t>(move)];
}

}  // namespace dvr::host
