// The engine object: its operation table, the channels and the repair
// thread. Every operation catches everything and returns 0 on failure.
#include "reference/playback_engine/reference_playback_engine.h"

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "reference/playback_engine/channel_player.h"
#include "reference/playback_engine/engine_records.h"
#include "reference/playback_engine/file_repair.h"
#include "reference/playback_engine/remote_download.h"
#include "reference/playback_engine/transport.h"

namespace dvr::engine {
namespace {

struct Engine : PlaybackEngine {
  std::mutex mutex;
  PlaybackEntryPoints entry_points{};
  std::array<std::unique_ptr<ChannelPlayer>, kFileChannels> players;
  // Players closed from their own thread, joined when the engine goes.
  std::vector<std::unique_ptr<ChannelPlayer>> retired;
  std::thread repair;
  std::atomic<bool> repairing{false};
  std::unique_ptr<RemoteDownload> download;
  // Downloads stopped from their own thread, joined when the engine goes.
  std::vector<std::unique_ptr<RemoteDownload>> retired_downloads;
};

Engine* AsEngine(PlaybackEngine* engine) { return static_cast<Engine*>(engine); }

std::unique_ptr<ChannelPlayer>* FindPlayer(Engine* engine, int32_t channel) {
  if (channel < 1 || channel > kFileChannels) return nullptr;
  return &engine->players[static_cast<std::size_t>(channel - 1)];
}

// Takes the channel's player out of its slot. The caller destroys it, which
// joins its thread, only after letting go of the engine's lock, so that an
// entry point running on that thread may still call the engine meanwhile. A
// player closed from its own thread is kept until the engine goes.
std::unique_ptr<ChannelPlayer> TakePlayer(Engine* engine, std::unique_ptr<ChannelPlayer>* slot) {
  std::unique_ptr<ChannelPlayer> player = std::move(*slot);
  if (player != nullptr && player->OnOwnThread()) {
    player->RequestStop();
    engine->retired.push_back(std::move(player));
  }
  return player;
}

template <typename Body>
int32_t Guarded(Body body) {
  try {
    return body();
  } catch (...) {
    return 0;
  }
}

int32_t RegisterCallbacks(PlaybackEngine* engine, const PlaybackEntryPoints* table) {
  return Guarded([&] {
    if (engine == nullptr || table == nullptr) return 0;
    std::lock_guard lock(AsEngine(engine)->mutex);
    AsEngine(engine)->entry_points = *table;
    return 1;
  });
}

int32_t OpenFile(PlaybackEngine* base, int32_t channel_and_reset[2], void* open_params, int32_t, int32_t) {
  return Guarded([&] {
    if (base == nullptr || channel_and_reset == nullptr || open_params == nullptr) return 0;
    Engine* engine = AsEngine(base);
    std::unique_ptr<ChannelPlayer>* slot = FindPlayer(engine, channel_and_reset[0]);
    if (slot == nullptr) return 0;
    {
      std::unique_lock lock(engine->mutex);
      std::unique_ptr<ChannelPlayer> closed = TakePlayer(engine, slot);
      lock.unlock();
    }
    OpenParams params;
    std::memcpy(&params, open_params, sizeof params);
    std::unique_ptr<ChannelPlayer> displaced;
    std::lock_guard lock(engine->mutex);
    auto player = std::make_unique<ChannelPlayer>(channel_and_reset[0], engine->entry_points);
    if (!player->Open(params, channel_and_reset[1] != 0)) return 0;
    displaced = TakePlayer(engine, slot);
    *slot = std::move(player);
    return 1;
  });
}

int32_t CloseFile(PlaybackEngine* base, int32_t channel) {
  return Guarded([&] {
    if (base == nullptr) return 0;
    Engine* engine = AsEngine(base);
    std::unique_ptr<ChannelPlayer>* slot = FindPlayer(engine, channel);
    if (slot == nullptr) return 0;
    std::unique_lock lock(engine->mutex);
    if (*slot == nullptr) return 0;
    std::unique_ptr<ChannelPlayer> closed = TakePlayer(engine, slot);
    lock.unlock();
    return 1;
  });
}

// Runs action on the channel's player under the engine's lock; 0 without one.
template <typename Action>
int32_t WithPlayer(PlaybackEngine* base, int32_t channel, Action action) {
  return Guarded([&] {
    if (base == nullptr) return 0;
    Engine* engine = AsEngine(base);
    std::lock_guard lock(engine->mutex);
    std::unique_ptr<ChannelPlayer>* slot = FindPlayer(engine, channel);
    if (slot == nullptr || *slot == nullptr) return 0;
    return action(**slot);
  });
}

int32_t Control(PlaybackEngine* engine, int32_t channel, int32_t operation, int32_t direction, int32_t speed) {
  TransportCommand command;
  if (!ParseControl(operation, direction, speed, &command)) return 0;
  return WithPlayer(engine, channel, [&](ChannelPlayer& player) {
    player.Control(command);
    return 1;
  });
}

bool IsDisplayFlags(int32_t flags) {
  return flags == kDisplayHidden || flags == kDisplayPicture || flags == kDisplayPictureAndSound;
}

int32_t Display(PlaybackEngine* engine, int32_t channel, int32_t flags) {
  if (!IsDisplayFlags(flags)) return 0;
  return WithPlayer(engine, channel, [&](ChannelPlayer& player) {
    player.Display(flags);
    return 1;
  });
}

int32_t Hold(PlaybackEngine* engine, int32_t channel, int32_t, int32_t, int32_t, int32_t) {
  return WithPlayer(engine, channel, [](ChannelPlayer& player) {
    player.Hold();
    return 1;
  });
}

// Takes the running download out of the engine, as TakePlayer does a player.
std::unique_ptr<RemoteDownload> TakeDownload(Engine* engine) {
  std::unique_ptr<RemoteDownload> download = std::move(engine->download);
  if (download != nullptr && download->OnOwnThread()) {
    download->RequestStop();
    engine->retired_downloads.push_back(std::move(download));
  }
  return download;
}

// Starts downloading the recording that the request's DownloadSource names
// into its destination path, shown on the download channel while it
// arrives; a running download is stopped first.
int32_t StartDownload(PlaybackEngine* base, const void* request, int32_t size, int32_t, int32_t) {
  return Guarded([&] {
    if (base == nullptr || request == nullptr || size != REWINDLE_DOWNLOAD_REQUEST_SIZE) return 0;
    DownloadRequest copy;
    std::memcpy(&copy, request, sizeof copy);
    DownloadSource source;
    std::memcpy(&source, copy.engine_164, sizeof source);
    const std::string destination(copy.destination_path,
                                  strnlen(copy.destination_path, sizeof copy.destination_path));
    if (destination.empty()) return 0;
    Engine* engine = AsEngine(base);
    std::unique_lock lock(engine->mutex);
    if (engine->entry_points.KMXPB_GetCallError == nullptr) return 0;
    // The old download is joined outside the lock, then whatever another
    // start put in meanwhile is displaced too.
    std::unique_ptr<RemoteDownload> stopped = TakeDownload(engine);
    lock.unlock();
    stopped.reset();
    lock.lock();
    std::unique_ptr<RemoteDownload> displaced = TakeDownload(engine);
    // A recording with sound is shown with its sound until the host says otherwise.
    const int32_t display_flags = copy.with_sound != 0 ? kDisplayPictureAndSound : kDisplayPicture;
    engine->download = std::make_unique<RemoteDownload>(engine->entry_points, source, destination, display_flags);
    lock.unlock();
    return 1;
  });
}

// Runs action on the running download under the engine's lock; 0 without one.
template <typename Action>
int32_t WithDownload(PlaybackEngine* base, Action action) {
  return Guarded([&] {
    if (base == nullptr) return 0;
    Engine* engine = AsEngine(base);
    std::lock_guard lock(engine->mutex);
    if (engine->download == nullptr) return 0;
    action(*engine->download);
    return 1;
  });
}

// The transport of the pieces shown while they arrive; a pause also holds
// the transfer between two ranges, play and resume let it go on.
int32_t ControlDownload(PlaybackEngine* engine, int32_t operation, int32_t direction, int32_t speed, int32_t) {
  TransportCommand command;
  if (!ParseControl(operation, direction, speed, &command)) return 0;
  return WithDownload(engine, [&](RemoteDownload& download) { download.Control(command); });
}

int32_t StopDownload(PlaybackEngine* base) {
  return Guarded([&] {
    if (base == nullptr) return 0;
    Engine* engine = AsEngine(base);
    std::unique_lock lock(engine->mutex);
    if (engine->download == nullptr) return 0;
    std::unique_ptr<RemoteDownload> stopped = TakeDownload(engine);
    lock.unlock();
    return 1;
  });
}

int32_t HoldDownload(PlaybackEngine* engine, int32_t, int32_t, int32_t, int32_t) {
  return WithDownload(engine, [](RemoteDownload& download) { download.Hold(); });
}

int32_t DisplayDownload(PlaybackEngine* engine, int32_t flags, int32_t, int32_t, int32_t) {
  if (!IsDisplayFlags(flags)) return 0;
  return WithDownload(engine, [&](RemoteDownload& download) { download.Display(flags); });
}

constexpr PlaybackEngineOps kOperations = {
    RegisterCallbacks, OpenFile,     CloseFile, Control,        Display,         StartDownload,
    ControlDownload,   StopDownload, Hold,      HoldDownload,   DisplayDownload,
};

void ReportRepair(const PlaybackEntryPoints& entry_points, const std::string& text) {
  entry_points.KMXPB_GetCallError(kRepairSource, kEventRepairStatus, reinterpret_cast<long>(text.c_str()), 0);
}

}  // namespace
}  // namespace dvr::engine

