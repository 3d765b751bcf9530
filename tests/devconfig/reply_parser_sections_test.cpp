// Reply lines of every section against the fields they fill, under the
// section's own category and under category "*".
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "device_config.h"
#include "tests/devconfig/reply_parser_support.h"

namespace dvr::devconfig::test {
namespace {

using SectionsTest = ReplyParserTest;

// A field of a section: where it lies in the section and in DeviceConfig.
struct Expectation {
  const char* category;       // of the single-category query
  std::size_t section_offset; // the section's offset in DeviceConfig
  const char* line;
  std::size_t offset;         // in the section
  std::size_t width;          // 1 or 4 for numbers; 0 for a text
  // Compared only if text is null. The 64-bit type holds an unsigned byte as well as a negative
  // 32-bit number without loss.
  int64_t number;
  // Any non-null pointer here makes ExpectField compare texts and ignore width and number.
  const char* text;
};

#define SECTION(name, member) #name, offsetof(DeviceConfig, member)
#define NUMBER(type, field, value) offsetof(type, field), sizeof(type::field), value, nullptr
#undef TEXT  // the Windows headers define one
// Width and number are placeholders here, since a non-null text decides the comparison.
#define TEXT(type, field, value) offsetof(type, field), 0, 0, value

// Each row is one reply line and the single field it must fill, and two tests run through the
// table. Words are expected as numbers and match in either case: "dhcp" gives 2 and "PPPOE" gives
// 1. A baud rate is an index for a device channel, where 115200 gives 6, but a plain text for the
// camera. Texts that are too long are cut: 40 characters of DeviceTitle leave 31, and HostID
// "12345" leaves "123". Channel numbers in keys count from 1 and array indexes from 0, so CH16
// fills element 15. New rows need a value that the parser reads without a trace.
const Expectation kCases[] = {
    {SECTION(General, general), "General.TurboStep=5", NUMBER(GeneralSettings, turbo_step, 5)},
    {SECTION(General, general), "General.Language=English", TEXT(GeneralSettings, language, "English")},
    {SECTION(General, general), "General.Maxlog=-12", NUMBER(GeneralSettings, maximum_log_count, -12)},
    {SECTION(General, general), "General.DefaultLanguage=Deutsch", TEXT(GeneralSettings, default_language, "Deutsch")},
    {SECTION(General, general), "General.DeviceTitle=0123456789012345678901234567890123456789",
     TEXT(GeneralSettings, device_title, "0123456789012345678901234567890")},
    {SECTION(Network, network), "Network.BootProto=dhcp", NUMBER(NetworkSettings, boot_protocol, 2)},
    {SECTION(Network, network), "Network.BootProto=PPPOE", NUMBER(NetworkSettings, boot_protocol, 1)},
    {SECTION(Network, network), "Network.IPAddress=192.0.2.10", TEXT(NetworkSettings, ip_address, "192.0.2.10")},
    {SECTION(Network, network), "Network.SubnetMask=255.255.255.0", TEXT(NetworkSettings, subnet_mask, "255.255.255.0")},
    {SECTION(Network, network), "Network.DNSServer2=192.0.2.2", TEXT(NetworkSettings, dns_server_2, "192.0.2.2")},
    {SECTION(Network, network), "Network.WebPort=8080", NUMBER(NetworkSettings, web_port, 8080)},
    {SECTION(Network, network), "Network.DNSUpdate.Enabled=YES", NUMBER(NetworkSettings, dns_update_enabled, 1)},
    {SECTION(Network, network), "Network.DNSUpdate.DNSName=DynDNS", NUMBER(NetworkSettings, dns_update_service, 1)},
    {SECTION(Network, network), "Network.SMTP.Receivers=a@example.org;b@example.org",
     TEXT(NetworkSettings, mail_receivers, "a@example.org;b@example.org")},
    {SECTION(Network, network), "Network.SMTP.Authentication.Enabled=yes",
     NUMBER(NetworkSettings, mail_authentication_enabled, 1)},
    {SECTION(Network, network), "Network.FTP.Port=21", NUMBER(NetworkSettings, ftp_port, 21)},
    {SECTION(Network, network), "Network.SNTP.GMT=-5", NUMBER(NetworkSettings, time_zone_index, -5)},
    {SECTION(Network, network), "Network.SNTP.GMTOffset=330", NUMBER(NetworkSettings, time_zone_offset_minutes, 330)},
    {SECTION(Network, network), "Network.SNTP.Method=MANUAL", NUMBER(NetworkSettings, time_method, 1)},
    {SECTION(Network, network), "Network.eth0.MACAddress=00:11:22:33:44:55",
     TEXT(NetworkSettings, mac_address, "00:11:22:33:44:55")},
    {SECTION(Notification, notification), "Notification.Trigger.Alarm=ENABLE", NUMBER(NotificationSettings, alarm_trigger, 1)},
    {SECTION(Notification, notification), "Notification.Trigger.Duration=30",
     NUMBER(NotificationSettings, trigger_duration, 30)},
    {SECTION(Notification, notification), "Notification.Method=EMAIL", NUMBER(NotificationSettings, method, 1)},
    {SECTION(Notification, notification), "Notification.Method=none", NUMBER(NotificationSettings, method, 3)},
    {SECTION(Notification, notification), "Notification.MediaType=JPEG", NUMBER(NotificationSettings, media_type, 1)},
    {SECTION(Notification, notification), "Notification.RecordTime=12", NUMBER(NotificationSettings, record_time, 12)},
    {SECTION(Video, video), "Video.Number=1", NUMBER(VideoSettings, input_count, 1)},
    {SECTION(Video, video), "Video.I0.Saturation=40", NUMBER(VideoSettings, saturation, 40)},
    {SECTION(Video, video), "Video.I0.System=PAL", NUMBER(VideoSettings, video_system, 1)},
    {SECTION(Video, video), "Video.I0.Framerate=25", NUMBER(VideoSettings, frame_rate_reported, 25)},
    {SECTION(Video, video), "Video.I0.StreamFormat=MJPG", NUMBER(VideoSettings, stream_format, 1)},
    {SECTION(Video, video), "Video.I0.Jpeg.Resolution=VGA", NUMBER(VideoSettings, jpeg_resolution, 1)},
    {SECTION(Video, video), "Video.I0.Jpeg.Resolution=4CIF", NUMBER(VideoSettings, jpeg_resolution, 3)},
    {SECTION(Video, video), "Video.I0.Mpeg4.Resolution=QVGA", NUMBER(VideoSettings, mpeg4_resolution, 0)},
    {SECTION(Video, video), "Video.I0.Mpeg4.Quality=basic", NUMBER(VideoSettings, mpeg4_quality, 3)},
    {SECTION(Audio, audio), "Audio.ActiveChannel=2", NUMBER(AudioSettings, active_channel, 2)},
    {SECTION(Properties, properties), "Properties.Firmware.Version.Kernel=2.6.10",
     TEXT(PropertiesSettings, kernel_version, "2.6.10")},
    {SECTION(Properties, properties), "Properties.Firmware.Version.Application=1.2.3456",
     TEXT(PropertiesSettings, application_version, "1.2.345")},
    {SECTION(DVR, dvr), "DVR.Timer.Motion.Enable=ON", NUMBER(DvrSettings, motion_timer_enabled, 1)},
    {SECTION(DVR, dvr), "DVR.Timer.Record.Enable=off", NUMBER(DvrSettings, record_timer_enabled, 0)},
    {SECTION(DVR, dvr), "DVR.Misc.Interface.SerialType=RS485", TEXT(DvrSettings, serial_type, "RS485")},
    {SECTION(DVR, dvr), "DVR.Misc.Interface.HostID=12345", TEXT(DvrSettings, host_id, "123")},
    {SECTION(DVR, dvr), "DVR.Misc.Interface.ExternalIO=ON", NUMBER(DvrSettings, external_io, 1)},
    {SECTION(DVR, dvr), "DVR.Misc.Buzzer.HddNearFull.Enable=ON", NUMBER(DvrSettings, buzzer_on_disk_nearly_full, 1)},
    {SECTION(DVR, dvr), "DVR.Misc.Buzzer.Duration=15", NUMBER(DvrSettings, buzzer_duration, 15)},
    {SECTION(DVR, dvr), "DVR.Misc.VideoSystem=PAL", NUMBER(DvrSettings, video_system, 1)},
    {SECTION(DVR, dvr), "DVR.Misc.DaylightSaving.AdjustTime=01:00", TEXT(DvrSettings, daylight_adjust_time, "01:00")},
    {SECTION(DVR, dvr), "DVR.Misc.MenuOpration.AutoKeyLock=3", NUMBER(DvrSettings, auto_key_lock, 3)},
    {SECTION(DVR, dvr), "DVR.Misc.DateFormat=2", NUMBER(DvrSettings, date_format, 2)},
    {SECTION(DVR, dvr), "DVR.Camera.CH2.Title=Door", TEXT(DvrSettings, camera_channels[1].title, "Door")},
    {SECTION(DVR, dvr), "DVR.Camera.CH16.Sue=44", NUMBER(DvrSettings, camera_channels[15].saturation, 44)},
    {SECTION(DVR, dvr), "DVR.Camera.CH1.Cov=YES", NUMBER(DvrSettings, camera_channels[0].cover, 1)},
    {SECTION(DVR, dvr), "DVR.Device.CH3.DeviceType=PTZ", NUMBER(DvrSettings, device_channels[2].device_type, 1)},
    {SECTION(DVR, dvr), "DVR.Device.CH3.Protocol=NORMAL", NUMBER(DvrSettings, device_channels[2].protocol, 1)},
    {SECTION(DVR, dvr), "DVR.Device.CH16.Rate=115200", NUMBER(DvrSettings, device_channels[15].baud_rate_index, 6)},
    {SECTION(DVR, dvr), "DVR.Detection.CH1.Alarm=N.O.", NUMBER(DvrSettings, detection_channels[0].alarm_input, 1)},
    {SECTION(DVR, dvr), "DVR.Detection.CH4.RE=9", NUMBER(DvrSettings, detection_channels[3].re, 9)},
    {SECTION(DVR, dvr), "DVR.Search.MaxList=30", NUMBER(DvrSettings, search_list_maximum, 30)},
    {SECTION(DVR, dvr), "DVR.Record.ImageSize=FIELD", NUMBER(DvrSettings, image_size, 2)},
    {SECTION(DVR, dvr), "DVR.Record.EventRecordIPS=7", NUMBER(DvrSettings, event_record_rate, 7)},
    {SECTION(DVR, dvr), "DVR.Record.GroupFix=GROUP", NUMBER(DvrSettings, group_fix, 0)},
    {SECTION(DVR, dvr), "DVR.Record.GroupFix=FIX", NUMBER(DvrSettings, group_fix, 1)},
    {SECTION(DVR, dvr), "DVR.Record.Overwrite=YES", NUMBER(DvrSettings, overwrite, 1)},
    {SECTION(DVR, dvr), "DVR.Record.PreAlarmRecord=ON", NUMBER(DvrSettings, pre_alarm_record, 1)},
    {SECTION(DVR, dvr), "DVR.Display.QuadSeqDuration=4", NUMBER(DvrSettings, quad_sequence_duration, 4)},
    {SECTION(DVR, dvr), "DVR.Display.QuickStatus=ON", NUMBER(DvrSettings, quick_status, 1)},
    {SECTION(Camera, camera), "Camera.System.Title=Lobby", TEXT(CameraSettings, title, "Lobby")},
    {SECTION(Camera, camera), "Camera.System.Display=ALL", NUMBER(CameraSettings, display, 3)},
    {SECTION(Camera, camera), "Camera.System.Position=u-r", TEXT(CameraSettings, position, "u-r")},
    {SECTION(Camera, camera), "Camera.System.LocalControl=DISABLE", NUMBER(CameraSettings, local_control, 0)},
    {SECTION(Camera, camera), "Camera.System.Baudrate=9600", TEXT(CameraSettings, baud_rate, "9600")},
    {SECTION(Camera, camera), "Camera.System.Speed.Focus=3", NUMBER(CameraSettings, focus_speed, 3)},
    {SECTION(Camera, camera), "Camera.General.Mirror.Value=5", NUMBER(CameraSettings, mirror.value, 5)},
    {SECTION(Camera, camera), "Camera.General.AutoFocus.Min=-2", NUMBER(CameraSettings, auto_focus.minimum, -2)},
    {SECTION(Camera, camera), "Camera.General.Colorness.Default=8", NUMBER(CameraSettings, colour.default_value, 8)},
    {SECTION(Camera, camera), "Camera.Cruise.Mode=autopan", NUMBER(CameraSettings, cruise_mode, 1)},
    {SECTION(Camera, camera), "Camera.Cruise.SmartSorting=ENABLE", NUMBER(CameraSettings, smart_sorting, 1)},
    {SECTION(Camera, camera), "Camera.Cruise.AutoPan.Speed.Pan=6", NUMBER(CameraSettings, autopan_speed, 6)},
    {SECTION(Camera, camera), "Camera.Tracking.LimitP2=70", NUMBER(CameraSettings, tracking_limit_p2, 70)},
    {SECTION(Camera, camera), "Camera.Detection.LS=4", NUMBER(CameraSettings, detection_ls, 4)},
    {SECTION(Camera, camera), "Camera.Cruise.Seq2.Name=Round", TEXT(CameraSettings, cruise_sequences[1].name, "Round")},
    // Carriage returns: numbers and words still read, a text keeps it.
    {SECTION(General, general), "General.TurboStep=6\r", NUMBER(GeneralSettings, turbo_step, 6)},
    {SECTION(Network, network), "Network.BootProto=STATIC\r", NUMBER(NetworkSettings, boot_protocol, 0)},
    {SECTION(Camera, camera), "Camera.System.Title=Hall\r", TEXT(CameraSettings, title, "Hall\r")},
    // Words that merely begin the value match.
    {SECTION(Video, video), "Video.I0.Jpeg.Quality=HIGHEST", NUMBER(VideoSettings, jpeg_quality, 1)},
    {SECTION(DVR, dvr), "DVR.Display.Title=ONLY", NUMBER(DvrSettings, title_display, 1)},
    {SECTION(Notification, notification), "Notification.Trigger.Motion=enabled", NUMBER(NotificationSettings, motion_trigger, 1)},
    // A key is found anywhere in the line.
    {SECTION(Audio, audio), "  x Audio.ActiveChannel=3", NUMBER(AudioSettings, active_channel, 3)},
};

// Reads a field of which only address and width are known. A width of 1 gives an unsigned number
// from 0 to 255, and any other width is read as a signed 32-bit number. A two-byte field would
// thus draw in its neighbour, so rows may use widths 1 and 4 only.
int64_t NumberAt(const char* base, std::size_t width) {
  // Plain char may be signed, and without the cast a byte of 0xFF would come out as -1 instead of
  // 255.
  if (width == 1) return static_cast<uint8_t>(base[0]);
  int32_t number = 0;
  // Copying the bytes avoids reading an int32_t through a char pointer, which the aliasing and
  // alignment rules do not allow in general.
  std::memcpy(&number, base, sizeof number);
  return number;
}

// Expects the start of the section, not of DeviceConfig, because item.offset counts from there.
// The text comparison runs up to the terminating zero, so it checks both where a long value was
// cut and that it was terminated.
void ExpectField(const Expectation& item, const char* section) {
  const char* field = section + item.offset;
  if (item.text != nullptr) {
    EXPECT_STREQ(field, item.text);
  } else {
    EXPECT_EQ(NumberAt(field, item.width), item.number);
  }
}

// Here the parser receives a pointer to one section, as a caller asking for a single category
// would pass it. "Network.BootProto=dhcp" is queried as "Network.*" and handed the address of
// config.network. Each row starts from a zeroed config, so no value carries over from the row
// before. A wrong result ends the test at once, whereas a wrong field is reported and the loop
// goes on.
TEST_F(SectionsTest, EachLineFillsItsFieldUnderItsCategory) {
  for (const Expectation& item : kCases) {
    SCOPED_TRACE(item.line);
    DeviceConfig config{};
    // The offset is in bytes, hence the char pointer: adding it to &config itself would step in
    // whole DeviceConfig objects.
    char* section = reinterpret_cast<char*>(&config) + item.section_offset;
    ASSERT_EQ(Parse(ConfigUrl(std::string(item.category) + ".*"), Reply({item.line}), section), 1);
    ExpectField(item, section);
  }
  // Checked once for the whole table. Rows that expect 0, such as "STATIC" or "off", would pass on
  // a zeroed config even if the word were unknown. An unknown word leaves a trace, so the empty
  // list shows that these words were recognised.
  EXPECT_TRUE(traces_.empty());
}

// The same rows, but the parser gets the whole DeviceConfig and has to find the section itself.
// Traces are not checked here, because under "*" a reader may trace a line that belongs to another
// section, as the next test shows.
TEST_F(SectionsTest, EachLineFillsItsFieldUnderAllCategories) {
  for (const Expectation& item : kCases) {
    SCOPED_TRACE(item.line);
    DeviceConfig config{};
    ASSERT_EQ(Parse(ConfigUrl("*"), Reply({item.line}), &config), 1);
    // The record starts at DeviceConfig this time, so the section's offset is added before the
    // field is looked up.
    ExpectField(item, reinterpret_cast<const char*>(&config) + item.section_offset);
  }
}

// The key contains "General." in its middle as well as "Camera." at its start. Under "*" the
// Camera reader stores the 5 and the line still causes one trace. Under "Camera" alone the same
// line causes none, so that trace is no sign of a damaged reply.
TEST_F(SectionsTest, AllCategoriesOfferEachLineToEveryReader) {
  DeviceConfig config{};
  ASSERT_EQ(Parse(ConfigUrl("*"), Reply({"Camera.General.Mirror.Value=5"}), &config), 1);
  EXPECT_EQ(config.camera.mirror.value, 5);
  EXPECT_EQ(TracesOf(kConfigTrace), 1u);  // the General reader finds none of its keys
  // Traces add up over several parses. Without this the one from the first query would make the
  // last check fail.
  traces_.clear();
  ASSERT_EQ(Parse(ConfigUrl("Camera"), Reply({"Camera.General.Mirror.Value=5"}), &config.camera), 1);
  EXPECT_TRUE(traces_.empty());
}

// Two unusable values, an unknown word and a number without digits, give one trace each. They do
// not make the parse fail: the result is still 1, so a caller cannot tell from it that a line was
// skipped.
TEST_F(SectionsTest, AnUnknownWordLeavesTheFieldAndTraces) {
  NetworkSettings network{};
  // 7 is none of the numbers that the table lists for this field (0, 1 and 2), so it can only be
  // the value set here. The last argument of the parse, 0, turns clearing off; otherwise the 7
  // would be wiped before the line is read.
  network.boot_protocol = 7;
  ASSERT_EQ(Parse(ConfigUrl("Network"), Reply({"Network.BootProto=BOOTP", "Network.WebPort=x"}), &network, 0), 1);
  EXPECT_EQ(network.boot_protocol, 7);
  EXPECT_EQ(TracesOf(kConfigTrace), 2u);
}

// Eight characters are offered and three are kept, followed by the terminating zero. Clearing is
// off, so the 0x5A bytes outside host_id must survive. external_io is compared with 0x5A and not
// 0x5A5A5A5A, as it is a single byte.
TEST_F(SectionsTest, ALongValueNeverReachesTheNextField) {
  DvrSettings dvr;
  Fill(dvr, 0x5A);
  ASSERT_EQ(Parse(ConfigUrl("DVR"), Reply({"DVR.Misc.Interface.HostID=ABCDEFGH"}), &dvr, 0), 1);
  EXPECT_STREQ(dvr.host_id, "ABC");
  EXPECT_EQ(dvr.external_io, 0x5A);
  EXPECT_EQ(dvr.interface_baud_rate[31], 0x5A);
}

// Clearing has to come before reading, or the channel number from the reply would be lost again.
// The reply names only an audio field, yet camera and general must be zero too: under "*" clearing
// does not depend on which sections have lines. The masks keep their fill, so whatever a caller
// has put there outlasts a query.
TEST_F(SectionsTest, ClearingCoversTheSectionsButNeverTheMaskHeader) {
  DeviceConfig config;
  Fill(config, 0x77);
  ASSERT_EQ(Parse(ConfigUrl("*"), Reply({"Audio.ActiveChannel=1"}), &config), 1);
  EXPECT_TRUE(AllBytesAre(config.masks, 0x77));
  EXPECT_TRUE(AllBytesAre(config.camera, 0));
  EXPECT_TRUE(AllBytesAre(config.general, 0));
  EXPECT_EQ(config.audio.active_channel, 1);

  // A query for one section follows the clear flag. With the default, turbo_step becomes 0
  // although the reply does not mention it.
  GeneralSettings general;
  Fill(general, 0x77);
  ASSERT_EQ(Parse(ConfigUrl("General"), Reply({"General.Maxlog=2"}), &general), 1);
  EXPECT_EQ(general.maximum_log_count, 2);
  EXPECT_EQ(general.turbo_step, 0);
  // The parse before has zeroed the record, so it is filled again. With the flag at 0, the four
  // bytes of turbo_step must then still read 0x77777777.
  Fill(general, 0x77);
  ASSERT_EQ(Parse(ConfigUrl("General"), Reply({"General.Maxlog=2"}), &general, 0), 1);
  EXPECT_EQ(general.turbo_step, 0x77777777);
}

// These keys are known but have no effect on the record. Both checks are needed: unchanged bytes
// alone would also fit an unknown key, and that would leave a trace. Clearing is off, since it
// would change the bytes by itself.
TEST_F(SectionsTest, RecognisedVideoRateLinesAreIgnored) {
  VideoSettings video;
  Fill(video, 0x42);
  ASSERT_EQ(Parse(ConfigUrl("Video"), Reply({"Video.I0.Mpeg4.RateCtrlMode=CBR", "Video.I0.Mpeg4.MaxBitrate=4000"}), &video, 0), 1);
  EXPECT_TRUE(AllBytesAre(video, 0x42));
  EXPECT_TRUE(traces_.empty());
}

}  // namespace
}  // namespace dvr::devconfig::test
