/* A host that links the two reference engines with nothing but what
 * pkg-config reports for dvr-reference-engines: it makes each engine with
 * its defaults, checks its table of operations and frees it. Exits 0 when
 * both engines were made. */
#include <stdio.h>

#include "reference_live_engine.h"
#include "reference_playback_engine.h"

int main(void) {
  LiveEngine* live = ReferenceLiveEngineCreate(NULL);
  PlaybackEngine* playback = ReferencePlaybackEngine_Create();
  int made = live != NULL && live->ops != NULL && live->ops->Connect != NULL && playback != NULL &&
             playback->ops != NULL && playback->ops->OpenFile != NULL;
  ReferenceLiveEngineDestroy(live);
  ReferencePlaybackEngine_Destroy(playback);
  printf("engines=%s\n", made ? "made" : "missing");
  return made ? 0 : 1;
}
