// Decodes the pictures of a recording (MJPEG or H.264, libavcodec) into
// 4-byte B, G, R, A pixels (libswscale). One decoder per channel; not
// thread-safe.
#pragma once

#include <cstdint>
#include <vector>

extern "C" {
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;
}

namespace dvr::engine {

struct Picture {
  const unsigned char* pixels = nullptr;  // valid until the next Decode
  int width = 0;
  int height = 0;
};

class PictureDecoder {
 public:
  PictureDecoder() = default;
  ~PictureDecoder();
  PictureDecoder(const PictureDecoder&) = delete;
  PictureDecoder& operator=(const PictureDecoder&) = delete;

  // One frame of the given coding; false when it does not decode (or gave
  // no picture yet, as an H.264 decoder may at the start).
  bool Decode(uint8_t coding, const unsigned char* data, std::size_t length, Picture* picture);
  // Forgets the pictures the decoder holds (after a jump).
  void Flush();

 private:
  bool Prepare(uint8_t coding);
  bool Convert(Picture* picture);

  uint8_t coding_ = 0;
  AVCodecContext* context_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* scaler_ = nullptr;
  // What the scaler's colour range was last set for.
  struct ScalerKey {
    int width = 0;
    int height = 0;
    int format = -1;
    bool full_range = false;
    bool operator==(const ScalerKey&) const = default;
  };
  ScalerKey scaler_key_;
  std::vector<unsigned char> pixels_;
};

}  // namespace dvr::engine
