/* The complete configuration of a device as GetDeviceConfig reads it and
 * SetDeviceConfig writes it: DeviceConfig, its mask header and its nine
 * sections. A single-category query fills one section passed as a record of
 * its own with the same layout. No addresses: the same layout on every
 * target. Offsets in the comments are bytes; texts are NUL-terminated and a
 * longer reply value is cut to the field's width minus one. */
#ifndef DVR_DEVICE_CONFIG_H
#define DVR_DEVICE_CONFIG_H

#include "device_settings.h"
#include "dvr_types.h"

/* Field widths, each including the terminating NUL, and counts. */
#define CONFIG_TEXT_FIELD 32
#define CONFIG_ADDRESS_FIELD 20
#define CONFIG_MAIL_SENDER_FIELD 64
/* One text holds the whole receiver list, so its 1023 usable characters are shared by the
   addresses and whatever separates them. This field takes up almost half of NetworkSettings. */
#define CONFIG_MAIL_RECEIVERS_FIELD 1024
#define CONFIG_FTP_PATH_FIELD 256
#define CONFIG_VIDEO_WORD_FIELD 16
/* Seven characters and the NUL: an eight-character version such as "1.10.345" is kept as
   "1.10.34", so two long versions that differ at the end can compare equal. */
#define CONFIG_VERSION_FIELD 8
#define CONFIG_FIRMWARE_VERSION_FIELD 128
/* Sets the size of AccountSettings: 40 bytes before the array plus 10 * 72 gives 760. Raising it
   moves the sections behind the account section in DeviceConfig. */
#define CONFIG_ACCOUNT_USERS 10              /* users User1..User10 */
/* One less than the 16 category bits, because the channel titles category keeps its item bits in
   the channels and has no mask in the header. */
#define CONFIG_ITEM_MASKS 15

/* Category bits of DeviceConfigMasks.category_mask. */
enum {
  /* The values are single bits so that categories can be combined: addresses and mail together are
     0x0004 | 0x0010 = 0x0014. The network section is split over four of these bits, while the
     account, audio and properties sections have none. */
  CONFIG_CATEGORY_GENERAL = 0x0001,
  CONFIG_CATEGORY_NOTIFICATION = 0x0002,
  CONFIG_CATEGORY_NETWORK_ADDRESS = 0x0004,
  CONFIG_CATEGORY_NETWORK_NAMES = 0x0008,
  CONFIG_CATEGORY_MAIL = 0x0010,
  CONFIG_CATEGORY_FTP = 0x0020,
  CONFIG_CATEGORY_VIDEO = 0x0040,
  CONFIG_CATEGORY_RECORDER_MISCELLANY = 0x0080,
  /* This bit breaks the parallel between bits and item masks. Up to bit 7 the mask of bit k lies
     at byte 4 * (k + 1), for example bit 7 at 32; from bit 9 on it lies at 4 * k, so bit 9 is at
     36 and bit 15 at 60. */
  CONFIG_CATEGORY_RECORDER_CHANNEL_TITLES = 0x0100, /* item bits in DvrCameraChannel.item_mask */
  CONFIG_CATEGORY_RECORDER_RECORDING = 0x0200,
  CONFIG_CATEGORY_RECORDER_TIMERS = 0x0400,
  CONFIG_CATEGORY_RECORDER_INTERFACE = 0x0800,
  CONFIG_CATEGORY_RECORDER_DISPLAY = 0x1000,
  CONFIG_CATEGORY_CAMERA_PICTURE = 0x2000,
  CONFIG_CATEGORY_CAMERA_SYSTEM = 0x4000,
  /* Bit 15 is the last one in use. category_mask is 32 bits wide, so the value stays positive
     there; in a signed 16-bit variable it would not. */
  CONFIG_CATEGORY_CAMERA_TRACKING = 0x8000
};

/* Item bits of each item mask, by group. */
enum { CONFIG_GENERAL_DEVICE_TITLE = 0x01 };
/* The bits follow the order of the fields in NotificationSettings. The six together are 0x3F. */
enum {
  CONFIG_NOTIFICATION_ALARM_TRIGGER = 0x01,
  CONFIG_NOTIFICATION_MOTION_TRIGGER = 0x02,
  CONFIG_NOTIFICATION_TRIGGER_DURATION = 0x04,
  CONFIG_NOTIFICATION_METHOD = 0x08,
  CONFIG_NOTIFICATION_MEDIA_TYPE = 0x10,
  CONFIG_NOTIFICATION_RECORD_TIME = 0x20
};
/* These cover the start of NetworkSettings except the two DNS servers, which lie between
   subnet_mask and web_port but belong to the names group below. */
