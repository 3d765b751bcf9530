/* The reference live engine: the LiveEngineOps table of live_engine.h on
 * FFmpeg (streams, decoding, scaling) and libcurl (device requests).
 *
 * A host creates one engine, hands it to LiveDllInitial, and destroys it
 * after LiveDllClose. Each connection slot (1..16) streams on threads of its
 * own; the entry points registered with RegisterCallbacks are called on
 * those threads. */
#ifndef DVR_REFERENCE_LIVE_ENGINE_H
#define DVR_REFERENCE_LIVE_ENGINE_H

#include <stdint.h>

#include "live_engine.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define DVR_LIVE_ENGINE_EXPORT __attribute__((visibility("default")))
#else
#define DVR_LIVE_ENGINE_EXPORT
#endif

/* How the engine reaches a device's streams and how long it waits.
 *
 * URL templates may hold {address}, {port}, {channel}, {user} and
 * {password}; each is replaced by the connection's value ({user} and
 * {password} percent-encoded, so they may stand in the user part of a URL).
 * A template is read by FFmpeg, so any FFmpeg input works: RTSP, HTTP MJPEG,
 * files. */
typedef struct ReferenceLiveEngineSettings {
  /* Pictures. NULL or "" = the device's own "/kmx/video?channel=n" stream,
   * with the device clock of every picture. */
  const char* video_url_template;
  /* FFmpeg options for a templated stream, "key=value" pairs joined by ':'
   * (for example "rtsp_transport=tcp"); NULL or "" = none. */
  const char* stream_options;
  /* Time for a connection to open (TCP connect, stream headers). */
  int32_t connect_timeout_ms;
  /* Whole time of one request to the device (HttpGet, /kmx requests). */
  int32_t request_timeout_ms;
  /* A stream that brings no picture for this long is reported as a break. */
  int32_t stall_time_ms;
  /* 0: Connect learns type and channel count from "/kmx/device".
   * Else a device that does not speak that protocol (a plain IP camera):
   * Connect reports this type and channel_count without asking, the device
   * delivers no sound, and display changes and recorder commands stay in the
   * engine. With 0, sound comes from the device's "/kmx/audio" stream. */
  uint16_t device_type;
  int32_t channel_count;
} ReferenceLiveEngineSettings;

/* The device type a generic stream camera reports in the ConnectBlock: a
 * code of no device family, so the live library reads no configuration from
 * it at login and keeps no extra record for it. */
#define REFERENCE_LIVE_ENGINE_STREAM_CAMERA_TYPE 0

/* The defaults: the device's own streams, 3000 ms connect, 10000 ms request,
 * 5000 ms stall, device_type 0. */
DVR_LIVE_ENGINE_EXPORT void ReferenceLiveEngineDefaults(ReferenceLiveEngineSettings* settings);

/* A new engine with a copy of settings (NULL = the defaults); NULL when it
 * cannot be made or a setting is out of range (time-outs must be above 0).
 * Call from the host thread. */
DVR_LIVE_ENGINE_EXPORT LiveEngine* ReferenceLiveEngineCreate(const ReferenceLiveEngineSettings* settings);

/* A generic stream camera: Connect with this address and port in its block
 * (any plain host name the host chooses, commonly the URL's own host and
 * port) opens url, an rtsp, rtsps, http or https URL of an ordinary camera
 * (RTSP, HTTP MJPEG), read by FFmpeg with the settings' stream_options, with
 * the login's user name and password put into it, instead of asking the
 * device. Connect reports REFERENCE_LIVE_ENGINE_STREAM_CAMERA_TYPE, 1
 * channel and no sound; frames carry this computer's clock; display modes
 * and recorder commands stay in the engine. A NULL or empty url forgets the
 * pair. Returns 1, or 0 for a NULL engine or address, an address that is not
 * a plain host, or a URL of another scheme or with a user part. Applies to
 * the next Connect; any thread. */
DVR_LIVE_ENGINE_EXPORT int32_t ReferenceLiveEngineSetStreamCamera(LiveEngine* engine, const char* address,
                                                                 uint16_t port, const char* url);

/* Pictures of the connection in slot (1..16) delivered at 1/denominator of
 * their width and height (rounded up): 1, 2, 4 or 8, TurboJPEG's own scaling
 * while it decodes, for a host that shows many small pictures. MJPEG only;
 * pictures of other codings stay whole, and compressed frames are never
 * changed. Applies from the next picture and across relogins; a new login on
 * the slot starts whole again. Returns 1, or 0 for a NULL engine, another
 * slot or another denominator. Any thread. */
DVR_LIVE_ENGINE_EXPORT int32_t ReferenceLiveEngineSetPictureScale(LiveEngine* engine, int32_t slot, int32_t denominator);

/* Stops every connection's threads and frees the engine. No entry point is
 * called once it has returned. NULL is ignored. */
DVR_LIVE_ENGINE_EXPORT void ReferenceLiveEngineDestroy(LiveEngine* engine);

#ifdef __cplusplus
}
#endif

#endif /* DVR_REFERENCE_LIVE_ENGINE_H */
