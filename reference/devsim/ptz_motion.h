// The head of a PTZ camera: a position that moves at set speeds until
// stopped, within the head's limits. Not thread-safe; the device's lock
// guards it.
#pragma once

#include <chrono>

#include "reference/devsim/simulator.h"

namespace dvr::devsim {

struct PtzRange {
  int pan_left = 0, pan_right = 3599;
  int tilt_up = 0, tilt_down = 900;
  int zoom_wide = 0, zoom_tele = 999;
  int focus_near = 0, focus_far = 999;
  int iris_closed = 0, iris_open = 999;
};

inline constexpr PtzRange kPtzRange{};

// The pan and tilt units the picture spans, for turning a point of the picture into a move.
inline constexpr int kFieldOfViewPan = 600;
inline constexpr int kFieldOfViewTilt = 450;

// Units a second in each axis; the sign gives the direction.
struct PtzVelocity {
  int pan = 0, tilt = 0, zoom = 0, focus = 0, iris = 0;
};

class PtzMotion {
 public:
  using Time = std::chrono::steady_clock::time_point;

  PtzPosition At(Time now) const;
  void Move(const PtzVelocity& velocity, Time now);
  void Stop(Time now) { Move({}, now); }
  // Stops and stands at the position, clamped to the limits; the iris stays
  // as it is (a position moved to names none).
  void GoTo(const PtzPosition& position, Time now);
  bool moving() const;

 private:
  PtzPosition base_{1800, 450, 0, 500, 500};
  PtzVelocity velocity_{};
  Time since_{};
};

// Clamps every axis to kPtzRange.
PtzPosition ClampToRange(const PtzPosition& position);

}  // namespace dvr::devsim
