/* libRewindle.so: playback of recording files and remote download.
 *
 * A host loads the library with dlopen and looks every export up by name
 * (PlaybackPlayNext, PlaybackPlayLast, fnRewindle and the three engine entry
 * points by their decorated C++ names, see below). It calls
 * PlaybackDllInitail before anything else and PlaybackDllClose last; the
 * other exports are called from one host thread. The engine calls the entry
 * points on its own threads.
 *
 * Channels 1..16 are file channels, 17 is the download channel and 18 the
 * repair source of engine events. Results are 1 for success and 0 for
 * failure unless said otherwise.
 *
 * The raw-frame callback and the play-status callback with codes 0 and 7
 * run on engine threads (code 8 on the thread of the export that opened the
 * file). While one runs, releasing or reopening its channel waits for it to
 * return, so a callback must not wait for the host thread. The exports that
 * would wait for a callback fail at once when called from inside any of
 * these callbacks, on any channel, and change nothing:
 *   PlaybackDllClose (0), PlaybackStart (0), PlaybackPlayNext and
 *   PlaybackPlayLast (0, with 0 written to their flag), PlaybackChangeFile (0),
 *   PlaybackStop with release (does nothing), PlaybackDLStart (0),
 *   PlaybackHandleError with event 1, 2 or 4 (does nothing) and
 *   KMXPB_GetRawImage (0, the picture is dropped).
 * Every other export may be called from a callback, as long as the host
 * thread is not inside an export at the same time. */
#ifndef DVR_REWINDLE_H
#define DVR_REWINDLE_H

#include "dvr_records.h"
#include "dvr_types.h"
#include "playback_engine.h"

#define REWINDLE_FILE_CHANNELS 16
#define REWINDLE_DOWNLOAD_CHANNEL 17
#define REWINDLE_REPAIR_SOURCE 18
#define REWINDLE_LIST_CAPACITY 256
#define REWINDLE_PATH_BUFFER 260
#define REWINDLE_TITLE_FIELD 51
#define REWINDLE_OPEN_PATH_FIELD 264
#define REWINDLE_PLAY_NAME_FIELD 503
#define REWINDLE_ENGINE_NAME_FIELD 503
#define REWINDLE_REQUEST_PATH_FIELD 264
#define REWINDLE_DOWNLOAD_REQUEST_SIZE 432

/* Window messages posted to the host window (never sent). */
#define REWINDLE_MSG_PLAYBACK 2030       /* wParam REWINDLE_PLAYBACK_*, lParam below */
#define REWINDLE_MSG_DOWNLOAD 2037       /* wParam 17, lParam DownloadInfo* */
#define REWINDLE_MSG_DISK_FULL 2038      /* wParam 17, lParam 0 */
#define REWINDLE_MSG_REPAIR 2041         /* wParam 18, lParam percent << 16 | parse result */

/* wParam of REWINDLE_MSG_PLAYBACK; lParam is the channel except for ENGINE_EVENT. */
#define REWINDLE_PLAYBACK_AT_END 1       /* the end was reached, no further file opened */
#define REWINDLE_PLAYBACK_HALTED 2
#define REWINDLE_PLAYBACK_RELEASED 3     /* the channel was released */
#define REWINDLE_PLAYBACK_AT_BEGIN 4
#define REWINDLE_PLAYBACK_ENGINE_EVENT 5 /* lParam source << 16 | code: answer with PlaybackHandleError */
#define REWINDLE_PLAYBACK_FILE_CHANGED 6 /* PlaybackPlayNext or PlaybackPlayLast opened another file */

/* Codes of the play-status callback. */
#define REWINDLE_STATUS_CHANGED 0        /* address: the channel's PlayInfo */
#define REWINDLE_STATUS_CHANGED_NO_PICTURE 7
#define REWINDLE_STATUS_OPEN_FAILED 8    /* address: the path that failed */

