/* The smaller records that GetDeviceConfig and SetDeviceConfig exchange with
 * the host: inputs of single commands and outputs of the list and status
 * queries. Offsets in the comments are bytes on a 32-bit target; only
 * DiskInfo and SearchListNode hold addresses, so only their offsets after an
 * address shift on LP64. */
#ifndef DVR_CONFIG_COMMANDS_H
#define DVR_CONFIG_COMMANDS_H

#include "device_config.h"
#include "device_settings.h"
#include "dvr_types.h"

/* Field widths, each including the terminating NUL, and counts. */
#define CONFIG_ONLINE_USERS 10
#define CONFIG_EVENT_LOG_ENTRIES 18
#define CONFIG_EVENT_TEXT_FIELD 32
#define CONFIG_DISKS 255
#define CONFIG_SEARCH_NAME_FIELD 16
#define CONFIG_STREAM_FORMAT_FIELD 32
#define CONFIG_SNTP_SERVER_FIELD 32

/* The preset-list query (23) fills at most this many entries of the host's
 * PresetList; a reply that names more presets stores only the first ones. */
#define CONFIG_PRESET_LIST_ENTRIES 128

/* Second argument of query types 19, 20 and 25: a device by explicit
 * address (168 bytes). */
typedef struct RemoteTarget {
  char user_name[CONFIG_TEXT_FIELD];            /* 0 */
  char password[CONFIG_TEXT_FIELD];             /* 32 */
  char address[CONFIG_TEXT_FIELD];              /* 64 */
  char port_text[CONFIG_TEXT_FIELD];            /* 96: decimal text */
  char search_command[CONFIG_TEXT_FIELD];       /* 128: type 20 only */
  int32_t disk_number;                          /* 160: type 20 only */
  int32_t list_number;                          /* 164: type 20 only */
} RemoteTarget;
DVR_CHECK_SIZE(RemoteTarget, 168);
DVR_CHECK_OFFSET(RemoteTarget, password, 32);
DVR_CHECK_OFFSET(RemoteTarget, address, 64);
DVR_CHECK_OFFSET(RemoteTarget, port_text, 96);
DVR_CHECK_OFFSET(RemoteTarget, search_command, 128);
DVR_CHECK_OFFSET(RemoteTarget, disk_number, 160);
DVR_CHECK_OFFSET(RemoteTarget, list_number, 164);

/* Query 21 (24 bytes). */
typedef struct PtzLimits {
  int32_t pan_left;                             /* 0: "PanLLimit" */
  int32_t pan_right;                            /* 4: "PanRLimit" */
  int32_t tilt_up;                              /* 8: "TiltULimit" */
  int32_t tilt_down;                            /* 12: "TiltDLimit" */
  int32_t zoom_wide;                            /* 16: "ZoomWLimit" */
  int32_t zoom_tele;                            /* 20: "ZoomTLimit" */
} PtzLimits;
DVR_CHECK_SIZE(PtzLimits, 24);
DVR_CHECK_OFFSET(PtzLimits, tilt_up, 8);
DVR_CHECK_OFFSET(PtzLimits, zoom_tele, 20);

/* Query 22 and commands 2 and 3 (16 bytes). */
typedef struct PtzLocation {
  int32_t pan;
  int32_t tilt;
  int32_t zoom;
  int32_t focus;
} PtzLocation;
DVR_CHECK_SIZE(PtzLocation, 16);
DVR_CHECK_OFFSET(PtzLocation, focus, 12);

/* Query 23: the host passes an array of CONFIG_PRESET_LIST_ENTRIES entries
 * (4608 bytes). The query never clears it: each "Preset.n.Name" line of the
 * reply stores n and the name in the next entry, from entry 0, in reply
 * order; pan, tilt, zoom and focus are not touched. */
typedef struct PresetList {
  PresetEntry entries[CONFIG_PRESET_LIST_ENTRIES];
} PresetList;
DVR_CHECK_SIZE(PresetList, 36 * CONFIG_PRESET_LIST_ENTRIES);

/* A user online (72 bytes). */
typedef struct OnlineUser {
  char user_name[CONFIG_TEXT_FIELD];            /* 0 */
  char address[CONFIG_TEXT_FIELD];              /* 32 */
  int32_t level;                                /* 64: CONFIG_LEVEL_* */
  int32_t media;                                /* 68: 1 MPEG, 2 MJPEG/MJPG/JPEG */
} OnlineUser;
DVR_CHECK_SIZE(OnlineUser, 72);
DVR_CHECK_OFFSET(OnlineUser, address, 32);
DVR_CHECK_OFFSET(OnlineUser, level, 64);
DVR_CHECK_OFFSET(OnlineUser, media, 68);

