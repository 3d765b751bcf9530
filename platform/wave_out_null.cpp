// The null wave-out backend: no device; each block takes its play time at
// the format's rate, so that a stream keeps its pace on machines without
// sound.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/wave_out_backend.h"

namespace platform {
namespace {

using PlayClock = std::chrono::steady_clock;

class NullWaveOut final : public WaveOutBackend {
 public:
  bool Open(const WaveFormat& format) override {
    if (format.average_bytes_per_second == 0) return false;
    bytes_per_second_ = format.average_bytes_per_second;
    stream_end_ = PlayClock::now();
    return true;
  }

  // Blocks follow one another: each ends its play time after the previous
  // one's end, or after now when the stream had run dry.
  void Play(const unsigned char* data, std::size_t length) override {
    (void)data;
    const auto play_time = std::chrono::duration_cast<PlayClock::duration>(
        std::chrono::nanoseconds(uint64_t{length} * kNanosecondsPerSecond / bytes_per_second_));
    const PlayClock::time_point now = PlayClock::now();
    if (stream_end_ < now) stream_end_ = now;
    stream_end_ += play_time;
    std::unique_lock lock(mutex_);
    if (woken_.wait_until(lock, stream_end_, [this] { return interrupted_; })) stream_end_ = PlayClock::now();
  }

  void Interrupt() override {
    {
      std::lock_guard lock(mutex_);
      interrupted_ = true;
    }
    woken_.notify_all();
  }

  void Resume() override {
    std::lock_guard lock(mutex_);
    interrupted_ = false;
  }

  void Close() override {}

 private:
  static constexpr uint64_t kNanosecondsPerSecond = 1'000'000'000;

  uint64_t bytes_per_second_ = 0;
  PlayClock::time_point stream_end_{};  // the layer's thread only
  std::mutex mutex_;
  std::condition_variable woken_;
  bool interrupted_ = false;
};

}  // namespace

std::unique_ptr<WaveOutBackend> MakeNullWaveOut() { return std::make_unique<NullWaveOut>(); }

}  // namespace platform