/* Transport states (PlaybackChannel.state and saved_state). */
enum {
  REWINDLE_STATE_PLAYING = 0,
  REWINDLE_STATE_PAUSED = 1,
  REWINDLE_STATE_FAST_FORWARD = 2,
  REWINDLE_STATE_REWINDING = 3,
  REWINDLE_STATE_AT_BEGIN = 4,
  REWINDLE_STATE_AT_END = 5,
  REWINDLE_STATE_HALTED = 6,
  REWINDLE_STATE_STOPPED = 7
};

/* PlaybackChannel.kind: 1 plays files of the record log, any other value
 * files of the download-log entry download_id. */
#define REWINDLE_KIND_RECORD_LOG 1

/* One entry of a channel's file list; the host writes one NUL-terminated
 * path (at most 259 characters) into path. */
typedef struct FileListNode FileListNode;
struct FileListNode {
  char* path;                            /* 0: REWINDLE_PATH_BUFFER bytes */
  FileListNode* next;                    /* 4: 0 at the end */
};
#if DVR_ILP32
DVR_CHECK_SIZE(FileListNode, 8);
DVR_CHECK_OFFSET(FileListNode, next, 4);
#endif

/* What the library hands to the engine's OpenFile (280 bytes). */
typedef struct OpenParams {
  char path[REWINDLE_OPEN_PATH_FIELD];   /* 0 */
  int32_t range_start_offset;            /* 264: 0 = from the beginning; the file's length = nothing */
  int32_t range_end_offset;              /* 268: 0 = to the end */
  uint8_t sound;                         /* 272: 1 on, 2 off */
  uint8_t being_recorded;                /* 273 */
  uint8_t reserved_274;
  uint8_t backward;                      /* 275: the open continues a rewind */
  uint8_t speed_step;                    /* 276: 0..4 */
  uint8_t one;                           /* 277: always 1 */
  uint8_t reserved_278[2];
} OpenParams;
DVR_CHECK_SIZE(OpenParams, 280);
DVR_CHECK_OFFSET(OpenParams, range_start_offset, 264);
DVR_CHECK_OFFSET(OpenParams, range_end_offset, 268);
DVR_CHECK_OFFSET(OpenParams, sound, 272);
DVR_CHECK_OFFSET(OpenParams, being_recorded, 273);
DVR_CHECK_OFFSET(OpenParams, backward, 275);
DVR_CHECK_OFFSET(OpenParams, speed_step, 276);
DVR_CHECK_OFFSET(OpenParams, one, 277);

/* A playback channel (1456 bytes on ILP32). PlaybackInitial returns it; the
 * host writes the list's paths and the fields marked "host" before
 * PlaybackStart. Every other field is the library's. The download channel
 * has no list and no OpenParams. */
