/* The live engine: a host object whose first member points to its table of
 * operations. The live library calls the operations; the engine calls the
 * library back through the entry points registered with RegisterCallbacks,
 * possibly on threads of its own. Every operation takes the engine first and
 * returns a signed 32-bit result. */
#ifndef DVR_LIVE_ENGINE_H
#define DVR_LIVE_ENGINE_H

#include "dvr_types.h"

/* The entry points of the live library, in the order the engine's table holds
 * them. The middle arguments carry the address of the engine's record. */
typedef int (DVR_CDECL *KmxGetBitsEntry)(unsigned char slot, long bits, long extra);
typedef int (DVR_CDECL *KmxGetRawAudioEntry)(unsigned char slot, long audio, long extra);
typedef int (DVR_CDECL *KmxGetRawImageEntry)(unsigned char slot, long frame, long extra);
typedef int (DVR_CDECL *KmxGetCallErrorEntry)(int slot, int code, int a, int b);

typedef struct LiveEntryPoints {
  KmxGetBitsEntry KMX_GetBits;
  KmxGetRawAudioEntry KMX_GetRawAudio;
  KmxGetRawImageEntry KMX_GetRawImage;
  KmxGetCallErrorEntry KMX_GetCallError;
} LiveEntryPoints;

typedef struct LiveEngine LiveEngine;
typedef struct LiveEngineOps {
  int32_t (DVR_CDECL *RegisterCallbacks)(LiveEngine* engine, const LiveEntryPoints* table);
  /* 1 = connected. The engine fills the device type code of the block and may
   * change its option bytes; *slot is left unchanged. */
  int32_t (DVR_CDECL *Connect)(LiveEngine* engine, int32_t* slot, void* block, int32_t size, int32_t zero);
  int32_t (DVR_CDECL *Start)(LiveEngine* engine, int32_t slot);
  int32_t (DVR_CDECL *Disconnect)(LiveEngine* engine, int32_t slot);
  /* mode: 0 nothing, 2 video, 3 video and sound */
  int32_t (DVR_CDECL *SetDisplayMode)(LiveEngine* engine, int32_t slot, int32_t mode);
  int32_t (DVR_CDECL *ServerCommand)(LiveEngine* engine, int32_t slot, int32_t code, int32_t value, int32_t zero1,
                           int32_t zero2);
  /* Scales the source picture (4 bytes a pixel) into the destination. */
  int32_t (DVR_CDECL *ScalePicture)(LiveEngine* engine, int32_t format_flag, int32_t one, const void* source,
                          int32_t source_width, int32_t source_height, void* destination, int32_t width,
                          int32_t height, int32_t zero1, int32_t zero2);
  /* credentials: "user:password"; *length: in the capacity, out the bytes received. 1 = a reply. */
  int32_t (DVR_CDECL *HttpGet)(LiveEngine* engine, int32_t slot, const char* credentials, const char* url, char* reply,
                     int32_t* length);
} LiveEngineOps;

struct LiveEngine {
  const LiveEngineOps* ops;
};

#endif /* DVR_LIVE_ENGINE_H */
