// The motion copy: scale or copy by picture width and device type, the
// host buffer and event, and SetMotionSettingSwitch.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "streamdesk.h"
#include "tests/live/live_fixture.h"

namespace dvr::test {
namespace {

using dvr::test::PrintTo;

// Room for the largest copy or scale of these tests, and a guard after it.
constexpr std::size_t kBufferBytes = std::size_t{704} * 576 * 4;
// Room past kBufferBytes, so buffer_[written] is still a valid index when a copy fills the whole
// picture area.
constexpr std::size_t kGuardBytes = 64;
constexpr uint8_t kUntouched = 0xEE;

// One row of the table: the device and picture that go in, and the size that must come out. A
// scaled_width of 0 selects the plain copy, and scaled_height is then not read.
struct MotionCase {
  const char* name;
  uint16_t device_type;
  int32_t width;
  int32_t height;
  bool fields_288;
  uint8_t picture_option;  // what the engine leaves at block offset 105
  int32_t scaled_width;    // 0: copied unchanged
  int32_t scaled_height;
};

class MotionCopyTest : public LiveTest, public testing::WithParamInterface<MotionCase> {
 protected:
  // The whole buffer is filled before each case, so a byte that no longer holds kUntouched was
  // written by the motion copy.
  MotionCopyTest() : buffer_(kBufferBytes + kGuardBytes, kUntouched) {}
  std::vector<uint8_t> buffer_;
  TestHostEvent event_;
  FrameSink sink_;
};

TEST_P(MotionCopyTest, ScalesOrCopiesIntoTheHostBuffer) {
  const MotionCase& test = GetParam();
  // The hook must be set before LoginRunning, because login makes the connect call whose block it
  // edits. It holds test by reference, which is fine as the parameter outlives the test body.
  engine_.SetConnectHook(
      [&test](int32_t, ConnectBlock& block, int32_t&) { block.picture_option = test.picture_option; });
  const uint8_t slot = LoginRunning(sink_, {.device_type = test.device_type});
  ASSERT_EQ(SetMotionSettingSwitch(slot, 1, buffer_.data(), event_.handle()), 1);
  TestPicture picture(test.width, test.height);
  // The flag is set apart from the height and need not match it: SmallUnknown sets it on a picture
  // 144 lines high.
  picture.SetFieldHeight288(test.fields_288);
  engine_.DeliverPicture(slot, picture.frame());
  EXPECT_EQ(event_.SetCount(), 1);

  const std::vector<EngineCall> scales = engine_.Calls(EngineOperation::kScalePicture);
  std::size_t written = 0;
  // For a copied row the scaler must not be called at all, and the buffer must equal the picture
  // byte for byte.
  if (test.scaled_width == 0) {
    EXPECT_TRUE(scales.empty());
    written = picture.pixels().size();
    EXPECT_EQ(std::memcmp(buffer_.data(), picture.pixels().data(), written), 0);
  } else {
    ASSERT_EQ(scales.size(), 1u);
    // The first argument is the picture option reduced to 0 or 1, so the 7 of WideSecondCamera240
    // becomes 1. The two pointers show that the engine scales from the picture's own pixels
    // straight into the host buffer. Comparing whole vectors also fixes the number of arguments at
    // ten.
    const std::vector<int64_t> expected = {test.picture_option != 0 ? 1 : 0,
                                           1,
                                           reinterpret_cast<int64_t>(picture.pixels().data()),
                                           test.width,
                                           test.height,
                                           reinterpret_cast<int64_t>(buffer_.data()),
                                           test.scaled_width,
                                           test.scaled_height,
                                           0,
                                           0};
    EXPECT_EQ(scales[0].arguments, expected);
    EXPECT_TRUE(HoldsScalePattern(buffer_.data(), test.scaled_width, test.scaled_height));
    // Four bytes a pixel: a 320 x 240 result ends at byte 307200, which is the first one that must
    // still be untouched.
    written = static_cast<std::size_t>(test.scaled_width) * static_cast<std::size_t>(test.scaled_height) * 4;
  }
  EXPECT_EQ(buffer_[written], kUntouched) << "nothing past the copy";
}

// WideFirstCamera32 and NarrowFirstCamera288 lie on either side of the width limit: 353 is scaled
// to 320 x 240, 352 is copied. The second cameras differ: at a width of 352, type 24 is still
// scaled, to 352 x 252, while type 25 is copied.
INSTANTIATE_TEST_SUITE_P(
    Table, MotionCopyTest,
    testing::Values(MotionCase{"WideFirstCamera22", 22, 704, 576, true, 1, 320, 240},
                    MotionCase{"WideFirstCamera23", 23, 640, 480, false, 0, 320, 240},
                    MotionCase{"WideFirstCamera32", 32, 353, 288, true, 1, 320, 240},
                    MotionCase{"WideSecondCamera288", 24, 704, 576, true, 1, 352, 252},
                    MotionCase{"WideSecondCamera240", 25, 704, 480, false, 7, 352, 240},
                    MotionCase{"WideRecorder288", 20, 704, 576, true, 1, 352, 288},
                    MotionCase{"WideRecorder240", 31, 704, 480, false, 0, 352, 240},
                    MotionCase{"WideUnknown", 0, 720, 576, true, 1, 352, 288},
                    MotionCase{"NarrowSecondCamera288", 24, 352, 288, true, 1, 352, 252},
                    MotionCase{"NarrowSecondCamera240", 25, 352, 240, false, 1, 0, 0},
                    MotionCase{"NarrowRecorder", 20, 352, 240, false, 1, 0, 0},
                    MotionCase{"NarrowFirstCamera288", 22, 352, 288, true, 1, 0, 0},
                    MotionCase{"SmallUnknown", 0, 176, 144, true, 1, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

using MotionSettingTest = LiveTest;

TEST_F(MotionSettingTest, SwitchingOffForgetsBufferAndEvent) {
  FrameSink sink;
  const uint8_t slot = LoginRunning(sink);
  std::vector<uint8_t> buffer(kBufferBytes, kUntouched);
  TestHostEvent event;
  // Only slot is logged in, so the call for the next one must be refused with 0.
  EXPECT_EQ(SetMotionSettingSwitch(slot + 1, 1, buffer.data(), event.handle()), 0);
  ASSERT_EQ(SetMotionSettingSwitch(slot, 1, buffer.data(), nullptr), 1);
  TestPicture picture(352, 240);
  engine_.DeliverPicture(slot, picture.frame());
  EXPECT_EQ(buffer[0], picture.pixels()[0]) << "copied without an event";

  // The buffer is filled again before the switch goes off, since the first picture overwrote it
  // and a second copy would not show.
  buffer.assign(kBufferBytes, kUntouched);
  // Valid pointers are passed with the switch at 0 on purpose: the null checks below show that
  // switching off clears both instead of storing the arguments.
  ASSERT_EQ(SetMotionSettingSwitch(slot, 0, buffer.data(), event.handle()), 1);
  engine_.DeliverPicture(slot, picture.frame());
  EXPECT_EQ(buffer[0], kUntouched);
  EXPECT_EQ(event.SetCount(), 0);
  const auto connection = Connection(slot);
  EXPECT_FALSE(connection->motion_copy_on);
  EXPECT_EQ(connection->motion_buffer, nullptr);
  EXPECT_EQ(connection->motion_event, nullptr);

  ASSERT_EQ(SetMotionSettingSwitch(slot, 1, nullptr, event.handle()), 1);
  engine_.DeliverPicture(slot, picture.frame());
  EXPECT_EQ(event.SetCount(), 0) << "no buffer, no copy, no event";
  // All three pictures reached the frame callback, whether the motion copy was on, off or without
  // a buffer.
  EXPECT_EQ(sink.Count(), 3);
}

}  // namespace
}  // namespace dvr::test
