// One open wave-out device: its backend, its queue of written headers and
// the thread that plays them and delivers the notifications.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/wave_out.h"
#include "platform/wave_out_backend.h"

namespace platform {

class WaveOutDevice {
 public:
  // backend has been opened with format.
  WaveOutDevice(std::unique_ptr<WaveOutBackend> backend, const WaveFormat& format, WaveOutCallback callback,
                uintptr_t instance, uint32_t volume);
  // Stops the thread (returning queued blocks as done) and closes the backend.
  ~WaveOutDevice();
  WaveOutDevice(const WaveOutDevice&) = delete;
  WaveOutDevice& operator=(const WaveOutDevice&) = delete;

  // Starts the layer's thread; throws std::system_error when it cannot.
  void Start();

  int32_t Prepare(WaveHeader* header);
  int32_t Unprepare(WaveHeader* header);
  int32_t Write(WaveHeader* header);
  int32_t Reset();
  void SetVolume(uint32_t volume);
  // True on the layer's own thread (inside the callback).
  bool OnOwnThread() const;

 private:
  void Run();
  // The oldest queued block: copy with volume, play, return as done.
  void PlayOldest(std::unique_lock<std::mutex>& lock);
  // Returns every queued block as done, in order, then ends a reset.
  void ReturnQueued(std::unique_lock<std::mutex>& lock);
  // Fills the scratch buffer from header; the byte count to play.
  std::size_t FillScratch(const WaveHeader& header);
  // Interrupts the backend once per Play, while one is in progress.
  void InterruptPlay();
  // Marks header done (it has left the queue) and calls the callback without
  // holding the lock.
  void ReturnDone(std::unique_lock<std::mutex>& lock, WaveHeader* header);
  void Notify(uint32_t message, WaveHeader* header);

  const std::unique_ptr<WaveOutBackend> backend_;
  const WaveFormat format_;
  const WaveOutCallback callback_;
  const uintptr_t instance_;
  std::atomic<uint32_t> volume_;
  std::vector<unsigned char> scratch_;  // the layer's thread only

  std::mutex mutex_;
  std::condition_variable work_;        // something queued, a reset or the stop
  std::condition_variable reset_done_;
  WaveHeader* oldest_ = nullptr;        // queue of written headers, linked by next
  WaveHeader* newest_ = nullptr;
  bool reset_requested_ = false;
  bool stopping_ = false;
  bool playing_ = false;                // the thread is in (or entering) Play
  bool interrupt_sent_ = false;         // Interrupt was called for this Play
  std::thread thread_;
};

}  // namespace platform
