/*
 * Keeps the library's one state object and its mutexes in function-local statics, and turns
 * channel numbers, which start at 1, into array positions. The mutexes stand apart from the
 * PlaybackContext, so they stay usable while a context is being replaced or freed. The displayed
 * flag and the speed step are plain bytes reached through atomic_ref, which lets them be read
 * without a mutex.
 */
#include "playback/playback_state.h"

#include "common/text.h"

namespace dvr::playback {
namespace {

struct Guards {
  std::array<std::mutex, kDownloadChannel> channels;
  std::mutex events;
};

Guards& AllGuards() {
  static Guards guards;
  return guards;
}

}  // namespace

PlaybackLibrary& Library() {
  static PlaybackLibrary library;
  return library;
}

// The index has no range check: channel 0 would wrap to a huge position, so the number must be
// validated first.
std::mutex& ChannelGuard(int channel) { return AllGuards().channels[static_cast<std::size_t>(channel - 1)]; }

std::mutex& EventGuard() { return AllGuards().events; }

PlaybackContext* HostContext() { return Library().context.load(std::memory_order_acquire); }

// nullptr stands for both a number out of range and an empty slot, so one test covers both.
PlaybackChannel* FindChannel(const PlaybackContext& context, int channel) {
  if (channel >= 1 && channel <= kFileChannels) return context.file_slots[static_cast<std::size_t>(channel - 1)];
  if (channel == kDownloadChannel) return context.download_slot;
  return nullptr;
}

PlayInfo& PlayInfoOf(PlaybackContext& context, int channel) {
  return context.play_info[static_cast<std::size_t>(channel - 1)];
}

void SetDisplayed(PlaybackChannel& channel, bool displayed) {
  std::atomic_ref<uint8_t>(channel.displayed).store(displayed ? 1 : 0, std::memory_order_relaxed);
}

bool IsDisplayed(const PlaybackChannel& channel) {
  // atomic_ref needs a non-const object, hence the const_cast; the load leaves the byte unchanged.
  return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(channel.displayed)).load(std::memory_order_relaxed) != 0;
}

void SetSpeedStep(PlaybackChannel& channel, uint8_t step) {
  std::atomic_ref<uint8_t>(channel.speed_step).store(step, std::memory_order_relaxed);
}

uint8_t SpeedStep(const PlaybackChannel& channel) {
  return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(channel.speed_step)).load(std::memory_order_relaxed);
}

void SetCurrentPath(int channel_number, PlaybackChannel& channel, const char* path) {
  std::lock_guard guard(ChannelGuard(channel_number));
  CopyText(channel.file_path, sizeof(channel.file_path), path);
}

}  // namespace dvr::playback
