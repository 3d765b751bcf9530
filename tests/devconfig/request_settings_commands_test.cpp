// Commands 9, 19, 20 and 29: channel counts, device families, item masks.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "config_commands.h"
#include "devconfig/request_commands.h"
#include "request_test_context.h"

namespace dvr::devconfig {
namespace {

// Compares whole command URLs, so the order of the items and the absence of an item count as much
// as the values. Each test fills a record, picks a device type through TestContext and passes both
// to Build, which yields the word refused when no request is made. The record is an untyped
// pointer and must fit both command and device: command 19 reads DvrSettings for type 31 but
// CameraSettings for type 24. Tests reuse one settings record over several calls, so a later
// expectation also rests on fields set earlier.
std::string Build(int32_t type, const void* record, const RequestContext& connection) {
  return BuildCommandUrl(type, connection, record);
}

// Channel numbers in the keys start at 1. The fourth key is Sue for recorders, while type 24 gets
// Saturation for the same value, and the text must match exactly.
std::string AdjustOf(int32_t n) {
  const std::string c = std::to_string(n);
  return "&DVR.Camera.CH" + c + ".Brightness=1&DVR.Camera.CH" + c + ".Contrast=2&DVR.Camera.CH" + c +
         ".Hue=3&DVR.Camera.CH" + c + ".Sue=4";
}

// Needs no separator, because each item starts with its own ampersand.
std::string AdjustOfChannels(int32_t count) {
  std::string items;
  for (int32_t n = 1; n <= count; ++n) items += AdjustOf(n);
  return items;
}

TEST(PictureAdjust, ChannelCountsOfRecordersInTheOrderFourEightSixteen) {
  struct Case {
    uint16_t type;
    int32_t reported;
    int32_t sent;
  };
  // Type and reported count decide together. Type 26 sends 4 channels when it reports 4, but 8
  // when it reports 16; type 17 sends 8 when it reports 8, but 16 when it reports 5 or 0.
  constexpr Case kCases[] = {
      {31, 16, 4},  // a 4-channel type reporting 16 sends 4
      {26, 4, 4},   {26, 16, 8},  {17, 8, 8},  {17, 5, 16}, {17, 0, 16},
      {18, 12, 16}, {28, 12, 8},  {19, 0, 8},  {29, 0, 4},
  };
  // Channel -1 stands for all channels; the other four numbers are the values that AdjustOf
  // expects.
  const ImageAdjustRequest all{-1, 1, 2, 3, 4};
  for (const Case& row : kCases) {
    EXPECT_EQ(Build(9, &all, TestContext(row.type, row.reported)),
              kTestBase + std::string("user/Config.cgi?action=set") + AdjustOfChannels(row.sent))
        << row.type << "/" << row.reported;
  }
  EXPECT_EQ(Build(9, &all, TestContext(21, 0)),
            kTestBase + std::string("user/Config.cgi?action=set") + AdjustOfChannels(4));
}

TEST(PictureAdjust, OneChannelCamerasAndOtherDevices) {
  // The channel is zero-based here, so 2 becomes CH3. Type 24 ignores it and gets the Video.I0
  // keys, and type 3 is refused.
  const ImageAdjustRequest third{2, 1, 2, 3, 4};
  EXPECT_EQ(Build(9, &third, TestContext(31, 4)), kTestBase + std::string("user/Config.cgi?action=set") + AdjustOf(3));
  EXPECT_EQ(Build(9, &third, TestContext(24, 1)),
            kTestBase + std::string("user/Config.cgi?action=set&Video.I0.Brightness=1&Video.I0.Contrast=2"
                                    "&Video.I0.Hue=3&Video.I0.Saturation=4"));
  EXPECT_EQ(Build(9, &third, TestContext(3, 4)), "refused");
  // Index 16 would be CH17.
  const ImageAdjustRequest beyond{16, 1, 2, 3, 4};
  EXPECT_EQ(Build(9, &beyond, TestContext(31, 4)), "refused");
}

TEST(Detection, RecorderChannelItemsInBitOrder) {
  auto settings = std::make_unique<DvrSettings>();
  // This number is one-based, unlike the channel of command 9: 2 picks detection_channels[1] and
  // gives the CH2 keys.
  settings->detection_channel_to_send = 2;
  // Seven bits for the seven items of the URL, from Detect to MaskArea.
  settings->detection_item_mask = 0x7F;
  DvrDetectionChannel& channel = settings->detection_channels[1];
  channel.detection_on = 1;
  channel.ls = 1;
  channel.ss = 2;
  channel.ts = 3;
  channel.re = 4;
  channel.alarm_input = 1;
  for (int i = 0; i < DVR_DETECTION_MASK_VALUES; ++i) channel.mask[i] = i == 0 ? 0xFF : i;
  std::string mask = "ff";
  // The lambda is called at once with i and gives lower-case hex without a prefix, so 10 becomes
  // a.
  for (int i = 1; i < DVR_DETECTION_MASK_VALUES; ++i) mask += "," + [](int v) {
    char text[8];
    std::snprintf(text, sizeof text, "%x", v);
    return std::string(text);
  }(i);
  EXPECT_EQ(Build(19, settings.get(), TestContext(31, 4)),
            kTestBase + std::string("user/Config.cgi?action=set&DVR.Detection.CH2.Detect=ON&DVR.Detection.CH2.LS=1"
                                    "&DVR.Detection.CH2.SS=2&DVR.Detection.CH2.TS=3&DVR.Detection.CH2.RE=4"
                                    "&DVR.Detection.CH2.Alarm=N.O.&DVR.Detection.CH2.MaskArea=") +
                mask);
  // An alarm value outside the words sends nothing for it.
  settings->detection_item_mask = DVR_DETECTION_ITEM_DETECT | DVR_DETECTION_ITEM_ALARM;
  // The Alarm bit stays set in the mask, yet only that item drops out; the rest of the request is
  // still built.
  channel.alarm_input = 3;
  channel.detection_on = 0;
  EXPECT_EQ(Build(19, settings.get(), TestContext(31, 4)),
            kTestBase + std::string("user/Config.cgi?action=set&DVR.Detection.CH2.Detect=OFF"));
  // A bad channel number, in contrast, refuses the whole request.
  for (const int32_t n : {0, 17, -1}) {
    settings->detection_channel_to_send = n;
    EXPECT_EQ(Build(19, settings.get(), TestContext(31, 4)), "refused") << n;
  }
}

TEST(Detection, CameraMaskOfThirtyEightOrFiftyValues) {
  auto camera = std::make_unique<CameraSettings>();
  camera->detection_item_mask = 0x07;
  camera->detection_sensitivity = 7;
  camera->detection_ls = 9;
  // Each value differs from its neighbours, so a shifted or shortened list shows: 38 values run
  // from a to 2f, 50 values from a to 3b.
  for (int i = 0; i < CAMERA_DETECTION_MASK_VALUES; ++i) camera->detection_mask[i] = 10 + i;
  // The record is the same for all four types; only the device type decides how many mask values
  // are sent.
  for (const auto& [type, count] : {std::pair<uint16_t, int>{22, 38}, {32, 38}, {24, 50}, {25, 50}}) {
    std::string mask;
    for (int i = 0; i < count; ++i) {
      char text[8];
      // The last value takes no comma, as the next item follows it directly.
      std::snprintf(text, sizeof text, i + 1 < count ? "%x," : "%x", 10 + i);
      mask += text;
    }
    EXPECT_EQ(Build(19, camera.get(), TestContext(type, 1)),
              kTestBase + std::string("user/Config.cgi?action=set&Camera.Detection.MaskArea=") + mask +
                  "&Camera.Detection.Sensitivity=7&Camera.Detection.LS=9")
        << type;
  }
  EXPECT_EQ(Build(19, camera.get(), TestContext(5, 1)), "refused");
}

TEST(DeviceChannel, ItemsOfTheChannelToSend) {
  auto settings = std::make_unique<DvrSettings>();
  // The highest channel number accepted here, which picks device_channels[15]; 17 is refused at
  // the end.
  settings->device_channel_to_send = 16;
  settings->device_item_mask = 0x0F;
  DvrDeviceChannel& channel = settings->device_channels[15];
  channel.device_type = 1;
  channel.ptz_address = 12;
  channel.protocol = 0;
  channel.baud_rate_index = 6;
  EXPECT_EQ(Build(20, settings.get(), TestContext(31, 4)),
            kTestBase + std::string("user/Config.cgi?action=set&DVR.Device.CH16.DeviceType=PTZ&DVR.Device.CH16.ID=12"
                                    "&DVR.Device.CH16.Protocol=P-D&DVR.Device.CH16.Rate=115200"));
  // Index 6 gave 115200, but 7 has no rate, so Rate is missing from the next URL although its mask
  // bit is set. ID is missing there for another reason: its bit is not in the mask.
  channel.baud_rate_index = 7;
  channel.device_type = 0;
  channel.protocol = 1;
  settings->device_item_mask = DVR_DEVICE_ITEM_TYPE | DVR_DEVICE_ITEM_PROTOCOL | DVR_DEVICE_ITEM_RATE;
  EXPECT_EQ(Build(20, settings.get(), TestContext(31, 4)),
            kTestBase + std::string("user/Config.cgi?action=set&DVR.Device.CH16.DeviceType=CAMERA"
                                    "&DVR.Device.CH16.Protocol=NORMAL"));
  settings->device_channel_to_send = 17;
  EXPECT_EQ(Build(20, settings.get(), TestContext(31, 4)), "refused");
}

TEST(Cruise, AutopanActionOnceAndTheFirstChangedName) {
  auto camera = std::make_unique<CameraSettings>();
  camera->autopan_left_limit = 10;
  camera->autopan_right_limit = 20;
  camera->autopan_speed = 3;
  // Command 29 puts an ampersand before every item, the first included, so the expected URLs
  // contain ?& in a row. The separate name request below has no such ampersand.
  const std::string start = kTestBase + std::string("supervisor/Cruise.cgi?");

  // The three autopan values stay set throughout, and the mask alone picks what is sent. The
  // action must appear once, before whichever item comes first.
  camera->cruise_item_mask = CAMERA_CRUISE_ITEM_AUTOPAN_LEFT | CAMERA_CRUISE_ITEM_AUTOPAN_RIGHT;
  EXPECT_EQ(Build(29, camera.get(), TestContext(24, 1)), start + "&action=autopan&left=10&right=20");
  camera->cruise_item_mask = CAMERA_CRUISE_ITEM_AUTOPAN_RIGHT;
  EXPECT_EQ(Build(29, camera.get(), TestContext(24, 1)), start + "&action=autopan&right=20");
  camera->cruise_item_mask = CAMERA_CRUISE_ITEM_AUTOPAN_RIGHT | CAMERA_CRUISE_ITEM_AUTOPAN_SPEED;
  EXPECT_EQ(Build(29, camera.get(), TestContext(24, 1)), start + "&action=autopan&right=20&speed=3");
  camera->cruise_item_mask = CAMERA_CRUISE_ITEM_AUTOPAN_SPEED;
  EXPECT_EQ(Build(29, camera.get(), TestContext(24, 1)), start + "&action=autopan&speed=3");

  camera->cruise_item_mask = CAMERA_CRUISE_ITEM_MODE | CAMERA_CRUISE_ITEM_ACTIVE_SEQUENCE | CAMERA_CRUISE_ITEM_SMART_SORTING;
  camera->cruise_mode = 1;
  camera->active_sequence = 2;
  camera->smart_sorting = 0;
  std::strcpy(camera->cruise_sequences[1].name, "Yard");
  std::strcpy(camera->cruise_sequences[3].name, "Road");
  // Indexes 1 and 3 are sequences 2 and 4. Command 29 carries only the first changed name, so Road
  // needs the request of its own built further down.
  camera->cruise_sequences[1].name_changed = 1;
  camera->cruise_sequences[3].name_changed = 1;
  // The two 2s have different sources: sequence=2 belongs to the changed name Yard, activeseq=2
  // comes from active_sequence.
  EXPECT_EQ(Build(29, camera.get(), TestContext(24, 1)),
            start + "&mode=AutoPan&sequence=2&name=Yard&activeseq=2&smart_sorting=DISABLE");
  EXPECT_EQ(FirstChangedCruiseSequence(*camera), 2);
  const RequestText follow_up = BuildCruiseNameRequest(TestContext(24, 1), 4, *camera);
  EXPECT_EQ(follow_up.url(), kTestBase + std::string("supervisor/Cruise.cgi?sequence=4&name=Road"));
  EXPECT_TRUE(BuildCruiseNameRequest(TestContext(24, 1), 5, *camera).refused());
}

}  // namespace
}  // namespace dvr::devconfig
