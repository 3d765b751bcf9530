// The newest picture of one live connection, handed from the engine's threads
// to the window thread without either waiting for the other. Three buffers:
// the writer fills its own and publishes it by swapping it with the middle
// one; the reader swaps the middle one with its own. A picture not yet taken
// when the next one arrives is replaced (counted as dropped), never queued.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

#include "dvr_records.h"
#include "reference/host/picture.h"

namespace dvr::viewer {

class PictureMailbox {
 public:
  // wake runs on the writer's thread each time a picture lands in a mailbox
  // whose previous picture has been taken, so that at most one wake is
  // outstanding per mailbox however fast pictures come.
  explicit PictureMailbox(std::function<void()> wake);

  // Writer (any thread): copies the frame's picture and texts. A second
  // writer arriving while one copies drops its picture instead of waiting.
  void Put(const FrameRecord& frame);

  // Reader (one thread): the newest picture when one has come since the last
  // call, else nullptr. The picture stays valid until the next call.
  const host::Picture* Take();

  int64_t published() const { return published_.load(std::memory_order_relaxed); }
  int64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

 private:
  static constexpr int kFresh = 4;  // set in middle_ while it holds an untaken picture

  std::function<void()> wake_;
  std::array<host::Picture, 3> buffers_;
  std::atomic<int> middle_{1};
  int back_ = 0;   // the writer's buffer, guarded by writing_
  int front_ = 2;  // the reader's buffer
  std::atomic_flag writing_;
  std::atomic<int64_t> published_{0};
  std::atomic<int64_t> dropped_{0};
};

}  // namespace dvr::viewer
