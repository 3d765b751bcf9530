/*
 * Sorts presets in place and rebuilds each cruise sequence's anchor list, with counts clamped to
 * the array sizes before they serve as loop bounds.
 */
#include "devconfig/request_camera_tidy.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace dvr::devconfig {
namespace {

// A count from the record, within 0..limit.
int32_t Bounded(int32_t count, int32_t limit) { return std::clamp(count, 0, limit); }

void OrderPresets(CameraSettings& camera) {
  const int32_t count = Bounded(camera.preset_count, CAMERA_PRESETS);
  for (int32_t i = 0; i + 1 < count; ++i) {
    for (int32_t j = i + 1; j < count; ++j) {
      if (camera.presets[j].number < camera.presets[i].number) std::swap(camera.presets[i], camera.presets[j]);
    }
  }
}

// For each listed number the first anchor bearing it is copied; numbers without an anchor and
// anchors not listed drop out. Anchors 5, 7, 9 with order 9, 4, 5 become 9, 5 and a count of 2.
void OrderAnchors(CruiseSequence& sequence) {
  const int32_t count = Bounded(sequence.anchor_count, CAMERA_CRUISE_ANCHORS);
  CruiseAnchor ordered[CAMERA_CRUISE_ANCHORS] = {};
  int32_t length = 0;
  for (int32_t i = 0; i < count; ++i) {
    for (int32_t k = 0; k < count; ++k) {
      if (sequence.anchors[k].anchor_number == sequence.anchor_order[i]) {
        ordered[length++] = sequence.anchors[k];
        break;
      }
    }
  }
  sequence.anchor_count = length;
  // Copies the whole array, so slots past the new count become zero.
  std::memcpy(sequence.anchors, ordered, sizeof ordered);
}

}  // namespace

void TidyCameraSettings(CameraSettings& camera) {
  OrderPresets(camera);
  for (CruiseSequence& sequence : camera.cruise_sequences) OrderAnchors(sequence);
}

}  // namespace dvr::devconfig
