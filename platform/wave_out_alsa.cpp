// The ALSA wave-out backend: one PCM playback stream, written in non-blocking
// mode so that Interrupt can cut a block short.
#include <alsa/asoundlib.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <utility>

#include "platform/wave_out_backend.h"

namespace platform {
namespace {

constexpr const char* kDefaultDevice = "default";
// How much sound ALSA buffers ahead of the device.
constexpr unsigned kLatencyMicroseconds = 100'000;
// The longest wait for room in the buffer before the interrupt flag is
// looked at again.
constexpr int kWaitSliceMilliseconds = 10;
constexpr int kAllowResampling = 1;
constexpr int kRecoverSilently = 1;

snd_pcm_format_t SampleFormat(uint16_t bits_per_sample) {
  if (bits_per_sample == kPcmBits8) return SND_PCM_FORMAT_U8;
  if (bits_per_sample == kPcmBits16) return SND_PCM_FORMAT_S16_LE;
  return SND_PCM_FORMAT_UNKNOWN;
}

class AlsaWaveOut final : public WaveOutBackend {
 public:
  explicit AlsaWaveOut(std::string device_name) : device_name_(std::move(device_name)) {}
  ~AlsaWaveOut() override { Close(); }
  AlsaWaveOut(const AlsaWaveOut&) = delete;
  AlsaWaveOut& operator=(const AlsaWaveOut&) = delete;

  bool Open(const WaveFormat& format) override {
    Close();
    const snd_pcm_format_t sample_format = SampleFormat(format.bits_per_sample);
    if (sample_format == SND_PCM_FORMAT_UNKNOWN || format.block_align == 0) return false;
    if (snd_pcm_open(&pcm_, device_name_.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
      pcm_ = nullptr;
      return false;
    }
    if (snd_pcm_set_params(pcm_, sample_format, SND_PCM_ACCESS_RW_INTERLEAVED, format.channels,
                           format.samples_per_second, kAllowResampling, kLatencyMicroseconds) < 0) {
      Close();
      return false;
    }
    frame_bytes_ = format.block_align;
    return true;
  }

  // Returns once every whole frame of the block is in ALSA's buffer, when
  // interrupted (dropping what is buffered), or when the device fails.
  void Play(const unsigned char* data, std::size_t length) override {
    if (pcm_ == nullptr) return;
    auto remaining = static_cast<snd_pcm_uframes_t>(length / frame_bytes_);
    while (remaining > 0) {
      if (interrupted_.load(std::memory_order_acquire)) {
        snd_pcm_drop(pcm_);
        snd_pcm_prepare(pcm_);
        return;
      }
      const snd_pcm_sframes_t written = snd_pcm_writei(pcm_, data, remaining);
      if (written > 0) {
        data += static_cast<std::size_t>(written) * frame_bytes_;
        remaining -= static_cast<snd_pcm_uframes_t>(written);
        continue;
      }
      if (written == 0 || written == -EAGAIN) {
        snd_pcm_wait(pcm_, kWaitSliceMilliseconds);
        continue;
      }
      // An underrun or a suspend; the block is given up when it cannot be
      // recovered (the device went away).
      if (snd_pcm_recover(pcm_, static_cast<int>(written), kRecoverSilently) < 0) return;
    }
  }

  void Interrupt() override { interrupted_.store(true, std::memory_order_release); }
  void Resume() override { interrupted_.store(false, std::memory_order_release); }

  void Close() override {
    if (pcm_ == nullptr) return;
    snd_pcm_drop(pcm_);
    snd_pcm_close(pcm_);
    pcm_ = nullptr;
  }

 private:
  const std::string device_name_;
  snd_pcm_t* pcm_ = nullptr;  // the layer's thread only, after Open
  std::size_t frame_bytes_ = 0;
  std::atomic<bool> interrupted_{false};
};

}  // namespace

std::unique_ptr<WaveOutBackend> MakeSystemWaveOut(const char* device_name) {
  return std::make_unique<AlsaWaveOut>(device_name != nullptr ? device_name : kDefaultDevice);
}

}  // namespace platform
