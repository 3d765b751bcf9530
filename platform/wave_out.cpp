// The wave-out calls: checking handles and formats, choosing the backend,
// and handing the rest to the device.
#include "platform/wave_out.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/wave_out_backend.h"
#include "platform/wave_out_device.h"
#include "platform/wave_out_volume.h"

namespace platform {
namespace {

// Checks the arguments of each wave-out call and passes the work to a WaveOutDevice, whose address
// is the caller's handle. Opening runs from the format check through the choice of a backend to a
// started device, and exceptions on that path become result codes. The factory and the last volume
// are shared by all devices and kept in atomics, so no lock is taken here.
constexpr const char* kAudioDeviceSetting = "DVR_AUDIO_DEVICE";
constexpr std::string_view kNullDeviceName = "null";
constexpr unsigned kBitsPerByte = 8;

std::atomic<WaveOutBackendFactory*> installed_factory{nullptr};
// The output's volume, kept across opens.
std::atomic<uint32_t> last_volume{kWaveOutUnityVolume};

// The sizes must agree with each other: 16-bit stereo at 44,100 Hz needs a block align of 2 * 16 /
// 8 = 4 and 176,400 average bytes per second.
bool IsPlayable(const WaveFormat& format) {
  if (format.format_tag != kWaveFormatPcm) return false;
  if (format.bits_per_sample != kPcmBits8 && format.bits_per_sample != kPcmBits16) return false;
  if (format.channels == 0 || format.channels > kWaveMaxChannels || format.samples_per_second == 0) return false;
  const uint32_t frame_bytes = uint32_t{format.channels} * format.bits_per_sample / kBitsPerByte;
  // Multiplied in 64 bits, since a huge sample rate times the frame size could wrap in 32 bits and
  // match a wrong average.
  return format.block_align == frame_bytes &&
         uint64_t{format.average_bytes_per_second} == uint64_t{format.samples_per_second} * frame_bytes;
}

// An installed factory wins over the setting, which is read afresh at each open; nullptr from the
// factory ends as kWaveOutNoDriver.
std::unique_ptr<WaveOutBackend> ChooseBackend() {
  WaveOutBackendFactory* const factory = installed_factory.load(std::memory_order_acquire);
  if (factory != nullptr) return factory->Create();
  const char* setting = std::getenv(kAudioDeviceSetting);
  if (setting == nullptr || setting[0] == '\0') return MakeSystemWaveOut(nullptr);
  if (setting == kNullDeviceName) return MakeNullWaveOut();
  return MakeSystemWaveOut(setting);
}

int32_t OpenDevice(WaveOutHandle* device, const WaveFormat& format, WaveOutCallback callback, uintptr_t instance) {
  std::unique_ptr<WaveOutBackend> backend = ChooseBackend();
  if (backend == nullptr || !backend->Open(format)) return kWaveOutNoDriver;
  auto opened = std::make_unique<WaveOutDevice>(std::move(backend), format, callback, instance,
                                                last_volume.load(std::memory_order_relaxed));
  // The unique_ptr still owns the device here, so if starting throws, the device is freed and the
  // caller's handle stays nullptr.
  opened->Start();
  *device = opened.release();
  return kWaveOutSuccess;
}

}  // namespace

void InstallWaveOutBackendFactory(WaveOutBackendFactory* factory) {
  installed_factory.store(factory, std::memory_order_release);
}

int32_t WaveOutOpen(WaveOutHandle* device, const WaveFormat* format, WaveOutCallback callback, uintptr_t instance) {
  if (device == nullptr) return kWaveOutInvalidParameter;
  *device = nullptr;
  if (format == nullptr) return kWaveOutInvalidParameter;
  if (!IsPlayable(*format)) return kWaveOutBadFormat;
  try {
    return OpenDevice(device, *format, callback, instance);
  } catch (const std::bad_alloc&) {
    return kWaveOutNoMemory;
  } catch (const std::system_error&) {
    return kWaveOutNoMemory;  // no thread could be started
  }
}

int32_t WaveOutPrepareHeader(WaveOutHandle device, WaveHeader* header) {
  if (device == nullptr) return kWaveOutInvalidHandle;
  return device->Prepare(header);
}

int32_t WaveOutUnprepareHeader(WaveOutHandle device, WaveHeader* header) {
  if (device == nullptr) return kWaveOutInvalidHandle;
  return device->Unprepare(header);
}

int32_t WaveOutWrite(WaveOutHandle device, WaveHeader* header) {
  if (device == nullptr) return kWaveOutInvalidHandle;
  return device->Write(header);
}

int32_t WaveOutReset(WaveOutHandle device) {
  if (device == nullptr) return kWaveOutInvalidHandle;
  // From the callback a reset would wait for its own thread.
  if (device->OnOwnThread()) return kWaveOutInvalidParameter;
  return device->Reset();
}

int32_t WaveOutClose(WaveOutHandle device) {
  if (device == nullptr) return kWaveOutInvalidHandle;
  // Closing ends the layer's thread, which cannot be done from a callback running on that thread.
  if (device->OnOwnThread()) return kWaveOutInvalidParameter;
  delete device;
  return kWaveOutSuccess;
}

int32_t WaveOutSetVolume(WaveOutHandle device, uint32_t volume) {
  if (device == nullptr) return kWaveOutInvalidHandle;
  // Remembered for the next WaveOutOpen as well as applied to this device; a call with a null
  // handle changes neither.
  last_volume.store(volume, std::memory_order_relaxed);
  device->SetVolume(volume);
  return kWaveOutSuccess;
}

}  // namespace platform
