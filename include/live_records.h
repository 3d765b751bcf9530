/* Records exchanged between the live library, its engine, the host and the
 * companion library. Offsets in the comments are bytes on a 32-bit target.
 * Fields named after their offset (value_12, byte_105, ...) are carried
 * through unchanged: their meaning belongs to the engine, the host and the
 * companion library. Records that hold addresses have the published layout
 * on ILP32; on LP64 the offsets after an address shift. */
#ifndef DVR_LIVE_RECORDS_H
#define DVR_LIVE_RECORDS_H

#include "dvr_types.h"

#define LIVE_CONNECT_BLOCK_NAME_FIELD 32
#define LIVE_DISPLAY_NAME_FIELD 36
#define LIVE_PTZ_CHANNELS 16
#define LIVE_OVERLAY_TITLE_FIELD 16
#define LIVE_OVERLAY_TITLES 4
#define LIVE_FRAME_TEXT_FIELD 64
#define LIVE_BITS_TEXT_FIELD 32
#define LIVE_CONNECTION_NAME_FIELD 52
#define LIVE_STREAM_NAME_FIELD 64
#define LIVE_AUDIO_FORMAT_FIELD 20

/* PTZ settings of one port in the ConnectBlock. */
typedef struct ConnectBlockPtz {
  uint8_t protocol;
  uint8_t address;
  uint8_t reserved[6];
} ConnectBlockPtz;

/* The block exchanged with the engine at Connect (524 bytes, every target). */
typedef struct ConnectBlock {
  char user_name[LIVE_CONNECT_BLOCK_NAME_FIELD];   /* 0 */
  char password[LIVE_CONNECT_BLOCK_NAME_FIELD];    /* 32 */
  char address[LIVE_CONNECT_BLOCK_NAME_FIELD];     /* 64: at most 31 characters */
  uint16_t port;                                   /* 96 */
  uint16_t device_type;                            /* 98: filled by the engine */
  uint8_t connect_option;                          /* 100 */
  uint8_t second_option;                           /* 101 */
  uint8_t sound_flag;                              /* 102 */
  uint8_t reserved_103[2];
  uint8_t picture_option;                          /* 105 */
  uint8_t relogin_marker;                          /* 106: 1 when re-established */
  uint8_t reserved_107[49];
  uint16_t picture_width;                          /* 156 */
  uint16_t picture_height;                         /* 158 */
  uint8_t reserved_160[4];
  uint8_t third_option;                            /* 164 */
  uint8_t reserved_165[43];
  uint8_t master_ptz_protocol;                     /* 208 */
  uint8_t master_ptz_address;                      /* 209 */
  uint8_t reserved_210[10];
  ConnectBlockPtz ptz[LIVE_PTZ_CHANNELS + 1];      /* 220 + 8n: channel n = 1..16; [0] unused */
  uint8_t reserved_356[96];
  char display_name[LIVE_DISPLAY_NAME_FIELD];      /* 452: empty = the connection name */
  int32_t server_extra_enabled;                    /* 488 */
  int32_t server_extra_selected;                   /* 492 */
  int32_t dvr_command_value;                       /* 496 */
  int32_t channel_count;                           /* 500: filled by the engine */
  uint8_t reserved_504[20];
} ConnectBlock;
DVR_CHECK_SIZE(ConnectBlock, 524);
DVR_CHECK_OFFSET(ConnectBlock, password, 32);
DVR_CHECK_OFFSET(ConnectBlock, address, 64);
DVR_CHECK_OFFSET(ConnectBlock, port, 96);
DVR_CHECK_OFFSET(ConnectBlock, device_type, 98);
DVR_CHECK_OFFSET(ConnectBlock, connect_option, 100);
DVR_CHECK_OFFSET(ConnectBlock, second_option, 101);
DVR_CHECK_OFFSET(ConnectBlock, sound_flag, 102);
DVR_CHECK_OFFSET(ConnectBlock, picture_option, 105);
DVR_CHECK_OFFSET(ConnectBlock, relogin_marker, 106);
DVR_CHECK_OFFSET(ConnectBlock, picture_width, 156);
DVR_CHECK_OFFSET(ConnectBlock, picture_height, 158);
DVR_CHECK_OFFSET(ConnectBlock, third_option, 164);
DVR_CHECK_OFFSET(ConnectBlock, master_ptz_protocol, 208);
DVR_CHECK_OFFSET(ConnectBlock, master_ptz_address, 209);
DVR_CHECK_OFFSET(ConnectBlock, ptz, 220);
DVR_CHECK_OFFSET(ConnectBlock, display_name, 452);
DVR_CHECK_OFFSET(ConnectBlock, server_extra_enabled, 488);
DVR_CHECK_OFFSET(ConnectBlock, server_extra_selected, 492);
DVR_CHECK_OFFSET(ConnectBlock, dvr_command_value, 496);
DVR_CHECK_OFFSET(ConnectBlock, channel_count, 500);