typedef struct PlaybackChannel {
  uint8_t kind;                          /* 0: REWINDLE_KIND_RECORD_LOG or a download-log entry */
  uint8_t reserved_1[3];
  int32_t download_id;                   /* 4 */
  char file_path[REWINDLE_PATH_BUFFER];  /* 8: the current file */
  OpenParams* open_params;               /* 268 */
  uint8_t state;                         /* 272: REWINDLE_STATE_* */
  uint8_t speed_step;                    /* 273: 0..4 */
  uint8_t saved_state;                   /* 274 */
  uint8_t reserved_275;
  int32_t no_sound;                      /* 276: 1 when the open file has no sound */
  int32_t time_range;                    /* 280: host */
  SYSTEMTIME range_start;                /* 284: host */
  SYSTEMTIME range_end;                  /* 300: host */
  int32_t wrap_around;                   /* 316: host */
  int32_t auto_advance;                  /* 320 */
  int32_t range_end_flag;                /* 324: host; 1 = apply range_end */
  int32_t range_start_offset;            /* 328 */
  int32_t range_end_offset;              /* 332 */
  int32_t file_count;                    /* 336: 0..256 */
  FileListNode* first_node;              /* 340 */
  FileListNode* last_node;               /* 344 */
  FileListNode* nodes[REWINDLE_LIST_CAPACITY]; /* 348: list order; 0 past the count */
  int32_t current_index;                 /* 1372 */
  int32_t opened;                        /* 1376: 1 while a file is open on the engine */
  int32_t frame_values[4];               /* 1380: from each EngineFrame */
  int32_t has_sound;                     /* 1396 */
  uint8_t displayed;                     /* 1400 */
  char title[REWINDLE_TITLE_FIELD];      /* 1401: host; "Download" for the download channel */
  int32_t snapshot_request;              /* 1452 */
} PlaybackChannel;
#if DVR_ILP32
DVR_CHECK_SIZE(PlaybackChannel, 1456);
DVR_CHECK_OFFSET(PlaybackChannel, download_id, 4);
DVR_CHECK_OFFSET(PlaybackChannel, file_path, 8);
DVR_CHECK_OFFSET(PlaybackChannel, open_params, 268);
DVR_CHECK_OFFSET(PlaybackChannel, state, 272);
DVR_CHECK_OFFSET(PlaybackChannel, speed_step, 273);
DVR_CHECK_OFFSET(PlaybackChannel, saved_state, 274);
DVR_CHECK_OFFSET(PlaybackChannel, no_sound, 276);
DVR_CHECK_OFFSET(PlaybackChannel, time_range, 280);
DVR_CHECK_OFFSET(PlaybackChannel, range_start, 284);
DVR_CHECK_OFFSET(PlaybackChannel, range_end, 300);
DVR_CHECK_OFFSET(PlaybackChannel, wrap_around, 316);
DVR_CHECK_OFFSET(PlaybackChannel, auto_advance, 320);
DVR_CHECK_OFFSET(PlaybackChannel, range_end_flag, 324);
DVR_CHECK_OFFSET(PlaybackChannel, range_start_offset, 328);
DVR_CHECK_OFFSET(PlaybackChannel, range_end_offset, 332);
DVR_CHECK_OFFSET(PlaybackChannel, file_count, 336);
DVR_CHECK_OFFSET(PlaybackChannel, first_node, 340);
DVR_CHECK_OFFSET(PlaybackChannel, last_node, 344);
DVR_CHECK_OFFSET(PlaybackChannel, nodes, 348);
DVR_CHECK_OFFSET(PlaybackChannel, current_index, 1372);
DVR_CHECK_OFFSET(PlaybackChannel, opened, 1376);
DVR_CHECK_OFFSET(PlaybackChannel, frame_values, 1380);
DVR_CHECK_OFFSET(PlaybackChannel, has_sound, 1396);
DVR_CHECK_OFFSET(PlaybackChannel, displayed, 1400);
DVR_CHECK_OFFSET(PlaybackChannel, title, 1401);
DVR_CHECK_OFFSET(PlaybackChannel, snapshot_request, 1452);
#endif

/* What the play-status callback receives for a channel (532 bytes). */
typedef struct PlayInfo {
  uint8_t channel;                       /* 0 */
  char name[REWINDLE_PLAY_NAME_FIELD];   /* 1: the file path, or the engine's file name for 17 */
  int32_t second_counter;                /* 504: day*86400 + hour*3600 + minute*60 + second */
  uint16_t width;                        /* 508 */
  uint16_t height;                       /* 510 */
  uint8_t download_byte;                 /* 512 */
  uint8_t progress;                      /* 513 */
  SYSTEMTIME picture_time;               /* 514 */
  uint8_t reserved_530[2];
} PlayInfo;
DVR_CHECK_SIZE(PlayInfo, 532);
DVR_CHECK_OFFSET(PlayInfo, name, 1);
DVR_CHECK_OFFSET(PlayInfo, second_counter, 504);
DVR_CHECK_OFFSET(PlayInfo, width, 508);
DVR_CHECK_OFFSET(PlayInfo, height, 510);
DVR_CHECK_OFFSET(PlayInfo, download_byte, 512);
DVR_CHECK_OFFSET(PlayInfo, progress, 513);
DVR_CHECK_OFFSET(PlayInfo, picture_time, 514);

