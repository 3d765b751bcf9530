/* The reference playback engine: plays the ".kmx" recordings of the
 * reference companion library through the PlaybackEngineOps table of
 * playback_engine.h, downloads recordings from a device and shows them on
 * the download channel while they arrive, and repairs damaged ones. Each
 * open file channel, the download and each piece it shows have a thread of
 * their own, on which the registered entry points are called; they must not
 * call CloseFile or OpenFile of that channel from inside the call (the
 * playback library never does: it posts the events to its host). */
#ifndef DVR_REFERENCE_PLAYBACK_ENGINE_H
#define DVR_REFERENCE_PLAYBACK_ENGINE_H

#include "playback_engine.h"

DVR_EXTERN_C_BEGIN
/* A new engine, or 0 when it cannot be made. */
PlaybackEngine* ReferencePlaybackEngine_Create(void);
/* Closes every channel, waits for a running repair, frees the engine. */
void ReferencePlaybackEngine_Destroy(PlaybackEngine* engine);
/* Starts repairing the recording at path on a thread of the engine: its
 * frames are copied into a fresh recording and index that replace it. The
 * progress arrives through KMXPB_GetCallError(18, 6, text) as status texts
 * "Status=normal\nRepair.Percent=<n>\n", ending with 100, or with
 * "Status=error\nRepair.Percent=100\n" when nothing could be saved (the
 * file is then left as it was). The repair counts as over when its last
 * text is sent, so the next may start once that text arrives. 1 = started,
 * 0 = another repair is running, no entry points are registered or path is
 * null. The file must not be open on a channel meanwhile. */
int ReferencePlaybackEngine_Repair(PlaybackEngine* engine, const char* path);
DVR_EXTERN_C_END

#endif /* DVR_REFERENCE_PLAYBACK_ENGINE_H */
