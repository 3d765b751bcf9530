/* Records that the live library, the playback library, the database library
 * and the host all read or write in place. Offsets in the comments are bytes;
 * reserved bytes are 0 in every record a library fills. */
#ifndef DVR_RECORDS_H
#define DVR_RECORDS_H

#include "dvr_types.h"

/* Field widths, each including the terminating NUL. */
#define DVR_ADDRESS_FIELD 33
#define DVR_NAME_FIELD 32
#define DVR_CAMERA_TITLE_FIELD 32
#define DVR_PATH_FIELD 261

/* Title positions of LoginParams.title_position. */
enum {
  DVR_TITLE_POSITION_UNKNOWN = 0,
  DVR_TITLE_POSITION_UPPER_LEFT = 1,
  DVR_TITLE_POSITION_UPPER_RIGHT = 2,
  DVR_TITLE_POSITION_LOWER_LEFT = 3,
  DVR_TITLE_POSITION_LOWER_RIGHT = 4
};

/* The login record (1084 bytes): what the host passes to Login, the live
 * library's copy of it per connection, and the address-book record of
 * Keepbook. Same layout on every target. */
typedef struct LoginParams {
  uint8_t reserved_0;
  char address[DVR_ADDRESS_FIELD];       /* 1: host name or IP address */
  uint16_t port;                         /* 34 */
  uint8_t reserved_36;
  uint8_t connect_option;                /* 37: passed to and taken back from the engine */
  char user_name[DVR_NAME_FIELD];        /* 38 */
  char password[DVR_NAME_FIELD];         /* 70 */
  uint8_t second_option;                 /* 102 */
  uint8_t sound_flag;                    /* 103: 1 = the device delivers sound */
  uint8_t third_option;                  /* 104 */
  uint8_t reserved_105[7];
  uint8_t picture_option;                /* 112 */
  uint8_t reserved_113[151];
  uint16_t device_type;                  /* 264 */
  uint8_t reserved_266[7];
  uint8_t title_switch;                  /* 273: 1 = the camera title is shown */
  uint8_t title_position;                /* 274: DVR_TITLE_POSITION_* */
  char camera_title[DVR_CAMERA_TITLE_FIELD]; /* 275 */
  uint8_t reserved_307[777];
} LoginParams;
DVR_CHECK_SIZE(LoginParams, 1084);
DVR_CHECK_OFFSET(LoginParams, address, 1);
DVR_CHECK_OFFSET(LoginParams, port, 34);
DVR_CHECK_OFFSET(LoginParams, connect_option, 37);
DVR_CHECK_OFFSET(LoginParams, user_name, 38);
DVR_CHECK_OFFSET(LoginParams, password, 70);
DVR_CHECK_OFFSET(LoginParams, second_option, 102);
DVR_CHECK_OFFSET(LoginParams, sound_flag, 103);
DVR_CHECK_OFFSET(LoginParams, third_option, 104);
DVR_CHECK_OFFSET(LoginParams, picture_option, 112);
DVR_CHECK_OFFSET(LoginParams, device_type, 264);
DVR_CHECK_OFFSET(LoginParams, title_switch, 273);
DVR_CHECK_OFFSET(LoginParams, title_position, 274);
DVR_CHECK_OFFSET(LoginParams, camera_title, 275);

#define DVR_OVERLAY_TEXT_FIELD 128
#define DVR_FRAME_TEXT_FIELD 64

/* The record of the host's image callback (412 bytes on ILP32). The live
 * library fills every field; the playback library fewer. Addresses point into
 * the library or the engine and are valid only during the callback. */