/* What the engine hands to KMXPB_GetRawImage for each picture (576 bytes on ILP32). */
typedef struct EngineFrame {
  const void* pixels;                    /* 0 */
  int32_t width;                         /* 4 */
  int32_t height;                        /* 8 */
  uint8_t download_byte;                 /* 12: read for the download channel only */
  uint8_t progress;                      /* 13 */
  uint8_t picture_time_valid;            /* 14 */
  uint8_t reserved_15[9];
  SYSTEMTIME picture_time;               /* 24 */
  int32_t values[4];                     /* 40: copied into PlaybackChannel.frame_values */
  SYSTEMTIME play_time;                  /* 56: day, hour, minute and second are read */
  char file_name[REWINDLE_ENGINE_NAME_FIELD]; /* 72: read for the download channel only */
  uint8_t reserved_575;
} EngineFrame;
#if DVR_ILP32
DVR_CHECK_SIZE(EngineFrame, 576);
DVR_CHECK_OFFSET(EngineFrame, width, 4);
DVR_CHECK_OFFSET(EngineFrame, height, 8);
DVR_CHECK_OFFSET(EngineFrame, download_byte, 12);
DVR_CHECK_OFFSET(EngineFrame, progress, 13);
DVR_CHECK_OFFSET(EngineFrame, picture_time_valid, 14);
DVR_CHECK_OFFSET(EngineFrame, picture_time, 24);
DVR_CHECK_OFFSET(EngineFrame, values, 40);
DVR_CHECK_OFFSET(EngineFrame, play_time, 56);
DVR_CHECK_OFFSET(EngineFrame, file_name, 72);
#endif

/* The host's download request (432 bytes), handed unchanged to the engine.
 * The library reads only the destination path and the with-sound byte. */
typedef struct DownloadRequest {
  uint8_t engine_164[164];
  char destination_path[REWINDLE_REQUEST_PATH_FIELD]; /* 164 */
  uint8_t with_sound;                    /* 428 */
  uint8_t engine_429[3];
} DownloadRequest;
DVR_CHECK_SIZE(DownloadRequest, REWINDLE_DOWNLOAD_REQUEST_SIZE);
DVR_CHECK_OFFSET(DownloadRequest, destination_path, 164);
DVR_CHECK_OFFSET(DownloadRequest, with_sound, 428);

DVR_EXTERN_C_BEGIN

/* Binds DBExecuteSQL from database_module (may be 0: damaged files are then
 * not marked), registers the entry points with engine and loads
 * libCapturist.so from the folder of the path libRewindle.so was loaded by
 * (a link's own folder, not its target's; a relative path as it stood when
 * the library was loaded). 1 on success and when
 * already started; 0 when the engine refuses the entry points. */
DVR_EXPORT int PlaybackDllInitail(void* database_module, PlaybackEngine* engine);
/* Closes every open file on the engine, frees every channel. 1, or 0 from
 * inside a host callback (see above). */
DVR_EXPORT int PlaybackDllClose(void);
/* Sets the host window unless one is set. */
DVR_EXPORT void RegMsgHwnd(HostWindow* window);
/* The raw-frame callback receives a FrameRecord*, valid during the call.
 * Only the first registration after start-up counts. */
DVR_EXPORT void PlaybackSetCallback(const DvrFrameCallbackPair* pair);
/* The play-status callback: (user, channel, REWINDLE_STATUS_*, address).
 * Ignored while one is set. */
DVR_EXPORT void PlaybackSetPlayCallback(const DvrPlayStatusCallbackPair* pair);
/* A new file channel with file_count list entries (at most 256), its number
 * written to *channel; 0 when none is free. The record stays the library's. */
DVR_EXPORT PlaybackChannel* PlaybackInitial(int file_count, int* channel, char kind, int download_id);

