/*
 * Computes a head's position on demand from a base position, a velocity and the time both were
 * set, with no timer. Move and GoTo store a new base, and At extrapolates from it.
 */
#include "reference/devsim/ptz_motion.h"

#include <algorithm>

namespace dvr::devsim {

namespace {
int Advance(int base, int velocity, double seconds) {
  // The cast drops the fraction toward zero: velocity 15 for 0.5 s adds 7, and -15 adds -7.
  return base + static_cast<int>(velocity * seconds);
}
}  // namespace

PtzPosition ClampToRange(const PtzPosition& p) {
  return {std::clamp(p.pan, kPtzRange.pan_left, kPtzRange.pan_right),
          std::clamp(p.tilt, kPtzRange.tilt_up, kPtzRange.tilt_down),
          std::clamp(p.zoom, kPtzRange.zoom_wide, kPtzRange.zoom_tele),
          std::clamp(p.focus, kPtzRange.focus_near, kPtzRange.focus_far),
          std::clamp(p.iris, kPtzRange.iris_closed, kPtzRange.iris_open)};
}

PtzPosition PtzMotion::At(Time now) const {
  if (!moving()) return base_;
  const double seconds = std::chrono::duration<double>(now - since_).count();
  return ClampToRange({Advance(base_.pan, velocity_.pan, seconds), Advance(base_.tilt, velocity_.tilt, seconds),
                       Advance(base_.zoom, velocity_.zoom, seconds), Advance(base_.focus, velocity_.focus, seconds),
                       Advance(base_.iris, velocity_.iris, seconds)});
}

void PtzMotion::Move(const PtzVelocity& velocity, Time now) {
  // Must come first: At still needs the old velocity and start time to fix where the head is now.
  base_ = At(now);
  velocity_ = velocity;
  since_ = now;
}

void PtzMotion::GoTo(const PtzPosition& position, Time now) {
  // Read before the velocity is cleared, so an iris in motion stops where it has got to.
  const int iris = At(now).iris;
  velocity_ = {};
  base_ = ClampToRange(position);
  base_.iris = iris;
  since_ = now;
}

bool PtzMotion::moving() const {
  return velocity_.pan != 0 || velocity_.tilt != 0 || velocity_.zoom != 0 || velocity_.focus != 0 || velocity_.iris != 0;
}

}  // namespace dvr::devsim
