/* The two large sections of DeviceConfig: DvrSettings (a recorder's
 * configuration, reply category "DVR") and CameraSettings (an IP or PTZ
 * camera's, category "Camera"). The host also passes either one on its own
 * to the single-category queries and to the detection, device-channel and
 * cruise commands. No addresses: the same layout on every target. Offsets in
 * the comments are bytes. Fields read as ON/OFF or YES/NO hold 1 or 0. */
#ifndef DVR_DEVICE_SETTINGS_H
#define DVR_DEVICE_SETTINGS_H

#include "dvr_types.h"

/* Counts and field widths (text widths include the terminating NUL). */
#define DVR_TIMER_LINES 7                  /* timer lines L1..L7 */
#define DVR_TIMER_LINE_VALUES 6
/* Sizes three arrays of DvrSettings: 16 * 56 = 896 bytes of camera channels, 16 * 16 = 256 of
   device channels and 16 * 120 = 1920 of detection channels. Another count moves the fields behind
   them. */
#define DVR_RECORDER_CHANNELS 16           /* channels CH1..CH16 */
#define DVR_DETECTION_MASK_VALUES 24
#define DVR_SETTINGS_TEXT_FIELD 32
/* Leaves room for an ID of three characters. */
#define DVR_HOST_ID_FIELD 4
/* Not a round width, but it makes daylight_adjust_time end at 266 + 42 = 308, a multiple of four,
   where the int32_t menu_timeout follows without padding. */
#define DVR_ADJUST_TIME_FIELD 42
/* Makes the text that starts at the odd offset 3425 end at 3444, where an int32_t can follow
   directly. */
#define DVR_IMAGE_SIZE_TEXT_FIELD 19
#define DVR_WORD_TEXT_FIELD 16
#define CAMERA_TITLE_TEXT_FIELD 32
/* Ten usable characters, ending at 37 + 11 = 48, where camera_id needs its alignment. */
#define CAMERA_POSITION_FIELD 11
#define CAMERA_TURBO_STEP_FIELD 4
#define CAMERA_BAUD_RATE_FIELD 10
/* The limit of what is kept, not of what a camera may have: 16 * 36 = 576 bytes, from 260 to 836. */
#define CAMERA_PRESETS 16                  /* presets kept in CameraSettings */
#define CAMERA_PRESET_NAME_FIELD 16
#define CAMERA_CRUISE_SEQUENCES 4          /* sequences Seq1..Seq4 */
#define CAMERA_CRUISE_ANCHORS 16           /* anchors 1..16 of a sequence */
#define CAMERA_CRUISE_NAME_FIELD 16
/* Enough for a complete order: the numbers 1 to 16 have 23 digits and need 15 separators, 38
   characters in total, against 63 available. */
#define CAMERA_ANCHOR_ORDER_TEXT_FIELD 64
/* The camera mask has 50 values and the recorder mask 24, so the two arrays cannot be copied into
   one another. */
#define CAMERA_DETECTION_MASK_VALUES 50

/* One timer line: six bytes, each the low 8 bits of a reply value. */
typedef struct TimerLine {
  /* Larger values wrap instead of being limited: 300 is stored as 44. A record of six single bytes
     needs no alignment, so seven lines pack into exactly 42 bytes. */
  uint8_t values[DVR_TIMER_LINE_VALUES];
} TimerLine;
DVR_CHECK_SIZE(TimerLine, 6);

/* Item bits of DvrCameraChannel.item_mask. */
enum { DVR_CAMERA_ITEM_TITLE = 0x01, DVR_CAMERA_ITEM_COVER = 0x02, DVR_CAMERA_ITEM_RECORD = 0x04 };

