/*
 * Keeps one libswscale context and the shape it was built for. For first normalises the request,
 * then returns the kept context if the shape matches or replaces it. The scaler owns the context,
 * so a returned pointer holds only until a call with another shape or the scaler's end.
 */
#include "reference/media/bgra_scaling.h"

extern "C" {
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <array>
#include <utility>

namespace dvr::media {
namespace {

constexpr std::array<std::pair<AVPixelFormat, AVPixelFormat>, 5> kFullRangeFormats{{
    {AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV420P},
    {AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUV422P},
    {AV_PIX_FMT_YUVJ444P, AV_PIX_FMT_YUV444P},
    {AV_PIX_FMT_YUVJ440P, AV_PIX_FMT_YUV440P},
    {AV_PIX_FMT_YUVJ411P, AV_PIX_FMT_YUV411P},
}};

}  // namespace

BgraScaler::~BgraScaler() { sws_freeContext(context_); }

SwsContext* BgraScaler::For(int source_width, int source_height, AVPixelFormat source_format,
                            AVColorRange source_range, int width, int height) {
  Shape shape{source_width, source_height, source_format, source_range == AVCOL_RANGE_JPEG, width, height};
  for (const auto& [full_range_format, plain_format] : kFullRangeFormats) {
    if (shape.source_format != full_range_format) continue;
    shape.source_format = plain_format;
    // The format itself implies full range, so this overrides whatever range the caller gave.
    shape.full_range = true;
  }
  if (context_ != nullptr && shape == shape_) return context_;
  sws_freeContext(context_);
  // At equal size no pixels need blending, so the cheaper point sampling will do.
  const int flags = width == source_width && height == source_height ? SWS_POINT : SWS_BILINEAR;
  context_ = sws_getContext(source_width, source_height, shape.source_format, width, height, AV_PIX_FMT_BGRA, flags,
                            nullptr, nullptr, nullptr);
  // Stored even on failure; the null context makes the next call try again.
  shape_ = shape;
  if (context_ == nullptr) return nullptr;
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(shape.source_format);
  if (descriptor == nullptr || (descriptor->flags & AV_PIX_FMT_FLAG_RGB) != 0) return context_;
  const int* coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
  // Source range follows the shape and output is full range. Brightness 0 and 1 << 16, which is
  // 1.0 in 16.16 fixed point, leave the picture unadjusted.
  sws_setColorspaceDetails(context_, coefficients, shape.full_range ? 1 : 0, coefficients, 1, 0, 1 << 16, 1 << 16);
  return context_;
}

}  // namespace dvr::media
