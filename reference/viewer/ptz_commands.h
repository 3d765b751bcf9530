// The serial PTZ command indexes the pad sends, for the camera protocol the
// simulated cameras and common PTZ heads speak (Pelco-D, protocol 25 of the
// library's template table). What an index does is fixed only by the
// table's row, so a head of another protocol needs its own row of indexes.
#pragma once

namespace dvr::viewer {

struct PtzCommandIndexes {
  unsigned char left, right, up, down;
  unsigned char zoom_in, zoom_out, focus_near, focus_far;
  unsigned char stop;
};

inline constexpr PtzCommandIndexes kPelcoDIndexes{
    .left = 54, .right = 58, .up = 55, .down = 57,
    .zoom_in = 30, .zoom_out = 31, .focus_near = 32, .focus_far = 33,
    .stop = 47};

inline constexpr int kPtzSpeedMax = 63;

}  // namespace dvr::viewer
