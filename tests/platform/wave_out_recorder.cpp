/*
 * Records what a wave-out device reports, lets a test wait for it, and builds the blocks and
 * formats that tests play. The device's thread enters through the callback, which appends to a
 * list under a mutex and wakes the waiting threads; tests read the list as copies. The recorder's
 * address passes through the layer as an integer, so the recorder must not move or die while the
 * device is open.
 */
#include "tests/platform/wave_out_recorder.h"

#include <algorithm>

namespace platform::test {

void WaveOutRecorder::Callback(WaveOutHandle device, uint32_t message, uintptr_t instance, uintptr_t parameter1,
                               uintptr_t parameter2) {
  (void)parameter2;
  auto* recorder = reinterpret_cast<WaveOutRecorder*>(instance);
  // Converted for every message, but passed on as a header only for kWaveOutDone.
  auto* header = reinterpret_cast<WaveHeader*>(parameter1);
  {
    // The lock ends before the hook runs, so a hook may query the recorder without locking the
    // mutex twice.
    std::lock_guard lock(recorder->mutex_);
    recorder->notifications_.push_back({message, header, std::this_thread::get_id()});
  }
  recorder->arrived_.notify_all();
  // Runs after waiters are woken: WaitForDone can return while the hook is still at work.
  if (message == kWaveOutDone && recorder->on_done_) recorder->on_done_(device, header);
}

// The caller holds mutex_.
std::size_t WaveOutRecorder::CountLocked(uint32_t message) const {
  return static_cast<std::size_t>(std::count_if(notifications_.begin(), notifications_.end(),
                                                [message](const Notification& n) { return n.message == message; }));
}

bool WaveOutRecorder::WaitForDone(std::size_t count) {
  std::unique_lock lock(mutex_);
  // Counts from the recorder's creation, not from this call, so a later wait has to ask for the
  // running total. Returns false when the time runs out.
  return arrived_.wait_for(lock, dvr::test::kDefaultWait, [&] { return CountLocked(kWaveOutDone) >= count; });
}

bool WaveOutRecorder::WaitForMessage(uint32_t message) {
  std::unique_lock lock(mutex_);
  return arrived_.wait_for(lock, dvr::test::kDefaultWait, [&] { return CountLocked(message) > 0; });
}

std::vector<WaveOutRecorder::Notification> WaveOutRecorder::Notifications() const {
  std::lock_guard lock(mutex_);
  return notifications_;
}

std::vector<WaveHeader*> WaveOutRecorder::Done() const {
  std::lock_guard lock(mutex_);
  std::vector<WaveHeader*> headers;
  for (const Notification& notification : notifications_) {
    if (notification.message == kWaveOutDone) headers.push_back(notification.header);
  }
  return headers;
}

TestBlock::TestBlock(std::vector<unsigned char> bytes) : data(std::move(bytes)) {
  // Resizing data afterwards could leave this pointer dangling.
  header.data = reinterpret_cast<char*>(data.data());
  header.buffer_length = static_cast<uint32_t>(data.size());
}

WaveFormat PcmFormat(uint16_t channels, uint16_t bits_per_sample, uint32_t samples_per_second) {
  // Two channels of 16 bits give 2 * 16 / 8 = 4 bytes, and at 44,100 samples a second 176,400
  // bytes a second.
  const auto block_align = static_cast<uint16_t>(channels * bits_per_sample / 8);
  return WaveFormat{kWaveFormatPcm, channels, samples_per_second, samples_per_second * block_align, block_align,
                    bits_per_sample, 0};
}

std::vector<unsigned char> Samples16(const std::vector<int16_t>& samples) {
  std::vector<unsigned char> bytes;
  for (const int16_t sample : samples) {
    // Unsigned first, so the shift brings in no sign bits: -2 becomes 0xFFFE and then the bytes
    // FE, FF.
    const auto word = static_cast<uint16_t>(sample);
    bytes.push_back(static_cast<unsigned char>(word & 0xFF));
    bytes.push_back(static_cast<unsigned char>(word >> 8));
  }
  return bytes;
}

std::vector<int16_t> FromSamples16(const std::vector<unsigned char>& bytes) {
  std::vector<int16_t> samples;
  // Adding to offset instead of subtracting from the size keeps empty input from wrapping around;
  // an odd last byte is dropped.
  for (std::size_t offset = 0; offset + 1 < bytes.size(); offset += 2) {
    samples.push_back(static_cast<int16_t>(bytes[offset] | (bytes[offset + 1] << 8)));
  }
  return samples;
}

}  // namespace platform::test