enum {
  CONFIG_ADDRESS_BOOT_PROTOCOL = 0x01,
  CONFIG_ADDRESS_IP_ADDRESS = 0x02,
  CONFIG_ADDRESS_DEFAULT_ROUTER = 0x04,
  CONFIG_ADDRESS_SUBNET_MASK = 0x08,
  CONFIG_ADDRESS_WEB_PORT = 0x10,
  CONFIG_ADDRESS_PPPOE_USER_NAME = 0x20,
  CONFIG_ADDRESS_PPPOE_PASSWORD = 0x40
};
/* The fields of this group are not contiguous: the DNS servers are at 64 to 103 and the update
   fields at 172 to 275, with the web port and PPPoE fields of the address group between them.
   Copying the group as one block would carry those along. */
enum {
  CONFIG_NAMES_DNS_SERVER_1 = 0x01,
  CONFIG_NAMES_DNS_SERVER_2 = 0x02,
  CONFIG_NAMES_DNS_UPDATE_ENABLED = 0x04,
  CONFIG_NAMES_DNS_UPDATE_USER_NAME = 0x08,
  CONFIG_NAMES_DNS_UPDATE_PASSWORD = 0x10,
  CONFIG_NAMES_DNS_UPDATE_DOMAIN = 0x20,
  CONFIG_NAMES_DNS_UPDATE_SERVICE = 0x40
};
/* Bit order is not field order here: the server has the first bit, yet mail_sender comes first in
   the record, and the receivers have the last bit although they are stored third. Pair bits and
   fields by name, not by position. */
enum {
  CONFIG_MAIL_SERVER = 0x01,
  CONFIG_MAIL_SENDER = 0x02,
  CONFIG_MAIL_AUTHENTICATION_ENABLED = 0x04,
  CONFIG_MAIL_AUTHENTICATION_USER_NAME = 0x08,
  CONFIG_MAIL_AUTHENTICATION_PASSWORD = 0x10,
  CONFIG_MAIL_RECEIVERS = 0x20
};
enum {
  CONFIG_FTP_USER_NAME = 0x01,
  CONFIG_FTP_PASSWORD = 0x02,
  CONFIG_FTP_PORT = 0x04,
  CONFIG_FTP_SERVER = 0x08,
  CONFIG_FTP_DIRECTORY = 0x10
};
/* The picture values brightness, contrast, hue and saturation have no bit in this group. Exposure
   limits have a bit but no field in VideoSettings; the field of that name is
   CameraSettings.exposure_limits. */
enum {
  CONFIG_VIDEO_JPEG_RESOLUTION = 0x01,
  CONFIG_VIDEO_JPEG_QUALITY = 0x02,
  CONFIG_VIDEO_MPEG4_RESOLUTION = 0x04,
  CONFIG_VIDEO_MPEG4_QUALITY = 0x08,
  CONFIG_VIDEO_FRAME_RATE = 0x10,
  CONFIG_VIDEO_STREAM_FORMAT = 0x20,
  CONFIG_VIDEO_EXPOSURE_LIMITS = 0x40,
  CONFIG_VIDEO_SYSTEM = 0x80
};
/* Ten items, so a mask of this group does not fit in a byte. The bits of different groups share
   values, and a constant is meaningful with its own mask alone: CONFIG_VIDEO_SYSTEM (0x80) put
   into this mask would select the automatic key lock, not the video system, which is 0x002 here. */
enum {
  CONFIG_MISCELLANY_HOST_ID = 0x001,
  CONFIG_MISCELLANY_VIDEO_SYSTEM = 0x002,
  CONFIG_MISCELLANY_DE_INTERLACE = 0x004,
  CONFIG_MISCELLANY_DAYLIGHT_SAVING = 0x008,
  CONFIG_MISCELLANY_ADJUST_TIME = 0x010,
  CONFIG_MISCELLANY_DAYLIGHT_START = 0x020,
  CONFIG_MISCELLANY_DAYLIGHT_END = 0x040,
  CONFIG_MISCELLANY_AUTO_KEY_LOCK = 0x080,
  CONFIG_MISCELLANY_SERIAL_TYPE = 0x100,
  CONFIG_MISCELLANY_BAUD_RATE = 0x200
};
/* Manual, event and timer recording have two bits apiece, one for the switch and one for the rate,
   so either can be changed without the other. Image size and quality go out as the texts in
   DvrSettings, so those texts must be filled when their bits are set. */
