// The winmm wave-out backend: one waveOut stream fed from two buffers of the
// backend's own, so that one block plays while the next is queued behind it.
// Play returns once its block is queued, as a device that buffers ahead does.
#include "platform/windows_api.h"

#include <mmsystem.h>

#include <array>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/wave_out_backend.h"

namespace platform {
namespace {

constexpr std::size_t kBufferCount = 2;
constexpr UINT kNoDevice = UINT_MAX;

// The waveOut device whose name is device_name; WAVE_MAPPER (the system's
// choice) for an empty name, kNoDevice when none has that name.
UINT DeviceByName(const std::string& device_name) {
  if (device_name.empty()) return WAVE_MAPPER;
  const UINT count = waveOutGetNumDevs();
  for (UINT device = 0; device < count; ++device) {
    WAVEOUTCAPSA capabilities{};
    if (waveOutGetDevCapsA(device, &capabilities, sizeof capabilities) == MMSYSERR_NOERROR &&
        device_name == capabilities.szPname) {
      return device;
    }
  }
  return kNoDevice;
}

class WinmmWaveOut final : public WaveOutBackend {
 public:
  explicit WinmmWaveOut(std::string device_name) : device_name_(std::move(device_name)) {}
  ~WinmmWaveOut() override { Close(); }
  WinmmWaveOut(const WinmmWaveOut&) = delete;
  WinmmWaveOut& operator=(const WinmmWaveOut&) = delete;

  bool Open(const WaveFormat& format) override {
    Close();
    const UINT device = DeviceByName(device_name_);
    if (device == kNoDevice) return false;
    done_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (done_ == nullptr) return false;
    WAVEFORMATEX system_format{};
    system_format.wFormatTag = WAVE_FORMAT_PCM;
    system_format.nChannels = format.channels;
    system_format.nSamplesPerSec = format.samples_per_second;
    system_format.nAvgBytesPerSec = format.average_bytes_per_second;
    system_format.nBlockAlign = format.block_align;
    system_format.wBitsPerSample = format.bits_per_sample;
    if (waveOutOpen(&wave_out_, device, &system_format, reinterpret_cast<DWORD_PTR>(done_), 0, CALLBACK_EVENT) !=
        MMSYSERR_NOERROR) {
      wave_out_ = nullptr;
      CloseHandle(done_);
      done_ = nullptr;
      return false;
    }
    return true;
  }

  void Play(const unsigned char* data, std::size_t length) override {
    if (wave_out_ == nullptr || length == 0 || length > MAXDWORD) return;
    Buffer* buffer = WaitForFreeBuffer();
    if (buffer == nullptr) return;
    std::lock_guard lock(mutex_);
    if (interrupted_) return;
    buffer->bytes.assign(data, data + length);
    buffer->header = WAVEHDR{};
    buffer->header.lpData = reinterpret_cast<LPSTR>(buffer->bytes.data());
    buffer->header.dwBufferLength = static_cast<DWORD>(length);
    if (waveOutPrepareHeader(wave_out_, &buffer->header, sizeof buffer->header) != MMSYSERR_NOERROR) return;
    buffer->prepared = true;
    if (waveOutWrite(wave_out_, &buffer->header, sizeof buffer->header) != MMSYSERR_NOERROR) Release(*buffer);
  }

  // waveOutReset returns every queued buffer as done at once.
  void Interrupt() override {
    std::lock_guard lock(mutex_);
    interrupted_ = true;
    if (wave_out_ != nullptr) waveOutReset(wave_out_);
    if (done_ != nullptr) SetEvent(done_);
  }

  void Resume() override {
    std::lock_guard lock(mutex_);
    interrupted_ = false;
  }

  void Close() override {
    if (wave_out_ == nullptr) return;
    waveOutReset(wave_out_);
    for (Buffer& buffer : buffers_) Release(buffer);
    waveOutClose(wave_out_);
    wave_out_ = nullptr;
    CloseHandle(done_);
    done_ = nullptr;
  }

 private:
  struct Buffer {
    std::vector<unsigned char> bytes;
    WAVEHDR header{};
    bool prepared = false;
  };

  bool IsFree(Buffer& buffer) {
    if (!buffer.prepared) return true;
    if ((buffer.header.dwFlags & WHDR_DONE) == 0) return false;
    Release(buffer);
    return true;
  }

  void Release(Buffer& buffer) {
    if (!buffer.prepared) return;
    waveOutUnprepareHeader(wave_out_, &buffer.header, sizeof buffer.header);
    buffer.prepared = false;
  }

  // A buffer whose block has played, waiting for the device's done event;
  // nullptr when interrupted.
  Buffer* WaitForFreeBuffer() {
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (interrupted_) return nullptr;
        for (Buffer& buffer : buffers_) {
          if (IsFree(buffer)) return &buffer;
        }
      }
      WaitForSingleObject(done_, INFINITE);
    }
  }

  const std::string device_name_;
  HWAVEOUT wave_out_ = nullptr;  // set by Open, cleared by Close, on the layer's thread
  HANDLE done_ = nullptr;        // signalled by the device after each block, and by Interrupt
  std::mutex mutex_;             // guards buffers_ and interrupted_ between Play and Interrupt
  std::array<Buffer, kBufferCount> buffers_;
  bool interrupted_ = false;
};

}  // namespace

std::unique_ptr<WaveOutBackend> MakeSystemWaveOut(const char* device_name) {
  return std::make_unique<WinmmWaveOut>(device_name != nullptr ? device_name : "");
}

}  // namespace platform
