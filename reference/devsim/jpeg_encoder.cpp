/*
 * Wraps one TurboJPEG compressor handle, created with the object and reused for each picture.
 */
#include "reference/devsim/jpeg_encoder.h"

#include <turbojpeg.h>

namespace dvr::devsim {

JpegEncoder::JpegEncoder() : handle_(tjInitCompress()) {}

JpegEncoder::~JpegEncoder() {
  if (handle_ != nullptr) tjDestroy(handle_);
}

bool JpegEncoder::Encode(const uint8_t* bgra, int width, int stride, int height, int quality,
                         std::vector<uint8_t>* out) {
  out->clear();
  if (handle_ == nullptr) return false;
  // A null buffer with size 0 makes TurboJPEG allocate the output itself, so it must be released
  // with tjFree after the copy, on failure too.
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  const int result = tjCompress2(handle_, bgra, width, stride, height, TJPF_BGRA, &jpeg, &size, TJSAMP_420, quality,
                                 TJFLAG_FASTDCT);
  if (result == 0) out->assign(jpeg, jpeg + size);
  tjFree(jpeg);
  return result == 0;
}

}  // namespace dvr::devsim