/* Date formats of TitleOverlay.date_format; any other value is day/month/year. */
enum { LIVE_DATE_YEAR_MONTH_DAY = 0, LIVE_DATE_MONTH_DAY_YEAR = 1 };

/* The channel titles of a type-31 recorder (72 bytes). */
typedef struct TitleOverlay {
  uint8_t title_switch;                            /* 0: nonzero = titles shown */
  uint8_t view;                                    /* 1: 1 all four, 2..5 channel 1..4 alone */
  char titles[LIVE_OVERLAY_TITLES][LIVE_OVERLAY_TITLE_FIELD]; /* 2 */
  uint8_t reserved_66[2];
  int32_t date_format;                             /* 68 */
} TitleOverlay;
DVR_CHECK_SIZE(TitleOverlay, 72);
DVR_CHECK_OFFSET(TitleOverlay, titles, 2);
DVR_CHECK_OFFSET(TitleOverlay, date_format, 68);

/* The two flags of a type-23 camera (8 bytes). */
typedef struct ServerExtra {
  int32_t enabled;
  int32_t selected;
} ServerExtra;
DVR_CHECK_SIZE(ServerExtra, 8);

/* A decoded picture from the engine (392 bytes on ILP32). */
typedef struct LiveFrame {
  const void* pixels;                              /* 0: 4 bytes a pixel */
  int32_t width;                                   /* 4 */
  int32_t height;                                  /* 8 */
  int32_t value_12;                                /* 12 */
  int32_t value_16;                                /* 16 */
  int32_t value_20;                                /* 20 */
  uint8_t reserved_24[81];
  uint8_t byte_105;                                /* 105 */
  uint8_t reserved_106[2];
  uint8_t byte_108;                                /* 108 */
  uint8_t reserved_109[3];
  uint8_t byte_112;                                /* 112 */
  uint8_t reserved_113[3];
  uint8_t time_flag;                               /* 116: nonzero = picture_time holds the time */
  uint8_t field_height_flag;                       /* 117: nonzero = 288-line fields, else 240 */
  uint8_t byte_118;                                /* 118 */
  uint8_t reserved_119[3];
  SYSTEMTIME picture_time;                         /* 122 */
  uint8_t reserved_138[110];
  int32_t first_text_flag;                         /* 248 */
  char first_text[LIVE_FRAME_TEXT_FIELD];          /* 252 */
  int32_t second_text_flag;                        /* 316 */
  char second_text[LIVE_FRAME_TEXT_FIELD];         /* 320 */
  int32_t time_stamp;                              /* 384: used in test mode */
  int32_t channel_number;                          /* 388: 0 or less = none */
} LiveFrame;
#if DVR_ILP32
DVR_CHECK_SIZE(LiveFrame, 392);
DVR_CHECK_OFFSET(LiveFrame, width, 4);
DVR_CHECK_OFFSET(LiveFrame, height, 8);
DVR_CHECK_OFFSET(LiveFrame, value_12, 12);
DVR_CHECK_OFFSET(LiveFrame, value_20, 20);
DVR_CHECK_OFFSET(LiveFrame, byte_105, 105);
DVR_CHECK_OFFSET(LiveFrame, byte_108, 108);
DVR_CHECK_OFFSET(LiveFrame, byte_112, 112);
DVR_CHECK_OFFSET(LiveFrame, time_flag, 116);
DVR_CHECK_OFFSET(LiveFrame, field_height_flag, 117);
DVR_CHECK_OFFSET(LiveFrame, byte_118, 118);
DVR_CHECK_OFFSET(LiveFrame, picture_time, 122);
DVR_CHECK_OFFSET(LiveFrame, first_text_flag, 248);
DVR_CHECK_OFFSET(LiveFrame, first_text, 252);
DVR_CHECK_OFFSET(LiveFrame, second_text_flag, 316);
DVR_CHECK_OFFSET(LiveFrame, second_text, 320);
DVR_CHECK_OFFSET(LiveFrame, time_stamp, 384);
DVR_CHECK_OFFSET(LiveFrame, channel_number, 388);
#endif

