// Key tables of the configuration sections. Each row: the key as the reply
// carries it, the reading, the field. Entry groups hold the keys that follow
// an entry number (channel, timer line, user, preset, sequence, anchor).
#include "devconfig/config_key_tables.h"

#include <cstddef>
#include <limits>

#include "device_config.h"
#include "devconfig/reader_set.h"

namespace dvr::devconfig {
namespace {

// Names only the parts this kind of row needs; the other members of KeyRow keep their defaults.
// The field counts from the start of the struct given to DVR_FIELD, so a row fits only a table
// whose record or entry is that struct.
constexpr KeyRow Decimal(std::string_view key, Field field) { return {.key = key, .reading = Reading::kDecimal, .field = field}; }
constexpr KeyRow Text(std::string_view key, Field field) { return {.key = key, .reading = Reading::kText, .field = field}; }
// The row refers to the word list and does not copy it. The list must therefore be a constant that
// outlives the tables, as the ones in this file are, and never a temporary.
constexpr KeyRow Words(std::string_view key, Field field, std::span<const WordCode> words) {
  return {.key = key, .reading = Reading::kWords, .field = field, .words = words};
}
// For a key that a reply may carry but that has no field to fill; its value is not stored.
constexpr KeyRow Ignored(std::string_view key) { return {.key = key, .reading = Reading::kIgnore}; }
// Keeps the address of the group. A constexpr table can hold it only because the groups are
// constants at namespace scope, and each has to be defined above the table that enters it.
constexpr KeyRow Entry(std::string_view key, const EntryGroup& group) {
  return {.key = key, .reading = Reading::kEntry, .group = &group};
}
// Takes the row by value and returns the changed copy, so it can wrap the result of any builder,
// as in AtLineStart(Decimal(...)).
constexpr KeyRow AtLineStart(KeyRow row) {
  row.at_line_start = true;
  return row;
}

constexpr WordCode kOnOff[] = {{"ON", 1}, {"OFF", 0}};
constexpr WordCode kYesNo[] = {{"YES", 1}, {"NO", 0}};
// The lower-case pair serves the notification triggers. The camera keys have an upper-case pair of
// their own further down, with the same codes.
constexpr WordCode kEnableDisable[] = {{"enable", 1}, {"disable", 0}};
constexpr WordCode kVideoSystems[] = {{"NTSC", 0}, {"PAL", 1}};
// Lower is better: BEST is 0 and BASIC is 3. The JPEG, MPEG4 and recorder quality fields share
// this scale, so a change here reaches all three.
constexpr WordCode kQualities[] = {{"BEST", 0}, {"HIGH", 1}, {"NORMAL", 2}, {"BASIC", 3}};
// The numbers fall as rights grow, with SUPERVISOR at 0 and GUEST at 3, so a zeroed level reads as
// SUPERVISOR. The same list is handed out by UserLevelWords.
constexpr WordCode kUserLevels[] = {{"SUPERVISOR", 0}, {"POWER USER", 1}, {"USER", 2}, {"GUEST", 3}};
// The codes are positions in a list, not durations: "10 MIN" is stored as 2 and "1 DAY" as 4.
constexpr WordCode kLifetimes[] = {{"1 MIN", 0}, {"5 MIN", 1}, {"10 MIN", 2}, {"1 HOUR", 3}, {"1 DAY", 4}, {"INFINITE", 5}};

// ---- General ----
constexpr KeyRow kGeneral[] = {
    Decimal("General.TurboStep=", DVR_FIELD(GeneralSettings, turbo_step)),
    Text("General.Language=", DVR_FIELD(GeneralSettings, language)),
    Decimal("General.Maxlog=", DVR_FIELD(GeneralSettings, maximum_log_count)),
    Text("General.DefaultLanguage=", DVR_FIELD(GeneralSettings, default_language)),
    Text("General.DeviceTitle=", DVR_FIELD(GeneralSettings, device_title)),
    {.key = "General", .reading = Reading::kTopicWithoutKey},
};

// ---- Account ----
constexpr KeyRow kAccountUser[] = {
    {.key = ".Username=", .reading = Reading::kCountedText, .field = DVR_FIELD(AccountUser, user_name)},
    Text(".Password=", DVR_FIELD(AccountUser, password)),
    Words(".Level=", DVR_FIELD(AccountUser, level), kUserLevels),
    Words(".Lifetime=", DVR_FIELD(AccountUser, lifetime), kLifetimes),
};
// The numbers 1 to CONFIG_ACCOUNT_USERS match the entries one for one. After the number the inner
// table takes over: in "Account.User3.Level=GUEST" the 3 chooses the entry and ".Level=" stores 3
// in it. This is the only group here that names a counter, user_count, in its section.
constexpr EntryGroup kAccountUsers{
    .first_number = 1, .last_number = CONFIG_ACCOUNT_USERS, .selection = Selection::kByNumber,
    .entries_offset = offsetof(AccountSettings, users), .entry_size = sizeof(AccountUser),
    .entry_count = CONFIG_ACCOUNT_USERS, .keys = ReadersOf<kAccountUser>,
    .counter_offset = offsetof(AccountSettings, user_count)};
// The entry key stops right before the number, so one row serves all users. Maxuser fills a field
// separate from the counter of the group.
constexpr KeyRow kAccount[] = {
    Decimal("Account.Maxuser=", DVR_FIELD(AccountSettings, maximum_user_count)),
    Entry("Account.User", kAccountUsers),
};

// ---- Network ----
constexpr WordCode kBootProtocols[] = {{"STATIC", 0}, {"PPPOE", 1}, {"DHCP", 2}};
// The words are lower case here, unlike the boot protocols above; they are written as the device
// sends them.
constexpr WordCode kDnsServices[] = {{"custom", 0}, {"dyndns", 1}, {"statdns", 2}};
// AUTOMATIC is 0, so a cleared record reads as automatic time setting until a line says otherwise.
constexpr WordCode kTimeMethods[] = {{"AUTOMATIC", 0}, {"MANUAL", 1}};
// All keys here are whole names, with no entry groups; even "eth0" is fixed text and not a
// numbered entry. The time zone arrives twice, as an index under GMT and in minutes under
// GMTOffset, and each goes into its own field.
constexpr KeyRow kNetwork[] = {
    Words("Network.BootProto=", DVR_FIELD(NetworkSettings, boot_protocol), kBootProtocols),
    Text("Network.IPAddress=", DVR_FIELD(NetworkSettings, ip_address)),
    Text("Network.DefaultRouter=", DVR_FIELD(NetworkSettings, default_router)),
    Text("Network.SubnetMask=", DVR_FIELD(NetworkSettings, subnet_mask)),
    Text("Network.DNSServer1=", DVR_FIELD(NetworkSettings, dns_server_1)),
    Text("Network.DNSServer2=", DVR_FIELD(NetworkSettings, dns_server_2)),
    Decimal("Network.WebPort=", DVR_FIELD(NetworkSettings, web_port)),
    Text("Network.PPPOE.Username=", DVR_FIELD(NetworkSettings, pppoe_user_name)),
    Text("Network.PPPOE.Password=", DVR_FIELD(NetworkSettings, pppoe_password)),
    Words("Network.DNSUpdate.Enabled=", DVR_FIELD(NetworkSettings, dns_update_enabled), kYesNo),
    Text("Network.DNSUpdate.Username=", DVR_FIELD(NetworkSettings, dns_update_user_name)),
    Text("Network.DNSUpdate.Password=", DVR_FIELD(NetworkSettings, dns_update_password)),
    Text("Network.DNSUpdate.Domain=", DVR_FIELD(NetworkSettings, dns_update_domain)),
    Words("Network.DNSUpdate.DNSName=", DVR_FIELD(NetworkSettings, dns_update_service), kDnsServices),
    Text("Network.SMTP.Sender=", DVR_FIELD(NetworkSettings, mail_sender)),
    Text("Network.SMTP.MailServer=", DVR_FIELD(NetworkSettings, mail_server)),
    Text("Network.SMTP.Receivers=", DVR_FIELD(NetworkSettings, mail_receivers)),
    Words("Network.SMTP.Authentication.Enabled=", DVR_FIELD(NetworkSettings, mail_authentication_enabled), kYesNo),
    Text("Network.SMTP.Authentication.Username=", DVR_FIELD(NetworkSettings, mail_authentication_user_name)),
    Text("Network.SMTP.Authentication.Password=", DVR_FIELD(NetworkSettings, mail_authentication_password)),
    Text("Network.FTP.Username=", DVR_FIELD(NetworkSettings, ftp_user_name)),
    Text("Network.FTP.Password=", DVR_FIELD(NetworkSettings, ftp_password)),
    Decimal("Network.FTP.Port=", DVR_FIELD(NetworkSettings, ftp_port)),
    Text("Network.FTP.Server=", DVR_FIELD(NetworkSettings, ftp_server)),
    Text("Network.FTP.Directory=", DVR_FIELD(NetworkSettings, ftp_directory)),
    Decimal("Network.SNTP.GMT=", DVR_FIELD(NetworkSettings, time_zone_index)),
    Decimal("Network.SNTP.GMTOffset=", DVR_FIELD(NetworkSettings, time_zone_offset_minutes)),
    Words("Network.SNTP.Method=", DVR_FIELD(NetworkSettings, time_method), kTimeMethods),
    Text("Network.SNTP.ServerName=", DVR_FIELD(NetworkSettings, time_server_name)),
    Text("Network.eth0.MACAddress=", DVR_FIELD(NetworkSettings, mac_address)),
};

// ---- Video ----
constexpr WordCode kStreamFormats[] = {{"MPEG4", 0}, {"MJPG", 1}};
// The codes do not follow the order of the list: QVGA is 0, VGA 1, CIF 2 and 4CIF 3. The MPEG4
// list below has another order but the same codes, so the two resolution fields can be compared.
constexpr WordCode kJpegResolutions[] = {{"4CIF", 3}, {"CIF", 2}, {"QVGA", 0}, {"VGA", 1}};
constexpr WordCode kMpeg4Resolutions[] = {{"4CIF", 3}, {"CIF", 2}, {"VGA", 1}, {"QVGA", 0}};
// Only input 0 has keys here, whatever count "Video.Number=" reports. The reported frame rate goes
// into frame_rate_reported, and the rate control mode and maximum bit rate of MPEG4 are recognised
// without being kept.
constexpr KeyRow kVideo[] = {
    Decimal("Video.Number=", DVR_FIELD(VideoSettings, input_count)),
    Decimal("Video.I0.Brightness=", DVR_FIELD(VideoSettings, brightness)),
    Decimal("Video.I0.Contrast=", DVR_FIELD(VideoSettings, contrast)),
    Decimal("Video.I0.Hue=", DVR_FIELD(VideoSettings, hue)),
    Decimal("Video.I0.Saturation=", DVR_FIELD(VideoSettings, saturation)),
    Words("Video.I0.System=", DVR_FIELD(VideoSettings, video_system), kVideoSystems),
    Decimal("Video.I0.Framerate=", DVR_FIELD(VideoSettings, frame_rate_reported)),
    Words("Video.I0.StreamFormat=", DVR_FIELD(VideoSettings, stream_format), kStreamFormats),
    Words("Video.I0.Jpeg.Resolution=", DVR_FIELD(VideoSettings, jpeg_resolution), kJpegResolutions),
    Words("Video.I0.Jpeg.Quality=", DVR_FIELD(VideoSettings, jpeg_quality), kQualities),
    Words("Video.I0.Mpeg4.Resolution=", DVR_FIELD(VideoSettings, mpeg4_resolution), kMpeg4Resolutions),
    Words("Video.I0.Mpeg4.Quality=", DVR_FIELD(VideoSettings, mpeg4_quality), kQualities),
    Ignored("Video.I0.Mpeg4.RateCtrlMode="),
    Ignored("Video.I0.Mpeg4.MaxBitrate="),
};

// ---- Notification ----
constexpr WordCode kNotificationMethods[] = {{"FTP", 0}, {"MAIL", 1}, {"EMAIL", 1}, {"BOTH", 2}, {"NONE", 3}};
// MPEG4 is 0 and JPEG 1, the same order as the stream formats, though the word there is "MJPG".
constexpr WordCode kMediaTypes[] = {{"MPEG4", 0}, {"JPEG", 1}};
// MAIL and EMAIL both become method 1, so the stored code no longer tells which word the device
// sent. NONE is 3, not 0: a cleared record therefore reads as FTP until a method line arrives.
constexpr KeyRow kNotification[] = {
    Words("Notification.Trigger.Alarm=", DVR_FIELD(NotificationSettings, alarm_trigger), kEnableDisable),
    Words("Notification.Trigger.Motion=", DVR_FIELD(NotificationSettings, motion_trigger), kEnableDisable),
    Decimal("Notification.Trigger.Duration=", DVR_FIELD(NotificationSettings, trigger_duration)),
    Words("Notification.Method=", DVR_FIELD(NotificationSettings, method), kNotificationMethods),
    Words("Notification.MediaType=", DVR_FIELD(NotificationSettings, media_type), kMediaTypes),
    Decimal("Notification.RecordTime=", DVR_FIELD(NotificationSettings, record_time)),
};

// ---- Audio ----
constexpr KeyRow kAudio[] = {
    Decimal("Audio.ActiveChannel=", DVR_FIELD(AudioSettings, active_channel)),
};

// ---- Properties ----
constexpr KeyRow kProperties[] = {
    Text("Properties.Firmware.Version.SBoot=", DVR_FIELD(PropertiesSettings, boot_loader_version)),
    Text("Properties.Firmware.Version.Kernel=", DVR_FIELD(PropertiesSettings, kernel_version)),
    Text("Properties.Firmware.Version.Application=", DVR_FIELD(PropertiesSettings, application_version)),
    Text("Properties.Firmware.Version.Xml=", DVR_FIELD(PropertiesSettings, xml_version)),
    Text("Properties.Firmware.Version.MCU=", DVR_FIELD(PropertiesSettings, mcu_version)),
};

// ---- DVR ----
constexpr KeyRow kTimerLine[] = {
    {.key = ".Time=", .reading = Reading::kHexBytes, .field = DVR_FIELD(TimerLine, values), .count = DVR_TIMER_LINE_VALUES},
};
// Motion and record timers share the entry type and the inner key table; the two groups differ
// only in the array that entries_offset points to. Mixing the offsets up would compile and fill
// the other timer's lines.
constexpr EntryGroup kMotionTimerLines{
    .first_number = 1, .last_number = DVR_TIMER_LINES, .selection = Selection::kByNumber,
    .entries_offset = offsetof(DvrSettings, motion_timer_lines), .entry_size = sizeof(TimerLine),
    .entry_count = DVR_TIMER_LINES, .keys = ReadersOf<kTimerLine>};
constexpr EntryGroup kRecordTimerLines{
    .first_number = 1, .last_number = DVR_TIMER_LINES, .selection = Selection::kByNumber,
    .entries_offset = offsetof(DvrSettings, record_timer_lines), .entry_size = sizeof(TimerLine),
    .entry_count = DVR_TIMER_LINES, .keys = ReadersOf<kTimerLine>};

// The keys keep the device's spelling: ".Sue=" fills saturation, next to ".Hue=" for hue, and
// ".Cov=" fills cover. Correcting a key would stop it from matching the reply.
constexpr KeyRow kDvrCameraChannel[] = {
    Text(".Title=", DVR_FIELD(DvrCameraChannel, title)),
    Decimal(".Brightness=", DVR_FIELD(DvrCameraChannel, brightness)),
    Decimal(".Contrast=", DVR_FIELD(DvrCameraChannel, contrast)),
    Decimal(".Sue=", DVR_FIELD(DvrCameraChannel, saturation)),
    Decimal(".Hue=", DVR_FIELD(DvrCameraChannel, hue)),
    Words(".Cov=", DVR_FIELD(DvrCameraChannel, cover), kYesNo),
    Words(".Record=", DVR_FIELD(DvrCameraChannel, record), kYesNo),
};
// Each channel number has its own entry: "DVR.Camera.CH2.Cov=YES" puts 1 into the cover field of
// the second channel. The device and detection groups below use the same range over arrays of
// their own.
constexpr EntryGroup kDvrCameraChannels{
    .first_number = 1, .last_number = DVR_RECORDER_CHANNELS, .selection = Selection::kByNumber,
    .entries_offset = offsetof(DvrSettings, camera_channels), .entry_size = sizeof(DvrCameraChannel),
    .entry_count = DVR_RECORDER_CHANNELS, .keys = ReadersOf<kDvrCameraChannel>};

constexpr WordCode kAttachedDevices[] = {{"CAMERA", 0}, {"PTZ", 1}};
constexpr WordCode kPtzProtocols[] = {{"P-D", 0}, {"NORMAL", 1}};
// Stores an index, not the speed: "9600" becomes 2 and "115200" becomes 6. The camera's own baud
// rate key and the recorder's interface baud rate are kept as text instead.
constexpr WordCode kBaudRates[] = {{"2400", 0}, {"4800", 1}, {"9600", 2}, {"19200", 3}, {"38400", 4}, {"57600", 5}, {"115200", 6}};
// ".ID=" is the PTZ address of the attached device, read as a number, while the other three keys
// are turned into codes.
constexpr KeyRow kDvrDeviceChannel[] = {
    Words(".DeviceType=", DVR_FIELD(DvrDeviceChannel, device_type), kAttachedDevices),
    Decimal(".ID=", DVR_FIELD(DvrDeviceChannel, ptz_address)),
    Words(".Protocol=", DVR_FIELD(DvrDeviceChannel, protocol), kPtzProtocols),
    Words(".Rate=", DVR_FIELD(DvrDeviceChannel, baud_rate_index), kBaudRates),
};
constexpr EntryGroup kDvrDeviceChannels{
    .first_number = 1, .last_number = DVR_RECORDER_CHANNELS, .selection = Selection::kByNumber,
    .entries_offset = offsetof(DvrSettings, device_channels), .entry_size = sizeof(DvrDeviceChannel),
    .entry_count = DVR_RECORDER_CHANNELS, .keys = ReadersOf<kDvrDeviceChannel>};

// OFF is 2 in this list, whereas kOnOff gives 0 for the same word. The two lists cannot stand in
// for each other, and a cleared alarm input reads as N.C.
constexpr WordCode kAlarmInputs[] = {{"N.C.", 0}, {"N.O.", 1}, {"OFF", 2}};
// The mask asks for all DVR_DETECTION_MASK_VALUES numbers, since count and required are equal. The
// camera's mask, at the end of the camera table, requires only one. The mask row also names a
// trace text of its own.
constexpr KeyRow kDvrDetectionChannel[] = {
    Words(".Detect=", DVR_FIELD(DvrDetectionChannel, detection_on), kOnOff),
    Decimal(".LS=", DVR_FIELD(DvrDetectionChannel, ls)),
    Decimal(".SS=", DVR_FIELD(DvrDetectionChannel, ss)),
    Decimal(".TS=", DVR_FIELD(DvrDetectionChannel, ts)),
    Decimal(".RE=", DVR_FIELD(DvrDetectionChannel, re)),
    Words(".Alarm=", DVR_FIELD(DvrDetectionChannel, alarm_input), kAlarmInputs),
    {.key = ".MaskArea=", .reading = Reading::kHexInts, .field = DVR_FIELD(DvrDetectionChannel, mask),
     .count = DVR_DETECTION_MASK_VALUES, .required = DVR_DETECTION_MASK_VALUES, .trace = TraceText::kDetectionLine},
};
// The offset counts from DvrSettings and the inner fields from DvrDetectionChannel, so an entry's
// place is the section start plus this offset plus whole entry sizes.
constexpr EntryGroup kDvrDetectionChannels{
    .first_number = 1, .last_number = DVR_RECORDER_CHANNELS, .selection = Selection::kByNumber,
    .entries_offset = offsetof(DvrSettings, detection_channels), .entry_size = sizeof(DvrDetectionChannel),
    .entry_count = DVR_RECORDER_CHANNELS, .keys = ReadersOf<kDvrDetectionChannel>};

constexpr WordCode kImageSizes[] = {{"CIF", 0}, {"FRAME", 1}, {"FIELD", 2}};
// FIX is 1 and GROUP 0, so the field answers whether the setting is fixed, not which group
// applies.
constexpr WordCode kGroupFix[] = {{"FIX", 1}, {"GROUP", 0}};
// The rows under "DVR.Search." and "DVR.Record." carry the line-start mark and the rest do not, so
// a new row there should carry it as well. The closing "=" belongs to the key and keeps
// "DVR.Record.ManualRecord=" apart from "DVR.Record.ManualRecordIPS=". "MenuOpration" is spelled
// the way the reply spells it.
constexpr KeyRow kDvr[] = {
    Words("DVR.Timer.Motion.Enable=", DVR_FIELD(DvrSettings, motion_timer_enabled), kOnOff),
    Entry("DVR.Timer.Motion.L", kMotionTimerLines),
    Words("DVR.Timer.Record.Enable=", DVR_FIELD(DvrSettings, record_timer_enabled), kOnOff),
    Entry("DVR.Timer.Record.L", kRecordTimerLines),
    Text("DVR.Misc.Interface.SerialType=", DVR_FIELD(DvrSettings, serial_type)),
    Text("DVR.Misc.Interface.BaudRate=", DVR_FIELD(DvrSettings, interface_baud_rate)),
    Text("DVR.Misc.Interface.HostID=", DVR_FIELD(DvrSettings, host_id)),
    Words("DVR.Misc.Interface.ExternalIO=", DVR_FIELD(DvrSettings, external_io), kOnOff),
    Words("DVR.Misc.Buzzer.Enable=", DVR_FIELD(DvrSettings, buzzer), kOnOff),
    Words("DVR.Misc.Buzzer.Motion.Enable=", DVR_FIELD(DvrSettings, buzzer_on_motion), kOnOff),
    Words("DVR.Misc.Buzzer.Alarm.Enable=", DVR_FIELD(DvrSettings, buzzer_on_alarm), kOnOff),
    Words("DVR.Misc.Buzzer.HddNearFull.Enable=", DVR_FIELD(DvrSettings, buzzer_on_disk_nearly_full), kOnOff),
    Words("DVR.Misc.Buzzer.VideoLoss.Enable=", DVR_FIELD(DvrSettings, buzzer_on_video_loss), kOnOff),
    Words("DVR.Misc.Buzzer.KeyInput.Enable=", DVR_FIELD(DvrSettings, buzzer_on_key_input), kOnOff),
    Decimal("DVR.Misc.Buzzer.Duration=", DVR_FIELD(DvrSettings, buzzer_duration)),
    Words("DVR.Misc.VideoSystem=", DVR_FIELD(DvrSettings, video_system), kVideoSystems),
    Decimal("DVR.Misc.CurrentHddNum=", DVR_FIELD(DvrSettings, current_disk_number)),
    Words("DVR.Misc.DaylightSaving.Enable=", DVR_FIELD(DvrSettings, daylight_saving), kOnOff),
    Text("DVR.Misc.DaylightSaving.DaylightStart=", DVR_FIELD(DvrSettings, daylight_start)),
    Text("DVR.Misc.DaylightSaving.DaylightEnd=", DVR_FIELD(DvrSettings, daylight_end)),
    Text("DVR.Misc.DaylightSaving.AdjustTime=", DVR_FIELD(DvrSettings, daylight_adjust_time)),
    Decimal("DVR.Misc.MenuOpration.Timeout=", DVR_FIELD(DvrSettings, menu_timeout)),
    Decimal("DVR.Misc.MenuOpration.AutoKeyLock=", DVR_FIELD(DvrSettings, auto_key_lock)),
    Words("DVR.Misc.DeInterlace=", DVR_FIELD(DvrSettings, de_interlace), kOnOff),
    Decimal("DVR.Misc.DateFormat=", DVR_FIELD(DvrSettings, date_format)),
    Decimal("DVR.Misc.MotionDuration=", DVR_FIELD(DvrSettings, motion_duration)),
    Decimal("DVR.Misc.EventDuration=", DVR_FIELD(DvrSettings, event_duration)),
    Entry("DVR.Camera.CH", kDvrCameraChannels),
    Entry("DVR.Device.CH", kDvrDeviceChannels),
    Entry("DVR.Detection.CH", kDvrDetectionChannels),
    AtLineStart(Decimal("DVR.Search.MaxList=", DVR_FIELD(DvrSettings, search_list_maximum))),
    AtLineStart(Words("DVR.Record.ImageSize=", DVR_FIELD(DvrSettings, image_size), kImageSizes)),
    AtLineStart(Decimal("DVR.Record.ManualRecordIPS=", DVR_FIELD(DvrSettings, manual_record_rate))),
    AtLineStart(Decimal("DVR.Record.EventRecordIPS=", DVR_FIELD(DvrSettings, event_record_rate))),
    AtLineStart(Decimal("DVR.Record.TimerRecordIPS=", DVR_FIELD(DvrSettings, timer_record_rate))),
    AtLineStart(Words("DVR.Record.Quality=", DVR_FIELD(DvrSettings, quality), kQualities)),
    AtLineStart(Words("DVR.Record.ManualRecord=", DVR_FIELD(DvrSettings, manual_record), kOnOff)),
    AtLineStart(Words("DVR.Record.EventRecord=", DVR_FIELD(DvrSettings, event_record), kOnOff)),
    AtLineStart(Words("DVR.Record.TimerRecord=", DVR_FIELD(DvrSettings, timer_record), kOnOff)),
    AtLineStart(Words("DVR.Record.GroupFix=", DVR_FIELD(DvrSettings, group_fix), kGroupFix)),
    AtLineStart(Words("DVR.Record.Overwrite=", DVR_FIELD(DvrSettings, overwrite), kYesNo)),
    AtLineStart(Words("DVR.Record.PreAlarmRecord=", DVR_FIELD(DvrSettings, pre_alarm_record), kOnOff)),
    Decimal("DVR.Display.FullScrSeqDuration=", DVR_FIELD(DvrSettings, full_screen_sequence_duration)),
    Decimal("DVR.Display.QuadSeqDuration=", DVR_FIELD(DvrSettings, quad_sequence_duration)),
    Decimal("DVR.Display.CallMonitorDuration=", DVR_FIELD(DvrSettings, call_monitor_duration)),
    Words("DVR.Display.Title=", DVR_FIELD(DvrSettings, title_display), kOnOff),
    Words("DVR.Display.Event=", DVR_FIELD(DvrSettings, event_display), kOnOff),
    Words("DVR.Display.QuickStatus=", DVR_FIELD(DvrSettings, quick_status), kOnOff),
};

// ---- Camera ----
constexpr KeyRow kPreset[] = {
    Decimal(".No=", DVR_FIELD(PresetEntry, number)),
    Text(".Name=", DVR_FIELD(PresetEntry, name)),
    Decimal(".Pan=", DVR_FIELD(PresetEntry, pan)),
    Decimal(".Tilt=", DVR_FIELD(PresetEntry, tilt)),
    Decimal(".Zoom=", DVR_FIELD(PresetEntry, zoom)),
    Decimal(".Focus=", DVR_FIELD(PresetEntry, focus)),
};
// The range spans every int32_t, so no preset number is refused for its size; entries are chosen
// by run and not by number. The fill index and the last number live in CameraSettings itself,
// which means that clearing the section also restarts the run. The array still holds just
// CAMERA_PRESETS entries.
constexpr EntryGroup kPresets{
    .first_number = std::numeric_limits<int32_t>::min(), .last_number = std::numeric_limits<int32_t>::max(),
    .selection = Selection::kByRun, .entries_offset = offsetof(CameraSettings, presets),
    .entry_size = sizeof(PresetEntry), .entry_count = CAMERA_PRESETS, .keys = ReadersOf<kPreset>,
    .fill_index_offset = offsetof(CameraSettings, preset_fill_index),
    .last_number_offset = offsetof(CameraSettings, last_preset_number),
    .missing_key_trace = TraceText::kDetectionLine};

// The first row fills two fields from one line: the value goes into preset_number, and the entry
// number from the key into anchor_number. With entries chosen by run, the place in the array alone
// need not tell the anchor's number.
constexpr KeyRow kCruiseAnchor[] = {
    {.key = ".PresetNo=", .reading = Reading::kNumberAndDecimal, .field = DVR_FIELD(CruiseAnchor, preset_number),
     .second = DVR_FIELD(CruiseAnchor, anchor_number)},
    Decimal(".DwellTime=", DVR_FIELD(CruiseAnchor, dwell_time)),
    Decimal(".Speed.Pan=", DVR_FIELD(CruiseAnchor, pan_speed)),
    Decimal(".Speed.Tilt=", DVR_FIELD(CruiseAnchor, tilt_speed)),
    Decimal(".Speed.Zoom=", DVR_FIELD(CruiseAnchor, zoom_speed)),
    Decimal(".Speed.Focus=", DVR_FIELD(CruiseAnchor, focus_speed)),
};
// Anchor lines count only once the sequence has anchors and an order text.
bool AnchorsReadable(const char* holder) {
  // The cast holds only while this check is attached to a group whose holder is a CruiseSequence.
  // A freshly cleared sequence fails both tests, so its anchor lines stay unread until the count
  // and order lines have been taken in.
  const auto* sequence = reinterpret_cast<const CruiseSequence*>(holder);
  return sequence->anchor_count > 0 && sequence->anchor_order_text[0] != '\0';
}
// This group is nested, so its offsets count from the CruiseSequence that holds it and not from
// CameraSettings. Unlike the presets it accepts only the numbers 1 to CAMERA_CRUISE_ANCHORS,
// although it too is filled by run.
constexpr EntryGroup kCruiseAnchors{
    .first_number = 1, .last_number = CAMERA_CRUISE_ANCHORS, .selection = Selection::kByRun,
    .entries_offset = offsetof(CruiseSequence, anchors), .entry_size = sizeof(CruiseAnchor),
    .entry_count = CAMERA_CRUISE_ANCHORS, .keys = ReadersOf<kCruiseAnchor>,
    .fill_index_offset = offsetof(CruiseSequence, anchor_fill_index),
    .last_number_offset = offsetof(CruiseSequence, last_anchor_number), .ready = AnchorsReadable};

// The count row starts a run of the anchor group, and the order row fills both the text and the
// array made from it. AnchorsReadable looks at what these two have stored, so the reply has to
// bring them before the anchor lines.
constexpr KeyRow kCruiseSequence[] = {
    Text(".Name=", DVR_FIELD(CruiseSequence, name)),
    {.key = ".Count=", .reading = Reading::kRunStart, .field = DVR_FIELD(CruiseSequence, anchor_count), .group = &kCruiseAnchors},
    {.key = ".AnchorNo=", .reading = Reading::kAnchorOrder, .field = DVR_FIELD(CruiseSequence, anchor_order_text),
     .second = DVR_FIELD(CruiseSequence, anchor_order)},
    Entry(".Anchor", kCruiseAnchors),
};
// Outer level of the nesting. In "Camera.Cruise.Seq2.Anchor3.DwellTime=10" the 2 chooses the
// sequence, ".Anchor" leads into the anchor group with number 3, and ".DwellTime=" stores 10.
constexpr EntryGroup kCruiseSequences{
    .first_number = 1, .last_number = CAMERA_CRUISE_SEQUENCES, .selection = Selection::kByNumber,
    .entries_offset = offsetof(CameraSettings, cruise_sequences), .entry_size = sizeof(CruiseSequence),
    .entry_count = CAMERA_CRUISE_SEQUENCES, .keys = ReadersOf<kCruiseSequence>};

constexpr WordCode kCameraDisplays[] = {{"OFF", 0}, {"CAMERA", 1}, {"PRESET", 2}, {"ALL", 3}};
// These words are in mixed case, unlike most word lists here, and Sequence is what a cleared
// record stands for.
constexpr WordCode kCruiseModes[] = {{"Sequence", 0}, {"AutoPan", 1}};
constexpr WordCode kEnableDisableUpper[] = {{"ENABLE", 1}, {"DISABLE", 0}};

// The four readings of a camera parameter.
#define DVR_CAMERA_PARAM_ROWS(name, member)                                                       \
  Decimal("Camera.General." name ".Value=", DVR_FIELD(CameraSettings, member.value)),            \
      Decimal("Camera.General." name ".Default=", DVR_FIELD(CameraSettings, member.default_value)), \
      Decimal("Camera.General." name ".Max=", DVR_FIELD(CameraSettings, member.maximum)),        \
      Decimal("Camera.General." name ".Min=", DVR_FIELD(CameraSettings, member.minimum))

// Each DVR_CAMERA_PARAM_ROWS line expands to four rows: "Mirror" gives the keys
// "Camera.General.Mirror.Value=", "Default=", "Max=" and "Min=" with the same prefix, each with
// its own member. The first macro argument is the device's word and the second the field, which is
// how "Colorness" can fill colour. The preset count row starts the run that the "Camera.Preset.P"
// lines then fill.
constexpr KeyRow kCamera[] = {
    Text("Camera.System.Title=", DVR_FIELD(CameraSettings, title)),
    Words("Camera.System.Display=", DVR_FIELD(CameraSettings, display), kCameraDisplays),
    Text("Camera.System.Position=", DVR_FIELD(CameraSettings, position)),
    Decimal("Camera.System.ID=", DVR_FIELD(CameraSettings, camera_id)),
    Words("Camera.System.IsTiltUpLimit=", DVR_FIELD(CameraSettings, tilt_up_limit), kYesNo),
    Words("Camera.System.LocalControl=", DVR_FIELD(CameraSettings, local_control), kEnableDisableUpper),
    Text("Camera.System.TurboStep=", DVR_FIELD(CameraSettings, turbo_step)),
    Text("Camera.System.Baudrate=", DVR_FIELD(CameraSettings, baud_rate)),
    Decimal("Camera.System.Speed.Pan=", DVR_FIELD(CameraSettings, pan_speed)),
    Decimal("Camera.System.Speed.Tilt=", DVR_FIELD(CameraSettings, tilt_speed)),
    Decimal("Camera.System.Speed.Zoom=", DVR_FIELD(CameraSettings, zoom_speed)),
    Decimal("Camera.System.Speed.Focus=", DVR_FIELD(CameraSettings, focus_speed)),
    Decimal("Camera.System.ExposureLimits=", DVR_FIELD(CameraSettings, exposure_limits)),
    DVR_CAMERA_PARAM_ROWS("Mirror", mirror),
    DVR_CAMERA_PARAM_ROWS("BackLight", back_light),
    DVR_CAMERA_PARAM_ROWS("Brightness", brightness),
    DVR_CAMERA_PARAM_ROWS("Colorness", colour),
    DVR_CAMERA_PARAM_ROWS("AGC", agc),
    DVR_CAMERA_PARAM_ROWS("Sharpness", sharpness),
    DVR_CAMERA_PARAM_ROWS("WhiteBalance", white_balance),
    DVR_CAMERA_PARAM_ROWS("Shutter", shutter),
    DVR_CAMERA_PARAM_ROWS("Iris", iris),
    DVR_CAMERA_PARAM_ROWS("AutoFocus", auto_focus),
    {.key = "Camera.Preset.Count=", .reading = Reading::kRunStart, .field = DVR_FIELD(CameraSettings, preset_count), .group = &kPresets},
    Entry("Camera.Preset.P", kPresets),
    Words("Camera.Cruise.Mode=", DVR_FIELD(CameraSettings, cruise_mode), kCruiseModes),
    Decimal("Camera.Cruise.ActiveSeq=", DVR_FIELD(CameraSettings, active_sequence)),
    Words("Camera.Cruise.SmartSorting=", DVR_FIELD(CameraSettings, smart_sorting), kEnableDisableUpper),
    Decimal("Camera.Cruise.AutoPan.LeftLimit.Pan=", DVR_FIELD(CameraSettings, autopan_left_limit)),
    Decimal("Camera.Cruise.AutoPan.RightLimit.Pan=", DVR_FIELD(CameraSettings, autopan_right_limit)),
    Decimal("Camera.Cruise.AutoPan.Speed.Pan=", DVR_FIELD(CameraSettings, autopan_speed)),
    Entry("Camera.Cruise.Seq", kCruiseSequences),
    Decimal("Camera.Tracking.LimitP1=", DVR_FIELD(CameraSettings, tracking_limit_p1)),
    Decimal("Camera.Tracking.LimitP2=", DVR_FIELD(CameraSettings, tracking_limit_p2)),
    Decimal("Camera.Tracking.Time=", DVR_FIELD(CameraSettings, tracking_time)),
    Decimal("Camera.Detection.Sensitivity=", DVR_FIELD(CameraSettings, detection_sensitivity)),
    Decimal("Camera.Detection.LS=", DVR_FIELD(CameraSettings, detection_ls)),
    {.key = "Camera.Detection.MaskArea=", .reading = Reading::kHexInts, .field = DVR_FIELD(CameraSettings, detection_mask),
     .count = CAMERA_DETECTION_MASK_VALUES, .required = 1},
};
#undef DVR_CAMERA_PARAM_ROWS

}  // namespace

// The spans point at constants and stay valid for the life of the program. The section table of
// the reply reader stores these functions as pointers, so they must all keep the same signature.
std::span<const KeyRow> GeneralKeys() { return kGeneral; }
std::span<const KeyRow> AccountKeys() { return kAccount; }
std::span<const KeyRow> NetworkKeys() { return kNetwork; }
std::span<const KeyRow> NotificationKeys() { return kNotification; }
// Returns only the top-level rows; the timer and channel keys are reached through the groups that
// the entry rows point to.
std::span<const KeyRow> DvrKeys() { return kDvr; }
std::span<const KeyRow> VideoKeys() { return kVideo; }
std::span<const KeyRow> AudioKeys() { return kAudio; }
std::span<const KeyRow> PropertiesKeys() { return kProperties; }
std::span<const KeyRow> CameraKeys() { return kCamera; }
// Hands out the list that the account table itself uses, so a caller translating levels works with
// the same codes.
std::span<const WordCode> UserLevelWords() { return kUserLevels; }
std::span<const WordCode> LifetimeWords() { return kLifetimes; }

}  // namespace dvr::devconfig
