// G.711 mu-law sound: the encoder and the tone a device channel plays.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dvr::devsim {

inline constexpr int kSoundSampleRate = 8000;

uint8_t MuLawFromLinear(int16_t sample);

// A sine tone, continuous from one block to the next.
class ToneGenerator {
 public:
  explicit ToneGenerator(double frequency) : frequency_(frequency) {}
  // Writes count mu-law samples.
  void Fill(uint8_t* out, std::size_t count);

 private:
  double frequency_;
  uint64_t sample_ = 0;
};

// The tone of a channel: 400 Hz for channel 0 or 1, 100 Hz higher for each further channel.
double ChannelToneFrequency(int channel);

}  // namespace dvr::devsim
