// The order a camera's presets and cruise anchors are put in after a query.
#include "devconfig/request_camera_tidy.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace dvr::devconfig {
namespace {

std::vector<int32_t> PresetNumbers(const CameraSettings& camera, int count) {
  std::vector<int32_t> numbers;
  for (int i = 0; i < count; ++i) numbers.push_back(camera.presets[i].number);
  return numbers;
}

TEST(CameraTidy, PresetsByAscendingNumberWithinTheirCount) {
  auto camera = std::make_unique<CameraSettings>();
  const int32_t numbers[] = {5, 2, 9, 1};
  for (int i = 0; i < 4; ++i) {
    camera->presets[i].number = numbers[i];
    camera->presets[i].pan = numbers[i] * 10;  // travels with its entry
  }
  camera->preset_count = 3;  // the fourth is not counted and stays
  TidyCameraSettings(*camera);
  EXPECT_EQ(PresetNumbers(*camera, 4), (std::vector<int32_t>{2, 5, 9, 1}));
  EXPECT_EQ(camera->presets[0].pan, 20);

  camera->preset_count = 1000;  // never beyond the 16 entries
  TidyCameraSettings(*camera);
  EXPECT_EQ(camera->presets[0].number, 0);
  EXPECT_EQ(camera->presets[15].number, 9);
}

TEST(CameraTidy, AnchorsInTheOrderOfTheAnchorOrderAndUnlistedOnesDropped) {
  auto camera = std::make_unique<CameraSettings>();
  CruiseSequence& sequence = camera->cruise_sequences[2];
  const int32_t anchors[] = {1, 2, 3, 4};
  for (int i = 0; i < 4; ++i) {
    sequence.anchors[i].anchor_number = anchors[i];
    sequence.anchors[i].preset_number = 100 + anchors[i];
  }
  sequence.anchor_count = 4;
  const uint8_t order[] = {3, 1, 4, 9};  // 9 names no anchor; 2 is not listed
  for (int i = 0; i < 4; ++i) sequence.anchor_order[i] = order[i];
  TidyCameraSettings(*camera);
  ASSERT_EQ(sequence.anchor_count, 3);
  EXPECT_EQ(sequence.anchors[0].preset_number, 103);
  EXPECT_EQ(sequence.anchors[1].preset_number, 101);
  EXPECT_EQ(sequence.anchors[2].preset_number, 104);
  EXPECT_EQ(sequence.anchors[3].anchor_number, 0) << "the rest is cleared";
  EXPECT_EQ(camera->cruise_sequences[0].anchor_count, 0);
}

}  // namespace
}  // namespace dvr::devconfig
