// Scaling 8- and 16-bit PCM samples by a 16-bit gain per channel.
#include "platform/wave_out_volume.h"

#include <array>
#include <cstring>

namespace platform {
namespace {

// Both the divisor in Scale and the mask for one half of the volume. The product in Scale fits
// int32_t: the largest 16-bit magnitude, 32768, times 65535 is 2147450880, just below 2^31.
constexpr int32_t kUnityGain = 0xFFFF;
constexpr int32_t kUnsignedSilence = 128;  // the zero line of 8-bit samples
constexpr unsigned kGainBits = 16;
constexpr std::size_t kMaxChannels = kWaveMaxChannels;
constexpr unsigned kByteBits = 8;
constexpr unsigned kByteMask = 0xFF;

using Gains = std::array<int32_t, kMaxChannels>;

// gain / 0xFFFF, cut towards zero, so that unity keeps every sample exactly.
int32_t Scale(int32_t sample, int32_t gain) { return sample * gain / kUnityGain; }

void Scale8(const Gains& gains, std::size_t channels, const unsigned char* source, std::size_t length,
            unsigned char* target) {
  for (std::size_t index = 0; index < length; ++index) {
    const int32_t centred = static_cast<int32_t>(source[index]) - kUnsignedSilence;
    // Source 28 at gain 0x7FFF is -100 around the zero line, scales to -49 (cut towards zero) and
    // is stored as 79.
    target[index] = static_cast<unsigned char>(kUnsignedSilence + Scale(centred, gains[index % channels]));
  }
}

void Scale16(const Gains& gains, std::size_t channels, const unsigned char* source, std::size_t length,
             unsigned char* target) {
  const std::size_t samples = length / sizeof(int16_t);
  for (std::size_t index = 0; index < samples; ++index) {
    const std::size_t offset = index * sizeof(int16_t);
    // The cast to int16_t restores the sign: bytes 0x18, 0xFC join to 0xFC18, which is -1000. At
    // gain 0x8000 that becomes -500, written back as 0x0C, 0xFE.
    const auto sample = static_cast<int16_t>(source[offset] | (source[offset + 1] << kByteBits));
    const auto scaled = static_cast<uint16_t>(Scale(sample, gains[index % channels]));
    target[offset] = static_cast<unsigned char>(scaled & kByteMask);
    target[offset + 1] = static_cast<unsigned char>(scaled >> kByteBits);
  }
  const std::size_t whole = samples * sizeof(int16_t);
  // A length of 5 holds two whole samples, so one byte is copied here; an even length copies
  // nothing.
  std::memcpy(target + whole, source + whole, length - whole);
}

}  // namespace

void ApplyVolume(const WaveFormat& format, uint32_t volume, const unsigned char* source, std::size_t length,
                 unsigned char* target) {
  if (length == 0) return;
  const Gains gains = {static_cast<int32_t>(volume & kUnityGain), static_cast<int32_t>(volume >> kGainBits)};
  // A count below kMaxChannels, zero included, is treated as mono, so the index % channels of the
  // scalers never divides by zero.
  const std::size_t channels = format.channels >= kMaxChannels ? kMaxChannels : 1;
  const bool unity = gains[0] == kUnityGain && (channels == 1 || gains[1] == kUnityGain);
  // Sample sizes other than 8 and 16 bits pass through unscaled whatever the volume.
  if (unity || (format.bits_per_sample != kPcmBits8 && format.bits_per_sample != kPcmBits16)) {
    std::memcpy(target, source, length);
    return;
  }
  if (format.bits_per_sample == kPcmBits8) {
    Scale8(gains, channels, source, length, target);
    return;
  }
  Scale16(gains, channels, source, length, target);
}

}  // namespace platform
