// Start-up, shut-down and the registration calls. Host thread only.
#pragma once

#include "playback/playback_state.h"

namespace dvr::playback {

int InitializeLibrary(void* database_module, PlaybackEngine* engine);
int CloseLibrary();
void RegisterHostWindow(HostWindow* window);
void RegisterFrameCallback(const DvrFrameCallbackPair* pair);
void RegisterStatusCallback(const DvrPlayStatusCallbackPair* pair);

// The table registered with the engine; it lives as long as the library.
const PlaybackEntryPoints* EntryPointTable();

}  // namespace dvr::playback
