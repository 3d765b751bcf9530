/*
 * Sends compressed packets to one libavcodec context, takes out the pictures they complete and
 * hands them on as BGRA at their own size. One AVFrame and one pixel buffer are reused throughout,
 * so a picture given to the sink is overwritten by the next. Open has to succeed before Decode,
 * and works once per object.
 */
#include "reference/live_engine/picture_decoder.h"

extern "C" {
#include <libswscale/swscale.h>
}


namespace dvr::live_engine {

PictureDecoder::~PictureDecoder() {
  av_frame_free(&frame_);
  avcodec_free_context(&context_);
}

bool PictureDecoder::Open(const AVCodecParameters* parameters) {
  return OpenContext(avcodec_find_decoder(parameters->codec_id), parameters);
}

bool PictureDecoder::Open(AVCodecID codec) { return OpenContext(avcodec_find_decoder(codec), nullptr); }

bool PictureDecoder::OpenContext(const AVCodec* codec, const AVCodecParameters* parameters) {
  // A second Open is refused, because it would lose the context already held.
  if (codec == nullptr || context_ != nullptr) return false;
  context_ = avcodec_alloc_context3(codec);
  frame_ = av_frame_alloc();
  if (context_ == nullptr || frame_ == nullptr) return false;
  if (parameters != nullptr && avcodec_parameters_to_context(context_, parameters) < 0) return false;
  // One thread per connection: the engine's parallelism is its connections.
  context_->thread_count = 1;
  return avcodec_open2(context_, codec, nullptr) == 0;
}

bool PictureDecoder::Convert(const AVFrame* frame) {
  const auto format = static_cast<AVPixelFormat>(frame->format);
  SwsContext* scaler = scaler_.For(frame->width, frame->height, format, frame->color_range, frame->width, frame->height);
  if (scaler == nullptr) return false;
  // Rows are packed without padding: 1920 by 1080 gives rows of 7680 bytes and 8294400 bytes in
  // all.
  const std::size_t row = static_cast<std::size_t>(frame->width) * kBgraBytesPerPixel;
  bgra_.resize(row * static_cast<std::size_t>(frame->height));
  uint8_t* planes[1] = {bgra_.data()};
  const int strides[1] = {static_cast<int>(row)};
  return sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides) == frame->height;
}

int PictureDecoder::Decode(const AVPacket* packet, bool convert,
                           const std::function<void(const BgraPicture&)>& sink) {
  if (context_ == nullptr) return -1;
  const int sent = avcodec_send_packet(context_, packet);
  // After end of file the decoder takes no more packets, hence -1; a 0 here means that this packet
  // was skipped and the next may be tried.
  if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR(EAGAIN)) return sent == AVERROR_EOF ? -1 : 0;
  int decoded = 0;
  while (true) {
    const int received = avcodec_receive_frame(context_, frame_);
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return decoded;
    if (received < 0) return received == AVERROR_INVALIDDATA ? decoded : -1;
    // Counted before the conversion, so the result can be higher than the number of sink calls.
    ++decoded;
    width_ = frame_->width;
    height_ = frame_->height;
    if (convert && Convert(frame_)) sink(BgraPicture{bgra_.data(), width_, height_});
    av_frame_unref(frame_);
  }
}

}  // namespace dvr::live_engine
