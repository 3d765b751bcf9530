// Recorded sound (G.711 mu-law, 8000 samples a second, mono) as the 16-bit
// PCM block handed to KMXPB_GetRawAudio in a LiveAudio record.
#pragma once

#include <cstdint>
#include <vector>

#include "live_records.h"

namespace dvr::engine {

inline constexpr uint32_t kSoundSampleRate = 8000;

class SoundBlock {
 public:
  // Decodes the mu-law bytes; the record points into this object.
  const LiveAudio& Decode(const unsigned char* data, std::size_t length);

 private:
  std::vector<int16_t> samples_;
  LiveAudio audio_{};
};

int16_t DecodeMuLaw(unsigned char value);

}  // namespace dvr::engine