/* One recorder channel's camera settings (56 bytes). */
typedef struct DvrCameraChannel {
  /* The mask sits in the channel, so the items can be chosen separately for every channel. Since
     replies do not fill it, the caller sets it before sending. Brightness, contrast, saturation
     and hue have no bit. */
  uint8_t item_mask;                            /* 0: DVR_CAMERA_ITEM_*, not filled by replies */
  uint8_t reserved_1[3];
  char title[DVR_SETTINGS_TEXT_FIELD];          /* 4 */
  int32_t brightness;                           /* 36 */
  int32_t contrast;                             /* 40 */
  /* Saturation precedes hue here, while VideoSettings has hue first. Copying the four picture
     values as a block between the two records would exchange them. */
  int32_t saturation;                           /* 44: reply key ".Sue" */
  int32_t hue;                                  /* 48 */
  uint8_t cover;                                /* 52: YES/NO */
  uint8_t record;                               /* 53: YES/NO */
  /* Fills the record up to a multiple of four, so that the int32_t fields of the next channel in
     the array stay aligned. */
  uint8_t reserved_54[2];
} DvrCameraChannel;
DVR_CHECK_SIZE(DvrCameraChannel, 56);
DVR_CHECK_OFFSET(DvrCameraChannel, title, 4);
DVR_CHECK_OFFSET(DvrCameraChannel, brightness, 36);
DVR_CHECK_OFFSET(DvrCameraChannel, contrast, 40);
DVR_CHECK_OFFSET(DvrCameraChannel, saturation, 44);
DVR_CHECK_OFFSET(DvrCameraChannel, hue, 48);
DVR_CHECK_OFFSET(DvrCameraChannel, cover, 52);
DVR_CHECK_OFFSET(DvrCameraChannel, record, 53);

/* The device attached to a recorder channel (16 bytes). */
typedef struct DvrDeviceChannel {
  /* The code 0 is a real device type, "CAMERA", so a cleared entry looks like a channel with a
     fixed camera. */
  int32_t device_type;                          /* 0: "CAMERA" 0, "PTZ" 1 */
  int32_t ptz_address;                          /* 4 */
  uint8_t protocol;                             /* 8: "P-D" 0, "NORMAL" 1 */
  uint8_t reserved_9[3];
  /* An index into the rates, not the rate itself: 0 means 2400 and 6 means 115200.
     DvrSettings.interface_baud_rate and CameraSettings.baud_rate are texts instead. */
  int32_t baud_rate_index;                      /* 12: "2400" 0 .. "115200" 6 */
} DvrDeviceChannel;
DVR_CHECK_SIZE(DvrDeviceChannel, 16);
DVR_CHECK_OFFSET(DvrDeviceChannel, ptz_address, 4);
DVR_CHECK_OFFSET(DvrDeviceChannel, protocol, 8);
DVR_CHECK_OFFSET(DvrDeviceChannel, baud_rate_index, 12);

/* One recorder channel's motion detection (120 bytes). */
typedef struct DvrDetectionChannel {
  uint8_t detection_on;                         /* 0: ON/OFF */
  uint8_t reserved_1[3];
  int32_t ls;                                   /* 4 */
  int32_t ss;                                   /* 8 */
  int32_t ts;                                   /* 12 */
  int32_t re;                                   /* 16 */
  /* Three states, with "OFF" as 2. It cannot be tested as a flag: nonzero covers both "N.O." and
     "OFF", and a cleared channel reads as "N.C.". */
  uint8_t alarm_input;                          /* 20: "N.C." 0, "N.O." 1, "OFF" 2 */
  uint8_t reserved_21[3];
  /* 24 values of four bytes from offset 24 make up the rest of the 120 bytes. */
  int32_t mask[DVR_DETECTION_MASK_VALUES];      /* 24 */
} DvrDetectionChannel;
DVR_CHECK_SIZE(DvrDetectionChannel, 120);
DVR_CHECK_OFFSET(DvrDetectionChannel, ls, 4);
DVR_CHECK_OFFSET(DvrDetectionChannel, ss, 8);
DVR_CHECK_OFFSET(DvrDetectionChannel, ts, 12);
DVR_CHECK_OFFSET(DvrDetectionChannel, re, 16);
DVR_CHECK_OFFSET(DvrDetectionChannel, alarm_input, 20);
DVR_CHECK_OFFSET(DvrDetectionChannel, mask, 24);

/* Item bits of DvrSettings.device_item_mask (command 20). */
enum {
  /* The bits follow the order of the fields in DvrDeviceChannel, so the ID bit goes with
     ptz_address and the rate bit with baud_rate_index. The whole entry is 0x0F. */
  DVR_DEVICE_ITEM_TYPE = 0x01,
  DVR_DEVICE_ITEM_ID = 0x02,
  DVR_DEVICE_ITEM_PROTOCOL = 0x04,
  DVR_DEVICE_ITEM_RATE = 0x08
};

