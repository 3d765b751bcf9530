// Command 1: the selected items of several categories at once, the channel
// title count, the timers and their line masks, the enumerations.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "devconfig/request_commands.h"
#include "device_config.h"
#include "request_test_context.h"

namespace dvr::devconfig {
namespace {

// The record is on the heap and is made anew for each test, so masks and values set by one test
// cannot leak into the next.
class ConfigItemsTest : public testing::Test {
 protected:
  std::string Build(const RequestContext& connection = TestContext()) {
    return BuildCommandUrl(1, connection, config_.get());
  }
  // The items begin with an ampersand, so they join directly onto "action=set". With no items the
  // result is the bare request, which differs from a refusal.
  std::string Set(const std::string& items) { return kTestBase + std::string("user/Config.cgi?action=set") + items; }

  std::unique_ptr<DeviceConfig> config_ = std::make_unique<DeviceConfig>();
};

TEST_F(ConfigItemsTest, NoCategoryFailsWithoutARequest) {
  // An item bit without its category bit selects nothing, and a command with no category at all is
  // refused rather than sent empty.
  config_->masks.general_items = 0x01;
  EXPECT_EQ(Build(), "refused");
}

TEST_F(ConfigItemsTest, SeveralCategoriesInBitOrderAndTheirItemsInBitOrder) {
  DeviceConfigMasks& masks = config_->masks;
  // Set in an order unlike the categories' own: the request follows the bits.
  masks.category_mask = CONFIG_CATEGORY_CAMERA_TRACKING | CONFIG_CATEGORY_GENERAL | CONFIG_CATEGORY_NETWORK_ADDRESS |
                        CONFIG_CATEGORY_NOTIFICATION | CONFIG_CATEGORY_VIDEO | CONFIG_CATEGORY_RECORDER_DISPLAY;
  masks.general_items = CONFIG_GENERAL_DEVICE_TITLE;
  masks.notification_items = CONFIG_NOTIFICATION_RECORD_TIME | CONFIG_NOTIFICATION_ALARM_TRIGGER |
                             CONFIG_NOTIFICATION_METHOD;
  masks.network_address_items = CONFIG_ADDRESS_BOOT_PROTOCOL | CONFIG_ADDRESS_IP_ADDRESS | CONFIG_ADDRESS_WEB_PORT;
  // The exposure limits are an item of the video category, although their value lies in the camera
  // section and their key begins with "Camera.". They are therefore sent between the frame rate
  // and the video system.
  masks.video_items = CONFIG_VIDEO_EXPOSURE_LIMITS | CONFIG_VIDEO_FRAME_RATE | CONFIG_VIDEO_SYSTEM;
  masks.recorder_display_items = CONFIG_DISPLAY_TITLE | CONFIG_DISPLAY_QUAD_SEQUENCE;
  masks.camera_tracking_items = 0x04;
  // Items of a category whose bit is clear are not sent.
  masks.ftp_items = CONFIG_FTP_PORT;

  std::strcpy(config_->general.device_title, "Front Gate");
  // Enumerated values are sent as words: 1 becomes ENABLE here, method 2 becomes BOTH, boot
  // protocol 2 becomes DHCP, video system 1 becomes PAL and title display 0 becomes OFF.
  config_->notification.alarm_trigger = 1;
  config_->notification.method = 2;
  config_->notification.record_time = 30;
  config_->network.boot_protocol = 2;
  std::strcpy(config_->network.ip_address, "10.1.1.2");
  config_->network.web_port = 80;
  // The reported rate and the rate to set differ so that a mix-up would show. The request must
  // carry 15, the one to set.
  config_->video.frame_rate_reported = 25;
  config_->video.frame_rate_to_set = 15;
  config_->video.video_system = 1;
  config_->camera.exposure_limits = 3;
  config_->dvr.title_display = 0;
  config_->dvr.quad_sequence_duration = 5;
  config_->camera.tracking_time = 60;

  EXPECT_EQ(Build(), Set("&General.DeviceTitle=Front Gate"
                         "&Notification.Trigger.Alarm=ENABLE&Notification.Method=BOTH&Notification.RecordTime=30"
                         "&Network.BootProto=DHCP&Network.IPAddress=10.1.1.2&Network.WebPort=80"
                         "&Video.I0.Framerate=15&Camera.System.ExposureLimits=3&Video.I0.System=PAL"
                         "&DVR.Display.Title=OFF&DVR.Display.QuadSeqDuration=5"
                         "&Camera.Tracking.Time=60"));
}

// A value outside the known range drops its own item but does not refuse the command: 3 and -1
// leave the bare request. Both fields get the same value in each round, so one expected text
// covers the two.
TEST_F(ConfigItemsTest, EnumerationsOutsideTheirWordsSendNothing) {
  config_->masks.category_mask = CONFIG_CATEGORY_RECORDER_DISPLAY | CONFIG_CATEGORY_NETWORK_NAMES;
  config_->masks.recorder_display_items = CONFIG_DISPLAY_DATE_FORMAT;
  config_->masks.network_names_items = CONFIG_NAMES_DNS_UPDATE_SERVICE;
  const struct {
    int32_t value;
    const char* sent;
  } kCases[] = {{0, "&Network.DNSUpdate.DNSName=custom&DVR.Misc.DateFormat=0"},
                {1, "&Network.DNSUpdate.DNSName=dyndns&DVR.Misc.DateFormat=1"},
                {2, "&Network.DNSUpdate.DNSName=statdns&DVR.Misc.DateFormat=2"},
                {3, ""},
                {-1, ""}};
  for (const auto& row : kCases) {
    config_->dvr.date_format = row.value;
    config_->network.dns_update_service = row.value;
    EXPECT_EQ(Build(), Set(row.sent)) << row.value;
  }
}

TEST_F(ConfigItemsTest, ChannelTitlesFollowTheChannelCountRules) {
  config_->masks.category_mask = CONFIG_CATEGORY_RECORDER_CHANNEL_TITLES;
  // All channels have a title and its bit, so how many titles are sent depends only on the device
  // type and the reported count.
  for (int n = 0; n < DVR_RECORDER_CHANNELS; ++n) {
    config_->dvr.camera_channels[n].item_mask = DVR_CAMERA_ITEM_TITLE;
    std::snprintf(config_->dvr.camera_channels[n].title, DVR_SETTINGS_TEXT_FIELD, "C%d", n + 1);
  }
  // Builds the expected items for channels 1 to count. A count of 0 gives an empty text, hence the
  // bare request.
  const auto titles = [](int count) {
    std::string items;
    for (int n = 1; n <= count; ++n) items += "&DVR.Camera.CH" + std::to_string(n) + ".Title=C" + std::to_string(n);
    return items;
  };
  struct Case {
    uint16_t type;
    int32_t reported;
    int32_t sent;
  };
  // Each row holds the type, the reported count and the number of titles sent. Type 31 follows a
  // report of 8 or 16 but falls back to 4 on 0. Type 26 sends 8 and type 17 sends 16 despite a
  // report of 4. Type 24 follows the report, 3 giving 3, while 17 and -2 give none.
  constexpr Case kCases[] = {
      {31, 16, 16},  // a 4-channel type reporting 16 sends 16
      {31, 0, 4},    {31, 8, 8},   {26, 4, 8},  {17, 4, 16}, {29, 12, 4},
      {24, 3, 3},    {24, 0, 0},   {24, 17, 0}, {24, -2, 0},
  };
  for (const Case& row : kCases) {
    EXPECT_EQ(Build(TestContext(row.type, row.reported)), Set(titles(row.sent))) << row.type << "/" << row.reported;
  }
}

TEST_F(ConfigItemsTest, ChannelItemsTitleCoverRecordInThisOrder) {
  config_->masks.category_mask = CONFIG_CATEGORY_RECORDER_CHANNEL_TITLES;
  // Channel entries count from 0 and keys from 1, so entry 1 is CH2 and entry 3 is CH4. The
  // entries between and before them have no bits set and send nothing.
  DvrCameraChannel& second = config_->dvr.camera_channels[1];
  second.item_mask = DVR_CAMERA_ITEM_RECORD | DVR_CAMERA_ITEM_COVER | DVR_CAMERA_ITEM_TITLE;
  std::strcpy(second.title, "Hall");
  second.cover = 1;
  second.record = 0;
  config_->dvr.camera_channels[3].item_mask = DVR_CAMERA_ITEM_RECORD;
  config_->dvr.camera_channels[3].record = 1;
  EXPECT_EQ(Build(TestContext(31, 4)),
            Set("&DVR.Camera.CH2.Title=Hall&DVR.Camera.CH2.Cov=YES&DVR.Camera.CH2.Record=NO&DVR.Camera.CH4.Record=YES"));
  // A title that would add a parameter refuses the whole command.
  std::strcpy(second.title, "Hall&DVR.Misc.Buzzer.Enable=ON");
  // The refusal covers the valid item of CH4 too; no shortened request is sent.
  EXPECT_EQ(Build(TestContext(31, 4)), "refused");
}

TEST_F(ConfigItemsTest, TimersWithTheirLineMasks) {
  config_->masks.category_mask = CONFIG_CATEGORY_RECORDER_TIMERS;
  config_->masks.recorder_timer_items = CONFIG_TIMERS_RECORD_ENABLE | CONFIG_TIMERS_MOTION_ENABLE;
  DvrSettings& dvr = config_->dvr;
  dvr.record_timer_enabled = 1;
  dvr.motion_timer_enabled = 0;
  // Bit n selects entry n, which the key names L(n+1): 0x41 has bits 0 and 6, so entries 0 and 6
  // go out as L1 and L7.
  dvr.record_timer_line_mask = 0x41;  // lines 1 and 7
  dvr.motion_timer_line_mask = 0x04;  // line 3
  // The six bytes are written in lower-case hexadecimal without leading zeros, so 0x0A is sent as
  // "0xa" and 0x00 as "0x0".
  dvr.record_timer_lines[0] = TimerLine{{0x00, 0x01, 0xFF, 0x10, 0x0A, 0x3C}};
  dvr.record_timer_lines[6] = TimerLine{{7, 7, 7, 7, 7, 7}};
  dvr.motion_timer_lines[2] = TimerLine{{1, 2, 3, 4, 5, 6}};
  dvr.record_timer_lines[1] = TimerLine{{9, 9, 9, 9, 9, 9}};  // not selected
  EXPECT_EQ(Build(), Set("&DVR.Timer.Record.Enable=ON"
                         "&DVR.Timer.Record.L1.Time=0x0,0x1,0xff,0x10,0xa,0x3c"
                         "&DVR.Timer.Record.L7.Time=0x7,0x7,0x7,0x7,0x7,0x7"
                         "&DVR.Timer.Motion.Enable=OFF"
                         "&DVR.Timer.Motion.L3.Time=0x1,0x2,0x3,0x4,0x5,0x6"));
  // Lines go by their masks even without the enable items; bit 7 names no line.
  config_->masks.recorder_timer_items = 0;
  // Only bits 0 to 6 name lines, so 0x80 sends no record line. The motion mask still holds 0x04
  // from above and gives the one line left.
  dvr.record_timer_line_mask = 0x80;
  EXPECT_EQ(Build(), Set("&DVR.Timer.Motion.L3.Time=0x1,0x2,0x3,0x4,0x5,0x6"));
}

TEST_F(ConfigItemsTest, EveryGroupSendsEveryItemWithinTheBuffer) {
  // All sixteen categories with every item bit: the request stays within
  // its 10240 bytes and carries one key per selected item.
  config_->masks.category_mask = 0xFFFF;
  // The loop treats the item masks as a run of int32_t beginning at general_items. A new mask has
  // to join that run and be counted in CONFIG_ITEM_MASKS to be covered here.
  int32_t* item_masks = &config_->masks.general_items;
  // 0x7FF sets eleven bits, enough for the largest categories in the sum below. Bits beyond a
  // category's own items must add no key.
  for (int i = 0; i < CONFIG_ITEM_MASKS; ++i) item_masks[i] = 0x7FF;
  config_->dvr.record_timer_line_mask = 0x7F;
  config_->dvr.motion_timer_line_mask = 0x7F;
  for (int n = 0; n < DVR_RECORDER_CHANNELS; ++n) config_->dvr.camera_channels[n].item_mask = 0x07;
  // Type 17 with 16 reported channels brings in all sixteen channels, each with its three items.
  const std::string url = Build(TestContext(17, 16));
  ASSERT_NE(url, "refused");
  EXPECT_LT(url.size(), kConfigItemsRequestCapacity);
  std::size_t keys = 0;
  // Each item begins with an ampersand, while "action=set" follows the question mark, so counting
  // ampersands counts the items: 99 + 48 + 16 = 163.
  for (const char c : url) keys += c == '&' ? 1 : 0;
  // Items: 1 + 6 + 7 + 7 + 6 + 5 + 8 + 10 + 11 + 7 + 7 + 10 + 11 + 3 = 99 with
  // the two enumerations that hold 0 sending their first word; 16 channels
  // of 3; 2 enables and 14 lines.
  EXPECT_EQ(keys, 99u + 48u + 16u);
}

}  // namespace
}  // namespace dvr::devconfig
