/*
 * Turns compressed packets into BGRA pictures along one of two paths, chosen by codec_: MJPEG goes
 * to TurboJPEG, other codecs through libavcodec's send and receive loop and then libswscale. Both
 * paths check the picture's size before they resize bgra_, fill it and lend it to the sink. An
 * Open must succeed before Decode yields pictures. Reopening replaces the codec context but keeps
 * the TurboJPEG handle, frame, packet and buffers, which last until the destructor.
 */
#include "reference/media/picture_decoder.h"

#include <climits>
#include <cstring>

extern "C" {
#include <libswscale/swscale.h>
}

#include <turbojpeg.h>

namespace dvr::media {

bool PictureSizeAllowed(int width, int height) {
  // The side limits alone would admit 16384 x 16384, four times the pixel limit; 16384 x 4096 just
  // fits.
  return width > 0 && height > 0 && width <= kMaxPictureWidth && height <= kMaxPictureHeight &&
         int64_t{width} * height <= kMaxPicturePixels;
}

PictureDecoder::~PictureDecoder() {
  Close();
  if (jpeg_ != nullptr) tjDestroy(jpeg_);
  av_buffer_unref(&input_);
  av_packet_free(&packet_);
  av_frame_free(&frame_);
}

// Leaves context_ null and codec_ at NONE, so Decode returns -1 until an Open succeeds.
void PictureDecoder::Close() {
  avcodec_free_context(&context_);
  codec_ = AV_CODEC_ID_NONE;
}

bool PictureDecoder::Open(const AVCodecParameters* parameters) {
  return OpenContext(avcodec_find_decoder(parameters->codec_id), parameters);
}

bool PictureDecoder::Open(AVCodecID codec) { return OpenContext(avcodec_find_decoder(codec), nullptr); }

bool PictureDecoder::OpenContext(const AVCodec* codec, const AVCodecParameters* parameters) {
  Close();
  if (codec == nullptr) return false;
  // MJPEG gets no codec context and ignores the parameters; context_ stays null, which makes Flush
  // do nothing.
  if (codec->id == AV_CODEC_ID_MJPEG) {
    if (jpeg_ == nullptr) jpeg_ = tjInitDecompress();
    if (jpeg_ == nullptr) return false;
    codec_ = AV_CODEC_ID_MJPEG;
    return true;
  }
  if (frame_ == nullptr) frame_ = av_frame_alloc();
  context_ = avcodec_alloc_context3(codec);
  if (context_ == nullptr || frame_ == nullptr) return false;
  // One thread per stream: the engines' parallelism is their streams.
  context_->thread_count = 1;
  // Lets libavcodec refuse by pixel count before it allocates a picture; the side limits are
  // checked on the finished frame.
  context_->max_pixels = kMaxPicturePixels;
  // The parameters must be in the context before it is opened, because decoders read their setup
  // data while opening.
  if ((parameters != nullptr && avcodec_parameters_to_context(context_, parameters) < 0) ||
      avcodec_open2(context_, codec, nullptr) != 0) {
    Close();
    return false;
  }
  codec_ = codec->id;
  return true;
}

bool IsJpegScale(int denominator) { return denominator == 1 || denominator == 2 || denominator == 4 || denominator == 8; }

bool PictureDecoder::SetJpegScale(int denominator) {
  if (!IsJpegScale(denominator)) return false;
  scale_ = denominator;
  return true;
}

void PictureDecoder::Flush() {
  if (context_ != nullptr) avcodec_flush_buffers(context_);
}

// Source and target sizes are equal, so this changes the pixel format without scaling. Rows are
// packed: 1920 pixels take 7680 bytes.
bool PictureDecoder::Convert(const AVFrame* frame) {
  const auto format = static_cast<AVPixelFormat>(frame->format);
  SwsContext* scaler =
      scaler_.For(frame->width, frame->height, format, frame->color_range, frame->width, frame->height);
  if (scaler == nullptr) return false;
  const std::size_t row = static_cast<std::size_t>(frame->width) * kBgraBytesPerPixel;
  bgra_.resize(row * static_cast<std::size_t>(frame->height));
  uint8_t* planes[1] = {bgra_.data()};
  const int strides[1] = {static_cast<int>(row)};
  return sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides) == frame->height;
}

int PictureDecoder::Decode(const AVPacket* packet, bool convert, const PictureSink& sink) {
  if (codec_ == AV_CODEC_ID_MJPEG) return DecodeJpeg(packet->data, static_cast<std::size_t>(packet->size), convert, sink);
  return DecodeWithCodec(packet, convert, sink);
}