/* Query 10 (724 bytes). */
typedef struct OnlineUserList {
  int32_t count;                                /* 0: "Online-Number" */
  OnlineUser users[CONFIG_ONLINE_USERS];        /* 4 */
} OnlineUserList;
DVR_CHECK_SIZE(OnlineUserList, 724);
DVR_CHECK_OFFSET(OnlineUserList, users, 4);

/* One event-log line (60 bytes); the three numbers are the device's. */
typedef struct EventLogEntry {
  int32_t first_number;                         /* 0 */
  int32_t second_number;                        /* 4 */
  SYSTEMTIME time;                              /* 8: day of week and milliseconds 0 */
  int32_t third_number;                         /* 24 */
  char text[CONFIG_EVENT_TEXT_FIELD];           /* 28 */
} EventLogEntry;
DVR_CHECK_SIZE(EventLogEntry, 60);
DVR_CHECK_OFFSET(EventLogEntry, second_number, 4);
DVR_CHECK_OFFSET(EventLogEntry, time, 8);
DVR_CHECK_OFFSET(EventLogEntry, third_number, 24);
DVR_CHECK_OFFSET(EventLogEntry, text, 28);

/* Queries 15, 16 and 17 (1084 bytes): at most 18 entries. */
typedef struct EventLogList {
  int32_t count;                                /* 0 */
  EventLogEntry entries[CONFIG_EVENT_LOG_ENTRIES]; /* 4 */
} EventLogList;
DVR_CHECK_SIZE(EventLogList, 1084);
DVR_CHECK_OFFSET(EventLogList, entries, 4);

/* One recording found by a search (44 bytes on ILP32). Nodes come from
 * calloc and belong to the host, which frees each with free. */
typedef struct SearchListNode SearchListNode;
struct SearchListNode {
  char name[CONFIG_SEARCH_NAME_FIELD];          /* 0: first word of the line */
  int32_t number;                               /* 16 */
  SYSTEMTIME time;                              /* 20: day of week and milliseconds 0 */
  SearchListNode* previous;                     /* 36 */
  SearchListNode* next;                         /* 40 */
};
DVR_CHECK_OFFSET(SearchListNode, number, 16);
DVR_CHECK_OFFSET(SearchListNode, time, 20);
#if DVR_ILP32
DVR_CHECK_SIZE(SearchListNode, 44);
DVR_CHECK_OFFSET(SearchListNode, previous, 36);
DVR_CHECK_OFFSET(SearchListNode, next, 40);
#else
DVR_CHECK_SIZE(SearchListNode, 56);
#endif

/* Queries 19 and 20 (1040 bytes on ILP32). Every successful query clears the
 * record and starts a new list, a reply with no line after its status too:
 * afterwards first_node and last_node are 0 or the new list's ends and the
 * search entry count is the new list's length. The host must have taken or
 * freed the previous nodes first. A failed query leaves the record as it was. */
typedef struct DiskInfo {
  int32_t active_disk;                          /* 0: "ACTIVE" */
  int32_t disks[CONFIG_DISKS];                  /* 4: "HDD" lines in reply order */
  int32_t disk_count;                           /* 1024 */
  int32_t search_entry_count;                   /* 1028 */
  SearchListNode* first_node;                   /* 1032 */
  SearchListNode* last_node;                    /* 1036 */
} DiskInfo;
DVR_CHECK_OFFSET(DiskInfo, disks, 4);
DVR_CHECK_OFFSET(DiskInfo, disk_count, 1024);
DVR_CHECK_OFFSET(DiskInfo, search_entry_count, 1028);
DVR_CHECK_OFFSET(DiskInfo, first_node, 1032);
#if DVR_ILP32
DVR_CHECK_SIZE(DiskInfo, 1040);
DVR_CHECK_OFFSET(DiskInfo, last_node, 1036);
#else
DVR_CHECK_SIZE(DiskInfo, 1048);
#endif

