/*
 * Produces the motion copy of one picture: ChooseMotionCopyRule finds the table row for the
 * picture's width, device type and field height, and MakeMotionCopy then has the engine scale to
 * that row's size or copies the pixels unchanged.
 */
#include "live/motion_copy.h"

#include <cstring>
#include <iterator>

#include "live/device_codes.h"
#include "live/engine_calls.h"

namespace dvr::live {

namespace {

bool Applies(MotionCopyDevices devices, uint16_t device_type) {
  switch (devices) {
    case MotionCopyDevices::FirstCameraSubtype:
      return IsCameraSubtype(device_type) != 0;
    case MotionCopyDevices::SecondCameraSubtype:
      return IsSecondCameraSubtype(device_type);
    case MotionCopyDevices::Any:
      return true;
  }
  return false;
}

}  // namespace

const MotionCopyRule& ChooseMotionCopyRule(int32_t width, uint16_t device_type, bool fields_288) {
  // A width of exactly 352 is not wide. A 704 wide picture of a device in neither subtype reaches
  // the third row: 352 x 288 with 288-line fields, otherwise 352 x 240.
  const bool wide = width > kMotionCopyWidthLimit;
  for (const MotionCopyRule& rule : kMotionCopyRules) {
    if (rule.wider_than_limit != wide || !Applies(rule.devices, device_type)) continue;
    if (rule.needs_288_line_fields && !fields_288) continue;
    return rule;
  }
  // The table has an unconditional Any row for both width classes, so the loop finds a match; this
  // keeps a result on every path.
  return kMotionCopyRules[std::size(kMotionCopyRules) - 1];
}

void MakeMotionCopy(LiveEngine* engine, uint16_t device_type, uint8_t picture_option, const LiveFrame& frame,
                    void* buffer) {
  if (frame.pixels == nullptr) return;
  const bool fields_288 = frame.field_height_flag != 0;
  const MotionCopyRule& rule = ChooseMotionCopyRule(frame.width, device_type, fields_288);
  if (rule.width != 0) {
    const int32_t height = fields_288 ? rule.height_with_288_line_fields : rule.height_with_240_line_fields;
    EngineScalePicture(engine, picture_option != 0 ? 1 : 0, frame.pixels, frame.width, frame.height, buffer,
                       rule.width, height);
    return;
  }
  // Widening before multiplying keeps the product out of 32-bit arithmetic; 352 x 288 gives 405504
  // bytes, which buffer must hold.
  const std::size_t bytes =
      static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height) * kBytesPerPixel;
  std::memcpy(buffer, frame.pixels, bytes);
}

}  // namespace dvr::live
