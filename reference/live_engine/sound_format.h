// G.711 mu-law, as the devices send sound, and the 16-bit PCM the live
// library plays.
#pragma once

#include <cstddef>
#include <cstdint>

#include "live_records.h"

namespace dvr::live_engine {

inline constexpr uint32_t kSoundSamplesPerSecond = 8000;
inline constexpr uint16_t kSoundChannels = 1;
inline constexpr uint16_t kPcmBitsPerSample = 16;
inline constexpr uint16_t kWaveFormatPcm = 1;
// Samples handed on at a time: 128 ms, 2048 bytes of PCM (well within the
// library's 8192-byte play buffers).
inline constexpr std::size_t kSoundBlockSamples = 1024;

// One mu-law byte as a 16-bit linear sample.
int16_t DecodeMuLaw(uint8_t code);

// The LiveAudio format bytes of 16-bit mono PCM at 8000 samples a second:
// a WAVEFORMATEX (little-endian, 18 bytes) and two zero bytes.
void WriteLinearSoundFormat(uint8_t (&format)[LIVE_AUDIO_FORMAT_FIELD]);

}  // namespace dvr::live_engine