/* Item bits of DvrSettings.detection_item_mask (command 19 on recorders). */
enum {
  /* The bits follow the field order of DvrDetectionChannel, 0x7F for the whole channel. Cameras
     use other values for the same names: LS is 0x02 here and 0x04 there, the mask area 0x40 here
     and 0x01 there. */
  DVR_DETECTION_ITEM_DETECT = 0x01,
  DVR_DETECTION_ITEM_LS = 0x02,
  DVR_DETECTION_ITEM_SS = 0x04,
  DVR_DETECTION_ITEM_TS = 0x08,
  DVR_DETECTION_ITEM_RE = 0x10,
  DVR_DETECTION_ITEM_ALARM = 0x20,
  DVR_DETECTION_ITEM_MASK_AREA = 0x40
};

/* A recorder's configuration (3496 bytes). Channel n (1..16) is entry n - 1;
 * timer line n (1..7) is entry n - 1 and bit n - 1 of its line mask. */
typedef struct DvrSettings {
  uint8_t reserved_0[2];
  uint8_t motion_timer_enabled;                 /* 2 */
  uint8_t motion_timer_line_mask;               /* 3: lines to send */
  TimerLine motion_timer_lines[DVR_TIMER_LINES]; /* 4 */
  uint8_t record_timer_enabled;                 /* 46 */
  uint8_t record_timer_line_mask;               /* 47: lines to send */
  TimerLine record_timer_lines[DVR_TIMER_LINES]; /* 48 */
  /* The array before it ends at 48 + 7 * 6 = 90. A char array follows, for which the compiler adds
     no padding, so these two bytes have to be declared to reach 92. */
  uint8_t reserved_90[2];
  char serial_type[DVR_SETTINGS_TEXT_FIELD];    /* 92 */
  char interface_baud_rate[DVR_SETTINGS_TEXT_FIELD]; /* 124 */
  char host_id[DVR_HOST_ID_FIELD];              /* 156 */
  /* From here to buzzer_on_key_input the switches are single bytes at the start of four-byte
     slots. The reserved bytes make up the slots, because uint8_t fields would otherwise follow one
     another directly. Access the flag as a byte; nothing here gives the other three a meaning. */
  uint8_t external_io;                          /* 160 */
  uint8_t reserved_161[3];
  uint8_t buzzer;                               /* 164 */
  uint8_t reserved_165[3];
  uint8_t buzzer_on_motion;                     /* 168 */
  uint8_t reserved_169[3];
  uint8_t buzzer_on_alarm;                      /* 172 */
  uint8_t reserved_173[3];
  /* Has no item bit in the interface group, unlike the switches around it. */
  uint8_t buzzer_on_disk_nearly_full;           /* 176 */
  uint8_t reserved_177[3];
  uint8_t buzzer_on_video_loss;                 /* 180 */
  uint8_t reserved_181[3];
  uint8_t buzzer_on_key_input;                  /* 184 */
  uint8_t reserved_185[3];
  int32_t buzzer_duration;                      /* 188 */
  /* One byte here but an int32_t in VideoSettings, with the same two codes. */
  uint8_t video_system;                         /* 192: "NTSC" 0, "PAL" 1 */
  uint8_t reserved_193[3];
  int32_t current_disk_number;                  /* 196 */
  uint8_t daylight_saving;                      /* 200 */
  /* Moves the texts to 202. They are char arrays, so an offset that is not a multiple of four does
     no harm. */
  uint8_t reserved_201;
  char daylight_start[DVR_SETTINGS_TEXT_FIELD]; /* 202 */
  char daylight_end[DVR_SETTINGS_TEXT_FIELD];   /* 234 */
  char daylight_adjust_time[DVR_ADJUST_TIME_FIELD]; /* 266 */
  /* No item bit of the recorder groups stands for this field, nor for motion_duration and
     event_duration below. */
  int32_t menu_timeout;                         /* 308 */
  int32_t auto_key_lock;                        /* 312 */
  uint8_t de_interlace;                         /* 316 */
  uint8_t reserved_317[3];
  int32_t date_format;                          /* 320: 0, 1 or 2 */
  int32_t motion_duration;                      /* 324 */
  int32_t event_duration;                       /* 328 */
  /* Channel n starts at 332 + 56 * (n - 1), so CH16 is at 1172 and the array ends at 1228. */
  DvrCameraChannel camera_channels[DVR_RECORDER_CHANNELS]; /* 332 */
  /* A channel number, not an index: 5 refers to device_channels[4], at 1236 + 4 * 16 = 1300. The 0
     of a cleared record names no channel and would give index -1, so set the number together with
     device_item_mask before sending. */
  int32_t device_channel_to_send;               /* 1228: 1..16, command 20 */
  uint8_t device_item_mask;                     /* 1232: DVR_DEVICE_ITEM_* */
  uint8_t reserved_1233[3];
  DvrDeviceChannel device_channels[DVR_RECORDER_CHANNELS]; /* 1236 */
  /* Counts from 1 like device_channel_to_send: 3 refers to detection_channels[2], at 1500 + 2 *
     120 = 1740. There is one such number and one item mask, so a command describes a single
     channel. */
  int32_t detection_channel_to_send;            /* 1492: 1..16, command 19 */
  uint8_t detection_item_mask;                  /* 1496: DVR_DETECTION_ITEM_* */
  uint8_t reserved_1497[3];
  DvrDetectionChannel detection_channels[DVR_RECORDER_CHANNELS]; /* 1500 */
  int32_t search_list_maximum;                  /* 3420 */
  /* The code and its text are separate fields. To change the size, write the word, such as
     "FRAME", into image_size_text; a new code alone has no effect on what goes out. quality and
     quality_text form the same kind of pair. */
  uint8_t image_size;                           /* 3424: "CIF" 0, "FRAME" 1, "FIELD" 2 */
  char image_size_text[DVR_IMAGE_SIZE_TEXT_FIELD]; /* 3425: what is sent */
  /* The rates are kept apart from the switches manual_record, event_record and timer_record
     further down, and have item bits of their own. */
  int32_t manual_record_rate;                   /* 3444 */
  int32_t event_record_rate;                    /* 3448 */
  int32_t timer_record_rate;                    /* 3452 */
  uint8_t quality;                              /* 3456: "BEST" 0 .. "BASIC" 3 */
  char quality_text[DVR_WORD_TEXT_FIELD];       /* 3457: what is sent */
  uint8_t manual_record;                        /* 3473 */
  uint8_t event_record;                         /* 3474 */
  uint8_t timer_record;                         /* 3475 */
  /* A choice between two modes rather than a switch: 0 is "GROUP", not off. */
  uint8_t group_fix;                            /* 3476: "GROUP" 0, "FIX" 1 */
  uint8_t overwrite;                            /* 3477: YES/NO */
  uint8_t pre_alarm_record;                     /* 3478 */
  /* Brings the seven single bytes from quality_text's end at 3473 up to 3480, where the int32_t
     durations start. */
  uint8_t reserved_3479;
  int32_t full_screen_sequence_duration;        /* 3480 */
  int32_t quad_sequence_duration;               /* 3484 */
  int32_t call_monitor_duration;                /* 3488 */
  uint8_t title_display;                        /* 3492 */
  uint8_t event_display;                        /* 3493 */
  uint8_t quick_status;                         /* 3494 */
  /* Tail padding up to 3496, a multiple of four, written out so that the record has no unnamed
     bytes at its end. */
  uint8_t reserved_3495;
} DvrSettings;
DVR_CHECK_SIZE(DvrSettings, 3496);
DVR_CHECK_OFFSET(DvrSettings, motion_timer_enabled, 2);
DVR_CHECK_OFFSET(DvrSettings, motion_timer_line_mask, 3);
DVR_CHECK_OFFSET(DvrSettings, motion_timer_lines, 4);
DVR_CHECK_OFFSET(DvrSettings, record_timer_enabled, 46);
DVR_CHECK_OFFSET(DvrSettings, record_timer_line_mask, 47);
DVR_CHECK_OFFSET(DvrSettings, record_timer_lines, 48);
DVR_CHECK_OFFSET(DvrSettings, serial_type, 92);
DVR_CHECK_OFFSET(DvrSettings, interface_baud_rate, 124);
DVR_CHECK_OFFSET(DvrSettings, host_id, 156);
DVR_CHECK_OFFSET(DvrSettings, external_io, 160);
DVR_CHECK_OFFSET(DvrSettings, buzzer, 164);
DVR_CHECK_OFFSET(DvrSettings, buzzer_on_motion, 168);
DVR_CHECK_OFFSET(DvrSettings, buzzer_on_alarm, 172);
DVR_CHECK_OFFSET(DvrSettings, buzzer_on_disk_nearly_full, 176);
DVR_CHECK_OFFSET(DvrSettings, buzzer_on_video_loss, 180);
DVR_CHECK_OFFSET(DvrSettings, buzzer_on_key_input, 184);
DVR_CHECK_OFFSET(DvrSettings, buzzer_duration, 188);
DVR_CHECK_OFFSET(DvrSettings, video_system, 192);
DVR_CHECK_OFFSET(DvrSettings, current_disk_number, 196);
DVR_CHECK_OFFSET(DvrSettings, daylight_saving, 200);
DVR_CHECK_OFFSET(DvrSettings, daylight_start, 202);
DVR_CHECK_OFFSET(DvrSettings, daylight_end, 234);
DVR_CHECK_OFFSET(DvrSettings, daylight_adjust_time, 266);
DVR_CHECK_OFFSET(DvrSettings, menu_timeout, 308);
DVR_CHECK_OFFSET(DvrSettings, auto_key_lock, 312);
DVR_CHECK_OFFSET(DvrSettings, de_interlace, 316);
DVR_CHECK_OFFSET(DvrSettings, date_format, 320);
DVR_CHECK_OFFSET(DvrSettings, motion_duration, 324);
DVR_CHECK_OFFSET(DvrSettings, event_duration, 328);
DVR_CHECK_OFFSET(DvrSettings, camera_channels, 332);
DVR_CHECK_OFFSET(DvrSettings, device_channel_to_send, 1228);
DVR_CHECK_OFFSET(DvrSettings, device_item_mask, 1232);
DVR_CHECK_OFFSET(DvrSettings, device_channels, 1236);
DVR_CHECK_OFFSET(DvrSettings, detection_channel_to_send, 1492);
DVR_CHECK_OFFSET(DvrSettings, detection_item_mask, 1496);
DVR_CHECK_OFFSET(DvrSettings, detection_channels, 1500);
DVR_CHECK_OFFSET(DvrSettings, search_list_maximum, 3420);
DVR_CHECK_OFFSET(DvrSettings, image_size, 3424);
/* An odd offset is possible because both this text and image_size before it need no alignment.
   Changing either width would shift manual_record_rate or open a gap in front of it. */