/* A compressed frame from the engine (136 bytes on ILP32). value_86 stands at
 * an unaligned offset and is read with memcpy. */
typedef struct LiveBits {
  const void* data;                                /* 0: 0 = no frame */
  uint32_t value_4;                                /* 4 */
  uint8_t byte_8;                                  /* 8 */
  uint8_t reserved_9;
  uint8_t byte_10;                                 /* 10 */
  uint8_t byte_11;                                 /* 11 */
  uint8_t byte_12;                                 /* 12 */
  uint8_t reserved_13[3];
  uint8_t byte_16;                                 /* 16 */
  uint8_t reserved_17[3];
  uint8_t byte_20;                                 /* 20 */
  uint8_t reserved_21[5];
  uint8_t time_flag;                               /* 26: nonzero = frame_time holds the time */
  uint8_t reserved_27;
  uint8_t kind;                                    /* 28: frame kind */
  uint8_t reserved_29;
  uint8_t byte_30;                                 /* 30 */
  uint8_t reserved_31;
  uint16_t value_32;                               /* 32 */
  uint16_t value_34;                               /* 34 */
  uint8_t reserved_36[2];
  SYSTEMTIME frame_time;                           /* 38 */
  char text[LIVE_BITS_TEXT_FIELD];                 /* 54 */
  uint8_t value_86[4];                             /* 86: a 32-bit value, unaligned */
  uint8_t reserved_90[6];
  uint8_t value_96[16];                            /* 96 */
  uint8_t reserved_112[16];
  uint32_t value_128;                              /* 128 */
  uint32_t value_132;                              /* 132 */
} LiveBits;
#if DVR_ILP32
DVR_CHECK_SIZE(LiveBits, 136);
DVR_CHECK_OFFSET(LiveBits, value_4, 4);
DVR_CHECK_OFFSET(LiveBits, byte_8, 8);
DVR_CHECK_OFFSET(LiveBits, byte_10, 10);
DVR_CHECK_OFFSET(LiveBits, byte_16, 16);
DVR_CHECK_OFFSET(LiveBits, byte_20, 20);
DVR_CHECK_OFFSET(LiveBits, time_flag, 26);
DVR_CHECK_OFFSET(LiveBits, kind, 28);
DVR_CHECK_OFFSET(LiveBits, byte_30, 30);
DVR_CHECK_OFFSET(LiveBits, value_32, 32);
DVR_CHECK_OFFSET(LiveBits, value_34, 34);
DVR_CHECK_OFFSET(LiveBits, frame_time, 38);
DVR_CHECK_OFFSET(LiveBits, text, 54);
DVR_CHECK_OFFSET(LiveBits, value_86, 86);
DVR_CHECK_OFFSET(LiveBits, value_96, 96);
DVR_CHECK_OFFSET(LiveBits, value_128, 128);
DVR_CHECK_OFFSET(LiveBits, value_132, 132);
#endif

/* A block of sound from the engine (32 bytes on ILP32). */
typedef struct LiveAudio {
  const void* data;                                /* 0 */
  uint32_t length;                                 /* 4: bytes; the low 16 bits count */
  uint8_t format[LIVE_AUDIO_FORMAT_FIELD];         /* 8: WAVEFORMATEX and two further bytes */
  uint8_t queue_depth;                             /* 28: written by the library */
  uint8_t reserved_29[3];
} LiveAudio;
#if DVR_ILP32
DVR_CHECK_SIZE(LiveAudio, 32);
DVR_CHECK_OFFSET(LiveAudio, length, 4);
DVR_CHECK_OFFSET(LiveAudio, format, 8);
DVR_CHECK_OFFSET(LiveAudio, queue_depth, 28);
#endif

#pragma pack(push, 2)
/* The picture status of a connection (90 bytes), posted with 2027 wParam 1. */
typedef struct PictureStatus {
  char name[LIVE_CONNECTION_NAME_FIELD];           /* 0 */
  int32_t value_20;                                /* 52 */
  int32_t value_16;                                /* 56 */
  int32_t value_12;                                /* 60 */
  uint8_t time_flag;                               /* 64 */
  uint8_t reserved_65;
  SYSTEMTIME picture_time;                         /* 66 */
  uint8_t byte_118;                                /* 82 */
  uint8_t reserved_83;
  uint16_t width;                                  /* 84 */
  uint16_t height;                                 /* 86 */
  uint8_t byte_105;                                /* 88 */
  uint8_t byte_108;                                /* 89 */
} PictureStatus;