enum {
  CONFIG_RECORDING_IMAGE_SIZE = 0x001,
  CONFIG_RECORDING_QUALITY = 0x002,
  CONFIG_RECORDING_PRE_ALARM = 0x004,
  CONFIG_RECORDING_OVERWRITE = 0x008,
  CONFIG_RECORDING_MANUAL = 0x010,
  CONFIG_RECORDING_MANUAL_RATE = 0x020,
  CONFIG_RECORDING_EVENT = 0x040,
  CONFIG_RECORDING_EVENT_RATE = 0x080,
  CONFIG_RECORDING_TIMER = 0x100,
  CONFIG_RECORDING_TIMER_RATE = 0x200,
  CONFIG_RECORDING_GROUP_FIX = 0x400
};
/* These select the two enable switches. The timer lines themselves are chosen by
   motion_timer_line_mask and record_timer_line_mask in DvrSettings, one bit for each line. */
enum { CONFIG_TIMERS_RECORD_ENABLE = 0x01, CONFIG_TIMERS_MOTION_ENABLE = 0x02 };
/* The buzzer switch for a nearly full disk, which DvrSettings also holds, has no bit in this
   group. */
enum {
  CONFIG_INTERFACE_EXTERNAL_IO = 0x01,
  CONFIG_INTERFACE_BUZZER = 0x02,
  CONFIG_INTERFACE_BUZZER_ON_MOTION = 0x04,
  CONFIG_INTERFACE_BUZZER_ON_ALARM = 0x08,
  CONFIG_INTERFACE_BUZZER_ON_VIDEO_LOSS = 0x10,
  CONFIG_INTERFACE_BUZZER_ON_KEY_INPUT = 0x20,
  CONFIG_INTERFACE_BUZZER_DURATION = 0x40
};
enum {
  CONFIG_DISPLAY_TITLE = 0x01,
  CONFIG_DISPLAY_EVENT = 0x02,
  CONFIG_DISPLAY_QUICK_STATUS = 0x04,
  CONFIG_DISPLAY_FULL_SCREEN_SEQUENCE = 0x08,
  CONFIG_DISPLAY_QUAD_SEQUENCE = 0x10,
  CONFIG_DISPLAY_CALL_MONITOR = 0x20,
  CONFIG_DISPLAY_DATE_FORMAT = 0x40
};
/* Ten bits for the ten CameraParam fields of CameraSettings, in another order. Bit 0x040, the
   seventh, is the iris, while the seventh CameraParam is white_balance, so an index cannot be
   turned into a bit by shifting. */
enum {
  CONFIG_PICTURE_BACK_LIGHT = 0x001,
  CONFIG_PICTURE_MIRROR = 0x002,
  CONFIG_PICTURE_COLOUR = 0x004,
  CONFIG_PICTURE_BRIGHTNESS = 0x008,
  CONFIG_PICTURE_AGC = 0x010,
  CONFIG_PICTURE_SHARPNESS = 0x020,
  CONFIG_PICTURE_IRIS = 0x040,
  CONFIG_PICTURE_WHITE_BALANCE = 0x080,
  CONFIG_PICTURE_SHUTTER = 0x100,
  CONFIG_PICTURE_AUTO_FOCUS = 0x200
};
/* The eleven bits together are 0x7FF. The word SYSTEM in these names means the camera system
   group; CONFIG_VIDEO_SYSTEM and CONFIG_MISCELLANY_VIDEO_SYSTEM belong to other masks. */
enum {
  CONFIG_SYSTEM_DISPLAY = 0x001,
  CONFIG_SYSTEM_POSITION = 0x002,
  CONFIG_SYSTEM_ID = 0x004,
  CONFIG_SYSTEM_TURBO_STEP = 0x008,
  CONFIG_SYSTEM_BAUD_RATE = 0x010,
  CONFIG_SYSTEM_LOCAL_CONTROL = 0x020,
  CONFIG_SYSTEM_TILT_UP_LIMIT = 0x040,
  CONFIG_SYSTEM_PAN_SPEED = 0x080,
  CONFIG_SYSTEM_TILT_SPEED = 0x100,
  CONFIG_SYSTEM_ZOOM_SPEED = 0x200,
  CONFIG_SYSTEM_FOCUS_SPEED = 0x400
};
enum { CONFIG_TRACKING_LIMIT_P1 = 0x01, CONFIG_TRACKING_LIMIT_P2 = 0x02, CONFIG_TRACKING_TIME = 0x04 };

