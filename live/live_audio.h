// Live sound: the sound entry point and the sound exports.
#pragma once

#include <cstdint>

#include "live_records.h"

namespace dvr::live {

// KMX_GetRawAudio: 1 when the connection is not running (the block is
// ignored); otherwise plays the block through the one AudioPlayer and
// returns PlayBlock's result (0 = dropped). Engine threads.
int TakeSound(unsigned slot, LiveAudio* audio);

// SwitchAudio: slot 0 only sets the audio switch; otherwise remember sets
// it, and the sound of a connection with sound is switched on (it takes the
// audio slot) or off (when it holds the audio slot).
void SwitchSound(uint8_t slot, int on, int remember);

void SetSoundVolume(uint32_t volume);
void SetSoundVolumeControl(int on);

// 1 when the device of slot delivers sound, 0 otherwise or for an empty slot.
int HasSound(uint8_t slot);

}  // namespace dvr::live
