// Which serial PTZ command (its index in the library's template table) moves
// a head one way or stops it, for each serial protocol the table fills: the
// rows put the same moves at the same indexes, apart from protocol 24's stop
// and the protocols without lens commands.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace dvr::host {

enum class PtzMove { kPanLeft, kPanRight, kTiltUp, kTiltDown, kZoomIn, kZoomOut, kStop };

struct PtzProtocolMoves {
  int protocol;
  // By PtzMove; -1: the protocol has no such command.
  std::array<int, 7> commands;
};

inline constexpr int kNoCommand = -1;
inline constexpr std::array kPtzProtocolMoves = {
    //                      left right up down  in   out  stop
    PtzProtocolMoves{8, {{54, 58, 55, 57, 30, 31, 47}}},
    PtzProtocolMoves{11, {{54, 58, 55, 57, 30, 31, 47}}},
    PtzProtocolMoves{24, {{54, 58, 55, 57, kNoCommand, kNoCommand, 52}}},
    PtzProtocolMoves{25, {{54, 58, 55, 57, 30, 31, 47}}},
    PtzProtocolMoves{26, {{54, 58, 55, 57, 30, 31, 47}}},
    PtzProtocolMoves{27, {{54, 58, 55, 57, kNoCommand, kNoCommand, 47}}},
};

// The command index of move in protocol; nullopt when it has none.
std::optional<int> PtzCommandOf(int protocol, PtzMove move);

// "left", "right", "up", "down", "in", "out", "stop".
std::string_view PtzMoveName(PtzMove move);

}  // namespace dvr::host