DVR_CHECK_OFFSET(DvrSettings, image_size_text, 3425);
DVR_CHECK_OFFSET(DvrSettings, manual_record_rate, 3444);
DVR_CHECK_OFFSET(DvrSettings, event_record_rate, 3448);
DVR_CHECK_OFFSET(DvrSettings, timer_record_rate, 3452);
DVR_CHECK_OFFSET(DvrSettings, quality, 3456);
DVR_CHECK_OFFSET(DvrSettings, quality_text, 3457);
DVR_CHECK_OFFSET(DvrSettings, manual_record, 3473);
DVR_CHECK_OFFSET(DvrSettings, event_record, 3474);
DVR_CHECK_OFFSET(DvrSettings, timer_record, 3475);
DVR_CHECK_OFFSET(DvrSettings, group_fix, 3476);
DVR_CHECK_OFFSET(DvrSettings, overwrite, 3477);
DVR_CHECK_OFFSET(DvrSettings, pre_alarm_record, 3478);
DVR_CHECK_OFFSET(DvrSettings, full_screen_sequence_duration, 3480);
DVR_CHECK_OFFSET(DvrSettings, quad_sequence_duration, 3484);
DVR_CHECK_OFFSET(DvrSettings, call_monitor_duration, 3488);
DVR_CHECK_OFFSET(DvrSettings, title_display, 3492);
DVR_CHECK_OFFSET(DvrSettings, event_display, 3493);
DVR_CHECK_OFFSET(DvrSettings, quick_status, 3494);

