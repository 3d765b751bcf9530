// Start-up and shut-down of the library (LiveDllInitial, LiveDllClose).
// Neither runs concurrently with another export.
#pragma once

#include "live_engine.h"

namespace dvr::live {

// Registers the entry points with engine, binds DBAddRecord and the
// companion's Get_BitsImage_Handle and IsRecording, starts the relogin
// worker and creates the audio player. Returns 1; a second call before
// LiveDllClose changes nothing.
int InitializeLibrary(void* database_module, void* companion_module, LiveEngine* engine);

// Logs out every logged-in or disconnected connection, ends the relogin
// worker, empties the connection table and destroys the audio player.
void CloseLibrary();

}  // namespace dvr::live
