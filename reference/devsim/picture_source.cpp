/*
 * Composes, paints and encodes a channel's picture on demand and shares the latest one. The lock
 * is held throughout, so clients asking for the same tick wait for one drawing.
 */
#include "reference/devsim/picture_source.h"

namespace dvr::devsim {

PictureSource::PictureSource(int width, int height, int quality, Composer compose)
    : quality_(quality), compose_(std::move(compose)), painter_(width, height) {}

std::shared_ptr<const EncodedPicture> PictureSource::PictureFor(int64_t tick) {
  std::lock_guard lock(mutex_);
  if (latest_ != nullptr && latest_->tick >= tick) return latest_;
  auto picture = std::make_shared<EncodedPicture>();
  picture->tick = tick;
  const std::vector<SceneTile> tiles = compose_(tick, &picture->device_time);
  const std::vector<uint8_t>& pixels = painter_.Paint(tiles);
  if (!encoder_.Encode(pixels.data(), painter_.width(), painter_.stride(), painter_.height(), quality_,
                       &picture->jpeg)) {
    // A failed encoding falls back to the previous picture, or null if there is none.
    return latest_;
  }
  latest_ = std::move(picture);
  return latest_;
}

}  // namespace dvr::devsim