/* The mask header (64 bytes): read only by SetDeviceConfig type 1, never
 * written by a reply. */
typedef struct DeviceConfigMasks {
  /* Selection has two levels: the mail server, for example, is named by CONFIG_CATEGORY_MAIL
     (0x0010) here and CONFIG_MAIL_SERVER (0x01) in mail_items. Since replies leave this header
     alone, a record that was just queried still has whatever masks the caller put there, and they
     must be set before a type 1 call. */
  int32_t category_mask;                        /* 0: CONFIG_CATEGORY_* */
  int32_t general_items;                        /* 4 */
  int32_t notification_items;                   /* 8 */
  int32_t network_address_items;                /* 12 */
  int32_t network_names_items;                  /* 16 */
  int32_t mail_items;                           /* 20 */
  int32_t ftp_items;                            /* 24 */
  int32_t video_items;                          /* 28 */
  int32_t recorder_miscellany_items;            /* 32 */
  int32_t recorder_recording_items;             /* 36 */
  int32_t recorder_timer_items;                 /* 40 */
  int32_t recorder_interface_items;             /* 44 */
  int32_t recorder_display_items;               /* 48 */
  int32_t camera_picture_items;                 /* 52 */
  int32_t camera_system_items;                  /* 56 */
  int32_t camera_tracking_items;                /* 60 */
} DeviceConfigMasks;
/* 4 + 4 * 15 = 64, which is also where the first section starts in DeviceConfig. A further item
   mask has to raise CONFIG_ITEM_MASKS and moves the nine sections by four bytes. */
DVR_CHECK_SIZE(DeviceConfigMasks, 4 + 4 * CONFIG_ITEM_MASKS);
/* The size alone would not reveal two exchanged masks, because the fields are equally wide and the
   total stays 64. The offsets pin down the order as well. */
DVR_CHECK_OFFSET(DeviceConfigMasks, general_items, 4);
DVR_CHECK_OFFSET(DeviceConfigMasks, notification_items, 8);
DVR_CHECK_OFFSET(DeviceConfigMasks, network_address_items, 12);
DVR_CHECK_OFFSET(DeviceConfigMasks, network_names_items, 16);
DVR_CHECK_OFFSET(DeviceConfigMasks, mail_items, 20);
DVR_CHECK_OFFSET(DeviceConfigMasks, ftp_items, 24);
DVR_CHECK_OFFSET(DeviceConfigMasks, video_items, 28);
DVR_CHECK_OFFSET(DeviceConfigMasks, recorder_miscellany_items, 32);
DVR_CHECK_OFFSET(DeviceConfigMasks, recorder_recording_items, 36);
DVR_CHECK_OFFSET(DeviceConfigMasks, recorder_timer_items, 40);
DVR_CHECK_OFFSET(DeviceConfigMasks, recorder_interface_items, 44);
DVR_CHECK_OFFSET(DeviceConfigMasks, recorder_display_items, 48);
DVR_CHECK_OFFSET(DeviceConfigMasks, camera_picture_items, 52);
DVR_CHECK_OFFSET(DeviceConfigMasks, camera_system_items, 56);
DVR_CHECK_OFFSET(DeviceConfigMasks, camera_tracking_items, 60);

/* Category "General" (104 bytes). */
typedef struct GeneralSettings {
  /* A number here, whereas CameraSettings.turbo_step is a text of up to three characters; the two
     are not interchangeable. */
  int32_t turbo_step;                           /* 0 */
  char language[CONFIG_TEXT_FIELD];             /* 4 */
  int32_t maximum_log_count;                    /* 36 */
  char default_language[CONFIG_TEXT_FIELD];     /* 40 */
  /* The sole field of this section with an item bit, CONFIG_GENERAL_DEVICE_TITLE. */
  char device_title[CONFIG_TEXT_FIELD];         /* 72 */
} GeneralSettings;
DVR_CHECK_SIZE(GeneralSettings, 104);
DVR_CHECK_OFFSET(GeneralSettings, language, 4);
DVR_CHECK_OFFSET(GeneralSettings, maximum_log_count, 36);
DVR_CHECK_OFFSET(GeneralSettings, default_language, 40);
DVR_CHECK_OFFSET(GeneralSettings, device_title, 72);

