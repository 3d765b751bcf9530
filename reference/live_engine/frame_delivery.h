// What one connection hands the live library: compressed frames in a
// LiveBits, pictures in a LiveFrame, sound in a LiveAudio, breaks through
// KMX_GetCallError. Called on the connection's own threads.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "dvr_types.h"
#include "live_engine.h"
#include "reference/media/picture_decoder.h"

namespace dvr::live_engine {

// LiveBits kind.
inline constexpr uint8_t kFrameKindKeyPicture = 1;  // decodes on its own: every JPEG, an H.264 key frame
inline constexpr uint8_t kFrameKindPicture = 2;
inline constexpr uint8_t kFrameKindSound = 3;
// LiveBits byte 16, the picture coding; 0 for any other coding.
inline constexpr uint8_t kCodingOther = 0;
inline constexpr uint8_t kCodingMjpeg = 1;
inline constexpr uint8_t kCodingH264 = 2;
// The break code of KMX_GetCallError: the connection is broken, relogin.
inline constexpr int kCallErrorConnectionBroken = -1;
// A picture whose height is a multiple of this has 288-line fields.
inline constexpr int kPalFieldLines = 288;

struct CompressedFrame {
  const uint8_t* data = nullptr;
  std::size_t size = 0;
  uint8_t kind = kFrameKindKeyPicture;
  uint8_t coding = kCodingMjpeg;
  int width = 0;
  int height = 0;
  std::optional<SYSTEMTIME> device_time;
};

class FrameDelivery {
 public:
  FrameDelivery(uint8_t slot, int channel, const LiveEntryPoints& entry_points);

  void Bits(const CompressedFrame& frame) const;
  void Picture(const media::BgraPicture& picture, const std::optional<SYSTEMTIME>& device_time) const;
  // 16-bit PCM, mono, 8000 samples a second; the library's result.
  int Sound(const int16_t* samples, std::size_t count) const;
  void Break() const;

 private:
  uint32_t MillisecondsSinceStart() const;

  uint8_t slot_;
  int channel_;
  LiveEntryPoints entry_points_;
  std::chrono::steady_clock::time_point started_;
};

}  // namespace dvr::live_engine
