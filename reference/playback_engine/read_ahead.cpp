#include "reference/playback_engine/read_ahead.h"

#include <utility>

#include "reference/media/bgra_scaling.h"

namespace dvr::engine {

void ReadAhead::HoldPicture(media::PictureDecoder& decoder, const media::BgraPicture& picture) {
  HeldFrame& frame = frames_[(first_ + count_ - 1) % kFrames];
  if (!spare_.empty()) {
    frame.pixels = std::move(spare_.back());
    spare_.pop_back();
  }
  decoder.SwapPixels(frame.pixels);
  frame.pixels.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) *
                      media::kBgraBytesPerPixel);
  frame.width = picture.width;
  frame.height = picture.height;
  frame.decoded = true;
  ++decoded_;
}

void ReadAhead::TakeOldest(HeldFrame* frame) {
  Release(frame);
  HeldFrame& oldest = frames_[first_];
  if (oldest.decoded) --decoded_;
  std::swap(*frame, oldest);
  first_ = (first_ + 1) % kFrames;
  --count_;
}

void ReadAhead::Release(HeldFrame* frame) {
  frame->decoded = false;
  if (frame->pixels.capacity() == 0) return;
  spare_.push_back(std::move(frame->pixels));
  frame->pixels = {};
}

void ReadAhead::Clear() {
  for (; count_ > 0; --count_, first_ = (first_ + 1) % kFrames) Release(&frames_[first_]);
  decoded_ = 0;
}

}  // namespace dvr::engine
