// The library-wide state of Rewindle: the values that live from
// PlaybackDllInitail to PlaybackDllClose, the PlaybackContext with the
// channel slots, and the guards that keep the engine's threads away from a
// channel or a context that the host thread is freeing.
//
// Threads: the exports run on one host thread. The entry points run on the
// engine's threads; they touch only the PlayInfo blocks, the DownloadInfo,
// the last repair percent and the per-frame fields of a channel, and they do
// so holding the guard of their channel (or the event guard). The host
// thread takes the same guard to empty a slot, to change a channel's
// current path and to reset a PlayInfo, and never holds a guard while it
// calls the engine.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "dvr_records.h"
#include "platform/module.h"
#include "rewindle.h"

namespace dvr {
class AudioPlayer;
}  // namespace dvr

namespace dvr::playback {

inline constexpr int kFileChannels = REWINDLE_FILE_CHANNELS;
inline constexpr int kDownloadChannel = REWINDLE_DOWNLOAD_CHANNEL;
inline constexpr int kRepairSource = REWINDLE_REPAIR_SOURCE;
inline constexpr int kListCapacity = REWINDLE_LIST_CAPACITY;
inline constexpr std::size_t kPathBuffer = REWINDLE_PATH_BUFFER;
// PlayInfo blocks: one per file channel, then the download channel's.
inline constexpr int kPlayInfoCount = kDownloadChannel;

// Keepbook's DBExecuteSQL(statement).
using DatabaseExecuteFunction = int (*)(const char* statement);

struct PlaybackContext {
  std::atomic<DvrFrameCallback> frame_callback{nullptr};
  std::atomic<uintptr_t> frame_user{0};
  int32_t frame_registered = 0;
  std::atomic<HostWindow*> host_window{nullptr};
  int32_t open_file_channels = 0;
  // Slot n - 1 holds channel n. Written by the host thread under the
  // channel's guard, read by the entry points under it.
  std::array<PlaybackChannel*, kFileChannels> file_slots{};
  PlaybackChannel* download_slot = nullptr;
  char group_path[kPathBuffer] = {};
  // PlayInfo n - 1 belongs to channel n.
  std::array<PlayInfo, kPlayInfoCount> play_info{};
  DownloadInfo download_info{};  // under the event guard
  int32_t last_repair_percent = 0;  // under the event guard
  std::atomic<DvrPlayStatusCallback> status_callback{nullptr};
  std::atomic<uintptr_t> status_user{0};
};

struct PlaybackLibrary {
  PlaybackEngine* engine = nullptr;
  DatabaseExecuteFunction execute_sql = nullptr;
  platform::ModuleHandle companion = nullptr;
  int32_t audio_channel = 0;  // 0 or the channel whose sound is on
  int32_t audio_switch = 1;
  AudioPlayer* audio = nullptr;  // owned; see audio_output.h
  // Present between PlaybackDllInitail and PlaybackDllClose.
  std::atomic<PlaybackContext*> context{nullptr};
};

// The one state object. It and its guards live for the whole process,
// because the engine may call an entry point at any time, also after
// PlaybackDllClose.
PlaybackLibrary& Library();

// The guard of channel 1..17 (held by the entry points for that channel),
// and the guard of the download status and repair values.
std::mutex& ChannelGuard(int channel);
std::mutex& EventGuard();

// The context on the host thread: nullptr when the library is not started.
PlaybackContext* HostContext();

// The channel record of 1..17, or nullptr. Host thread, or an entry point
// holding the channel's guard.
PlaybackChannel* FindChannel(const PlaybackContext& context, int channel);
// The PlayInfo of channel 1..17.
PlayInfo& PlayInfoOf(PlaybackContext& context, int channel);

// The displayed flag and the speed step are read by the entry points without
// the guard; the host thread writes them through these.
void SetDisplayed(PlaybackChannel& channel, bool displayed);
bool IsDisplayed(const PlaybackChannel& channel);
void SetSpeedStep(PlaybackChannel& channel, uint8_t step);
uint8_t SpeedStep(const PlaybackChannel& channel);

// Copies path into the channel's current file path (cut to the field)
// under the channel's guard.
void SetCurrentPath(int channel_number, PlaybackChannel& channel, const char* path);

}  // namespace dvr::playback
