/*
 * Expands mu-law bytes to 16-bit samples and describes them in a LiveAudio record whose data and
 * format belong to the SoundBlock.
 */
#include "reference/playback_engine/sound_block.h"

#include <cstring>

namespace dvr::engine {
namespace {

constexpr int kMuLawBias = 0x84;
constexpr uint16_t kPcmFormatTag = 1;
constexpr uint16_t kChannels = 1;
constexpr uint16_t kBitsPerSample = 16;
constexpr uint16_t kBlockAlign = kChannels * kBitsPerSample / 8;

// WAVEFORMATEX: tag, channels, samples a second, bytes a second, block
// alignment, bits a sample, extra size; then two bytes of our own (0).
#pragma pack(push, 2)
struct WaveFormat {
  uint16_t tag;
  uint16_t channels;
  uint32_t samples_per_second;
  uint32_t bytes_per_second;
  uint16_t block_align;
  uint16_t bits_per_sample;
  uint16_t extra_size;
};
#pragma pack(pop)
static_assert(sizeof(WaveFormat) == 18 && sizeof(WaveFormat) <= LIVE_AUDIO_FORMAT_FIELD);

}  // namespace

// The byte is stored inverted: sign, three bits of exponent, four of mantissa. 0xFF gives 0; 0x00
// gives exponent 7 and (120 + 132) << 7 = 32256, hence 132 - 32256 = -32124.
int16_t DecodeMuLaw(unsigned char value) {
  const int complement = ~value & 0xFF;
  const int exponent = (complement >> 4) & 0x07;
  const int magnitude = (((complement & 0x0F) << 3) + kMuLawBias) << exponent;
  return static_cast<int16_t>((complement & 0x80) != 0 ? kMuLawBias - magnitude : magnitude - kMuLawBias);
}

const LiveAudio& SoundBlock::Decode(const unsigned char* data, std::size_t length) {
  // May move or overwrite the samples of the call before, so an earlier record is good only until
  // the next Decode.
  samples_.resize(length);
  for (std::size_t i = 0; i < length; ++i) samples_[i] = DecodeMuLaw(data[i]);
  // Clears the format bytes beyond the 18 copied below.
  audio_ = {};
  audio_.data = samples_.data();
  audio_.length = static_cast<uint32_t>(samples_.size() * sizeof(int16_t));
  const WaveFormat format{kPcmFormatTag, kChannels, kSoundSampleRate, kSoundSampleRate * kBlockAlign, kBlockAlign,
                          kBitsPerSample, 0};
  std::memcpy(audio_.format, &format, sizeof format);
  return audio_;
}

}  // namespace dvr::engine
