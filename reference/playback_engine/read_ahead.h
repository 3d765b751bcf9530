// The frames a channel player has read past the one it handles now, oldest
// first, and the pictures among them decoded in advance. Reading ahead lets
// the player decode a few pictures in one burst, while the decoder's code and
// tables are in the caches, instead of one picture at every wake-up. Each
// frame keeps the cursor's mark from before it was read, where reading starts
// again when the frames ahead are dropped. Storage is reused from burst to
// burst, so that a burst neither allocates nor touches fresh pages.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "reference/media/picture_decoder.h"
#include "reference/playback_engine/recording_cursor.h"

namespace dvr::engine {

// A frame as read, with what goes with it until it is delivered.
struct HeldFrame {
  CursorFrame frame;
  CursorMark before;  // the cursor's mark before the frame was read
  int progress = 0;   // the cursor's progress after it
  // Its picture in 4 bytes a pixel when decoded in advance. The buffer
  // keeps its size from picture to picture, so that filling it again
  // neither allocates nor clears it.
  bool decoded = false;
  std::vector<uint8_t> pixels;
  int width = 0;
  int height = 0;
};

class ReadAhead {
 public:
  // At most this many frames (sound included) and pictures are read ahead:
  // room for a sound block or two between pictures.
  static constexpr std::size_t kFrames = 12;
  static constexpr std::size_t kPictures = 3;

  bool empty() const { return count_ == 0; }
  // Whether another frame, and another decoded picture, may be read ahead.
  bool HasRoom() const { return count_ < kFrames && decoded_ < kPictures; }
  const HeldFrame& Oldest() const { return frames_[first_]; }

  // The slot after the newest frame, to read into; Keep adds it.
  HeldFrame& Slot() { return frames_[(first_ + count_) % kFrames]; }
  void Keep() { ++count_; }
  // Takes picture, the one decoder has just handed to its sink, into the
  // newest frame: the decoder's buffer is exchanged for a spare one, so the
  // pixels are not copied.
  void HoldPicture(media::PictureDecoder& decoder, const media::BgraPicture& picture);

  // Hands the oldest frame to *frame in exchange for frame's buffers, which
  // the slot keeps; frame's pixels go back to the spare ones first.
  void TakeOldest(HeldFrame* frame);
  // Gives frame's pixels back to the spare ones.
  void Release(HeldFrame* frame);
  // Forgets every frame ahead.
  void Clear();

 private:
  std::array<HeldFrame, kFrames> frames_;
  std::size_t first_ = 0;
  std::size_t count_ = 0;
  std::size_t decoded_ = 0;  // frames ahead with their picture decoded
  // Pixel buffers not in use, their capacity kept. A burst starts once the
  // frame being delivered has given its pixels back, so at most kPictures
  // buffers ever exist.
  std::vector<std::vector<uint8_t>> spare_;
};

}  // namespace dvr::engine