/* User levels and session lifetimes of AccountUser and OnlineUser. */
enum { CONFIG_LEVEL_SUPERVISOR = 0, CONFIG_LEVEL_POWER_USER = 1, CONFIG_LEVEL_USER = 2, CONFIG_LEVEL_GUEST = 3 };
/* These are codes, not minutes: 1 stands for five minutes and 5 for no limit. Convert them before
   any arithmetic with times. */
enum {
  CONFIG_LIFETIME_1_MIN = 0,
  CONFIG_LIFETIME_5_MIN = 1,
  CONFIG_LIFETIME_10_MIN = 2,
  CONFIG_LIFETIME_1_HOUR = 3,
  CONFIG_LIFETIME_1_DAY = 4,
  CONFIG_LIFETIME_INFINITE = 5
};

/* One user account (72 bytes). */
typedef struct AccountUser {
  char user_name[CONFIG_TEXT_FIELD];            /* 0 */
  char password[CONFIG_TEXT_FIELD];             /* 32 */
  /* A smaller number means a higher level, so 0 is the supervisor. An entry that was only cleared
     reads as a supervisor with a one-minute lifetime; look at user_name to tell whether an entry
     is in use. */
  int32_t level;                                /* 64: CONFIG_LEVEL_* */
  int32_t lifetime;                             /* 68: CONFIG_LIFETIME_* */
} AccountUser;
DVR_CHECK_SIZE(AccountUser, 72);
DVR_CHECK_OFFSET(AccountUser, password, 32);
DVR_CHECK_OFFSET(AccountUser, level, 64);
DVR_CHECK_OFFSET(AccountUser, lifetime, 68);

/* Category "Account" (760 bytes): filled by the all-categories query (user n
 * in entry n - 1) and by the user list query (users in reply order). */
typedef struct AccountSettings {
  int32_t maximum_user_count;                   /* 0 */
  /* A count of lines, not the index of the last used entry. If the all-categories reply names
     User1 and User3 only, the count is 2 while entries 0 and 2 are filled, so a loop up to
     user_count would miss the second user. After the user list query the users stand in reply
     order instead. */
  int32_t user_count;                           /* 4: user name lines read */
  /* Bytes 8 to 39, which keep the array at offset 40. */
  uint8_t reserved_8[32];
  /* Entry i starts at 40 + 72 * i; the last one, i = 9, starts at 688 and ends at 760, the size of
     the section. */
  AccountUser users[CONFIG_ACCOUNT_USERS];      /* 40 */
} AccountSettings;
DVR_CHECK_SIZE(AccountSettings, 760);
DVR_CHECK_OFFSET(AccountSettings, user_count, 4);
DVR_CHECK_OFFSET(AccountSettings, users, 40);

