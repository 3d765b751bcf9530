// Compressed pictures decoded by libavcodec and converted by libswscale to
// BGRA (4 bytes a pixel, rows of width pixels) in a buffer the decoder owns.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "reference/live_engine/bgra_scaling.h"

namespace dvr::live_engine {

struct BgraPicture {
  const uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
};

class PictureDecoder {
 public:
  PictureDecoder() = default;
  ~PictureDecoder();
  PictureDecoder(const PictureDecoder&) = delete;
  PictureDecoder& operator=(const PictureDecoder&) = delete;

  // Opens a decoder for the stream (parameters from a demuxer) or for a
  // bare codec. False when FFmpeg has no such decoder.
  bool Open(const AVCodecParameters* parameters);
  bool Open(AVCodecID codec);

  // Decodes one packet. Each picture it completes is converted to BGRA and
  // handed to sink, valid during the call, when convert is true (else the
  // picture is only decoded, which keeps a stream's decoder state current).
  // A packet that does not decode is skipped. Returns the number of
  // pictures decoded, or -1 when the decoder is no longer usable.
  int Decode(const AVPacket* packet, bool convert, const std::function<void(const BgraPicture&)>& sink);

  // The size of the last picture decoded; 0 before the first.
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  bool OpenContext(const AVCodec* codec, const AVCodecParameters* parameters);
  bool Convert(const AVFrame* frame);

  AVCodecContext* context_ = nullptr;
  AVFrame* frame_ = nullptr;
  BgraScaler scaler_;
  std::vector<uint8_t> bgra_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace dvr::live_engine