/* The extra record of each compressed frame for the companion library (42 bytes). */
typedef struct BitsExtra {
  uint32_t value_86;                               /* 0 */
  uint8_t byte_30;                                 /* 4 */
  uint8_t byte_20;                                 /* 5: or the remembered copy */
  uint8_t byte_16;                                 /* 6: or the remembered copy */
  uint8_t reserved_7;
  SYSTEMTIME frame_time;                           /* 8 */
  uint8_t value_96[16];                            /* 24 */
  uint8_t reserved_40[2];
} BitsExtra;
#pragma pack(pop)
DVR_CHECK_SIZE(PictureStatus, 90);
DVR_CHECK_OFFSET(PictureStatus, value_20, 52);
DVR_CHECK_OFFSET(PictureStatus, value_16, 56);
DVR_CHECK_OFFSET(PictureStatus, value_12, 60);
DVR_CHECK_OFFSET(PictureStatus, time_flag, 64);
DVR_CHECK_OFFSET(PictureStatus, picture_time, 66);
DVR_CHECK_OFFSET(PictureStatus, byte_118, 82);
DVR_CHECK_OFFSET(PictureStatus, width, 84);
DVR_CHECK_OFFSET(PictureStatus, height, 86);
DVR_CHECK_OFFSET(PictureStatus, byte_105, 88);
DVR_CHECK_OFFSET(PictureStatus, byte_108, 89);
DVR_CHECK_SIZE(BitsExtra, 42);
DVR_CHECK_OFFSET(BitsExtra, byte_30, 4);
DVR_CHECK_OFFSET(BitsExtra, byte_20, 5);
DVR_CHECK_OFFSET(BitsExtra, byte_16, 6);
DVR_CHECK_OFFSET(BitsExtra, frame_time, 8);
DVR_CHECK_OFFSET(BitsExtra, value_96, 24);

/* The stream status of a connection (100 bytes), posted with 2027 wParam 2. */
typedef struct StreamStatus {
  char name[LIVE_STREAM_NAME_FIELD];               /* 0 */
  uint8_t byte_8;                                  /* 64 */
  uint8_t byte_10;                                 /* 65 */
  uint8_t byte_30;                                 /* 66 */
  uint8_t reserved_67;
  char text[LIVE_BITS_TEXT_FIELD];                 /* 68: all zero when the frame's text is empty */
} StreamStatus;
DVR_CHECK_SIZE(StreamStatus, 100);
DVR_CHECK_OFFSET(StreamStatus, byte_8, 64);
DVR_CHECK_OFFSET(StreamStatus, text, 68);

/* The header of each compressed frame for the companion library (32 bytes). */
typedef struct BitsHeader {
  uint8_t reserved_0[8];
  uint32_t value_4;                                /* 8 */
  uint16_t value_32;                               /* 12 */
  uint16_t value_34;                               /* 14 */
  uint32_t value_128;                              /* 16 */
  uint8_t byte_11;                                 /* 20 */
  uint8_t byte_10;                                 /* 21 */
  uint8_t kind;                                    /* 22 */
  uint8_t reserved_23;
  uint8_t byte_12;                                 /* 24 */
  uint8_t reserved_25[3];
  uint32_t value_132;                              /* 28 */
} BitsHeader;
DVR_CHECK_SIZE(BitsHeader, 32);
DVR_CHECK_OFFSET(BitsHeader, value_4, 8);
DVR_CHECK_OFFSET(BitsHeader, value_32, 12);
DVR_CHECK_OFFSET(BitsHeader, value_34, 14);
DVR_CHECK_OFFSET(BitsHeader, value_128, 16);
DVR_CHECK_OFFSET(BitsHeader, byte_11, 20);
DVR_CHECK_OFFSET(BitsHeader, kind, 22);
DVR_CHECK_OFFSET(BitsHeader, byte_12, 24);
DVR_CHECK_OFFSET(BitsHeader, value_132, 28);

#endif /* DVR_LIVE_RECORDS_H */
