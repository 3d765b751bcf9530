#include "playback/library_lifecycle.h"

#include <memory>

#include "capturist.h"
#include "playback/audio_output.h"
#include "playback/channel_records.h"
#include "playback/host_messages.h"
#include "playback/transport.h"

namespace dvr::playback {
namespace {

constexpr PlaybackEntryPoints kEntryPoints = {&KMXPB_GetRawAudio, &KMXPB_GetRawImage, &KMXPB_GetCallError};

// Where libRewindle.so was loaded from, taken while it loads: the companion
// is loaded from that folder, and the host may change directory before it
// initialises the library.
const platform::ModuleLocation kThisLibrary(reinterpret_cast<const void*>(&InitializeLibrary));

// Takes the context away from the entry points: every channel guard and the
// event guard are held while it goes, so none of them still uses it. The
// channel guards come first: a host callback, called under its channel's
// guard, may still ask for the download status (the event guard).
void RetireContext(PlaybackLibrary& library) {
  // The array keeps each guard locked until the function returns; channel 1 uses slot 0.
  std::array<std::unique_lock<std::mutex>, kDownloadChannel> channels;
  for (int channel = 1; channel <= kDownloadChannel; ++channel) {
    channels[static_cast<std::size_t>(channel - 1)] = std::unique_lock(ChannelGuard(channel));
  }
  std::unique_lock events(EventGuard());
  library.context.store(nullptr, std::memory_order_release);
}

}  // namespace

const PlaybackEntryPoints* EntryPointTable() { return &kEntryPoints; }

int InitializeLibrary(void* database_module, PlaybackEngine* engine) {
  PlaybackLibrary& library = Library();
  CreateAudioOutput();
  if (HostContext() != nullptr) return 1;

  auto context = std::make_unique<PlaybackContext>();
  library.execute_sql = platform::FindFunction<DatabaseExecuteFunction>(database_module, "DBExecuteSQL");
  library.engine = nullptr;
  if (engine != nullptr && engine->ops != nullptr) {
    if (engine->ops->RegisterCallbacks(engine, &kEntryPoints) != 1) {
      library.execute_sql = nullptr;
      return 0;
    }
    library.engine = engine;
  }
  library.audio_channel = 0;
  library.audio_switch = 1;
  library.companion = kThisLibrary.LoadBeside(CAPTURIST_FILE_NAME);
  library.context.store(context.release(), std::memory_order_release);
  return 1;
}

int CloseLibrary() {
  PlaybackLibrary& library = Library();
  if (PlaybackContext* context = HostContext()) {
    for (int channel = 1; channel <= kFileChannels; ++channel) {
      const PlaybackChannel* record = FindChannel(*context, channel);
      if (record == nullptr) continue;
      if (record->opened != 0) {
        Stop(channel, 1);
      } else {
        ReleaseChannel(*context, channel);
      }
    }
    // The loop above covers the file channels only, so the download channel is released here,
    // before the engine pointer is cleared.
    ReleaseChannel(*context, kDownloadChannel);
    platform::UnloadModule(library.companion);
    library.companion = nullptr;
    RetireContext(library);
    delete context;
    library.engine = nullptr;
    library.execute_sql = nullptr;
    library.audio_channel = 0;
  }
  // Runs without a context too, because InitializeLibrary creates the audio output before it can
  // fail.
  DestroyAudioOutput();
  return 1;
}

void RegisterHostWindow(HostWindow* window) {
  PlaybackContext* context = HostContext();
  if (context != nullptr) SetHostWindowOnce(*context, window);
}

void RegisterFrameCallback(const DvrFrameCallbackPair* pair) {
  PlaybackContext* context = HostContext();
  if (context == nullptr || pair == nullptr || context->frame_registered != 0) return;
  // The user value goes first, so a thread that sees the new callback also sees its user value.
  context->frame_user.store(pair->user, std::memory_order_relaxed);
  context->frame_callback.store(pair->function, std::memory_order_release);
  context->frame_registered = 1;
}

void RegisterStatusCallback(const DvrPlayStatusCallbackPair* pair) {
  PlaybackContext* context = HostContext();
  if (context == nullptr || pair == nullptr || context->status_callback.load() != nullptr) return;
  context->status_user.store(pair->user, std::memory_order_relaxed);
  context->status_callback.store(pair->function, std::memory_order_release);
}

}  // namespace dvr::playback