using dvr::engine::Engine;

extern "C" {

DVR_EXPORT PlaybackEngine* ReferencePlaybackEngine_Create(void) {
  try {
    auto* engine = new Engine;
    engine->ops = &dvr::engine::kOperations;
    return engine;
  } catch (...) {
    return nullptr;
  }
}

DVR_EXPORT void ReferencePlaybackEngine_Destroy(PlaybackEngine* base) {
  try {
    if (base == nullptr) return;
    Engine* engine = dvr::engine::AsEngine(base);
    if (engine->repair.joinable()) engine->repair.join();
    for (auto& player : engine->players) player.reset();
    engine->retired.clear();
    engine->download.reset();
    engine->retired_downloads.clear();
    delete engine;
  } catch (...) {
  }
}

DVR_EXPORT int ReferencePlaybackEngine_Repair(PlaybackEngine* base, const char* path) {
  try {
    if (base == nullptr || path == nullptr) return 0;
    Engine* engine = dvr::engine::AsEngine(base);
    std::lock_guard lock(engine->mutex);
    if (engine->entry_points.KMXPB_GetCallError == nullptr || engine->repairing.load()) return 0;
    if (engine->repair.joinable()) engine->repair.join();
    engine->repairing.store(true);
    engine->repair = std::thread([engine, entry_points = engine->entry_points, file = std::string(path)] {
      bool repaired = false;
      try {
        repaired = dvr::engine::RepairRecording(file, [&](int percent) {
          if (percent < dvr::engine::kRepairDone) {
            dvr::engine::ReportRepair(entry_points, dvr::engine::RepairProgressText(percent));
          }
        });
      } catch (...) {
      }
      // The repair is over before its last text goes out, so that a host
      // may start the next one as soon as that text reaches it.
      engine->repairing.store(false);
      dvr::engine::ReportRepair(entry_points, repaired ? dvr::engine::RepairProgressText(dvr::engine::kRepairDone)
                                                       : dvr::engine::RepairFailedText());
    });
    return 1;
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
