/*
 * Guards the single AudioPlayer with one mutex through its whole life. Create makes it, the first
 * played block opens it with that block's format, and Destroy closes it. Each method checks for a
 * player under the lock, so a block that arrives after Destroy is dropped with result 0.
 */
#include "live/live_audio_output.h"

#include <cstring>

namespace dvr::live {

void LiveAudioOutput::Create() {
  std::lock_guard lock(mutex_);
  if (player_ != nullptr) return;
  player_ = std::make_unique<AudioPlayer>();
  player_->AllocateBuffers();
}

void LiveAudioOutput::Destroy() {
  std::lock_guard lock(mutex_);
  if (player_ == nullptr) return;
  if (player_->IsOpen()) player_->ClosePlayer();
  player_.reset();
}

void LiveAudioOutput::SetVolume(uint16_t volume) {
  std::lock_guard lock(mutex_);
  if (player_ != nullptr) player_->SetVolume(volume);
}

void LiveAudioOutput::SetVolumeControl(uint32_t flag) {
  std::lock_guard lock(mutex_);
  if (player_ != nullptr) player_->SetVolumeControl(flag);
}

int LiveAudioOutput::Play(LiveAudio& block) {
  static_assert(sizeof(AudioFormatRecord) == sizeof block.format);
  AudioFormatRecord format;
  // The format is copied bytewise rather than cast, which the size check above makes possible.
  std::memcpy(&format, block.format, sizeof format);
  std::lock_guard lock(mutex_);
  if (player_ == nullptr) return 0;
  if (!player_->IsOpen()) player_->OpenPlayer(format);
  const int result = player_->PlayBlock(format, block.data, block.length);
  // Written back for the engine whatever PlayBlock returned, and still under the lock, so the
  // depth belongs to this player.
  block.queue_depth = player_->QueueDepth();
  return result;
}

}  // namespace dvr::live
