// The moving test pattern a device shows: scrolling colour bars, a box that
// circles with time and a cross that follows the PTZ position, with the
// device name, channel, device clock and PTZ position written on it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reference/devsim/simulator.h"

namespace dvr::devsim {

struct ChannelScene {
  std::string device_name;
  int channel = 0;
  std::string clock_text;
  std::optional<PtzPosition> ptz;  // cameras only
  std::string title;               // the channel's title as configured, may be empty
  std::string view;                // the recorder output's view, may be empty
  int64_t tick = 0;                // picture number since the device started
};

// Where one scene goes in the picture, in pixels.
struct SceneTile {
  ChannelScene scene;
  double x = 0, y = 0, width = 0, height = 0;
};

// Draws tiles into a BGRA picture (cairo's ARGB32 on a little-endian
// machine: bytes B, G, R, A) of width x height, rows of stride bytes.
class TestPatternPainter {
 public:
  TestPatternPainter(int width, int height);
  // The picture, width * height * 4 bytes (stride == width * 4).
  const std::vector<uint8_t>& Paint(const std::vector<SceneTile>& tiles);
  int width() const { return width_; }
  int height() const { return height_; }
  int stride() const { return width_ * 4; }

 private:
  int width_;
  int height_;
  std::vector<uint8_t> pixels_;
};

}  // namespace dvr::devsim