typedef struct FrameRecord {
  int32_t source;                        /* 0: 1 = live picture, 0 = playback */
  const char* name;                      /* 4: the connection's name */
  uint8_t reserved_8[4];
  const void* pixels;                    /* 12: 4 bytes a pixel */
  int32_t width;                         /* 16 */
  int32_t height;                        /* 20 */
  int32_t one;                           /* 24: always 1 */
  uint8_t reserved_28[4];
  int32_t picture_option;                /* 32 */
  int32_t recording;                     /* 36: the companion's IsRecording(slot) */
  uint8_t reserved_40[8];
  int32_t frame_byte_105;                /* 48 */
  int32_t first_text_flag;               /* 52 */
  char first_text[DVR_FRAME_TEXT_FIELD]; /* 56 */
  int32_t title_position;                /* 120 */
  char overlay_text_1[DVR_OVERLAY_TEXT_FIELD]; /* 124 */
  int32_t frame_byte_108;                /* 252 */
  uint8_t reserved_256[24];
  char overlay_text_2[DVR_OVERLAY_TEXT_FIELD]; /* 280 */
  int32_t frame_byte_112;                /* 408 */
} FrameRecord;
#if DVR_ILP32
DVR_CHECK_SIZE(FrameRecord, 412);
DVR_CHECK_OFFSET(FrameRecord, name, 4);
DVR_CHECK_OFFSET(FrameRecord, pixels, 12);
DVR_CHECK_OFFSET(FrameRecord, width, 16);
DVR_CHECK_OFFSET(FrameRecord, height, 20);
DVR_CHECK_OFFSET(FrameRecord, one, 24);
DVR_CHECK_OFFSET(FrameRecord, picture_option, 32);
DVR_CHECK_OFFSET(FrameRecord, recording, 36);
DVR_CHECK_OFFSET(FrameRecord, frame_byte_105, 48);
DVR_CHECK_OFFSET(FrameRecord, first_text_flag, 52);
DVR_CHECK_OFFSET(FrameRecord, first_text, 56);
DVR_CHECK_OFFSET(FrameRecord, title_position, 120);
DVR_CHECK_OFFSET(FrameRecord, overlay_text_1, 124);
DVR_CHECK_OFFSET(FrameRecord, frame_byte_108, 252);
DVR_CHECK_OFFSET(FrameRecord, overlay_text_2, 280);
DVR_CHECK_OFFSET(FrameRecord, frame_byte_112, 408);
#endif

/* What the image callback receives in test mode (20 bytes on ILP32). */
typedef struct TestFrame {
  uint8_t slot;                          /* 0 */
  uint8_t reserved_1[3];
  const void* pixels;                    /* 4 */
  int32_t width;                         /* 8 */
  int32_t height;                        /* 12 */
  int32_t time_stamp;                    /* 16 */
} TestFrame;
#if DVR_ILP32
DVR_CHECK_SIZE(TestFrame, 20);
DVR_CHECK_OFFSET(TestFrame, pixels, 4);
DVR_CHECK_OFFSET(TestFrame, width, 8);
DVR_CHECK_OFFSET(TestFrame, height, 12);
DVR_CHECK_OFFSET(TestFrame, time_stamp, 16);
#endif

/* A parsed download status (336 bytes), handed to the host. */
typedef struct DownloadInfo {
  uint8_t result;                        /* 0: parse result 0..6 */
  char file_path[DVR_PATH_FIELD];        /* 1 */
  SYSTEMTIME total_time;                 /* 262 */
  SYSTEMTIME server_time_normal;         /* 278 */
  SYSTEMTIME server_time_first;          /* 294 */
  SYSTEMTIME server_time_end;            /* 310 */
  uint8_t reserved_326[2];
  int32_t recorder_percent;              /* 328 */
  uint8_t reserved_332[4];
} DownloadInfo;
DVR_CHECK_SIZE(DownloadInfo, 336);
DVR_CHECK_OFFSET(DownloadInfo, file_path, 1);
DVR_CHECK_OFFSET(DownloadInfo, total_time, 262);
DVR_CHECK_OFFSET(DownloadInfo, server_time_normal, 278);
DVR_CHECK_OFFSET(DownloadInfo, server_time_first, 294);
DVR_CHECK_OFFSET(DownloadInfo, server_time_end, 310);
DVR_CHECK_OFFSET(DownloadInfo, recorder_percent, 328);

#endif /* DVR_RECORDS_H */
