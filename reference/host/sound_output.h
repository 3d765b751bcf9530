// Where the live library plays sound. Without the setting DVR_AUDIO_DEVICE
// it opens the ALSA device "default", which on a machine without sound fills
// standard error with the sound system's complaints at every connection;
// dvrhost picks no device then, and says so once.
#pragma once

namespace dvr::host {

// Whether sound is played: false when the setting says "null", or when it is
// unset and the machine has neither a sound card nor a sound server, in which
// case the setting becomes "null" for this process and one line says so.
bool ChooseSoundOutput();

}  // namespace dvr::host
