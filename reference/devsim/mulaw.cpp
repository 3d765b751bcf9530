/*
 * Encodes 16-bit samples as mu-law bytes and generates a sine tone whose sample counter runs on
 * between Fill calls, so blocks join without a click.
 */
#include "reference/devsim/mulaw.h"

#include <cmath>

namespace dvr::devsim {

namespace {
constexpr int kMuLawBias = 0x84;
constexpr int kMuLawClip = 32635;
constexpr double kToneAmplitude = 8000.0;
constexpr double kBaseToneHertz = 400.0;
constexpr double kToneStepHertz = 100.0;
}  // namespace

uint8_t MuLawFromLinear(int16_t sample) {
  int value = sample;
  const int sign = value < 0 ? 0x80 : 0;
  if (value < 0) value = -value;
  if (value > kMuLawClip) value = kMuLawClip;
  // The bias guarantees a set bit at 7 or above, which fixes the exponent. For 1000: 1132 has top
  // bit 10, so exponent 3, mantissa 1, and the inverted byte is 0xCE.
  value += kMuLawBias;
  int exponent = 7;
  for (int mask = 0x4000; (value & mask) == 0 && exponent > 0; mask >>= 1) --exponent;
  const int mantissa = (value >> (exponent + 3)) & 0x0F;
  return static_cast<uint8_t>(~(sign | (exponent << 4) | mantissa));
}

void ToneGenerator::Fill(uint8_t* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i, ++sample_) {
    const double phase = 2.0 * M_PI * frequency_ * static_cast<double>(sample_) / kSoundSampleRate;
    out[i] = MuLawFromLinear(static_cast<int16_t>(std::lround(kToneAmplitude * std::sin(phase))));
  }
}

double ChannelToneFrequency(int channel) {
  return kBaseToneHertz + kToneStepHertz * (channel > 1 ? channel - 1 : 0);
}

}  // namespace dvr::devsim