/* A camera parameter as the device reports it (16 bytes); only the value is
 * ever sent. */
typedef struct CameraParam {
  int32_t value;
  int32_t default_value;
  /* The upper bound comes before the lower one; keep that in mind when filling the record with a
     positional initialiser. */
  int32_t maximum;
  int32_t minimum;
} CameraParam;
DVR_CHECK_SIZE(CameraParam, 16);

/* A PTZ preset (36 bytes); also the entry of PresetList and the record of
 * the preset commands. */
typedef struct PresetEntry {
  /* The preset's own number, not its place in an array. CameraSettings keeps presets in reply
     order, so preset 5 may be in entry 0; find a preset by comparing this field. */
  int32_t number;                               /* 0 */
  char name[CAMERA_PRESET_NAME_FIELD];          /* 4 */
  int32_t pan;                                  /* 20 */
  int32_t tilt;                                 /* 24 */
  int32_t zoom;                                 /* 28 */
  int32_t focus;                                /* 32 */
} PresetEntry;
DVR_CHECK_SIZE(PresetEntry, 36);
DVR_CHECK_OFFSET(PresetEntry, name, 4);
DVR_CHECK_OFFSET(PresetEntry, pan, 20);
DVR_CHECK_OFFSET(PresetEntry, tilt, 24);
DVR_CHECK_OFFSET(PresetEntry, zoom, 28);
DVR_CHECK_OFFSET(PresetEntry, focus, 32);

