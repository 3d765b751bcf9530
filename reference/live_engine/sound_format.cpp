/*
 * Computes linear samples from mu-law bytes without a table, and writes the format header value by
 * value at a running offset, so the host's byte order and struct padding don't matter.
 */
#include "reference/live_engine/sound_format.h"

#include <cstring>

namespace dvr::live_engine {
namespace {

// The mu-law bias added before the segment shift.
constexpr int kMuLawBias = 0x84;

// The argument's type fixes how many bytes are written; the returned offset is where the next
// value goes.
template <typename Value>
std::size_t PutLittleEndian(uint8_t* out, std::size_t at, Value value) {
  for (std::size_t byte = 0; byte < sizeof(Value); ++byte) out[at + byte] = static_cast<uint8_t>(value >> (8 * byte));
  return at + sizeof(Value);
}

}  // namespace

int16_t DecodeMuLaw(uint8_t code) {
  const int inverted = static_cast<uint8_t>(~code);
  // Code 0x80 inverts to 0x7F: (15 * 8 + 132) << 7 = 32256, less the bias 32124. Code 0xFF inverts
  // to 0 and gives silence, 132 - 132 = 0.
  const int magnitude = (((inverted & 0x0F) << 3) + kMuLawBias) << ((inverted & 0x70) >> 4);
  return static_cast<int16_t>((inverted & 0x80) != 0 ? kMuLawBias - magnitude : magnitude - kMuLawBias);
}

void WriteLinearSoundFormat(uint8_t (&format)[LIVE_AUDIO_FORMAT_FIELD]) {
  std::memset(format, 0, sizeof format);
  const auto block_align = static_cast<uint16_t>(kSoundChannels * kPcmBitsPerSample / 8);
  std::size_t at = 0;
  at = PutLittleEndian(format, at, kWaveFormatPcm);
  at = PutLittleEndian(format, at, kSoundChannels);
  at = PutLittleEndian(format, at, kSoundSamplesPerSecond);
  at = PutLittleEndian(format, at, static_cast<uint32_t>(kSoundSamplesPerSecond * block_align));
  at = PutLittleEndian(format, at, block_align);
  at = PutLittleEndian(format, at, kPcmBitsPerSample);
  PutLittleEndian(format, at, uint16_t{0});  // no extra bytes
}

}  // namespace dvr::live_engine
