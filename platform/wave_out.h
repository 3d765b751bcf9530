// The wave-out layer: the operations of the system's wave-out interface on
// top of a backend chosen by the setting DVR_AUDIO_DEVICE: an ALSA PCM device
// by name (unset means "default"), "null" (paced by the layer, for machines
// without sound), or a scripted backend that tests install.
//
// Result codes keep the wave-out numbers. Done notifications (kWaveOutDone)
// are delivered on the layer's own thread, never on the caller's.
#pragma once

#include <cstdint>

namespace platform {

inline constexpr int32_t kWaveOutSuccess = 0;
inline constexpr int32_t kWaveOutInvalidHandle = 5;
inline constexpr int32_t kWaveOutNoDriver = 6;
inline constexpr int32_t kWaveOutNoMemory = 7;
inline constexpr int32_t kWaveOutStillPlaying = 33;

// Notification messages of the done-callback.
inline constexpr uint32_t kWaveOutOpened = 0x3BB;
inline constexpr uint32_t kWaveOutClosed = 0x3BC;
inline constexpr uint32_t kWaveOutDone = 0x3BD;

inline constexpr uint16_t kWaveFormatPcm = 1;

// The WAVEFORMATEX layout (18 bytes, packed).
#pragma pack(push, 1)
struct WaveFormat {
  uint16_t format_tag;
  uint16_t channels;
  uint32_t samples_per_second;
  uint32_t average_bytes_per_second;
  uint16_t block_align;
  uint16_t bits_per_sample;
  uint16_t extra_size;
};
#pragma pack(pop)
static_assert(sizeof(WaveFormat) == 18);

// Header flags.
inline constexpr uint32_t kWaveHeaderDone = 0x01;
inline constexpr uint32_t kWaveHeaderPrepared = 0x02;
inline constexpr uint32_t kWaveHeaderInQueue = 0x10;

// The wave header of one block; the caller owns it and its data.
struct WaveHeader {
  char* data = nullptr;
  uint32_t buffer_length = 0;
  uint32_t bytes_recorded = 0;
  uintptr_t user = 0;
  uint32_t flags = 0;
  uint32_t loops = 0;
  WaveHeader* next = nullptr;
  uintptr_t reserved = 0;
};

class WaveOutDevice;
using WaveOutHandle = WaveOutDevice*;  // nullptr is no device

// Called on the layer's thread: (device, message, instance, header address, 0).
using WaveOutCallback = void (*)(WaveOutHandle device, uint32_t message, uintptr_t instance, uintptr_t parameter1,
                                 uintptr_t parameter2);

// Opens the device named by DVR_AUDIO_DEVICE (or the installed backend). On
// failure *device is nullptr and every later call with it reports
// kWaveOutInvalidHandle.
int32_t WaveOutOpen(WaveOutHandle* device, const WaveFormat* format, WaveOutCallback callback, uintptr_t instance);
int32_t WaveOutPrepareHeader(WaveOutHandle device, WaveHeader* header);
// kWaveOutStillPlaying while the block is queued.
int32_t WaveOutUnprepareHeader(WaveOutHandle device, WaveHeader* header);
int32_t WaveOutWrite(WaveOutHandle device, WaveHeader* header);
// Returns every queued block as done.
int32_t WaveOutReset(WaveOutHandle device);
int32_t WaveOutClose(WaveOutHandle device);
// Left volume in the low 16 bits, right in the high 16; 0xFFFF is unity.
int32_t WaveOutSetVolume(WaveOutHandle device, uint32_t volume);

}  // namespace platform
