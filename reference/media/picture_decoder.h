// Compressed pictures decoded to BGRA (4 bytes a pixel, rows of width
// pixels) in a buffer the decoder owns: JPEG (MJPEG) by TurboJPEG straight
// into that layout from the caller's bytes, every other codec by libavcodec
// and converted by libswscale. The reference live and playback engines
// decode with it: one decoder per stream or channel, used by one thread at a
// time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "reference/media/bgra_scaling.h"

namespace dvr::media {

// The largest picture decoded: wider, taller or larger pictures are refused
// before any buffer for their pixels is allocated (Decode returns
// kPictureTooLarge), so a stream cannot make a decoder take gigabytes.
inline constexpr int kMaxPictureWidth = 16384;
inline constexpr int kMaxPictureHeight = 16384;
inline constexpr int64_t kMaxPicturePixels = int64_t{8192} * 8192;
// Decode's result for a picture above those limits.
inline constexpr int kPictureTooLarge = -2;

// True when a picture of this size is within the limits above.
bool PictureSizeAllowed(int width, int height);
// True for the denominators of TurboJPEG's scaling a decoder offers: 1, 2, 4, 8.
bool IsJpegScale(int denominator);

struct BgraPicture {
  const uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
};

// Takes each picture a packet completes; the pixels are valid during the call.
using PictureSink = std::function<void(const BgraPicture&)>;

class PictureDecoder {
 public:
  PictureDecoder() = default;
  ~PictureDecoder();
  PictureDecoder(const PictureDecoder&) = delete;
  PictureDecoder& operator=(const PictureDecoder&) = delete;

  // Opens a decoder for the stream (parameters from a demuxer) or for a
  // bare codec, in place of the one open before. False when FFmpeg has no
  // such decoder or it does not open.
  bool Open(const AVCodecParameters* parameters);
  bool Open(AVCodecID codec);
  // The codec of the open decoder; AV_CODEC_ID_NONE when none is open.
  AVCodecID codec() const { return codec_; }

  // Decodes one packet. Each picture it completes is converted to BGRA and
  // handed to sink when convert is true (else the picture is only decoded,
  // which keeps a stream's decoder state current; a JPEG, which needs no
  // state, is then only read as far as its size). A packet that does not
  // decode is skipped. Returns the number of pictures decoded,
  // kPictureTooLarge for a picture above the size limits, or -1 when the
  // decoder is not open or no longer usable.
  int Decode(const AVPacket* packet, bool convert, const PictureSink& sink);
  // The same for a packet's bytes held elsewhere. A JPEG is decoded from
  // them as they stand; for other codecs they are copied into an input
  // buffer that is reused from packet to packet, so that libavcodec neither
  // allocates nor copies them again.
  int Decode(const uint8_t* data, std::size_t size, bool convert, const PictureSink& sink);
  // Exchanges the buffer that holds the last picture handed to a sink with
  // pixels, so that a caller keeps a picture without copying it (call it in
  // the sink, for the picture the sink was given). The decoder writes its
  // next picture into the buffer it was handed, grown as needed.
  void SwapPixels(std::vector<uint8_t>& pixels) { bgra_.swap(pixels); }
  // Forgets the pictures the decoder holds back (after a jump in the stream).
  void Flush();
  // JPEG pictures handed to the sink at 1/denominator of their size in each
  // direction (rounded up), by TurboJPEG's own scaling while it decodes:
  // 1, 2, 4 or 8 (false for another value, which changes nothing). Pictures
  // of other codecs stay whole. width() and height() remain the coded size.
  bool SetJpegScale(int denominator);

  // The coded size of the last picture decoded; 0 before the first.
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  bool OpenContext(const AVCodec* codec, const AVCodecParameters* parameters);
  void Close();
  // Points packet_ at a copy of the bytes in input_; false when out of memory.
  bool FillInput(const uint8_t* data, std::size_t size);
  bool Convert(const AVFrame* frame);
  int DecodeJpeg(const uint8_t* data, std::size_t size, bool convert, const PictureSink& sink);
  int DecodeWithCodec(const AVPacket* packet, bool convert, const PictureSink& sink);

  AVCodecID codec_ = AV_CODEC_ID_NONE;
  void* jpeg_ = nullptr;  // the TurboJPEG decompressor, made at the first JPEG codec opened
  AVCodecContext* context_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  // Written again only once libavcodec holds no reference to it.
  AVBufferRef* input_ = nullptr;
  BgraScaler scaler_;
  std::vector<uint8_t> bgra_;
  int width_ = 0;
  int height_ = 0;
  int scale_ = 1;  // JPEG pictures at 1/scale_ of their size
};

}  // namespace dvr::media
