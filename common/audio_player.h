// The five-buffer wave-out player. The live library plays the sound of its
// connections through one AudioPlayer (OpenPlayer, PlayBlock, ClosePlayer);
// the playback library only sets the device volume with ApplyVolume.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <semaphore>

#include "platform/wave_out.h"

namespace dvr {

inline constexpr int kAudioBufferCount = 5;
inline constexpr uint32_t kAudioBufferSize = 8192;

// The 20-byte format record: a WAVEFORMATEX and two further bytes, the
// first of which seeds the queue depth at open.
#pragma pack(push, 1)
struct AudioFormatRecord {
  platform::WaveFormat format;
  uint8_t queue_depth;
  uint8_t spare;
};
#pragma pack(pop)
static_assert(sizeof(AudioFormatRecord) == 20);

class AudioPlayer {
 public:
  AudioPlayer();  // closed, volume 0, volume control 1, no buffers
  ~AudioPlayer();  // closes the device and frees the buffers
  AudioPlayer(const AudioPlayer&) = delete;
  AudioPlayer& operator=(const AudioPlayer&) = delete;

  // Allocates the five headers and their 8192-byte buffers that are missing.
  void AllocateBuffers();

  // Opens the default device with format unless open; returns 1.
  int OpenPlayer(const AudioFormatRecord& format);
  // Closes the device if open; returns 1.
  int ClosePlayer();
  // Queues one block, reopening the device when the format differs. 1 when
  // queued; 0 when dropped (all five buffers queued) or the device failed.
  // length is taken as unsigned 16-bit; blocks longer than a buffer are cut.
  int PlayBlock(const AudioFormatRecord& format, const void* data, uint32_t length);

  // The playback library's form: with volume control set, opens the device
  // at 8000 Hz 8-bit mono, sets the stored volume and closes it. Returns 1.
  int ApplyVolume();

  // Both halves of the volume become value. Any thread.
  void SetVolume(uint16_t value);
  // Nonzero: apply the volume to the device before each block. Any thread.
  void SetVolumeControl(uint32_t flag);

  uint8_t QueueDepth() const { return queue_depth_; }
  bool IsOpen() const { return open_; }
  uint32_t Volume() const { return volume_.load(std::memory_order_relaxed); }

 private:
  struct Buffer;
  static void DeviceCallback(platform::WaveOutHandle device, uint32_t message, uintptr_t instance,
                             uintptr_t parameter1, uintptr_t parameter2);
  bool SameFormat(const platform::WaveFormat& format) const;
  void OpenDevice(const AudioFormatRecord& format);
  bool ExamineQueuedBuffers();
  bool QueueCurrentBuffer(const void* data, uint32_t length);

  int current_buffer_ = 0;
  platform::WaveOutHandle device_ = nullptr;
  AudioFormatRecord format_{};
  uint8_t queue_depth_ = 0;
  // Null until AllocateBuffers. No initializer: Buffer is complete only in
  // audio_player.cpp, and an aggregate initializer here would need the
  // deleter wherever the header is included.
  std::array<std::unique_ptr<Buffer>, kAudioBufferCount> buffers_;
  std::unique_ptr<std::counting_semaphore<kAudioBufferCount>> free_buffers_;
  std::atomic<uint32_t> volume_{0};
  std::atomic<uint32_t> volume_control_{1};
  bool open_ = false;
};

}  // namespace dvr
