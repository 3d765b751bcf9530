// Showing and hiding channels, switching the sound between them and the
// wave-out volume. Host thread only.
#pragma once

#include <cstdint>

namespace dvr::playback {

void SwitchDisplay(uint8_t show, uint8_t hide, uint8_t channel, int with_sound);
void SwitchAudio(uint8_t channel, int on, int remember);
// The low 16 bits become the left and right volume of the audio output,
// applied while its volume control is on.
void ApplyHostVolume(unsigned int volume);
void SetVolumeControl(int on);

}  // namespace dvr::playback
