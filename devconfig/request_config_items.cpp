// Command 1: the selected items of a DeviceConfig, group by group. Each
// group's items are data rows in ascending bit order; the channel titles and
// the timers, whose selection lies in the records, have code of their own.
#include <cstddef>
#include <span>

#include "devconfig/request_command_builders.h"

namespace dvr::devconfig {
namespace {

// Tells SectionOf which record of DeviceConfig an item's offset counts from. It is independent of
// the group an item belongs to: the video group has a row that reads the camera record.
enum class Section { General, Network, Video, Notification, Dvr, Camera };

// Selects how AppendItem reads a field and formats it. Text and Number rows leave words empty,
// while Switch and Enumeration rows must supply it.
enum class ItemKind {
  Text,         // key then the text field
  Number,       // key then "%d"
  Switch,       // key then words[1] when nonzero, else words[0]
  Enumeration,  // key then words[value] for a value below word_count, else nothing
};

// One URL parameter and the place its value comes from. The section and the record named in
// DVR_FIELD must match. The compiler cannot check this, and a mismatch would read the right offset
// in the wrong record.
struct ConfigItem {
  // Position within the group's own item mask, so the same bit means different things in different
  // tables.
  uint32_t bit;
  ItemKind kind;
  const char* key;
  Section section;
  // Counted in bytes from the start of the section's record, not from the start of DeviceConfig.
  std::size_t offset;
  std::size_t width;  // bytes of the field: 1 or 4 for numbers, the text width
  // AppendItem indexes this without a null check for Switch and Enumeration rows.
  const char* const* words = nullptr;
  // Only Enumeration compares against this. Switch uses index 0 or 1 regardless, so its list needs
  // at least two words.
  std::size_t word_count = 0;
};

// In the word lists the field's value is the index, so the order is part of the meaning: here 0
// sends OFF and 1 sends ON.
constexpr const char* kOnOff[] = {"OFF", "ON"};
constexpr const char* kYesNo[] = {"NO", "YES"};
// The word for zero comes first although the name reads the other way round: 0 sends DISABLE and 1
// sends ENABLE.
constexpr const char* kEnableDisable[] = {"DISABLE", "ENABLE"};
constexpr const char* kNtscPal[] = {"NTSC", "PAL"};
constexpr const char* kMpeg4Mjpg[] = {"MPEG4", "MJPG"};
// Differs from kMpeg4Mjpg only in its second word. The notification media type takes JPEG and the
// video stream format takes MJPG, so the two lists cannot be merged.
constexpr const char* kMpeg4Jpeg[] = {"MPEG4", "JPEG"};
constexpr const char* kGroupFix[] = {"GROUP", "FIX"};
constexpr const char* kNotificationMethods[] = {"FTP", "MAIL", "BOTH", "NONE"};
constexpr const char* kBootProtocols[] = {"STATIC", "PPPOE", "DHCP"};
constexpr const char* kDnsServices[] = {"custom", "dyndns", "statdns"};
// Each word equals its index. Sending the field as an Enumeration instead of a Number is what
// drops values outside 0 to 2.
constexpr const char* kDateFormats[] = {"0", "1", "2"};
constexpr const char* kCameraDisplays[] = {"OFF", "CAMERA", "PRESET", "ALL"};

// Fills offset and width together from one field, so the two cannot drift apart. For a text array,
// sizeof gives its whole capacity, including room for a terminator.
#define DVR_FIELD(record, field) offsetof(record, field), sizeof(record::field)
// Fills words and word_count together. The argument must be the array itself, since std::size does
// not accept a plain pointer.
#define DVR_WORDS(words) words, std::size(words)

constexpr ConfigItem kGeneralItems[] = {
    {0x01, ItemKind::Text, "&General.DeviceTitle=", Section::General, DVR_FIELD(GeneralSettings, device_title)},
};

// With item mask 0x09, alarm_trigger 1 and method 1, this table yields
// "&Notification.Trigger.Alarm=ENABLE&Notification.Method=MAIL".
constexpr ConfigItem kNotificationItems[] = {
    {0x01, ItemKind::Switch, "&Notification.Trigger.Alarm=", Section::Notification,
     DVR_FIELD(NotificationSettings, alarm_trigger), DVR_WORDS(kEnableDisable)},
    {0x02, ItemKind::Switch, "&Notification.Trigger.Motion=", Section::Notification,
     DVR_FIELD(NotificationSettings, motion_trigger), DVR_WORDS(kEnableDisable)},
    {0x04, ItemKind::Number, "&Notification.Trigger.Duration=", Section::Notification,
     DVR_FIELD(NotificationSettings, trigger_duration)},
    {0x08, ItemKind::Enumeration, "&Notification.Method=", Section::Notification, DVR_FIELD(NotificationSettings, method),
     DVR_WORDS(kNotificationMethods)},
    {0x10, ItemKind::Switch, "&Notification.MediaType=", Section::Notification,
     DVR_FIELD(NotificationSettings, media_type), DVR_WORDS(kMpeg4Jpeg)},
    {0x20, ItemKind::Number, "&Notification.RecordTime=", Section::Notification,
     DVR_FIELD(NotificationSettings, record_time)},
};

// This table and the three after it all read NetworkSettings but are selected by separate masks.
// The PPPoE name and password go out on their own bits, whatever boot_protocol holds.
constexpr ConfigItem kNetworkAddressItems[] = {
    {0x01, ItemKind::Enumeration, "&Network.BootProto=", Section::Network, DVR_FIELD(NetworkSettings, boot_protocol),
     DVR_WORDS(kBootProtocols)},
    {0x02, ItemKind::Text, "&Network.IPAddress=", Section::Network, DVR_FIELD(NetworkSettings, ip_address)},
    {0x04, ItemKind::Text, "&Network.DefaultRouter=", Section::Network, DVR_FIELD(NetworkSettings, default_router)},
    {0x08, ItemKind::Text, "&Network.SubnetMask=", Section::Network, DVR_FIELD(NetworkSettings, subnet_mask)},
    {0x10, ItemKind::Number, "&Network.WebPort=", Section::Network, DVR_FIELD(NetworkSettings, web_port)},
    {0x20, ItemKind::Text, "&Network.PPPOE.Username=", Section::Network, DVR_FIELD(NetworkSettings, pppoe_user_name)},
    {0x40, ItemKind::Text, "&Network.PPPOE.Password=", Section::Network, DVR_FIELD(NetworkSettings, pppoe_password)},
};

// dns_update_service 1 sends "dyndns", while 3 is past the end of the list and leaves the
// parameter out.
constexpr ConfigItem kNetworkNamesItems[] = {
    {0x01, ItemKind::Text, "&Network.DNSServer1=", Section::Network, DVR_FIELD(NetworkSettings, dns_server_1)},
    {0x02, ItemKind::Text, "&Network.DNSServer2=", Section::Network, DVR_FIELD(NetworkSettings, dns_server_2)},
    {0x04, ItemKind::Switch, "&Network.DNSUpdate.Enabled=", Section::Network,
     DVR_FIELD(NetworkSettings, dns_update_enabled), DVR_WORDS(kYesNo)},
    {0x08, ItemKind::Text, "&Network.DNSUpdate.Username=", Section::Network,
     DVR_FIELD(NetworkSettings, dns_update_user_name)},
    {0x10, ItemKind::Text, "&Network.DNSUpdate.Password=", Section::Network,
     DVR_FIELD(NetworkSettings, dns_update_password)},
    {0x20, ItemKind::Text, "&Network.DNSUpdate.Domain=", Section::Network, DVR_FIELD(NetworkSettings, dns_update_domain)},
    {0x40, ItemKind::Enumeration, "&Network.DNSUpdate.DNSName=", Section::Network,
     DVR_FIELD(NetworkSettings, dns_update_service), DVR_WORDS(kDnsServices)},
};

// The items are independent: selecting the user name or password does not also send the
// authentication switch, so a caller who wants it sent must set bit 0x04 too.
constexpr ConfigItem kMailItems[] = {
    {0x01, ItemKind::Text, "&Network.SMTP.MailServer=", Section::Network, DVR_FIELD(NetworkSettings, mail_server)},
    {0x02, ItemKind::Text, "&Network.SMTP.Sender=", Section::Network, DVR_FIELD(NetworkSettings, mail_sender)},
    {0x04, ItemKind::Switch, "&Network.SMTP.Authentication.Enabled=", Section::Network,
     DVR_FIELD(NetworkSettings, mail_authentication_enabled), DVR_WORDS(kYesNo)},
    {0x08, ItemKind::Text, "&Network.SMTP.Authentication.Username=", Section::Network,
     DVR_FIELD(NetworkSettings, mail_authentication_user_name)},
    {0x10, ItemKind::Text, "&Network.SMTP.Authentication.Password=", Section::Network,
     DVR_FIELD(NetworkSettings, mail_authentication_password)},
    {0x20, ItemKind::Text, "&Network.SMTP.Receivers=", Section::Network, DVR_FIELD(NetworkSettings, mail_receivers)},
};

constexpr ConfigItem kFtpItems[] = {
    {0x01, ItemKind::Text, "&Network.FTP.Username=", Section::Network, DVR_FIELD(NetworkSettings, ftp_user_name)},
    {0x02, ItemKind::Text, "&Network.FTP.Password=", Section::Network, DVR_FIELD(NetworkSettings, ftp_password)},
    {0x04, ItemKind::Number, "&Network.FTP.Port=", Section::Network, DVR_FIELD(NetworkSettings, ftp_port)},
    {0x08, ItemKind::Text, "&Network.FTP.Server=", Section::Network, DVR_FIELD(NetworkSettings, ftp_server)},
    {0x10, ItemKind::Text, "&Network.FTP.Directory=", Section::Network, DVR_FIELD(NetworkSettings, ftp_directory)},
};

// Resolution and quality are sent from the record's text fields as they stand, with no word list
// to limit them. The exposure limits row belongs to this mask but reads CameraSettings, so its
// section has to be Camera.
constexpr ConfigItem kVideoItems[] = {
    {0x01, ItemKind::Text, "&Video.I0.Jpeg.Resolution=", Section::Video, DVR_FIELD(VideoSettings, jpeg_resolution_text)},
    {0x02, ItemKind::Text, "&Video.I0.Jpeg.Quality=", Section::Video, DVR_FIELD(VideoSettings, jpeg_quality_text)},
    {0x04, ItemKind::Text, "&Video.I0.Mpeg4.Resolution=", Section::Video,
     DVR_FIELD(VideoSettings, mpeg4_resolution_text)},
    {0x08, ItemKind::Text, "&Video.I0.Mpeg4.Quality=", Section::Video, DVR_FIELD(VideoSettings, mpeg4_quality_text)},
    {0x10, ItemKind::Number, "&Video.I0.Framerate=", Section::Video, DVR_FIELD(VideoSettings, frame_rate_to_set)},
    {0x20, ItemKind::Switch, "&Video.I0.StreamFormat=", Section::Video, DVR_FIELD(VideoSettings, stream_format),
     DVR_WORDS(kMpeg4Mjpg)},
    {0x40, ItemKind::Number, "&Camera.System.ExposureLimits=", Section::Camera,
     DVR_FIELD(CameraSettings, exposure_limits)},
    {0x80, ItemKind::Switch, "&Video.I0.System=", Section::Video, DVR_FIELD(VideoSettings, video_system),
     DVR_WORDS(kNtscPal)},
};

// The bits run past 0xff, so this mask does not fit in one byte. The video system here is the
// recorder's own field, separate from the one in VideoSettings.
constexpr ConfigItem kMiscellanyItems[] = {
    {0x001, ItemKind::Text, "&DVR.Misc.Interface.HostID=", Section::Dvr, DVR_FIELD(DvrSettings, host_id)},
    {0x002, ItemKind::Switch, "&DVR.Misc.VideoSystem=", Section::Dvr, DVR_FIELD(DvrSettings, video_system),
     DVR_WORDS(kNtscPal)},
    {0x004, ItemKind::Switch, "&DVR.Misc.DeInterlace=", Section::Dvr, DVR_FIELD(DvrSettings, de_interlace),
     DVR_WORDS(kOnOff)},
    {0x008, ItemKind::Switch, "&DVR.Misc.DaylightSaving.Enable=", Section::Dvr, DVR_FIELD(DvrSettings, daylight_saving),
     DVR_WORDS(kOnOff)},
    {0x010, ItemKind::Text, "&DVR.Misc.DaylightSaving.AdjustTime=", Section::Dvr,
     DVR_FIELD(DvrSettings, daylight_adjust_time)},
    {0x020, ItemKind::Text, "&DVR.Misc.DaylightSaving.DaylightStart=", Section::Dvr,
     DVR_FIELD(DvrSettings, daylight_start)},
    {0x040, ItemKind::Text, "&DVR.Misc.DaylightSaving.DaylightEnd=", Section::Dvr, DVR_FIELD(DvrSettings, daylight_end)},
    {0x080, ItemKind::Number, "&DVR.Misc.MenuOpration.AutoKeyLock=", Section::Dvr, DVR_FIELD(DvrSettings, auto_key_lock)},
    {0x100, ItemKind::Text, "&DVR.Misc.Interface.SerialType=", Section::Dvr, DVR_FIELD(DvrSettings, serial_type)},
    {0x200, ItemKind::Text, "&DVR.Misc.Interface.BaudRate=", Section::Dvr, DVR_FIELD(DvrSettings, interface_baud_rate)},
};

// Manual, event and timer recording each have a switch and a rate on separate bits, so either can
// change without the other. Overwrite answers YES or NO where the neighbouring switches use ON or
// OFF, so the word list has to be chosen row by row.
constexpr ConfigItem kRecordingItems[] = {
    {0x001, ItemKind::Text, "&DVR.Record.ImageSize=", Section::Dvr, DVR_FIELD(DvrSettings, image_size_text)},
    {0x002, ItemKind::Text, "&DVR.Record.Quality=", Section::Dvr, DVR_FIELD(DvrSettings, quality_text)},
    {0x004, ItemKind::Switch, "&DVR.Record.PreAlarmRecord=", Section::Dvr, DVR_FIELD(DvrSettings, pre_alarm_record),
     DVR_WORDS(kOnOff)},
    {0x008, ItemKind::Switch, "&DVR.Record.Overwrite=", Section::Dvr, DVR_FIELD(DvrSettings, overwrite),
     DVR_WORDS(kYesNo)},
    {0x010, ItemKind::Switch, "&DVR.Record.ManualRecord=", Section::Dvr, DVR_FIELD(DvrSettings, manual_record),
     DVR_WORDS(kOnOff)},
    {0x020, ItemKind::Number, "&DVR.Record.ManualRecordIPS=", Section::Dvr, DVR_FIELD(DvrSettings, manual_record_rate)},
    {0x040, ItemKind::Switch, "&DVR.Record.EventRecord=", Section::Dvr, DVR_FIELD(DvrSettings, event_record),
     DVR_WORDS(kOnOff)},
    {0x080, ItemKind::Number, "&DVR.Record.EventRecordIPS=", Section::Dvr, DVR_FIELD(DvrSettings, event_record_rate)},
    {0x100, ItemKind::Switch, "&DVR.Record.TimerRecord=", Section::Dvr, DVR_FIELD(DvrSettings, timer_record),
     DVR_WORDS(kOnOff)},
    {0x200, ItemKind::Number, "&DVR.Record.TimerRecordIPS=", Section::Dvr, DVR_FIELD(DvrSettings, timer_record_rate)},
    {0x400, ItemKind::Switch, "&DVR.Record.GroupFix=", Section::Dvr, DVR_FIELD(DvrSettings, group_fix),
     DVR_WORDS(kGroupFix)},
};

// With item mask 0x42, buzzer 1 and buzzer_duration 5, this table yields
// "&DVR.Misc.Buzzer.Enable=ON&DVR.Misc.Buzzer.Duration=5".
constexpr ConfigItem kInterfaceItems[] = {
    {0x01, ItemKind::Switch, "&DVR.Misc.Interface.ExternalIO=", Section::Dvr, DVR_FIELD(DvrSettings, external_io),
     DVR_WORDS(kOnOff)},
    {0x02, ItemKind::Switch, "&DVR.Misc.Buzzer.Enable=", Section::Dvr, DVR_FIELD(DvrSettings, buzzer), DVR_WORDS(kOnOff)},
    {0x04, ItemKind::Switch, "&DVR.Misc.Buzzer.Motion.Enable=", Section::Dvr, DVR_FIELD(DvrSettings, buzzer_on_motion),
     DVR_WORDS(kOnOff)},
    {0x08, ItemKind::Switch, "&DVR.Misc.Buzzer.Alarm.Enable=", Section::Dvr, DVR_FIELD(DvrSettings, buzzer_on_alarm),
     DVR_WORDS(kOnOff)},
    {0x10, ItemKind::Switch, "&DVR.Misc.Buzzer.VideoLoss.Enable=", Section::Dvr,
     DVR_FIELD(DvrSettings, buzzer_on_video_loss), DVR_WORDS(kOnOff)},
    {0x20, ItemKind::Switch, "&DVR.Misc.Buzzer.KeyInput.Enable=", Section::Dvr,
     DVR_FIELD(DvrSettings, buzzer_on_key_input), DVR_WORDS(kOnOff)},
    {0x40, ItemKind::Number, "&DVR.Misc.Buzzer.Duration=", Section::Dvr, DVR_FIELD(DvrSettings, buzzer_duration)},
};

// The date format's key lies under DVR.Misc, yet its bit belongs to the display mask. The mask,
// not the key's prefix, decides which table a row goes in.
constexpr ConfigItem kDisplayItems[] = {
    {0x01, ItemKind::Switch, "&DVR.Display.Title=", Section::Dvr, DVR_FIELD(DvrSettings, title_display),
     DVR_WORDS(kOnOff)},
    {0x02, ItemKind::Switch, "&DVR.Display.Event=", Section::Dvr, DVR_FIELD(DvrSettings, event_display),
     DVR_WORDS(kOnOff)},
    {0x04, ItemKind::Switch, "&DVR.Display.QuickStatus=", Section::Dvr, DVR_FIELD(DvrSettings, quick_status),
     DVR_WORDS(kOnOff)},
    {0x08, ItemKind::Number, "&DVR.Display.FullScrSeqDuration=", Section::Dvr,
     DVR_FIELD(DvrSettings, full_screen_sequence_duration)},
    {0x10, ItemKind::Number, "&DVR.Display.QuadSeqDuration=", Section::Dvr,
     DVR_FIELD(DvrSettings, quad_sequence_duration)},
    {0x20, ItemKind::Number, "&DVR.Display.CallMonitorDuration=", Section::Dvr,
     DVR_FIELD(DvrSettings, call_monitor_duration)},
    {0x40, ItemKind::Enumeration, "&DVR.Misc.DateFormat=", Section::Dvr, DVR_FIELD(DvrSettings, date_format),
     DVR_WORDS(kDateFormats)},
};

// Reaches into the nested value member of a camera parameter. The width is fixed at four bytes
// rather than taken from the field, so value must be a 32-bit integer.
#define DVR_CAMERA_PARAM(bit, key, field) \
  {bit, ItemKind::Number, key, Section::Camera, offsetof(CameraSettings, field.value), sizeof(int32_t)}

// Only the value member of each parameter is sent; anything else the parameter holds plays no part
// in the request.
constexpr ConfigItem kPictureItems[] = {
    DVR_CAMERA_PARAM(0x001, "&Camera.General.BackLight.Value=", back_light),
    DVR_CAMERA_PARAM(0x002, "&Camera.General.Mirror.Value=", mirror),
    DVR_CAMERA_PARAM(0x004, "&Camera.General.Colorness.Value=", colour),
    DVR_CAMERA_PARAM(0x008, "&Camera.General.Brightness.Value=", brightness),
    DVR_CAMERA_PARAM(0x010, "&Camera.General.AGC.Value=", agc),
    DVR_CAMERA_PARAM(0x020, "&Camera.General.Sharpness.Value=", sharpness),
    DVR_CAMERA_PARAM(0x040, "&Camera.General.Iris.Value=", iris),
    DVR_CAMERA_PARAM(0x080, "&Camera.General.WhiteBalance.Value=", white_balance),
    DVR_CAMERA_PARAM(0x100, "&Camera.General.Shutter.Value=", shutter),
    DVR_CAMERA_PARAM(0x200, "&Camera.General.AutoFocus.Value=", auto_focus),
};

// Position, turbo step and baud rate are text and go out as stored, while the speeds are numbers.
// A display value of 2 sends PRESET, and one above 3 sends nothing.
constexpr ConfigItem kCameraSystemItems[] = {
    {0x001, ItemKind::Enumeration, "&Camera.System.Display=", Section::Camera, DVR_FIELD(CameraSettings, display),
     DVR_WORDS(kCameraDisplays)},
    {0x002, ItemKind::Text, "&Camera.System.Position=", Section::Camera, DVR_FIELD(CameraSettings, position)},
    {0x004, ItemKind::Number, "&Camera.System.ID=", Section::Camera, DVR_FIELD(CameraSettings, camera_id)},
    {0x008, ItemKind::Text, "&Camera.System.TurboStep=", Section::Camera, DVR_FIELD(CameraSettings, turbo_step)},
    {0x010, ItemKind::Text, "&Camera.System.Baudrate=", Section::Camera, DVR_FIELD(CameraSettings, baud_rate)},
    {0x020, ItemKind::Switch, "&Camera.System.LocalControl=", Section::Camera, DVR_FIELD(CameraSettings, local_control),
     DVR_WORDS(kEnableDisable)},
    {0x040, ItemKind::Switch, "&Camera.System.IsTiltUpLimit=", Section::Camera, DVR_FIELD(CameraSettings, tilt_up_limit),
     DVR_WORDS(kYesNo)},
    {0x080, ItemKind::Number, "&Camera.System.Speed.Pan=", Section::Camera, DVR_FIELD(CameraSettings, pan_speed)},
    {0x100, ItemKind::Number, "&Camera.System.Speed.Tilt=", Section::Camera, DVR_FIELD(CameraSettings, tilt_speed)},
    {0x200, ItemKind::Number, "&Camera.System.Speed.Zoom=", Section::Camera, DVR_FIELD(CameraSettings, zoom_speed)},
    {0x400, ItemKind::Number, "&Camera.System.Speed.Focus=", Section::Camera, DVR_FIELD(CameraSettings, focus_speed)},
};

constexpr ConfigItem kTrackingItems[] = {
    {0x01, ItemKind::Number, "&Camera.Tracking.LimitP1=", Section::Camera, DVR_FIELD(CameraSettings, tracking_limit_p1)},
    {0x02, ItemKind::Number, "&Camera.Tracking.LimitP2=", Section::Camera, DVR_FIELD(CameraSettings, tracking_limit_p2)},
    {0x04, ItemKind::Number, "&Camera.Tracking.Time=", Section::Camera, DVR_FIELD(CameraSettings, tracking_time)},
};

#undef DVR_CAMERA_PARAM
#undef DVR_WORDS
#undef DVR_FIELD

// Selects the branch in AppendConfigItems. Only Items walks the group's rows; the other two kinds
// call a function that takes its selection from the records.
enum class GroupKind { Items, ChannelTitles, Timers };

// Ties a category bit to the mask and rows it unlocks. Item bits have no effect while their
// category bit is clear.
struct ConfigGroup {
  uint32_t category_bit;
  GroupKind kind;
  // A pointer to member, so a constant table can name a mask that is read later from whichever
  // config is passed in. It is null for ChannelTitles, whose branch does not use it; the other two
  // kinds dereference it unchecked.
  int32_t DeviceConfigMasks::*item_mask;
  // Views one of the constant tables above, which live as long as the program. It is empty for the
  // two kinds that have no rows.
  std::span<const ConfigItem> items;
};

// In ascending category bit order.
constexpr ConfigGroup kGroups[] = {
    {CONFIG_CATEGORY_GENERAL, GroupKind::Items, &DeviceConfigMasks::general_items, kGeneralItems},
    {CONFIG_CATEGORY_NOTIFICATION, GroupKind::Items, &DeviceConfigMasks::notification_items, kNotificationItems},
    {CONFIG_CATEGORY_NETWORK_ADDRESS, GroupKind::Items, &DeviceConfigMasks::network_address_items,
     kNetworkAddressItems},
    {CONFIG_CATEGORY_NETWORK_NAMES, GroupKind::Items, &DeviceConfigMasks::network_names_items, kNetworkNamesItems},
    {CONFIG_CATEGORY_MAIL, GroupKind::Items, &DeviceConfigMasks::mail_items, kMailItems},
    {CONFIG_CATEGORY_FTP, GroupKind::Items, &DeviceConfigMasks::ftp_items, kFtpItems},
    {CONFIG_CATEGORY_VIDEO, GroupKind::Items, &DeviceConfigMasks::video_items, kVideoItems},
    {CONFIG_CATEGORY_RECORDER_MISCELLANY, GroupKind::Items, &DeviceConfigMasks::recorder_miscellany_items,
     kMiscellanyItems},
    {CONFIG_CATEGORY_RECORDER_CHANNEL_TITLES, GroupKind::ChannelTitles, nullptr, {}},
    {CONFIG_CATEGORY_RECORDER_RECORDING, GroupKind::Items, &DeviceConfigMasks::recorder_recording_items,
     kRecordingItems},
    {CONFIG_CATEGORY_RECORDER_TIMERS, GroupKind::Timers, &DeviceConfigMasks::recorder_timer_items, {}},
    {CONFIG_CATEGORY_RECORDER_INTERFACE, GroupKind::Items, &DeviceConfigMasks::recorder_interface_items,
     kInterfaceItems},
    {CONFIG_CATEGORY_RECORDER_DISPLAY, GroupKind::Items, &DeviceConfigMasks::recorder_display_items, kDisplayItems},
    {CONFIG_CATEGORY_CAMERA_PICTURE, GroupKind::Items, &DeviceConfigMasks::camera_picture_items, kPictureItems},
    {CONFIG_CATEGORY_CAMERA_SYSTEM, GroupKind::Items, &DeviceConfigMasks::camera_system_items, kCameraSystemItems},
    {CONFIG_CATEGORY_CAMERA_TRACKING, GroupKind::Items, &DeviceConfigMasks::camera_tracking_items, kTrackingItems},
};

// Returns a pointer into config, valid only as long as config is. The unsigned char type makes the
// added offset count in bytes and allows any field to be examined through it.
const unsigned char* SectionOf(const DeviceConfig& config, Section section) {
  switch (section) {
    case Section::General:
      return reinterpret_cast<const unsigned char*>(&config.general);
    case Section::Network:
      return reinterpret_cast<const unsigned char*>(&config.network);
    case Section::Video:
      return reinterpret_cast<const unsigned char*>(&config.video);
    case Section::Notification:
      return reinterpret_cast<const unsigned char*>(&config.notification);
    case Section::Dvr:
      return reinterpret_cast<const unsigned char*>(&config.dvr);
    case Section::Camera:
      return reinterpret_cast<const unsigned char*>(&config.camera);
  }
  // Reached only by a value that is not an enumerator. AppendItem adds an offset to the result
  // without a null check, so a new Section needs its own case here.
  return nullptr;
}

// A one-byte field is read as unsigned, so 0xFF gives 255 and not -1. Every other width is read as
// four bytes, so Number, Switch and Enumeration rows may name only fields of 1 or 4 bytes.
int32_t ReadNumber(const unsigned char* field, std::size_t width) {
  if (width == 1) return field[0];
  int32_t value = 0;
  // Copying the bytes avoids dereferencing a cast pointer, which would depend on the field's
  // alignment and type. The value stays in the machine's own byte order.
  std::memcpy(&value, field, sizeof value);
  return value;
}

// Appends one parameter: the key, which already holds "&" and "=", then the value in the form its
// kind asks for. A web_port of 8080 becomes "&Network.WebPort=8080".
void AppendItem(const DeviceConfig& config, const ConfigItem& item, RequestText& url) {
  const unsigned char* field = SectionOf(config, item.section) + item.offset;
  switch (item.kind) {
    case ItemKind::Text:
      // The cast loses the array's size, so the width is passed along with the pointer.
      return url.Append("%s%s", item.key, url.Value(reinterpret_cast<const char*>(field), item.width));
    case ItemKind::Number:
      return url.Append("%s%d", item.key, ReadNumber(field, item.width));
    case ItemKind::Switch:
      // Any nonzero value is reduced to index 1, so a field holding 7 still sends the second word
      // and cannot index past the list.
      return url.Append("%s%s", item.key, item.words[ReadNumber(field, item.width) != 0 ? 1 : 0]);
    case ItemKind::Enumeration: {
      const int32_t value = ReadNumber(field, item.width);
      // An out-of-range value drops the whole parameter, key included, and the rest of the request
      // goes on. With the three boot protocols, 2 sends DHCP and 3 sends nothing. The negative
      // case can arise only from four-byte fields.
      if (value < 0 || static_cast<std::size_t>(value) >= item.word_count) return;
      return url.Append("%s%s", item.key, item.words[value]);
    }
  }
}

// Each channel's own item_mask selects what is sent, so there is no group-wide mask. Channels are
// numbered from 1 in the URL and from 0 in the array: a title selected in camera_channels[2] goes
// out as "&DVR.Camera.CH3.Title=".
void AppendChannelTitles(const RequestContext& connection, const DvrSettings& dvr, RequestText& url) {
  // The connection sets the limit, so selections in channels beyond it are ignored. The loop has
  // no check against the array's size and relies on the count staying within camera_channels.
  const int32_t count = ConfigChannelCount(connection);
  for (int32_t n = 1; n <= count; ++n) {
    const DvrCameraChannel& channel = dvr.camera_channels[n - 1];
    if (channel.item_mask & DVR_CAMERA_ITEM_TITLE) url.Append("&DVR.Camera.CH%d.Title=%s", n, url.Value(channel.title));
    if (channel.item_mask & DVR_CAMERA_ITEM_COVER) url.Append("&DVR.Camera.CH%d.Cov=%s", n, channel.cover ? "YES" : "NO");
    if (channel.item_mask & DVR_CAMERA_ITEM_RECORD) {
      url.Append("&DVR.Camera.CH%d.Record=%s", n, channel.record ? "YES" : "NO");
    }
  }
}

// Appends the selected lines of one timer. The array is taken by reference, so its length is
// checked at compile time. key_format must hold one %d and six %x, in that order, to match the
// arguments below.
void AppendTimerLines(const char* key_format, uint8_t line_mask, const TimerLine (&lines)[DVR_TIMER_LINES],
                      RequestText& url) {
  for (int32_t n = 1; n <= DVR_TIMER_LINES; ++n) {
    if ((line_mask & (1u << (n - 1))) == 0) continue;
    const uint8_t* v = lines[n - 1].values;
    // The bytes are promoted to int as they are passed and print in hexadecimal without padding:
    // 30 goes out as 0x1e and 8 as 0x8.
    url.Append(key_format, n, v[0], v[1], v[2], v[3], v[4], v[5]);
  }
}

// The items mask governs only the two Enable parameters. The timer lines follow the line masks in
// the record, so they are sent even when items is 0, and a caller who wants no lines must clear
// those masks.
void AppendTimers(int32_t items, const DvrSettings& dvr, RequestText& url) {
  if (items & CONFIG_TIMERS_RECORD_ENABLE) url.Append("&DVR.Timer.Record.Enable=%s", dvr.record_timer_enabled ? "ON" : "OFF");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  AppendTimerLines("&DVR.Timer.Record.L%d.Time=0x%x,0x%x,0x%x,0x%x,0x%x,0x%x", dvr.record_timer_line_mask,
                   dvr.record_timer_lines, url);
  if (items & CONFIG_TIMERS_MOTION_ENABLE) url.Append("&DVR.Timer.Motion.Enable=%s", dvr.motion_timer_enabled ? "ON" : "OFF");
  AppendTimerLines("&DVR.Timer.Motion.L%d.Time=0x%x,0x%x,0x%x,0x%x,0x%x,0x%x", dvr.motion_timer_line_mask,
                   dvr.motion_timer_lines, url);
#pragma GCC diagnostic pop
}

}  // namespace

// Builds the request in the order of kGroups and of each table's rows, whatever order the caller
// set the bits in. Having no category at all is refused, but a selected category whose item mask
// is 0 simply adds nothing.
void AppendConfigItems(const RequestContext& connection, const DeviceConfig& config, RequestText& url) {
  if (config.masks.category_mask == 0) return url.Refuse();
  // This opens the query with its first parameter. Every key appended later starts with "&", so no
  // code has to track whether a separator is due.
  url.Append("user/Config.cgi?action=set");
  for (const ConfigGroup& group : kGroups) {
    // The masks are signed fields, so they are converted to unsigned before being tested against
    // the unsigned bits. A category bit that matches no group is ignored.
    if ((static_cast<uint32_t>(config.masks.category_mask) & group.category_bit) == 0) continue;
    switch (group.kind) {
      case GroupKind::ChannelTitles:
        AppendChannelTitles(connection, config.dvr, url);
        break;
      case GroupKind::Timers:
        // The member access in group.item_mask binds tighter than the .* operator, so this reads
        // the mask the group points to out of config.masks.
        AppendTimers(config.masks.*group.item_mask, config.dvr, url);
        break;
      case GroupKind::Items: {
        const auto items = static_cast<uint32_t>(config.masks.*group.item_mask);
        for (const ConfigItem& item : group.items) {
          // The rows drive the loop, not the mask, so set bits without a row are passed over
          // silently.
          if (items & item.bit) AppendItem(config, item, url);
        }
        break;
      }
    }
  }
}

}  // namespace dvr::devconfig