/* One stop of a cruise sequence (28 bytes). */
typedef struct CruiseAnchor {
  /* Stored with the entry because its position does not tell it: entries stand in reply order, so
     anchor 4 need not be in entry 3. */
  int32_t anchor_number;                        /* 0: 1..16 */
  int32_t preset_number;                        /* 4 */
  int32_t dwell_time;                           /* 8 */
  int32_t pan_speed;                            /* 12 */
  int32_t tilt_speed;                           /* 16 */
  int32_t zoom_speed;                           /* 20 */
  int32_t focus_speed;                          /* 24 */
} CruiseAnchor;
DVR_CHECK_SIZE(CruiseAnchor, 28);

/* A cruise sequence (560 bytes). Anchors are stored in reply order, one
 * entry per run of lines with the same anchor number. */
typedef struct CruiseSequence {
  /* Set by the caller when it edits the name; a new name with 0 here is not sent. */
  int32_t name_changed;                         /* 0: nonzero = command 29 sends the name */
  char name[CAMERA_CRUISE_NAME_FIELD];          /* 4 */
  int32_t anchor_count;                         /* 20 */
  char anchor_order_text[CAMERA_ANCHOR_ORDER_TEXT_FIELD]; /* 24: numbers separated by ";" */
  /* The text "3;1;2" gives 3, 1, 2 and then zeros. With sixteen numbers there is no closing 0, so
     a reader has to stop at CAMERA_CRUISE_ANCHORS as well as at 0. */
  uint8_t anchor_order[CAMERA_CRUISE_ANCHORS];  /* 88: the numbers 1..16 of the text, 0 after the last */
  /* Together with last_anchor_number this carries the parser from line to line. Lines for anchors
     1, 1, 4, 4 fill two entries, because a new entry begins where the number changes; lines for 1,
     4, 1 would fill three. No anchor has number 0, so a cleared last number differs from the first
     anchor read. */
  int32_t anchor_fill_index;                    /* 104: working value of the parser */
  int32_t last_anchor_number;                   /* 108: working value of the parser */
  /* 112 + 16 * 28 = 560, so the anchors end exactly where the next sequence begins. */
  CruiseAnchor anchors[CAMERA_CRUISE_ANCHORS];  /* 112 */
} CruiseSequence;
DVR_CHECK_SIZE(CruiseSequence, 560);
DVR_CHECK_OFFSET(CruiseSequence, name, 4);
DVR_CHECK_OFFSET(CruiseSequence, anchor_count, 20);
DVR_CHECK_OFFSET(CruiseSequence, anchor_order_text, 24);
DVR_CHECK_OFFSET(CruiseSequence, anchor_order, 88);
DVR_CHECK_OFFSET(CruiseSequence, anchor_fill_index, 104);
DVR_CHECK_OFFSET(CruiseSequence, last_anchor_number, 108);
DVR_CHECK_OFFSET(CruiseSequence, anchors, 112);

/* Item bits of CameraSettings.cruise_item_mask (command 29). */
enum {
  /* These cover the settings shared by the sequences. A sequence's name has no bit here; its own
     name_changed decides about it. */
  CAMERA_CRUISE_ITEM_MODE = 0x01,
  CAMERA_CRUISE_ITEM_ACTIVE_SEQUENCE = 0x02,
  CAMERA_CRUISE_ITEM_AUTOPAN_LEFT = 0x04,
  CAMERA_CRUISE_ITEM_AUTOPAN_RIGHT = 0x08,
  CAMERA_CRUISE_ITEM_AUTOPAN_SPEED = 0x10,
  CAMERA_CRUISE_ITEM_SMART_SORTING = 0x20
};

