#include "reference/host/config_layouts.h"

#include <cstddef>

#include "config_commands.h"
#include "device_config.h"

namespace dvr::host {

namespace {

constexpr FieldSpec kSystemTimeFields[] = {
    DVR_FIELD_AS(SYSTEMTIME, wYear, "year", kUint16),         DVR_FIELD_AS(SYSTEMTIME, wMonth, "month", kUint16),
    DVR_FIELD_AS(SYSTEMTIME, wDayOfWeek, "day_of_week", kUint16), DVR_FIELD_AS(SYSTEMTIME, wDay, "day", kUint16),
    DVR_FIELD_AS(SYSTEMTIME, wHour, "hour", kUint16),         DVR_FIELD_AS(SYSTEMTIME, wMinute, "minute", kUint16),
    DVR_FIELD_AS(SYSTEMTIME, wSecond, "second", kUint16),
    DVR_FIELD_AS(SYSTEMTIME, wMilliseconds, "milliseconds", kUint16),
};

constexpr FieldSpec kMaskFields[] = {
    DVR_FIELD(DeviceConfigMasks, category_mask, kInt32),
    DVR_FIELD(DeviceConfigMasks, general_items, kInt32),
    DVR_FIELD(DeviceConfigMasks, notification_items, kInt32),
    DVR_FIELD(DeviceConfigMasks, network_address_items, kInt32),
    DVR_FIELD(DeviceConfigMasks, network_names_items, kInt32),
    DVR_FIELD(DeviceConfigMasks, mail_items, kInt32),
    DVR_FIELD(DeviceConfigMasks, ftp_items, kInt32),
    DVR_FIELD(DeviceConfigMasks, video_items, kInt32),
    DVR_FIELD(DeviceConfigMasks, recorder_miscellany_items, kInt32),
    DVR_FIELD(DeviceConfigMasks, recorder_recording_items, kInt32),
    DVR_FIELD(DeviceConfigMasks, recorder_timer_items, kInt32),
    DVR_FIELD(DeviceConfigMasks, recorder_interface_items, kInt32),
    DVR_FIELD(DeviceConfigMasks, recorder_display_items, kInt32),
    DVR_FIELD(DeviceConfigMasks, camera_picture_items, kInt32),
    DVR_FIELD(DeviceConfigMasks, camera_system_items, kInt32),
    DVR_FIELD(DeviceConfigMasks, camera_tracking_items, kInt32),
};
const RecordLayout kMasksLayout{"DeviceConfigMasks", sizeof(DeviceConfigMasks), kMaskFields};

constexpr FieldSpec kGeneralFields[] = {
    DVR_FIELD(GeneralSettings, turbo_step, kInt32),        DVR_TEXT(GeneralSettings, language),
    DVR_FIELD(GeneralSettings, maximum_log_count, kInt32), DVR_TEXT(GeneralSettings, default_language),
    DVR_TEXT(GeneralSettings, device_title),
};

constexpr FieldSpec kAccountUserFields[] = {
    DVR_TEXT(AccountUser, user_name),
    DVR_TEXT(AccountUser, password),
    DVR_FIELD(AccountUser, level, kInt32),
    DVR_FIELD(AccountUser, lifetime, kInt32),
};
const RecordLayout kAccountUserLayout{"AccountUser", sizeof(AccountUser), kAccountUserFields};

constexpr FieldSpec kAccountFields[] = {
    DVR_FIELD(AccountSettings, maximum_user_count, kInt32),
    DVR_FIELD(AccountSettings, user_count, kInt32),
    DVR_NAMED(DVR_RECORD(AccountSettings, users, kAccountUserLayout)),
};

constexpr FieldSpec kNetworkFields[] = {
    DVR_FIELD(NetworkSettings, boot_protocol, kInt32),
    DVR_TEXT(NetworkSettings, ip_address),
    DVR_TEXT(NetworkSettings, default_router),
    DVR_TEXT(NetworkSettings, subnet_mask),
    DVR_TEXT(NetworkSettings, dns_server_1),
    DVR_TEXT(NetworkSettings, dns_server_2),
    DVR_FIELD(NetworkSettings, web_port, kInt32),
    DVR_TEXT(NetworkSettings, pppoe_user_name),
    DVR_TEXT(NetworkSettings, pppoe_password),
    DVR_FIELD(NetworkSettings, dns_update_enabled, kFlag),
    DVR_TEXT(NetworkSettings, dns_update_user_name),
    DVR_TEXT(NetworkSettings, dns_update_password),
    DVR_TEXT(NetworkSettings, dns_update_domain),
    DVR_FIELD(NetworkSettings, dns_update_service, kInt32),
    DVR_TEXT(NetworkSettings, mail_sender),
    DVR_TEXT(NetworkSettings, mail_server),
    DVR_TEXT(NetworkSettings, mail_receivers),
    DVR_FIELD(NetworkSettings, mail_authentication_enabled, kFlag),
    DVR_TEXT(NetworkSettings, mail_authentication_user_name),
    DVR_TEXT(NetworkSettings, mail_authentication_password),
    DVR_TEXT(NetworkSettings, ftp_user_name),
    DVR_TEXT(NetworkSettings, ftp_password),
    DVR_FIELD(NetworkSettings, ftp_port, kInt32),
    DVR_TEXT(NetworkSettings, ftp_server),
    DVR_TEXT(NetworkSettings, ftp_directory),
    DVR_FIELD(NetworkSettings, time_zone_index, kInt32),
    DVR_FIELD(NetworkSettings, time_zone_offset_minutes, kInt32),
    DVR_FIELD(NetworkSettings, time_method, kInt32),
    DVR_TEXT(NetworkSettings, time_server_name),
    DVR_TEXT(NetworkSettings, mac_address),
};

constexpr FieldSpec kVideoFields[] = {
    DVR_FIELD(VideoSettings, input_count, kInt32),
    DVR_FIELD(VideoSettings, brightness, kInt32),
    DVR_FIELD(VideoSettings, contrast, kInt32),
    DVR_FIELD(VideoSettings, hue, kInt32),
    DVR_FIELD(VideoSettings, saturation, kInt32),
    DVR_FIELD(VideoSettings, video_system, kInt32),
    DVR_FIELD(VideoSettings, frame_rate_reported, kInt32),
    DVR_FIELD(VideoSettings, frame_rate_to_set, kInt32),
    DVR_FIELD(VideoSettings, stream_format, kInt32),
    DVR_FIELD(VideoSettings, jpeg_resolution, kInt32),
    DVR_TEXT(VideoSettings, jpeg_resolution_text),
    DVR_FIELD(VideoSettings, jpeg_quality, kInt32),
    DVR_TEXT(VideoSettings, jpeg_quality_text),
    DVR_FIELD(VideoSettings, mpeg4_resolution, kInt32),
    DVR_TEXT(VideoSettings, mpeg4_resolution_text),
    DVR_FIELD(VideoSettings, mpeg4_quality, kInt32),
    DVR_TEXT(VideoSettings, mpeg4_quality_text),
};

constexpr FieldSpec kNotificationFields[] = {
    DVR_FIELD(NotificationSettings, alarm_trigger, kFlag),
    DVR_FIELD(NotificationSettings, motion_trigger, kFlag),
    DVR_FIELD(NotificationSettings, trigger_duration, kInt32),
    DVR_FIELD(NotificationSettings, method, kUint8),
    DVR_FIELD(NotificationSettings, media_type, kUint8),
    DVR_FIELD(NotificationSettings, record_time, kInt32),
};

constexpr FieldSpec kAudioFields[] = {DVR_FIELD(AudioSettings, active_channel, kInt32)};
const RecordLayout kAudioSettingsLayout{"AudioSettings", sizeof(AudioSettings), kAudioFields};

constexpr FieldSpec kPropertiesFields[] = {
    DVR_TEXT(PropertiesSettings, boot_loader_version), DVR_TEXT(PropertiesSettings, kernel_version),
    DVR_TEXT(PropertiesSettings, application_version), DVR_TEXT(PropertiesSettings, xml_version),
    DVR_TEXT(PropertiesSettings, mcu_version),         DVR_TEXT(PropertiesSettings, firmware_version),
};

constexpr FieldSpec kTimerLineFields[] = {DVR_FIELD(TimerLine, values, kUint8)};
const RecordLayout kTimerLineLayout{"TimerLine", sizeof(TimerLine), kTimerLineFields};

constexpr FieldSpec kDvrCameraChannelFields[] = {
    DVR_FIELD(DvrCameraChannel, item_mask, kUint8),   DVR_TEXT(DvrCameraChannel, title),
    DVR_FIELD(DvrCameraChannel, brightness, kInt32),  DVR_FIELD(DvrCameraChannel, contrast, kInt32),
    DVR_FIELD(DvrCameraChannel, saturation, kInt32),  DVR_FIELD(DvrCameraChannel, hue, kInt32),
    DVR_FIELD(DvrCameraChannel, cover, kFlag),        DVR_FIELD(DvrCameraChannel, record, kFlag),
};
const RecordLayout kDvrCameraChannelLayout{"DvrCameraChannel", sizeof(DvrCameraChannel), kDvrCameraChannelFields};

constexpr FieldSpec kDvrDeviceChannelFields[] = {
    DVR_FIELD(DvrDeviceChannel, device_type, kInt32),
    DVR_FIELD(DvrDeviceChannel, ptz_address, kInt32),
    DVR_FIELD(DvrDeviceChannel, protocol, kUint8),
    DVR_FIELD(DvrDeviceChannel, baud_rate_index, kInt32),
};
const RecordLayout kDvrDeviceChannelLayout{"DvrDeviceChannel", sizeof(DvrDeviceChannel), kDvrDeviceChannelFields};

constexpr FieldSpec kDvrDetectionChannelFields[] = {
    DVR_FIELD(DvrDetectionChannel, detection_on, kFlag), DVR_FIELD(DvrDetectionChannel, ls, kInt32),
    DVR_FIELD(DvrDetectionChannel, ss, kInt32),          DVR_FIELD(DvrDetectionChannel, ts, kInt32),
    DVR_FIELD(DvrDetectionChannel, re, kInt32),          DVR_FIELD(DvrDetectionChannel, alarm_input, kUint8),
    DVR_FIELD(DvrDetectionChannel, mask, kInt32),
};
const RecordLayout kDvrDetectionChannelLayout{"DvrDetectionChannel", sizeof(DvrDetectionChannel),
                                              kDvrDetectionChannelFields};

constexpr FieldSpec kDvrFields[] = {
    DVR_FIELD(DvrSettings, motion_timer_enabled, kFlag),
    DVR_FIELD(DvrSettings, motion_timer_line_mask, kUint8),
    DVR_RECORD(DvrSettings, motion_timer_lines, kTimerLineLayout),
    DVR_FIELD(DvrSettings, record_timer_enabled, kFlag),
    DVR_FIELD(DvrSettings, record_timer_line_mask, kUint8),
    DVR_RECORD(DvrSettings, record_timer_lines, kTimerLineLayout),
    DVR_TEXT(DvrSettings, serial_type),
    DVR_TEXT(DvrSettings, interface_baud_rate),
    DVR_TEXT(DvrSettings, host_id),
    DVR_FIELD(DvrSettings, external_io, kFlag),
    DVR_FIELD(DvrSettings, buzzer, kFlag),
    DVR_FIELD(DvrSettings, buzzer_on_motion, kFlag),
    DVR_FIELD(DvrSettings, buzzer_on_alarm, kFlag),
    DVR_FIELD(DvrSettings, buzzer_on_disk_nearly_full, kFlag),
    DVR_FIELD(DvrSettings, buzzer_on_video_loss, kFlag),
    DVR_FIELD(DvrSettings, buzzer_on_key_input, kFlag),
    DVR_FIELD(DvrSettings, buzzer_duration, kInt32),
    DVR_FIELD(DvrSettings, video_system, kUint8),
    DVR_FIELD(DvrSettings, current_disk_number, kInt32),
    DVR_FIELD(DvrSettings, daylight_saving, kFlag),
    DVR_TEXT(DvrSettings, daylight_start),
    DVR_TEXT(DvrSettings, daylight_end),
    DVR_TEXT(DvrSettings, daylight_adjust_time),
    DVR_FIELD(DvrSettings, menu_timeout, kInt32),
    DVR_FIELD(DvrSettings, auto_key_lock, kInt32),
    DVR_FIELD(DvrSettings, de_interlace, kFlag),
    DVR_FIELD(DvrSettings, date_format, kInt32),
    DVR_FIELD(DvrSettings, motion_duration, kInt32),
    DVR_FIELD(DvrSettings, event_duration, kInt32),
    DVR_RECORD(DvrSettings, camera_channels, kDvrCameraChannelLayout),
    DVR_FIELD(DvrSettings, device_channel_to_send, kInt32),
    DVR_FIELD(DvrSettings, device_item_mask, kUint8),
    DVR_RECORD(DvrSettings, device_channels, kDvrDeviceChannelLayout),
    DVR_FIELD(DvrSettings, detection_channel_to_send, kInt32),
    DVR_FIELD(DvrSettings, detection_item_mask, kUint8),
    DVR_RECORD(DvrSettings, detection_channels, kDvrDetectionChannelLayout),
    DVR_FIELD(DvrSettings, search_list_maximum, kInt32),
    DVR_FIELD(DvrSettings, image_size, kUint8),
    DVR_TEXT(DvrSettings, image_size_text),
    DVR_FIELD(DvrSettings, manual_record_rate, kInt32),
    DVR_FIELD(DvrSettings, event_record_rate, kInt32),
    DVR_FIELD(DvrSettings, timer_record_rate, kInt32),
    DVR_FIELD(DvrSettings, quality, kUint8),
    DVR_TEXT(DvrSettings, quality_text),
    DVR_FIELD(DvrSettings, manual_record, kFlag),
    DVR_FIELD(DvrSettings, event_record, kFlag),
    DVR_FIELD(DvrSettings, timer_record, kFlag),
    DVR_FIELD(DvrSettings, group_fix, kUint8),
    DVR_FIELD(DvrSettings, overwrite, kFlag),
    DVR_FIELD(DvrSettings, pre_alarm_record, kFlag),
    DVR_FIELD(DvrSettings, full_screen_sequence_duration, kInt32),
    DVR_FIELD(DvrSettings, quad_sequence_duration, kInt32),
    DVR_FIELD(DvrSettings, call_monitor_duration, kInt32),
    DVR_FIELD(DvrSettings, title_display, kFlag),
    DVR_FIELD(DvrSettings, event_display, kFlag),
    DVR_FIELD(DvrSettings, quick_status, kFlag),
};

constexpr FieldSpec kCameraParamFields[] = {
    DVR_FIELD(CameraParam, value, kInt32),
    DVR_FIELD(CameraParam, default_value, kInt32),
    DVR_FIELD(CameraParam, maximum, kInt32),
    DVR_FIELD(CameraParam, minimum, kInt32),
};
const RecordLayout kCameraParamLayout{"CameraParam", sizeof(CameraParam), kCameraParamFields};

// The name comes first: preset lists show the entries that have one.
constexpr FieldSpec kPresetEntryFields[] = {
    DVR_TEXT(PresetEntry, name),          DVR_FIELD(PresetEntry, number, kInt32), DVR_FIELD(PresetEntry, pan, kInt32),
    DVR_FIELD(PresetEntry, tilt, kInt32), DVR_FIELD(PresetEntry, zoom, kInt32),   DVR_FIELD(PresetEntry, focus, kInt32),
};

constexpr FieldSpec kCruiseAnchorFields[] = {
    DVR_FIELD(CruiseAnchor, anchor_number, kInt32), DVR_FIELD(CruiseAnchor, preset_number, kInt32),
    DVR_FIELD(CruiseAnchor, dwell_time, kInt32),    DVR_FIELD(CruiseAnchor, pan_speed, kInt32),
    DVR_FIELD(CruiseAnchor, tilt_speed, kInt32),    DVR_FIELD(CruiseAnchor, zoom_speed, kInt32),
    DVR_FIELD(CruiseAnchor, focus_speed, kInt32),
};
const RecordLayout kCruiseAnchorLayout{"CruiseAnchor", sizeof(CruiseAnchor), kCruiseAnchorFields};

constexpr FieldSpec kCruiseSequenceFields[] = {
    DVR_FIELD(CruiseSequence, name_changed, kInt32),
    DVR_TEXT(CruiseSequence, name),
    DVR_FIELD(CruiseSequence, anchor_count, kInt32),
    DVR_TEXT(CruiseSequence, anchor_order_text),
    DVR_UNTIL_ZERO(DVR_FIELD(CruiseSequence, anchor_order, kUint8)),
    DVR_FIELD(CruiseSequence, anchor_fill_index, kInt32),
    DVR_FIELD(CruiseSequence, last_anchor_number, kInt32),
    DVR_COUNTED(DVR_RECORD(CruiseSequence, anchors, kCruiseAnchorLayout), CruiseSequence, anchor_count),
};
const RecordLayout kCruiseSequenceLayout{"CruiseSequence", sizeof(CruiseSequence), kCruiseSequenceFields};

constexpr FieldSpec kCameraFields[] = {
    DVR_TEXT(CameraSettings, title),
    DVR_FIELD(CameraSettings, display, kUint8),
    DVR_TEXT(CameraSettings, position),
    DVR_FIELD(CameraSettings, camera_id, kInt32),
    DVR_FIELD(CameraSettings, tilt_up_limit, kFlag),
    DVR_FIELD(CameraSettings, local_control, kFlag),
    DVR_TEXT(CameraSettings, turbo_step),
    DVR_TEXT(CameraSettings, baud_rate),
    DVR_FIELD(CameraSettings, pan_speed, kInt32),
    DVR_FIELD(CameraSettings, tilt_speed, kInt32),
    DVR_FIELD(CameraSettings, zoom_speed, kInt32),
    DVR_FIELD(CameraSettings, focus_speed, kInt32),
    DVR_FIELD(CameraSettings, exposure_limits, kInt32),
    DVR_RECORD(CameraSettings, mirror, kCameraParamLayout),
    DVR_RECORD(CameraSettings, back_light, kCameraParamLayout),
    DVR_RECORD(CameraSettings, brightness, kCameraParamLayout),
    DVR_RECORD(CameraSettings, colour, kCameraParamLayout),
    DVR_RECORD(CameraSettings, agc, kCameraParamLayout),
    DVR_RECORD(CameraSettings, sharpness, kCameraParamLayout),
    DVR_RECORD(CameraSettings, white_balance, kCameraParamLayout),
    DVR_RECORD(CameraSettings, shutter, kCameraParamLayout),
    DVR_RECORD(CameraSettings, iris, kCameraParamLayout),
    DVR_RECORD(CameraSettings, auto_focus, kCameraParamLayout),
    DVR_FIELD(CameraSettings, preset_count, kInt32),
    DVR_FIELD(CameraSettings, preset_fill_index, kInt32),
    DVR_FIELD(CameraSettings, last_preset_number, kInt32),
    DVR_COUNTED(DVR_RECORD(CameraSettings, presets, kPresetEntryLayout), CameraSettings, preset_count),
    DVR_FIELD(CameraSettings, cruise_item_mask, kUint8),
    DVR_FIELD(CameraSettings, cruise_mode, kUint8),
    DVR_FIELD(CameraSettings, active_sequence, kInt32),
    DVR_FIELD(CameraSettings, smart_sorting, kInt32),
    DVR_FIELD(CameraSettings, autopan_left_limit, kInt32),
    DVR_FIELD(CameraSettings, autopan_right_limit, kInt32),
    DVR_FIELD(CameraSettings, autopan_speed, kInt32),
    DVR_RECORD(CameraSettings, cruise_sequences, kCruiseSequenceLayout),
    DVR_FIELD(CameraSettings, tracking_limit_p1, kInt32),
    DVR_FIELD(CameraSettings, tracking_limit_p2, kInt32),
    DVR_FIELD(CameraSettings, tracking_time, kInt32),
    DVR_FIELD(CameraSettings, detection_item_mask, kUint8),
    DVR_FIELD(CameraSettings, detection_sensitivity, kInt32),
    DVR_FIELD(CameraSettings, detection_ls, kInt32),
    DVR_FIELD(CameraSettings, detection_mask, kInt32),
};

constexpr FieldSpec kDeviceConfigFields[] = {
    DVR_RECORD(DeviceConfig, masks, kMasksLayout),
    DVR_RECORD(DeviceConfig, general, kGeneralSettingsLayout),
    DVR_RECORD(DeviceConfig, account, kAccountSettingsLayout),
    DVR_RECORD(DeviceConfig, network, kNetworkSettingsLayout),
    DVR_RECORD(DeviceConfig, video, kVideoSettingsLayout),
    DVR_RECORD(DeviceConfig, notification, kNotificationSettingsLayout),
    DVR_RECORD(DeviceConfig, audio, kAudioSettingsLayout),
    DVR_RECORD(DeviceConfig, dvr, kDvrSettingsLayout),
    DVR_RECORD(DeviceConfig, properties, kPropertiesSettingsLayout),
    DVR_RECORD(DeviceConfig, camera, kCameraSettingsLayout),
};

constexpr FieldSpec kOnlineUserFields[] = {
    DVR_TEXT(OnlineUser, user_name),
    DVR_TEXT(OnlineUser, address),
    DVR_FIELD(OnlineUser, level, kInt32),
    DVR_FIELD(OnlineUser, media, kInt32),
};
const RecordLayout kOnlineUserLayout{"OnlineUser", sizeof(OnlineUser), kOnlineUserFields};

constexpr FieldSpec kOnlineUserListFields[] = {
    DVR_FIELD(OnlineUserList, count, kInt32),
    DVR_COUNTED(DVR_RECORD(OnlineUserList, users, kOnlineUserLayout), OnlineUserList, count),
};

constexpr FieldSpec kEventLogEntryFields[] = {
    DVR_FIELD(EventLogEntry, first_number, kInt32), DVR_FIELD(EventLogEntry, second_number, kInt32),
    DVR_RECORD(EventLogEntry, time, kSystemTimeLayout), DVR_FIELD(EventLogEntry, third_number, kInt32),
    DVR_TEXT(EventLogEntry, text),
};
const RecordLayout kEventLogEntryLayout{"EventLogEntry", sizeof(EventLogEntry), kEventLogEntryFields};

constexpr FieldSpec kEventLogListFields[] = {
    DVR_FIELD(EventLogList, count, kInt32),
    DVR_COUNTED(DVR_RECORD(EventLogList, entries, kEventLogEntryLayout), EventLogList, count),
};

constexpr FieldSpec kSearchListNodeFields[] = {
    DVR_TEXT(SearchListNode, name),
    DVR_FIELD(SearchListNode, number, kInt32),
    DVR_RECORD(SearchListNode, time, kSystemTimeLayout),
};
const RecordLayout kSearchListNodeLayout{"SearchListNode", sizeof(SearchListNode), kSearchListNodeFields};

constexpr FieldSpec kDiskInfoFields[] = {
    DVR_FIELD(DiskInfo, active_disk, kInt32),
    DVR_COUNTED(DVR_FIELD(DiskInfo, disks, kInt32), DiskInfo, disk_count),
    DVR_FIELD(DiskInfo, disk_count, kInt32),
    DVR_FIELD(DiskInfo, search_entry_count, kInt32),
    FieldSpec{"search_list", offsetof(DiskInfo, first_node), FieldKind::kSearchList, sizeof(SearchListNode*), 1,
              &kSearchListNodeLayout},
};

constexpr FieldSpec kPtzLimitsFields[] = {
    DVR_FIELD(PtzLimits, pan_left, kInt32),  DVR_FIELD(PtzLimits, pan_right, kInt32),
    DVR_FIELD(PtzLimits, tilt_up, kInt32),   DVR_FIELD(PtzLimits, tilt_down, kInt32),
    DVR_FIELD(PtzLimits, zoom_wide, kInt32), DVR_FIELD(PtzLimits, zoom_tele, kInt32),
};

constexpr FieldSpec kPtzLocationFields[] = {
    DVR_FIELD(PtzLocation, pan, kInt32),
    DVR_FIELD(PtzLocation, tilt, kInt32),
    DVR_FIELD(PtzLocation, zoom, kInt32),
    DVR_FIELD(PtzLocation, focus, kInt32),
};

constexpr FieldSpec kPresetListFields[] = {DVR_NAMED(DVR_RECORD(PresetList, entries, kPresetEntryLayout))};

constexpr FieldSpec kLoginInfoFields[] = {
    DVR_TEXT(LoginInfo, firmware_version),
    DVR_FIELD(LoginInfo, device_type, kUint16),
    DVR_TEXT(LoginInfo, stream_format),
};

constexpr FieldSpec kRemoteTargetFields[] = {
    DVR_TEXT(RemoteTarget, user_name),      DVR_TEXT(RemoteTarget, password),
    DVR_TEXT(RemoteTarget, address),        DVR_TEXT(RemoteTarget, port_text),
    DVR_TEXT(RemoteTarget, search_command), DVR_FIELD(RemoteTarget, disk_number, kInt32),
    DVR_FIELD(RemoteTarget, list_number, kInt32),
};

constexpr FieldSpec kHotPointFields[] = {
    DVR_FIELD(HotPointRequest, image_width, kInt32), DVR_FIELD(HotPointRequest, image_height, kInt32),
    DVR_FIELD(HotPointRequest, zoom_width, kInt32),  DVR_FIELD(HotPointRequest, point_x, kInt32),
    DVR_FIELD(HotPointRequest, point_y, kInt32),     DVR_FIELD(HotPointRequest, zoom_direction, kInt32),
    DVR_FIELD(HotPointRequest, channel, kInt32),
};

constexpr FieldSpec kSerialPtzFields[] = {
    DVR_FIELD(SerialPtzRequest, channel, kInt32),
    DVR_FIELD(SerialPtzRequest, speed, kInt32),
    DVR_FIELD(SerialPtzRequest, command, kInt32),
    DVR_FIELD(SerialPtzRequest, mode, kUint8),
};

constexpr FieldSpec kImageAdjustFields[] = {
    DVR_FIELD(ImageAdjustRequest, channel, kInt32),  DVR_FIELD(ImageAdjustRequest, brightness, kInt32),
    DVR_FIELD(ImageAdjustRequest, contrast, kInt32), DVR_FIELD(ImageAdjustRequest, hue, kInt32),
    DVR_FIELD(ImageAdjustRequest, saturation, kInt32),
};

constexpr FieldSpec kUserRequestFields[] = {
    DVR_TEXT(UserRequest, user_name),
    DVR_TEXT(UserRequest, password),
    DVR_TEXT(UserRequest, group),
    DVR_TEXT(UserRequest, lifetime),
};

constexpr FieldSpec kSntpFields[] = {
    DVR_FIELD(SntpRequest, time_zone_index, kInt32),
    DVR_FIELD(SntpRequest, time_zone_offset_minutes, kInt32),
    DVR_TEXT(SntpRequest, server_name),
};

constexpr FieldSpec kAnchorFields[] = {
    DVR_FIELD(AnchorRequest, sequence, kInt32),   DVR_FIELD(AnchorRequest, anchor_number, kInt32),
    DVR_FIELD(AnchorRequest, preset_number, kInt32), DVR_FIELD(AnchorRequest, dwell_time, kInt32),
    DVR_FIELD(AnchorRequest, pan_speed, kInt32),  DVR_FIELD(AnchorRequest, tilt_speed, kInt32),
    DVR_FIELD(AnchorRequest, zoom_speed, kInt32), DVR_FIELD(AnchorRequest, speed_count, kInt32),
};

// The records that are one int32, by what the number is.
constexpr FieldSpec kSequenceNumberFields[] = {{"sequence", 0, FieldKind::kInt32, sizeof(int32_t)}};
constexpr FieldSpec kCalibrationStepFields[] = {{"step", 0, FieldKind::kInt32, sizeof(int32_t)}};
constexpr FieldSpec kSerialCommandIndexFields[] = {{"command", 0, FieldKind::kInt32, sizeof(int32_t)}};
constexpr FieldSpec kChannelNumberFields[] = {{"channel", 0, FieldKind::kInt32, sizeof(int32_t)}};
constexpr FieldSpec kMaximumUserCountFields[] = {{"maximum_user_count", 0, FieldKind::kInt32, sizeof(int32_t)}};

}  // namespace

const RecordLayout kSystemTimeLayout{"SYSTEMTIME", sizeof(SYSTEMTIME), kSystemTimeFields};
const RecordLayout kGeneralSettingsLayout{"GeneralSettings", sizeof(GeneralSettings), kGeneralFields};
const RecordLayout kAccountSettingsLayout{"AccountSettings", sizeof(AccountSettings), kAccountFields};
const RecordLayout kNetworkSettingsLayout{"NetworkSettings", sizeof(NetworkSettings), kNetworkFields};
const RecordLayout kVideoSettingsLayout{"VideoSettings", sizeof(VideoSettings), kVideoFields};
const RecordLayout kNotificationSettingsLayout{"NotificationSettings", sizeof(NotificationSettings),
                                               kNotificationFields};
const RecordLayout kPropertiesSettingsLayout{"PropertiesSettings", sizeof(PropertiesSettings), kPropertiesFields};
const RecordLayout kDvrSettingsLayout{"DvrSettings", sizeof(DvrSettings), kDvrFields};
const RecordLayout kPresetEntryLayout{"PresetEntry", sizeof(PresetEntry), kPresetEntryFields};
const RecordLayout kCameraSettingsLayout{"CameraSettings", sizeof(CameraSettings), kCameraFields};
const RecordLayout kDeviceConfigLayout{"DeviceConfig", sizeof(DeviceConfig), kDeviceConfigFields};

const RecordLayout kOnlineUserListLayout{"OnlineUserList", sizeof(OnlineUserList), kOnlineUserListFields};
const RecordLayout kEventLogListLayout{"EventLogList", sizeof(EventLogList), kEventLogListFields};
const RecordLayout kDiskInfoLayout{"DiskInfo", sizeof(DiskInfo), kDiskInfoFields};
const RecordLayout kPtzLimitsLayout{"PtzLimits", sizeof(PtzLimits), kPtzLimitsFields};
const RecordLayout kPtzLocationLayout{"PtzLocation", sizeof(PtzLocation), kPtzLocationFields};
const RecordLayout kPresetListLayout{"PresetList", sizeof(PresetList), kPresetListFields};
const RecordLayout kLoginInfoLayout{"LoginInfo", sizeof(LoginInfo), kLoginInfoFields};

const RecordLayout kRemoteTargetLayout{"RemoteTarget", sizeof(RemoteTarget), kRemoteTargetFields};
const RecordLayout kSequenceNumberLayout{"sequence number", sizeof(int32_t), kSequenceNumberFields};

const RecordLayout kHotPointRequestLayout{"HotPointRequest", sizeof(HotPointRequest), kHotPointFields};
const RecordLayout kSerialPtzRequestLayout{"SerialPtzRequest", sizeof(SerialPtzRequest), kSerialPtzFields};
const RecordLayout kImageAdjustRequestLayout{"ImageAdjustRequest", sizeof(ImageAdjustRequest), kImageAdjustFields};
const RecordLayout kUserRequestLayout{"UserRequest", sizeof(UserRequest), kUserRequestFields};
const RecordLayout kSntpRequestLayout{"SntpRequest", sizeof(SntpRequest), kSntpFields};
const RecordLayout kAnchorRequestLayout{"AnchorRequest", sizeof(AnchorRequest), kAnchorFields};
const RecordLayout kCalibrationStepLayout{"calibration step", sizeof(int32_t), kCalibrationStepFields};
const RecordLayout kSerialCommandIndexLayout{"serial command index", sizeof(int32_t), kSerialCommandIndexFields};
const RecordLayout kChannelNumberLayout{"channel number", sizeof(int32_t), kChannelNumberFields};
const RecordLayout kAudioChannelLayout{"audio channel", sizeof(int32_t), kChannelNumberFields};
const RecordLayout kMaximumUserCountLayout{"maximum user count", sizeof(int32_t), kMaximumUserCountFields};

}  // namespace dvr::host
