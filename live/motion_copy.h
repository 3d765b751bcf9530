// The motion copy: the picture copied or scaled into the host's buffer.
#pragma once

#include <cstdint>

#include "live_engine.h"
#include "live_records.h"

namespace dvr::live {

// Widest picture that may be copied unchanged.
inline constexpr int32_t kMotionCopyWidthLimit = 352;
// Field heights by LiveFrame.field_height_flag.
inline constexpr int32_t kFieldHeight288 = 288;
inline constexpr int32_t kFieldHeight240 = 240;
inline constexpr std::size_t kBytesPerPixel = 4;

// Which cameras a row of the motion-copy table applies to.
enum class MotionCopyDevices : uint8_t { FirstCameraSubtype, SecondCameraSubtype, Any };

// A row of the motion-copy table; the first row that matches decides. A
// destination width of 0 copies the picture unchanged.
struct MotionCopyRule {
  bool wider_than_limit;
  MotionCopyDevices devices;
  bool needs_288_line_fields;
  int32_t width;
  int32_t height_with_288_line_fields;
  int32_t height_with_240_line_fields;
};

inline constexpr MotionCopyRule kMotionCopyRules[] = {
    {true, MotionCopyDevices::FirstCameraSubtype, false, 320, 240, 240},
    {true, MotionCopyDevices::SecondCameraSubtype, false, 352, 252, 240},
    {true, MotionCopyDevices::Any, false, 352, kFieldHeight288, kFieldHeight240},
    {false, MotionCopyDevices::SecondCameraSubtype, true, 352, 252, 252},
    {false, MotionCopyDevices::Any, false, 0, 0, 0},
};

// The rule for a picture of width from a device of device_type.
const MotionCopyRule& ChooseMotionCopyRule(int32_t width, uint16_t device_type, bool fields_288);

// Makes the motion copy of frame (width and height above 0) into buffer:
// ScalePicture on the engine, with format flag 1 when the picture option
// byte is nonzero, or a copy of exactly width x height x 4 bytes.
void MakeMotionCopy(LiveEngine* engine, uint16_t device_type, uint8_t picture_option, const LiveFrame& frame,
                    void* buffer);

}  // namespace dvr::live
