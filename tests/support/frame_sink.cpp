/*
 * Copies each delivered record into a list under a mutex and then wakes the waiters. The readers
 * return copies made under the same mutex, so engine threads can go on appending meanwhile.
 */
#include "tests/support/frame_sink.h"

#include <cstring>

namespace dvr::test {

void FrameSink::Receive(uintptr_t user, const void* record) {
  auto* sink = reinterpret_cast<FrameSink*>(user);
  ReceivedFrame frame;
  if (sink->records_ == Records::kTestFrames) {
    std::memcpy(&frame.test_frame, record, sizeof frame.test_frame);
  } else {
    std::memcpy(&frame.record, record, sizeof frame.record);
    // The pointer in the copied record may dangle once the callback returns, so the text is saved
    // now.
    if (frame.record.name != nullptr) frame.name = frame.record.name;
  }
  frame.thread = std::this_thread::get_id();
  {
    std::lock_guard lock(sink->mutex_);
    sink->frames_.push_back(std::move(frame));
  }
  sink->received_.notify_all();
}

int FrameSink::Count() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(frames_.size());
}

std::vector<ReceivedFrame> FrameSink::Frames() const {
  std::lock_guard lock(mutex_);
  return frames_;
}

ReceivedFrame FrameSink::Last() const {
  std::lock_guard lock(mutex_);
  return frames_.empty() ? ReceivedFrame{} : frames_.back();
}

bool FrameSink::WaitForCount(int count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // Frames dropped by Clear no longer count towards the total.
  return received_.wait_for(lock, timeout, [&] { return static_cast<int>(frames_.size()) >= count; });
}

void FrameSink::Clear() {
  std::lock_guard lock(mutex_);
  frames_.clear();
}

}  // namespace dvr::test