/* Category "Network" (2120 bytes). */
typedef struct NetworkSettings {
  /* The codes follow no bit pattern and 0 is a real value, so a cleared section reads as "STATIC". */
  int32_t boot_protocol;                        /* 0: "STATIC" 0, "PPPOE" 1, "DHCP" 2 */
  char ip_address[CONFIG_ADDRESS_FIELD];        /* 4 */
  char default_router[CONFIG_ADDRESS_FIELD];    /* 24 */
  char subnet_mask[CONFIG_ADDRESS_FIELD];       /* 44 */
  /* Stored among the addresses but selected through network_names_items, not
     network_address_items. */
  char dns_server_1[CONFIG_ADDRESS_FIELD];      /* 64 */
  char dns_server_2[CONFIG_ADDRESS_FIELD];      /* 84 */
  int32_t web_port;                             /* 104 */
  char pppoe_user_name[CONFIG_TEXT_FIELD];      /* 108 */
  char pppoe_password[CONFIG_TEXT_FIELD];       /* 140 */
  uint8_t dns_update_enabled;                   /* 172: YES/NO */
  /* These bytes must be spelled out. The next field is a char array, which needs no alignment, so
     the compiler would place it directly at 173 instead of 176. The same holds for reserved_1397. */
  uint8_t reserved_173[3];
  char dns_update_user_name[CONFIG_TEXT_FIELD]; /* 176 */
  char dns_update_password[CONFIG_TEXT_FIELD];  /* 208 */
  char dns_update_domain[CONFIG_TEXT_FIELD];    /* 240 */
  int32_t dns_update_service;                   /* 272: "custom" 0, "dyndns" 1, "statdns" 2 */
  char mail_sender[CONFIG_MAIL_SENDER_FIELD];   /* 276 */
  char mail_server[CONFIG_TEXT_FIELD];          /* 340 */
  char mail_receivers[CONFIG_MAIL_RECEIVERS_FIELD]; /* 372 */
  uint8_t mail_authentication_enabled;          /* 1396: yes/no */
  uint8_t reserved_1397[3];
  char mail_authentication_user_name[CONFIG_TEXT_FIELD]; /* 1400 */
  char mail_authentication_password[CONFIG_TEXT_FIELD];  /* 1432 */
  char ftp_user_name[CONFIG_TEXT_FIELD];        /* 1464 */
  char ftp_password[CONFIG_TEXT_FIELD];         /* 1496 */
  int32_t ftp_port;                             /* 1528 */
  char ftp_server[CONFIG_FTP_PATH_FIELD];       /* 1532 */
  char ftp_directory[CONFIG_FTP_PATH_FIELD];    /* 1788 */
  /* From here to the end of the record the fields have no bit in the address, names, mail or FTP
     item masks. */
  int32_t time_zone_index;                      /* 2044 */
  /* Counting in minutes lets the field hold zones that are not whole hours: five and a half hours
     is 330. */
  int32_t time_zone_offset_minutes;             /* 2048 */
  /* "AUTOMATIC" is 0, so this is not an on/off flag for automatic time; a test for nonzero finds
     the manual method. */
  int32_t time_method;                          /* 2052: "AUTOMATIC" 0, "MANUAL" 1 */
  char time_server_name[CONFIG_TEXT_FIELD];     /* 2056 */
  char mac_address[CONFIG_TEXT_FIELD];          /* 2088 */
} NetworkSettings;
DVR_CHECK_SIZE(NetworkSettings, 2120);
DVR_CHECK_OFFSET(NetworkSettings, ip_address, 4);
DVR_CHECK_OFFSET(NetworkSettings, default_router, 24);
DVR_CHECK_OFFSET(NetworkSettings, subnet_mask, 44);
DVR_CHECK_OFFSET(NetworkSettings, dns_server_1, 64);
DVR_CHECK_OFFSET(NetworkSettings, dns_server_2, 84);
DVR_CHECK_OFFSET(NetworkSettings, web_port, 104);
DVR_CHECK_OFFSET(NetworkSettings, pppoe_user_name, 108);
DVR_CHECK_OFFSET(NetworkSettings, pppoe_password, 140);
DVR_CHECK_OFFSET(NetworkSettings, dns_update_enabled, 172);
DVR_CHECK_OFFSET(NetworkSettings, dns_update_user_name, 176);
DVR_CHECK_OFFSET(NetworkSettings, dns_update_password, 208);
DVR_CHECK_OFFSET(NetworkSettings, dns_update_domain, 240);
DVR_CHECK_OFFSET(NetworkSettings, dns_update_service, 272);
DVR_CHECK_OFFSET(NetworkSettings, mail_sender, 276);
DVR_CHECK_OFFSET(NetworkSettings, mail_server, 340);
DVR_CHECK_OFFSET(NetworkSettings, mail_receivers, 372);
DVR_CHECK_OFFSET(NetworkSettings, mail_authentication_enabled, 1396);
DVR_CHECK_OFFSET(NetworkSettings, mail_authentication_user_name, 1400);
DVR_CHECK_OFFSET(NetworkSettings, mail_authentication_password, 1432);
DVR_CHECK_OFFSET(NetworkSettings, ftp_user_name, 1464);
DVR_CHECK_OFFSET(NetworkSettings, ftp_password, 1496);
DVR_CHECK_OFFSET(NetworkSettings, ftp_port, 1528);
DVR_CHECK_OFFSET(NetworkSettings, ftp_server, 1532);
DVR_CHECK_OFFSET(NetworkSettings, ftp_directory, 1788);
DVR_CHECK_OFFSET(NetworkSettings, time_zone_index, 2044);
DVR_CHECK_OFFSET(NetworkSettings, time_zone_offset_minutes, 2048);
DVR_CHECK_OFFSET(NetworkSettings, time_method, 2052);
DVR_CHECK_OFFSET(NetworkSettings, time_server_name, 2056);
DVR_CHECK_OFFSET(NetworkSettings, mac_address, 2088);

