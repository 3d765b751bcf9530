/*
 * Passes pictures between threads by trading buffer numbers: Put and Take each exchange the number
 * they hold for the one in middle_, so 0, 1 and 2 stay distinct and no buffer is written while the
 * reader holds it.
 */
#include "reference/viewer/picture_mailbox.h"

#include <optional>
#include <utility>

namespace dvr::viewer {

PictureMailbox::PictureMailbox(std::function<void()> wake) : wake_(std::move(wake)) {}

void PictureMailbox::Put(const FrameRecord& frame) {
  if (writing_.test_and_set(std::memory_order_acquire)) {
    dropped_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  std::optional<host::Picture> copy = host::CopyPicture(frame);
  if (!copy) {
    writing_.clear(std::memory_order_release);
    return;
  }
  buffers_[back_] = std::move(*copy);
  // Publishing buffer 0 stores 4; if middle_ held 1, the writer goes on with buffer 1 and wakes
  // the reader.
  const int previous = middle_.exchange(back_ | kFresh, std::memory_order_acq_rel);
  back_ = previous & ~kFresh;
  writing_.clear(std::memory_order_release);
  published_.fetch_add(1, std::memory_order_relaxed);
  if ((previous & kFresh) != 0) {
    dropped_.fetch_add(1, std::memory_order_relaxed);
  } else if (wake_) {
    wake_();
  }
}

const host::Picture* PictureMailbox::Take() {
  if ((middle_.load(std::memory_order_acquire) & kFresh) == 0) return nullptr;
  front_ = middle_.exchange(front_, std::memory_order_acq_rel) & ~kFresh;
  return &buffers_[front_];
}

}  // namespace dvr::viewer
