/*
 * Builds the one LiveState when the library starts and takes it down again when it closes.
 * Start-up fills in the engine, the functions found in the two modules, the relogin worker and the
 * audio player, and publishes the state last. Shut-down runs in the opposite sense: the state
 * stays current until the connections, the worker and the player are gone.
 */
#include "live/library_lifecycle.h"

#include <memory>

#include "live/connection_table.h"
#include "live/engine_calls.h"
#include "live/entry_points.h"
#include "live/live_connection.h"
#include "live/live_state.h"
#include "live/logout.h"
#include "platform/module.h"

namespace dvr::live {

int InitializeLibrary(void* database_module, void* companion_module, LiveEngine* engine) {
  if (CurrentLiveState() != nullptr) return 1;
  auto state = std::make_shared<LiveState>();
  if (engine != nullptr) {
    state->engine = engine;
    EngineRegisterCallbacks(engine, LiveEntryPointTable());
  }
  state->database_add_record = platform::FindFunction<DatabaseAddRecordFunction>(database_module, "DBAddRecord");
  state->companion_module = companion_module;
  state->get_bits_image_handle =
      platform::FindFunction<CapturistGetBitsImageHandleFunction>(companion_module, "Get_BitsImage_Handle");
  state->is_recording = platform::FindFunction<CapturistIsRecordingFunction>(companion_module, "IsRecording");
  state->relogin_worker.Start(state);
  state->closing.store(0);
  state->audio.Create();
  // Until this step CurrentLiveState returns nothing, so no export sees a state whose function
  // pointers are still being filled in.
  SetCurrentLiveState(std::move(state));
  return 1;
}

void CloseLibrary() {
  const std::shared_ptr<LiveState> state = CurrentLiveState();
  if (state == nullptr) return;
  // Raised before the first logout, so code that reads the flag knows of the shutdown while
  // connections are still being taken down.
  state->closing.store(1);
  ForEachConnection([](LiveConnection& connection, unsigned slot) {
    // A connection marked disconnected is logged out too, even if it is no longer logged in.
    if (connection.logged_in.load() != 0 || connection.disconnected.load() != 0) LogoutConnection(slot);
  });
  state->relogin_worker.Stop();
  ReleaseEverySlot();
  state->audio.Destroy();
  SetCurrentLiveState(nullptr);
}

}  // namespace dvr::live
