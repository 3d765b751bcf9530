// The wave-out layer: the operations of the system's wave-out interface on
// top of a backend chosen by the setting DVR_AUDIO_DEVICE: the system's
// output device by name (an ALSA PCM, unset means "default"; on Windows a
// winmm device, unset means the wave mapper), "null" (paced by the layer,
// for machines without sound), or a scripted backend that tests install.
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
inline constexpr int32_t kWaveOutInvalidParameter = 11;  // a required pointer is nullptr
inline constexpr int32_t kWaveOutBadFormat = 32;         // not 8- or 16-bit PCM, 1 or 2 channels
inline constexpr int32_t kWaveOutStillPlaying = 33;
inline constexpr int32_t kWaveOutUnprepared = 34;        // written without being prepared

// Notification messages of the done-callback.
inline constexpr uint32_t kWaveOutOpened = 0x3BB;
inline constexpr uint32_t kWaveOutClosed = 0x3BC;
inline constexpr uint32_t kWaveOutDone = 0x3BD;

inline constexpr uint16_t kWaveFormatPcm = 1;
// The PCM formats the layer plays: unsigned 8-bit or signed 16-bit
// little-endian samples, mono or stereo.
inline constexpr uint16_t kPcmBits8 = 8;
inline constexpr uint16_t kPcmBits16 = 16;
inline constexpr uint16_t kWaveMaxChannels = 2;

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
// Messages: kWaveOutOpened first, kWaveOutDone for each block in the order
// written, kWaveOutClosed last. From the callback a caller may prepare,
// write and unprepare headers but must not reset or close the device.
// Once kWaveOutDone has been delivered for a header, the layer no longer
// touches it.
using WaveOutCallback = void (*)(WaveOutHandle device, uint32_t message, uintptr_t instance, uintptr_t parameter1,
                                 uintptr_t parameter2);

// Every call below but WaveOutOpen takes a device handle: nullptr gives
// kWaveOutInvalidHandle; a handle after WaveOutClose is the caller's fault
// (the device is freed). One caller thread at a time may use a device,
// besides the layer's own thread through the callback. Headers and their data
// belong to the caller and must stay untouched while queued.

// Opens the device named by DVR_AUDIO_DEVICE (or the installed backend)
// with an 8- or 16-bit PCM format of 1 or 2 channels whose block align and
// average bytes per second agree with it. On failure *device is nullptr and
// every later call with it reports kWaveOutInvalidHandle; kWaveOutNoDriver
// when the device cannot be opened. The device starts with the volume last
// set on any device (unity at first): as on the system it stands in for,
// the volume belongs to the output, not to one opening.
int32_t WaveOutOpen(WaveOutHandle* device, const WaveFormat* format, WaveOutCallback callback, uintptr_t instance);
// Sets kWaveHeaderPrepared.
int32_t WaveOutPrepareHeader(WaveOutHandle device, WaveHeader* header);
// kWaveOutStillPlaying while the block is queued; else clears
// kWaveHeaderPrepared.
int32_t WaveOutUnprepareHeader(WaveOutHandle device, WaveHeader* header);
// Queues the block: clears kWaveHeaderDone, sets kWaveHeaderInQueue.
// kWaveOutUnprepared for a header that is not prepared, kWaveOutStillPlaying
// for one already queued. The layer links queued headers through next.
int32_t WaveOutWrite(WaveOutHandle device, WaveHeader* header);
// Stops the block playing and returns every queued block as done: their
// callbacks have all run (on the layer's thread) when this returns.
int32_t WaveOutReset(WaveOutHandle device);
// Resets if blocks are queued, ends the layer's thread after kWaveOutClosed,
// closes the backend and frees the device.
int32_t WaveOutClose(WaveOutHandle device);
// Left volume in the low 16 bits, right in the high 16; 0xFFFF is unity, 0
// silence. Applied in software to the blocks the layer takes after this.
int32_t WaveOutSetVolume(WaveOutHandle device, uint32_t volume);

}  // namespace platform
