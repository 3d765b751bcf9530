// Test helpers for the wave-out layer: a recorder of what a device reports
// through its callback, blocks of sound with their headers, and formats.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/wave_out.h"
#include "tests/support/default_wait.h"

namespace platform::test {

class WaveOutRecorder {
 public:
  struct Notification {
    uint32_t message = 0;
    WaveHeader* header = nullptr;
    std::thread::id thread;
  };
  // Called on the layer's thread for each kWaveOutDone, after it is recorded.
  using DoneHook = std::function<void(WaveOutHandle device, WaveHeader* header)>;

  // The callback to open devices with, and its instance value.
  static void Callback(WaveOutHandle device, uint32_t message, uintptr_t instance, uintptr_t parameter1,
                       uintptr_t parameter2);
  uintptr_t instance() { return reinterpret_cast<uintptr_t>(this); }

  // Set before the device is opened.
  void OnDone(DoneHook hook) { on_done_ = std::move(hook); }

  // Waits until count kWaveOutDone notifications have arrived.
  bool WaitForDone(std::size_t count);
  bool WaitForMessage(uint32_t message);

  std::vector<Notification> Notifications() const;
  // The headers of the kWaveOutDone notifications, in order.
  std::vector<WaveHeader*> Done() const;

 private:
  std::size_t CountLocked(uint32_t message) const;

  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Notification> notifications_;
  DoneHook on_done_;
};

// One block of sound and its header; not movable, the header points at data.
struct TestBlock {
  explicit TestBlock(std::vector<unsigned char> bytes);
  TestBlock(const TestBlock&) = delete;
  TestBlock& operator=(const TestBlock&) = delete;

  std::vector<unsigned char> data;
  WaveHeader header;
};

// A consistent PCM format.
WaveFormat PcmFormat(uint16_t channels, uint16_t bits_per_sample, uint32_t samples_per_second);

// 16-bit little-endian samples as bytes, and back.
std::vector<unsigned char> Samples16(const std::vector<int16_t>& samples);
std::vector<int16_t> FromSamples16(const std::vector<unsigned char>& bytes);

}  // namespace platform::test
