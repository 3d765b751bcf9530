/* The playback engine: a host object whose first member points to its table
 * of operations. Channels 1..16 are file channels, 17 the download channel.
 * Every operation takes the engine first and returns a signed 32-bit result. */
#ifndef DVR_PLAYBACK_ENGINE_H
#define DVR_PLAYBACK_ENGINE_H

#include "dvr_types.h"

typedef int (DVR_CDECL *KmxpbGetRawAudioEntry)(unsigned char channel, long audio, long extra);
typedef int (DVR_CDECL *KmxpbGetRawImageEntry)(unsigned char channel, long frame, long extra);
typedef int (DVR_CDECL *KmxpbGetCallErrorEntry)(long source, long code, long data, long extra);

/* The entry points of the playback library, in this order. */
typedef struct PlaybackEntryPoints {
  KmxpbGetRawAudioEntry KMXPB_GetRawAudio;
  KmxpbGetRawImageEntry KMXPB_GetRawImage;
  KmxpbGetCallErrorEntry KMXPB_GetCallError;
} PlaybackEntryPoints;

typedef struct PlaybackEngine PlaybackEngine;
typedef struct PlaybackEngineOps {
  /* 1 = accepted; any other result fails the library's start-up. */
  int32_t (DVR_CDECL *RegisterCallbacks)(PlaybackEngine* engine, const PlaybackEntryPoints* table);
  /* channel_and_reset: the channel number and the open's reset flag. 1 = open and playing. */
  int32_t (DVR_CDECL *OpenFile)(PlaybackEngine* engine, int32_t channel_and_reset[2], void* open_params, int32_t zero1,
                      int32_t zero2);
  int32_t (DVR_CDECL *CloseFile)(PlaybackEngine* engine, int32_t channel);
  /* operation: 0 run, 1 pause, 2 step; direction: 0 forward, 1 backward, 255 none;
   * speed: step 0..4, 255 none. */
  int32_t (DVR_CDECL *Control)(PlaybackEngine* engine, int32_t channel, int32_t operation, int32_t direction, int32_t speed);
  /* flags: 0 hide, 2 picture, 3 picture with sound */
  int32_t (DVR_CDECL *Display)(PlaybackEngine* engine, int32_t channel, int32_t flags);
  int32_t (DVR_CDECL *StartDownload)(PlaybackEngine* engine, const void* request, int32_t size, int32_t zero1, int32_t zero2);
  int32_t (DVR_CDECL *ControlDownload)(PlaybackEngine* engine, int32_t operation, int32_t direction, int32_t speed,
                             int32_t zero);
  int32_t (DVR_CDECL *StopDownload)(PlaybackEngine* engine);
  int32_t (DVR_CDECL *Hold)(PlaybackEngine* engine, int32_t channel, int32_t zero1, int32_t zero2, int32_t zero3,
                  int32_t zero4);
  int32_t (DVR_CDECL *HoldDownload)(PlaybackEngine* engine, int32_t zero1, int32_t zero2, int32_t zero3, int32_t zero4);
  int32_t (DVR_CDECL *DisplayDownload)(PlaybackEngine* engine, int32_t flags, int32_t zero1, int32_t zero2, int32_t zero3);
} PlaybackEngineOps;

struct PlaybackEngine {
  const PlaybackEngineOps* ops;
};

#endif /* DVR_PLAYBACK_ENGINE_H */