DVR_EXPORT int PlaybackPlay(int channel);
DVR_EXPORT int PlaybackPause(int channel);
DVR_EXPORT int PlaybackRewind(int channel);
DVR_EXPORT int PlaybackFast(int channel);
/* release 0: pause and hold, the file stays open. Otherwise closes the file
 * (stops the download for 17) and frees the channel. */
DVR_EXPORT void PlaybackStop(int channel, int release);
DVR_EXPORT void PlaybackSnapshot(int channel);
DVR_EXPORT void PlaybackGetStatus(int channel, unsigned char* state, unsigned char* saved_state,
                                  unsigned char* speed_step);
DVR_EXPORT void PlaybackSetStatus(int channel);
DVR_EXPORT int PlaybackGetCount(void);
/* The channel's current file path, valid while the channel exists; 0 when none. */
DVR_EXPORT char* PlaybackGetFileName(int channel);
DVR_EXPORT int PlaybackbHasAudio(int channel);
DVR_EXPORT void PlaybackSwitchdisplay(unsigned char show, unsigned char hide, unsigned char channel, int with_sound);
DVR_EXPORT void PlaybackSwitchAudio(unsigned char channel, int on, int remember);
/* The low 16 bits become the left and right volume. */
DVR_EXPORT void SetAudioVolume(unsigned int volume);
DVR_EXPORT void SetVolumeCtrl(int on);

/* Opens the channel's current (from_start: first) playable file. 1 when a
 * file is open; 0 releases the channel, unless its list is empty. */
DVR_EXPORT int PlaybackStart(int channel, HostWindow* window, const int* make_audio, unsigned int volume,
                             int from_start);
/* 1 when path is in the channel's list; *failed is 1 when it could not be
 * opened (the channel has then been released). */
DVR_EXPORT int PlaybackChangeFile(int channel, const char* path, int* failed);
/* 1 when an entry of some list is a prefix of path (case ignored). */
DVR_EXPORT int PlaybackIsFileInList(const char* path);

/* Starts a download on the download channel; 1, or the engine's result. */
DVR_EXPORT int PlaybackDLStart(HostWindow* window, const DownloadRequest* request, int with_sound,
                               unsigned int volume);
/* Copies the last download status (336 bytes). 0 when not started. */
DVR_EXPORT int PlaybackGetDownloadInfo(DownloadInfo* destination);
/* 1 when the running download's group path begins with path (case ignored). */
DVR_EXPORT int PlaybackIsFileInDL(const char* path);
/* The host's answer to message 2030 with wParam 5: channel is the source,
 * the low 16 bits of event its code. */
DVR_EXPORT void PlaybackHandleError(unsigned char channel, unsigned int event);

DVR_EXPORT_DATA extern int nRewindle;  /* 0 */

DVR_EXTERN_C_END

#ifdef __cplusplus
/* Exported under their decorated names: _Z16PlaybackPlayNextiiPi,
 * _Z16PlaybackPlayLastiPi, _Z10fnRewindlev, _Z17KMXPB_GetRawImagehll,
 * _Z17KMXPB_GetRawAudiohll, _Z18KMXPB_GetCallErrorllll. */
/* 1 when another file is open; *at_end (may be 0) is 1 at the last entry of
 * a list without wrap-around. */
DVR_EXPORT int PlaybackPlayNext(int channel, int reset, int* at_end);
DVR_EXPORT int PlaybackPlayLast(int channel, int* at_start);
DVR_EXPORT int fnRewindle();  /* 42 */
/* frame is an EngineFrame*. */
DVR_EXPORT int KMXPB_GetRawImage(unsigned char channel, long frame, long extra);
DVR_EXPORT int KMXPB_GetRawAudio(unsigned char channel, long audio, long extra);
/* data is the status text for source 17 code 5 and source 18 code 6. */
DVR_EXPORT int KMXPB_GetCallError(long source, long code, long data, long extra);
#endif

#endif /* DVR_REWINDLE_H */
