/*
 * Turns one compressed frame at a time into tightly packed 4-byte pixels. Decode has Prepare make
 * sure that a codec context for the coding is open, sends the bytes through it and hands the
 * resulting frame to Convert, which scales nothing and changes only the pixel format. The context,
 * frame, packet, scaler and pixel buffer are kept between calls, so H.264 frames must arrive in
 * decoding order, with a Flush after a jump.
 */
#include "reference/playback_engine/picture_decoder.h"

#include <climits>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "reference/capturist/kmx_format.h"

namespace dvr::engine {
namespace {

constexpr int kBytesPerPixel = 4;

// The full-range JPEG formats, named as their plain counterparts, which
// libswscale wants (the range is then set on the context).
AVPixelFormat PlainFormat(int format, bool* full_range) {
  *full_range = true;
  // A full-range frame and its plain twin come out as the same format, so full_range is the only
  // thing that still tells them apart.
  switch (format) {
    case AV_PIX_FMT_YUVJ420P:
      return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
      return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
      return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
      return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P:
      return AV_PIX_FMT_YUV411P;
    default:
      *full_range = false;
      return static_cast<AVPixelFormat>(format);
  }
}

}  // namespace

PictureDecoder::~PictureDecoder() {
  sws_freeContext(scaler_);
  av_packet_free(&packet_);
  av_frame_free(&frame_);
  avcodec_free_context(&context_);
}

bool PictureDecoder::Prepare(uint8_t coding) {
  // Reopening the context would lose the reference pictures that later H.264 frames are built
  // from, so it is replaced only when the coding changes.
  if (context_ != nullptr && coding == coding_) return true;
  avcodec_free_context(&context_);
  const AVCodec* codec = avcodec_find_decoder(coding == kmx::kCodingH264 ? AV_CODEC_ID_H264 : AV_CODEC_ID_MJPEG);
  if (codec == nullptr) return false;
  context_ = avcodec_alloc_context3(codec);
  if (context_ == nullptr) return false;
  // Frame threading would hold pictures back by some packets, while Decode expects the picture
  // right after its packet.
  context_->thread_count = 1;
  if (avcodec_open2(context_, codec, nullptr) < 0) {
    avcodec_free_context(&context_);
    return false;
  }
  if (frame_ == nullptr) frame_ = av_frame_alloc();
  if (packet_ == nullptr) packet_ = av_packet_alloc();
  coding_ = coding;
  return frame_ != nullptr && packet_ != nullptr;
}

void PictureDecoder::Flush() {
  if (context_ != nullptr) avcodec_flush_buffers(context_);
}

bool PictureDecoder::Decode(uint8_t coding, const unsigned char* data, std::size_t length, Picture* picture) {
  if (length == 0 || length > static_cast<std::size_t>(INT_MAX) || !Prepare(coding)) return false;
  packet_->data = const_cast<uint8_t*>(data);
  packet_->size = static_cast<int>(length);
  const int sent = avcodec_send_packet(context_, packet_);
  // The packet only borrows the caller's bytes, so the pointer is dropped before the caller can
  // free them.
  packet_->data = nullptr;
  packet_->size = 0;
  if (sent < 0) return false;
  if (avcodec_receive_frame(context_, frame_) < 0) return false;
  const bool converted = Convert(picture);
  av_frame_unref(frame_);
  return converted;
}

bool PictureDecoder::Convert(Picture* picture) {
  const int width = frame_->width;
  const int height = frame_->height;
  if (width <= 0 || height <= 0) return false;
  bool full_range = false;
  const AVPixelFormat format = PlainFormat(frame_->format, &full_range);
  scaler_ = sws_getCachedContext(scaler_, width, height, format, width, height, AV_PIX_FMT_BGRA, SWS_BILINEAR,
                                 nullptr, nullptr, nullptr);
  if (scaler_ == nullptr) return false;
  const ScalerKey key{width, height, format, full_range};
  // A change of size or format brings a new scaler with default ranges. A change of range alone
  // keeps the same scaler, which is why the key holds full_range too.
  if (!(key == scaler_key_)) {
    int* table = nullptr;
    int* inverse_table = nullptr;
    int source_range = 0;
    int destination_range = 0;
    int brightness = 0;
    int contrast = 0;
    int saturation = 0;
    if (sws_getColorspaceDetails(scaler_, &inverse_table, &source_range, &table, &destination_range, &brightness,
                                 &contrast, &saturation) >= 0) {
      // The tables and picture settings go back as they were read; only the ranges change, with
      // the output always full range.
      sws_setColorspaceDetails(scaler_, inverse_table, full_range ? 1 : 0, table, 1, brightness, contrast,
                               saturation);
    }
    scaler_key_ = key;
  }
  // A 704x576 picture takes 704 * 576 * 4 = 1,622,016 bytes, in rows of 2,816 with no padding.
  pixels_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * kBytesPerPixel);
  uint8_t* planes[1] = {pixels_.data()};
  const int strides[1] = {width * kBytesPerPixel};
  if (sws_scale(scaler_, frame_->data, frame_->linesize, 0, height, planes, strides) != height) return false;
  picture->pixels = pixels_.data();
  picture->width = width;
  picture->height = height;
  return true;
}

}  // namespace dvr::engine
