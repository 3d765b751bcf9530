// A PTZ camera's presets and cruise sequences, and the configuration lines
// they appear as ("Camera.Preset.P<n>.*", "Camera.Cruise.Seq<n>.*"). Not
// thread-safe; the device's lock guards them.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "reference/devsim/key_value_store.h"
#include "reference/devsim/simulator.h"

namespace dvr::devsim {

inline constexpr int kMaxPresets = 16;
inline constexpr int kMaxAnchors = 16;
inline constexpr int kSequences = 4;

struct Preset {
  std::string name;
  PtzPosition position;
};

struct CruiseAnchor {
  int preset = 0;
  int dwell_time = 5;
  int pan_speed = 16, tilt_speed = 16, zoom_speed = 4, focus_speed = 4;
};

struct CameraLists {
  std::map<int, Preset> presets;  // by preset number 1..16
  std::array<std::string, kSequences> sequence_names{"SEQ1", "SEQ2", "SEQ3", "SEQ4"};
  std::array<std::vector<CruiseAnchor>, kSequences> anchors;  // anchor n is entry n - 1
};

// Rewrites the preset lines and Camera.Preset.Count from the list.
void WritePresets(const CameraLists& lists, KeyValueStore* store);
// Rewrites sequence n's (1..4) name, count, order text and anchor lines.
void WriteSequence(const CameraLists& lists, int sequence, KeyValueStore* store);

}  // namespace dvr::devsim
