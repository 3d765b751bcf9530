/*
 * Mirrors a camera's preset and cruise lists into configuration lines, clearing the numbered lines
 * before writing the current ones so that removed items do not linger.
 */
#include "reference/devsim/camera_lists.h"

namespace dvr::devsim {

void WritePresets(const CameraLists& lists, KeyValueStore* store) {
  // The final P keeps Camera.Preset.Count out of the erased range; the next line overwrites it.
  store->EraseWithPrefix("Camera.Preset.P");
  store->Set("Camera.Preset.Count", std::to_string(lists.presets.size()));
  for (const auto& [number, preset] : lists.presets) {
    const std::string base = "Camera.Preset.P" + std::to_string(number) + ".";
    store->Set(base + "No", std::to_string(number));
    store->Set(base + "Name", preset.name);
    store->Set(base + "Pan", std::to_string(preset.position.pan));
    store->Set(base + "Tilt", std::to_string(preset.position.tilt));
    store->Set(base + "Zoom", std::to_string(preset.position.zoom));
    store->Set(base + "Focus", std::to_string(preset.position.focus));
  }
}

void WriteSequence(const CameraLists& lists, int sequence, KeyValueStore* store) {
  const std::string base = "Camera.Cruise.Seq" + std::to_string(sequence) + ".";
  // sequence counts from 1 and must be 1..4, since it indexes the arrays directly: sequence 1
  // reads entry 0.
  const auto& anchors = lists.anchors[static_cast<std::size_t>(sequence - 1)];
  // Clears all sixteen possible anchors, as the list may have been longer before. The closing dot
  // keeps "Anchor1." from also matching "Anchor10.".
  for (int m = 1; m <= kMaxAnchors; ++m) store->EraseWithPrefix(base + "Anchor" + std::to_string(m) + ".");
  store->Set(base + "Name", lists.sequence_names[static_cast<std::size_t>(sequence - 1)]);
  store->Set(base + "Count", std::to_string(anchors.size()));
  std::string order;
  // Three anchors give "1;2;3", and an empty list gives an empty text.
  for (std::size_t i = 0; i < anchors.size(); ++i) order += (i == 0 ? "" : ";") + std::to_string(i + 1);
  store->Set(base + "AnchorNo", order);
  for (std::size_t i = 0; i < anchors.size(); ++i) {
    const std::string anchor = base + "Anchor" + std::to_string(i + 1) + ".";
    store->Set(anchor + "PresetNo", std::to_string(anchors[i].preset));
    store->Set(anchor + "DwellTime", std::to_string(anchors[i].dwell_time));
    store->Set(anchor + "Speed.Pan", std::to_string(anchors[i].pan_speed));
    store->Set(anchor + "Speed.Tilt", std::to_string(anchors[i].tilt_speed));
    store->Set(anchor + "Speed.Zoom", std::to_string(anchors[i].zoom_speed));
    store->Set(anchor + "Speed.Focus", std::to_string(anchors[i].focus_speed));
  }
}

}  // namespace dvr::devsim
