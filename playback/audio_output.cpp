/*
 * Keeps one AudioPlayer in the shared library state and passes volume calls on to it. Each
 * function looks the pointer up again and copes with null, so calls before creation or after
 * destruction do no harm.
 */
#include "playback/audio_output.h"

#include "common/audio_player.h"
#include "playback/playback_state.h"

namespace dvr::playback {

void CreateAudioOutput() {
  PlaybackLibrary& library = Library();
  if (library.audio == nullptr) library.audio = new AudioPlayer();
}

void DestroyAudioOutput() {
  PlaybackLibrary& library = Library();
  if (library.audio == nullptr) return;
  library.audio->ClosePlayer();
  delete library.audio;
  // Clearing the pointer lets a second destroy return early and a later create build a new player.
  library.audio = nullptr;
}

void ApplyAudioOutputVolume(uint16_t value) {
  AudioPlayer* audio = Library().audio;
  if (audio == nullptr) return;
  audio->SetVolume(value);
  // Takes no value, so SetVolume has to come first.
  audio->ApplyVolume();
}

void SetAudioOutputVolumeControl(uint32_t on) {
  AudioPlayer* audio = Library().audio;
  if (audio != nullptr) audio->SetVolumeControl(on);
}

uint32_t AudioOutputVolume() {
  const AudioPlayer* audio = Library().audio;
  return audio == nullptr ? 0 : audio->Volume();
}

}  // namespace dvr::playback