/* Category "Video": the camera's video input I0 (116 bytes). The reported
 * frame rate and the frame rate to set are separate fields; the resolution
 * and quality items send the texts, which replies never fill. */
typedef struct VideoSettings {
  /* The input count and the four picture values after it have no item bit in the video group. */
  int32_t input_count;                          /* 0 */
  int32_t brightness;                           /* 4 */
  int32_t contrast;                             /* 8 */
  int32_t hue;                                  /* 12 */
  int32_t saturation;                           /* 16 */
  int32_t video_system;                         /* 20: "NTSC" 0, "PAL" 1 */
  int32_t frame_rate_reported;                  /* 24 */
  /* A reply stores its rate in frame_rate_reported, so this field has to be filled before
     CONFIG_VIDEO_FRAME_RATE is sent, even to keep the present rate. After an all-categories query
     it is 0. */
  int32_t frame_rate_to_set;                    /* 28 */
  int32_t stream_format;                        /* 32: "MPEG4" 0, "MJPG" 1 */
  /* The number is the result of a reply and the text after it is the input of a set. A reply of
     "CIF" gives 2 here and leaves the text empty; to set that resolution, write "CIF" into the
     text, since changing the number alters nothing that is sent. */
  int32_t jpeg_resolution;                      /* 36: "QVGA" 0, "VGA" 1, "CIF" 2, "4CIF" 3 */
  char jpeg_resolution_text[CONFIG_VIDEO_WORD_FIELD]; /* 40 */
  /* Smaller is better: 0 is "BEST". DvrSettings.quality runs in the same direction but is a single
     byte. */
  int32_t jpeg_quality;                         /* 56: "BEST" 0, "HIGH" 1, "NORMAL" 2, "BASIC" 3 */
  char jpeg_quality_text[CONFIG_VIDEO_WORD_FIELD]; /* 60 */
  /* Number and text divide the work as in the JPEG pair above: one for reading, one for sending. */
  int32_t mpeg4_resolution;                     /* 76 */
  char mpeg4_resolution_text[CONFIG_VIDEO_WORD_FIELD]; /* 80 */
  int32_t mpeg4_quality;                        /* 96 */
  char mpeg4_quality_text[CONFIG_VIDEO_WORD_FIELD]; /* 100 */
} VideoSettings;
DVR_CHECK_SIZE(VideoSettings, 116);
DVR_CHECK_OFFSET(VideoSettings, brightness, 4);
DVR_CHECK_OFFSET(VideoSettings, contrast, 8);
DVR_CHECK_OFFSET(VideoSettings, hue, 12);
DVR_CHECK_OFFSET(VideoSettings, saturation, 16);
DVR_CHECK_OFFSET(VideoSettings, video_system, 20);
DVR_CHECK_OFFSET(VideoSettings, frame_rate_reported, 24);
DVR_CHECK_OFFSET(VideoSettings, frame_rate_to_set, 28);
DVR_CHECK_OFFSET(VideoSettings, stream_format, 32);
DVR_CHECK_OFFSET(VideoSettings, jpeg_resolution, 36);
DVR_CHECK_OFFSET(VideoSettings, jpeg_resolution_text, 40);
DVR_CHECK_OFFSET(VideoSettings, jpeg_quality, 56);
DVR_CHECK_OFFSET(VideoSettings, jpeg_quality_text, 60);
DVR_CHECK_OFFSET(VideoSettings, mpeg4_resolution, 76);
DVR_CHECK_OFFSET(VideoSettings, mpeg4_resolution_text, 80);
DVR_CHECK_OFFSET(VideoSettings, mpeg4_quality, 96);
DVR_CHECK_OFFSET(VideoSettings, mpeg4_quality_text, 100);