int PictureDecoder::DecodeJpeg(const uint8_t* data, std::size_t size, bool convert, const PictureSink& sink) {
  if (data == nullptr || size == 0) return 0;
  int width = 0;
  int height = 0;
  int subsampling = 0;
  int colourspace = 0;
  if (tjDecompressHeader3(jpeg_, data, static_cast<unsigned long>(size), &width, &height, &subsampling,
                          &colourspace) != 0) {
    return 0;
  }
  if (width <= 0 || height <= 0) return 0;
  if (!PictureSizeAllowed(width, height)) return kPictureTooLarge;
  width_ = width;
  height_ = height;
  if (!convert) return 1;
  // TurboJPEG picks its scaling factor 1/scale_ from the size asked for.
  const tjscalingfactor factor{1, scale_};
  // TJSCALED rounds up as TurboJPEG does: 1081 rows at 1/8 give 136. Asking for 135 would rule
  // that factor out.
  const int shown_width = TJSCALED(width, factor);
  const int shown_height = TJSCALED(height, factor);
  const std::size_t row = static_cast<std::size_t>(shown_width) * kBgraBytesPerPixel;
  bgra_.resize(row * static_cast<std::size_t>(shown_height));
  // A warning, as for a JPEG cut short, still shows what was decoded; a fatal error drops the
  // picture.
  if (tjDecompress2(jpeg_, data, static_cast<unsigned long>(size), bgra_.data(), shown_width, static_cast<int>(row),
                    shown_height, TJPF_BGRA, 0) != 0 &&
      tjGetErrorCode(jpeg_) == TJERR_FATAL) {
    return 0;
  }
  sink(BgraPicture{bgra_.data(), shown_width, shown_height});
  return 1;
}

int PictureDecoder::DecodeWithCodec(const AVPacket* packet, bool convert, const PictureSink& sink) {
  if (context_ == nullptr) return -1;
  const int sent = avcodec_send_packet(context_, packet);
  // After invalid data the loop below still collects pictures that are ready. End of file means
  // the decoder takes no more packets until flushed, hence -1; other errors skip the packet.
  if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR(EAGAIN)) return sent == AVERROR_EOF ? -1 : 0;
  int decoded = 0;
  // One packet may complete no picture or several, so frames are taken until the decoder asks for
  // more input.
  while (true) {
    const int received = avcodec_receive_frame(context_, frame_);
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return decoded;
    if (received < 0) return received == AVERROR_INVALIDDATA ? decoded : -1;
    if (!PictureSizeAllowed(frame_->width, frame_->height)) {
      av_frame_unref(frame_);
      return kPictureTooLarge;
    }
    ++decoded;
    width_ = frame_->width;
    height_ = frame_->height;
    // A picture that fails to convert is still counted but does not reach the sink.
    if (convert && Convert(frame_)) sink(BgraPicture{bgra_.data(), width_, height_});
    av_frame_unref(frame_);
  }
}

int PictureDecoder::Decode(const uint8_t* data, std::size_t size, bool convert, const PictureSink& sink) {
  if (codec_ == AV_CODEC_ID_MJPEG) return DecodeJpeg(data, size, convert, sink);
  if (context_ == nullptr) return -1;
  // The upper limit keeps the padded size within int, the type of a packet's size.
  if (size == 0 || size > static_cast<std::size_t>(INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE)) return 0;
  if (!FillInput(data, size)) return -1;
  const int decoded = DecodeWithCodec(packet_, convert, sink);
  av_packet_unref(packet_);
  return decoded;
}

bool PictureDecoder::FillInput(const uint8_t* data, std::size_t size) {
  if (packet_ == nullptr && (packet_ = av_packet_alloc()) == nullptr) return false;
  const std::size_t padded = size + AV_INPUT_BUFFER_PADDING_SIZE;
  // Not writable means another reference is still held, so a new buffer is taken and the old one
  // lives until its last holder lets go.
  if (input_ == nullptr || input_->size < padded || av_buffer_is_writable(input_) == 0) {
    av_buffer_unref(&input_);
    if ((input_ = av_buffer_alloc(padded)) == nullptr) return false;
  }
  std::memcpy(input_->data, data, size);
  // Decoders may read past the data's end; without the zeros they would meet leftovers of a longer
  // earlier packet.
  std::memset(input_->data + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
  // With a counted reference in the packet, libavcodec can keep the bytes without copying them.
  packet_->buf = av_buffer_ref(input_);
  if (packet_->buf == nullptr) return false;
  packet_->data = input_->data;
  packet_->size = static_cast<int>(size);
  return true;
}

}  // namespace dvr::media
