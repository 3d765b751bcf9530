// The library's audio output object (the five-buffer player of common/),
// used only to set the wave-out volume. Created at start-up if missing,
// destroyed at shut-down. Host thread only.
#pragma once

#include <cstdint>

namespace dvr::playback {

void CreateAudioOutput();
// Closes the device if open.
void DestroyAudioOutput();
// Both halves of the volume become value, applied while the volume control
// is on. Nothing without an audio output object.
void ApplyAudioOutputVolume(uint16_t value);
void SetAudioOutputVolumeControl(uint32_t on);
// The stored volume, 0 without an audio output object.
uint32_t AudioOutputVolume();

}  // namespace dvr::playback
