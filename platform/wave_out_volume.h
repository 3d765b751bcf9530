// Software volume for the wave-out layer: an ALSA PCM has no per-stream
// volume, so the layer scales the samples on their way to the backend.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/wave_out.h"

namespace platform {

inline constexpr uint32_t kWaveOutUnityVolume = 0xFFFFFFFF;

// Copies length bytes of format's samples from source to target, scaling
// channel 0 by the low 16 bits of volume and channel 1 by the high 16 bits
// (0xFFFF keeps a sample, 0 silences it). 8-bit samples are unsigned around
// 128, 16-bit ones signed little-endian. A trailing partial sample is copied
// as it is. source and target do not overlap.
void ApplyVolume(const WaveFormat& format, uint32_t volume, const unsigned char* source, std::size_t length,
                 unsigned char* target);

}  // namespace platform
