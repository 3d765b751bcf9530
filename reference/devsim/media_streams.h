// The two live streams of a device channel, as HTTP reply bodies:
// MJPEG (multipart/x-mixed-replace, one JPEG part a picture tick, with its
// device time) and G.711 mu-law sound at 8000 samples a second, paced by the
// clock. Both end as soon as the device's network goes down.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "reference/devsim/http_server.h"
#include "reference/devsim/mulaw.h"
#include "reference/devsim/network_gate.h"
#include "reference/devsim/picture_source.h"

namespace dvr::devsim {

inline constexpr const char* kMjpegBoundary = "kmxframe";
inline constexpr const char* kMjpegContentType = "multipart/x-mixed-replace; boundary=kmxframe";
inline constexpr const char* kSoundContentType = "audio/basic";
inline constexpr int kSoundBlockSamples = 160;  // 20 ms

using SteadyTime = std::chrono::steady_clock::time_point;

class MjpegStream : public StreamBody {
 public:
  // Pictures are taken at epoch + n / frame_rate; closed runs when the stream is destroyed.
  MjpegStream(PictureSource& source, const NetworkGate& gate, SteadyTime epoch, int frame_rate,
              std::function<void()> closed);
  ~MjpegStream() override;
  long Read(char* buffer, std::size_t max) override;

 private:
  bool NextPicture();

  PictureSource& source_;
  const NetworkGate& gate_;
  SteadyTime epoch_;
  std::chrono::nanoseconds period_;
  int64_t next_tick_;
  std::string pending_;
  std::size_t sent_ = 0;
  std::function<void()> closed_;
};

class SoundStream : public StreamBody {
 public:
  SoundStream(double frequency, const NetworkGate& gate, std::function<void()> closed);
  ~SoundStream() override;
  long Read(char* buffer, std::size_t max) override;

 private:
  ToneGenerator tone_;
  const NetworkGate& gate_;
  SteadyTime start_;
  uint64_t samples_sent_ = 0;
  std::function<void()> closed_;
};

}  // namespace dvr::devsim