/* Item bits of CameraSettings.detection_item_mask (command 19 on cameras). */
enum {
  /* Valid for CameraSettings.detection_item_mask only; DvrSettings has a field of the same name
     that takes the DVR_DETECTION_ITEM_* bits. */
  CAMERA_DETECTION_ITEM_MASK_AREA = 0x01,
  CAMERA_DETECTION_ITEM_SENSITIVITY = 0x02,
  CAMERA_DETECTION_ITEM_LS = 0x04
};

/* An IP or PTZ camera's configuration (3328 bytes). Presets are stored in
 * reply order, one entry per run of lines with the same preset number, at
 * most CAMERA_PRESETS of them; sequence n (1..4) is entry n - 1. */
typedef struct CameraSettings {
  uint8_t reserved_0[4];
  char title[CAMERA_TITLE_TEXT_FIELD];          /* 4 */
  uint8_t display;                              /* 36: "OFF" 0, "CAMERA" 1, "PRESET" 2, "ALL" 3 */
  /* Kept as the word itself, not as a code like display before it. The words need three characters
     and the field has room for ten. */
  char position[CAMERA_POSITION_FIELD];         /* 37: "U-L", "U-R", "D-L", "D-R" */
  int32_t camera_id;                            /* 48 */
  uint8_t tilt_up_limit;                        /* 52: YES/NO */
  /* A byte, while smart_sorting, which is read from the same two words, is an int32_t. */
  uint8_t local_control;                        /* 53: "ENABLE" 1, "DISABLE" 0 */
  /* Up to three characters of text; GeneralSettings holds its turbo step as a number. */
  char turbo_step[CAMERA_TURBO_STEP_FIELD];     /* 54 */
  char baud_rate[CAMERA_BAUD_RATE_FIELD];       /* 58 */
  int32_t pan_speed;                            /* 68 */
  int32_t tilt_speed;                           /* 72 */
  int32_t zoom_speed;                           /* 76 */
  int32_t focus_speed;                          /* 80 */
  /* Selected by CONFIG_VIDEO_EXPOSURE_LIMITS in the video group, although the value is stored in
     the camera section. */
  int32_t exposure_limits;                      /* 84 */
  /* Ten parameters of 16 bytes run from here to 248. Their order differs from that of the
     CONFIG_PICTURE_* bits. */
  CameraParam mirror;                           /* 88 */
  CameraParam back_light;                       /* 104 */
  CameraParam brightness;                       /* 120 */
  CameraParam colour;                           /* 136 */
  CameraParam agc;                              /* 152 */
  CameraParam sharpness;                        /* 168 */
  CameraParam white_balance;                    /* 184 */
  CameraParam shutter;                          /* 200 */
  CameraParam iris;                             /* 216 */
  CameraParam auto_focus;                       /* 232 */
  int32_t preset_count;                         /* 248 */
  /* Works with last_preset_number as the two working values of CruiseSequence do: the lines of one
     preset go into one entry, and a change of number moves on to the next, within the 16 entries
     of presets. */
  int32_t preset_fill_index;                    /* 252: working value of the parser */
  int32_t last_preset_number;                   /* 256: working value of the parser */
  PresetEntry presets[CAMERA_PRESETS];          /* 260 */
  /* Set by the caller for command 29. The reserved bytes after it and after cruise_mode give both
     bytes a four-byte slot. */
  uint8_t cruise_item_mask;                     /* 836: CAMERA_CRUISE_ITEM_* */
  uint8_t reserved_837[3];
  uint8_t cruise_mode;                          /* 840: "Sequence" 0, "AutoPan" 1 */
  uint8_t reserved_841[3];
  int32_t active_sequence;                      /* 844 */
  /* Stored before the autopan fields, though its item bit comes after theirs. */
  int32_t smart_sorting;                        /* 848: "ENABLE" 1, "DISABLE" 0 */
  int32_t autopan_left_limit;                   /* 852 */
  int32_t autopan_right_limit;                  /* 856 */
  int32_t autopan_speed;                        /* 860 */
  /* Sequence n starts at 864 + 560 * (n - 1): Seq4 is at 2544 and the array ends at 3104. */
  CruiseSequence cruise_sequences[CAMERA_CRUISE_SEQUENCES]; /* 864 */
  int32_t tracking_limit_p1;                    /* 3104 */
  int32_t tracking_limit_p2;                    /* 3108 */
  int32_t tracking_time;                        /* 3112 */
  /* Uses the CAMERA_DETECTION_ITEM_* values. A camera has a single detection area, so no channel
     number goes with the mask, unlike in DvrSettings. */
  uint8_t detection_item_mask;                  /* 3116: CAMERA_DETECTION_ITEM_* */
  uint8_t reserved_3117[3];
  int32_t detection_sensitivity;                /* 3120 */
  int32_t detection_ls;                         /* 3124 */
  int32_t detection_mask[CAMERA_DETECTION_MASK_VALUES]; /* 3128 */
} CameraSettings;
DVR_CHECK_SIZE(CameraSettings, 3328);
DVR_CHECK_OFFSET(CameraSettings, title, 4);
DVR_CHECK_OFFSET(CameraSettings, display, 36);
DVR_CHECK_OFFSET(CameraSettings, position, 37);
DVR_CHECK_OFFSET(CameraSettings, camera_id, 48);
DVR_CHECK_OFFSET(CameraSettings, tilt_up_limit, 52);
DVR_CHECK_OFFSET(CameraSettings, local_control, 53);
DVR_CHECK_OFFSET(CameraSettings, turbo_step, 54);
DVR_CHECK_OFFSET(CameraSettings, baud_rate, 58);
DVR_CHECK_OFFSET(CameraSettings, pan_speed, 68);
DVR_CHECK_OFFSET(CameraSettings, tilt_speed, 72);
DVR_CHECK_OFFSET(CameraSettings, zoom_speed, 76);
DVR_CHECK_OFFSET(CameraSettings, focus_speed, 80);
DVR_CHECK_OFFSET(CameraSettings, exposure_limits, 84);
DVR_CHECK_OFFSET(CameraSettings, mirror, 88);
DVR_CHECK_OFFSET(CameraSettings, back_light, 104);
DVR_CHECK_OFFSET(CameraSettings, brightness, 120);
DVR_CHECK_OFFSET(CameraSettings, colour, 136);
DVR_CHECK_OFFSET(CameraSettings, agc, 152);
DVR_CHECK_OFFSET(CameraSettings, sharpness, 168);
DVR_CHECK_OFFSET(CameraSettings, white_balance, 184);
DVR_CHECK_OFFSET(CameraSettings, shutter, 200);
DVR_CHECK_OFFSET(CameraSettings, iris, 216);
DVR_CHECK_OFFSET(CameraSettings, auto_focus, 232);
DVR_CHECK_OFFSET(CameraSettings, preset_count, 248);
DVR_CHECK_OFFSET(CameraSettings, preset_fill_index, 252);
DVR_CHECK_OFFSET(CameraSettings, last_preset_number, 256);
DVR_CHECK_OFFSET(CameraSettings, presets, 260);
DVR_CHECK_OFFSET(CameraSettings, cruise_item_mask, 836);
DVR_CHECK_OFFSET(CameraSettings, cruise_mode, 840);
DVR_CHECK_OFFSET(CameraSettings, active_sequence, 844);
DVR_CHECK_OFFSET(CameraSettings, smart_sorting, 848);
DVR_CHECK_OFFSET(CameraSettings, autopan_left_limit, 852);
DVR_CHECK_OFFSET(CameraSettings, autopan_right_limit, 856);
DVR_CHECK_OFFSET(CameraSettings, autopan_speed, 860);
DVR_CHECK_OFFSET(CameraSettings, cruise_sequences, 864);
DVR_CHECK_OFFSET(CameraSettings, tracking_limit_p1, 3104);
DVR_CHECK_OFFSET(CameraSettings, tracking_limit_p2, 3108);
DVR_CHECK_OFFSET(CameraSettings, tracking_time, 3112);
DVR_CHECK_OFFSET(CameraSettings, detection_item_mask, 3116);
DVR_CHECK_OFFSET(CameraSettings, detection_sensitivity, 3120);
DVR_CHECK_OFFSET(CameraSettings, detection_ls, 3124);
/* 3128 + 50 * 4 = 3328: the mask ends the record with no padding after it, and since
   CameraSettings is the last section, it ends DeviceConfig too. */
DVR_CHECK_OFFSET(CameraSettings, detection_mask, 3128);

#endif /* DVR_DEVICE_SETTINGS_H */