/* Category "Notification" (16 bytes). */
typedef struct NotificationSettings {
  /* The triggers are single bytes. trigger_duration needs a multiple of four, and reserved_2 names
     the gap that results. */
  uint8_t alarm_trigger;                        /* 0: "enable" 1, "disable" 0 */
  uint8_t motion_trigger;                       /* 1 */
  uint8_t reserved_2[2];
  int32_t trigger_duration;                     /* 4 */
  /* An enumeration, not a set of bits: "BOTH" has its own code 2, and "NONE" is 3, so a cleared
     record reads as "FTP". "MAIL" and "EMAIL" share code 1, so the word that came in the reply
     cannot be recovered from it. */
  uint8_t method;                               /* 8: "FTP" 0, "MAIL"/"EMAIL" 1, "BOTH" 2, "NONE" 3 */
  /* The second word is "JPEG" here but "MJPG" in VideoSettings.stream_format, although both have
     code 1. */
  uint8_t media_type;                           /* 9: "MPEG4" 0, "JPEG" 1 */
  uint8_t reserved_10[2];
  int32_t record_time;                          /* 12 */
} NotificationSettings;
DVR_CHECK_SIZE(NotificationSettings, 16);
DVR_CHECK_OFFSET(NotificationSettings, motion_trigger, 1);
DVR_CHECK_OFFSET(NotificationSettings, trigger_duration, 4);
DVR_CHECK_OFFSET(NotificationSettings, method, 8);
DVR_CHECK_OFFSET(NotificationSettings, media_type, 9);
DVR_CHECK_OFFSET(NotificationSettings, record_time, 12);

/* Category "Audio" (4 bytes). */
typedef struct AudioSettings {
  /* No category bit stands for this section, so the mask header cannot select it. */
  int32_t active_channel;
} AudioSettings;
DVR_CHECK_SIZE(AudioSettings, 4);

/* Category "Properties" (168 bytes); also the record of the firmware query. */
typedef struct PropertiesSettings {
  /* Five version texts of 8 bytes fill the first 40 bytes and the firmware text the other 128.
     They are texts, so comparing them as strings does not order versions: "10" sorts before "9". */
  char boot_loader_version[CONFIG_VERSION_FIELD]; /* 0 */
  char kernel_version[CONFIG_VERSION_FIELD];    /* 8 */
  char application_version[CONFIG_VERSION_FIELD]; /* 16 */
  char xml_version[CONFIG_VERSION_FIELD];       /* 24 */
  char mcu_version[CONFIG_VERSION_FIELD];       /* 32 */
  char firmware_version[CONFIG_FIRMWARE_VERSION_FIELD]; /* 40 */
} PropertiesSettings;
DVR_CHECK_SIZE(PropertiesSettings, 168);
DVR_CHECK_OFFSET(PropertiesSettings, kernel_version, 8);
DVR_CHECK_OFFSET(PropertiesSettings, application_version, 16);
DVR_CHECK_OFFSET(PropertiesSettings, xml_version, 24);
DVR_CHECK_OFFSET(PropertiesSettings, mcu_version, 32);
DVR_CHECK_OFFSET(PropertiesSettings, firmware_version, 40);

/* The whole configuration (10176 bytes). The all-categories query clears
 * and fills the nine sections, never the mask header. */
typedef struct DeviceConfig {
  /* The sections follow without gaps: 64 + 104 = 168, + 760 = 928, and so on up to 6848 + 3328 =
     10176. A section that grows therefore moves the ones behind it, and their offsets have to be
     updated with it. */
  DeviceConfigMasks masks;                      /* 0 */
  GeneralSettings general;                      /* 64 */
  AccountSettings account;                      /* 168 */
  NetworkSettings network;                      /* 928 */
  VideoSettings video;                          /* 3048 */
  NotificationSettings notification;            /* 3164 */
  AudioSettings audio;                          /* 3180 */
  /* Recorder and camera settings have separate places instead of sharing one, so both offsets stay
     the same whatever kind of device is queried. */
  DvrSettings dvr;                              /* 3184 */
  PropertiesSettings properties;                /* 6680 */
  CameraSettings camera;                        /* 6848 */
} DeviceConfig;
DVR_CHECK_SIZE(DeviceConfig, 10176);
DVR_CHECK_OFFSET(DeviceConfig, general, 64);
DVR_CHECK_OFFSET(DeviceConfig, account, 168);
DVR_CHECK_OFFSET(DeviceConfig, network, 928);
DVR_CHECK_OFFSET(DeviceConfig, video, 3048);
DVR_CHECK_OFFSET(DeviceConfig, notification, 3164);
DVR_CHECK_OFFSET(DeviceConfig, audio, 3180);
DVR_CHECK_OFFSET(DeviceConfig, dvr, 3184);
DVR_CHECK_OFFSET(DeviceConfig, properties, 6680);
DVR_CHECK_OFFSET(DeviceConfig, camera, 6848);

#endif /* DVR_DEVICE_CONFIG_H */
