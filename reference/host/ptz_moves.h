// Which serial PTZ command (its index in the library's template table) moves
// a head one way, works its lens or stops it, for each serial protocol the
// table fills. What an index does is fixed only by the row's templates, so
// this table is read off them:
//   - every row pans and tilts at 54 (left), 58 (right), 55 (up), 57 (down);
//   - the keypad rows 8, 11 and 26 also hold two keys at once at 67..70 (up
//     and left, up and right, down and left, down and right);
//   - rows 8, 11, 25 and 26 zoom at 30/31 and focus at 32/33; rows 24 and 27
//     fill those slots with packets that move nothing;
//   - 34/35 open and close the iris only in row 27: rows 8, 11, 25 and 26
//     hold a "keys released" packet there, row 24 nothing;
//   - the stop is 47, except in row 24, whose 47 is a letter that moves and
//     whose stop letter is at 52.
// Presets work alike in every row: 0..15 call presets 1..16, and 16 and 17
// hold the same two letter keys in all rows ('p' and 'Q'), which store and
// clear the preset called next on a head that reads them.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace dvr::host {

enum class PtzMove {
  kPanLeft, kPanRight, kTiltUp, kTiltDown,
  kUpLeft, kUpRight, kDownLeft, kDownRight,
  kZoomIn, kZoomOut, kFocusNear, kFocusFar, kIrisOpen, kIrisClose,
  kStop,
};
inline constexpr std::size_t kPtzMoveCount = 15;

struct PtzProtocolMoves {
  int protocol;
  // By PtzMove; kNoCommand (-1): the protocol has no such command.
  std::array<int, kPtzMoveCount> commands;
};

inline constexpr int kNoCommand = -1;
inline constexpr std::array kPtzProtocolMoves = {
    //                      left right up down  ul  ur  dl  dr  in out near far open close stop
    PtzProtocolMoves{8, {{54, 58, 55, 57, 67, 68, 69, 70, 30, 31, 32, 33, -1, -1, 47}}},
    PtzProtocolMoves{11, {{54, 58, 55, 57, 67, 68, 69, 70, 30, 31, 32, 33, -1, -1, 47}}},
    PtzProtocolMoves{24, {{54, 58, 55, 57, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 52}}},
    PtzProtocolMoves{25, {{54, 58, 55, 57, -1, -1, -1, -1, 30, 31, 32, 33, -1, -1, 47}}},
    PtzProtocolMoves{26, {{54, 58, 55, 57, 67, 68, 69, 70, 30, 31, 32, 33, -1, -1, 47}}},
    PtzProtocolMoves{27, {{54, 58, 55, 57, -1, -1, -1, -1, -1, -1, -1, -1, 34, 35, 47}}},
};

// The serial preset commands of every protocol row: preset n (1..16) is
// called by command n - 1; the store and clear keys, sent just before a
// call, make it store the head's position as that preset or clear it.
inline constexpr int kSerialPresets = 16;
inline constexpr int kStorePresetKey = 16;
inline constexpr int kClearPresetKey = 17;

// The command index of move in protocol; nullopt when it has none.
std::optional<int> PtzCommandOf(int protocol, PtzMove move);

// "left", "right", "up", "down", "up-left", "up-right", "down-left",
// "down-right", "in", "out", "near", "far", "open", "close", "stop".
std::string_view PtzMoveName(PtzMove move);

}  // namespace dvr::host