/* Query 25 (162 bytes). */
typedef struct LoginInfo {
  char firmware_version[CONFIG_FIRMWARE_VERSION_FIELD]; /* 0 */
  uint16_t device_type;                         /* 128: from the reported model name */
  char stream_format[CONFIG_STREAM_FORMAT_FIELD]; /* 130 */
} LoginInfo;
DVR_CHECK_SIZE(LoginInfo, 162);
DVR_CHECK_OFFSET(LoginInfo, device_type, 128);
DVR_CHECK_OFFSET(LoginInfo, stream_format, 130);

/* Command 4 (28 bytes). */
typedef struct HotPointRequest {
  int32_t image_width;                          /* 0 */
  int32_t image_height;                         /* 4 */
  int32_t zoom_width;                           /* 8 */
  int32_t point_x;                              /* 12 */
  int32_t point_y;                              /* 16 */
  int32_t zoom_direction;                       /* 20: < 0 out, > 0 in, 0 none */
  int32_t channel;                              /* 24: 0 the camera, 1..16 a recorder channel */
} HotPointRequest;
DVR_CHECK_SIZE(HotPointRequest, 28);
DVR_CHECK_OFFSET(HotPointRequest, zoom_direction, 20);
DVR_CHECK_OFFSET(HotPointRequest, channel, 24);

/* Command 5 (16 bytes). */
typedef struct SerialPtzRequest {
  int32_t channel;                              /* 0: 0 or less the device's own port */
  int32_t speed;                                /* 4 */
  int32_t command;                              /* 8: index into the template table */
  uint8_t mode;                                 /* 12: 1 plain, 2 move, 3 limit */
  uint8_t reserved_13[3];
} SerialPtzRequest;
DVR_CHECK_SIZE(SerialPtzRequest, 16);
DVR_CHECK_OFFSET(SerialPtzRequest, command, 8);
DVR_CHECK_OFFSET(SerialPtzRequest, mode, 12);

/* Command 9 (20 bytes). */
typedef struct ImageAdjustRequest {
  int32_t channel;                              /* 0: recorders 0-based, negative = all */
  int32_t brightness;                           /* 4 */
  int32_t contrast;                             /* 8 */
  int32_t hue;                                  /* 12 */
  int32_t saturation;                           /* 16 */
} ImageAdjustRequest;
DVR_CHECK_SIZE(ImageAdjustRequest, 20);
DVR_CHECK_OFFSET(ImageAdjustRequest, saturation, 16);

/* Commands 13, 14 and 15 (128 bytes). */
typedef struct UserRequest {
  char user_name[CONFIG_TEXT_FIELD];            /* 0 */
  char password[CONFIG_TEXT_FIELD];             /* 32 */
  char group[CONFIG_TEXT_FIELD];                /* 64 */
  char lifetime[CONFIG_TEXT_FIELD];             /* 96 */
} UserRequest;
DVR_CHECK_SIZE(UserRequest, 128);
DVR_CHECK_OFFSET(UserRequest, password, 32);
DVR_CHECK_OFFSET(UserRequest, group, 64);
DVR_CHECK_OFFSET(UserRequest, lifetime, 96);

/* Command 17 (40 bytes). The server name is as wide as the time server name
 * of NetworkSettings; a name without its NUL within the field is too long
 * and fails the command without a request. */
typedef struct SntpRequest {
  int32_t time_zone_index;                      /* 0 */
  int32_t time_zone_offset_minutes;             /* 4 */
  char server_name[CONFIG_SNTP_SERVER_FIELD];   /* 8 */
} SntpRequest;
DVR_CHECK_SIZE(SntpRequest, 40);
DVR_CHECK_OFFSET(SntpRequest, server_name, 8);

/* Commands 25 to 28 (32 bytes). */
typedef struct AnchorRequest {
  int32_t sequence;                             /* 0 */
  int32_t anchor_number;                        /* 4 */
  int32_t preset_number;                        /* 8 */
  int32_t dwell_time;                           /* 12: -1 = unchanged (command 28) */
  int32_t pan_speed;                            /* 16 */
  int32_t tilt_speed;                           /* 20 */
  int32_t zoom_speed;                           /* 24 */
  int32_t speed_count;                          /* 28: speeds to send (command 28) */
} AnchorRequest;
DVR_CHECK_SIZE(AnchorRequest, 32);
DVR_CHECK_OFFSET(AnchorRequest, dwell_time, 12);
DVR_CHECK_OFFSET(AnchorRequest, speed_count, 28);

#endif /* DVR_CONFIG_COMMANDS_H */
