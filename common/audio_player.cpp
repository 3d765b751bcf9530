// The five-buffer wave-out player.
//
// Threads: OpenPlayer, ClosePlayer, PlayBlock and ApplyVolume run on one
// thread at a time (the sound thread of the live engine, or the host thread).
// DeviceCallback runs on the wave-out layer's thread and only releases the
// free-buffer semaphore. SetVolume and SetVolumeControl may come from any
// thread; each writes one atomic 32-bit value.
//
// Buffer accounting: the semaphore counts the buffers that are not queued on
// the device. PlayBlock takes one before filling the current buffer; the
// layer's done notification gives it back. When a block is not queued after
// all (the device failed, or the buffer is missing) PlayBlock gives the slot
// back itself, so that no buffer is lost to a failure.
#include "common/audio_player.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace dvr {

struct AudioPlayer::Buffer {
  platform::WaveHeader header;
  std::array<char, kAudioBufferSize> data;
};

namespace {

// The device results that make PlayBlock give up on a block.
constexpr std::array<int32_t, 3> kDeviceFailures{
    platform::kWaveOutInvalidHandle, platform::kWaveOutNoDriver, platform::kWaveOutNoMemory};

bool IsDeviceFailure(int32_t code) {
  return std::find(kDeviceFailures.begin(), kDeviceFailures.end(), code) != kDeviceFailures.end();
}

// Block lengths are taken as unsigned 16-bit.
constexpr uint32_t kBlockLengthMask = 0xFFFF;
constexpr int kVolumeHalfShift = 16;

// The format ApplyVolume opens the device with: 8000 Hz, 8-bit, mono PCM.
constexpr uint32_t kVolumeSampleRate = 8000;
constexpr uint16_t kVolumeBitsPerSample = 8;
constexpr AudioFormatRecord kVolumeFormat{
    {platform::kWaveFormatPcm, 1, kVolumeSampleRate, kVolumeSampleRate, 1, kVolumeBitsPerSample, 0}, 0, 0};

}  // namespace

AudioPlayer::AudioPlayer() = default;

AudioPlayer::~AudioPlayer() { ClosePlayer(); }

void AudioPlayer::AllocateBuffers() {
  for (std::unique_ptr<Buffer>& buffer : buffers_) {
    if (buffer != nullptr) continue;
    buffer.reset(new (std::nothrow) Buffer());  // value-initialised: zeroed
    if (buffer == nullptr) continue;            // the slot stays empty
    buffer->header.data = buffer->data.data();
    buffer->header.buffer_length = kAudioBufferSize;
  }
}

int AudioPlayer::OpenPlayer(const AudioFormatRecord& format) {
  if (open_) return 1;
  // Created before the device is opened, so that it exists whenever the
  // layer can deliver a done notification.
  if (free_buffers_ == nullptr) {
    free_buffers_.reset(new (std::nothrow) std::counting_semaphore<kAudioBufferCount>(kAudioBufferCount));
  }
  OpenDevice(format);
  return 1;
}

// A failed open leaves device_ null; every later device call then reports
// an invalid handle, which PlayBlock turns into 0.
void AudioPlayer::OpenDevice(const AudioFormatRecord& format) {
  format_ = format;
  queue_depth_ = format.queue_depth;
  platform::WaveOutOpen(&device_, &format_.format, &AudioPlayer::DeviceCallback, reinterpret_cast<uintptr_t>(this));
  open_ = true;
  current_buffer_ = 0;
}

// The reset comes first: it returns every queued block as done, after which
// every header can really be unprepared. WaveOutClose returns only once the
// layer has delivered its last notification for the device, so the
// semaphore is freed only after no DeviceCallback can touch it any more.
int AudioPlayer::ClosePlayer() {
  if (device_ != nullptr) {
    platform::WaveOutReset(device_);
    for (const std::unique_ptr<Buffer>& buffer : buffers_) {
      if (buffer != nullptr) platform::WaveOutUnprepareHeader(device_, &buffer->header);
    }
    platform::WaveOutClose(device_);
    device_ = nullptr;
    free_buffers_.reset();
  }
  current_buffer_ = 0;
  open_ = false;
  return 1;
}

bool AudioPlayer::SameFormat(const platform::WaveFormat& format) const {
  const platform::WaveFormat& stored = format_.format;
  return format.average_bytes_per_second == stored.average_bytes_per_second &&
         format.block_align == stored.block_align && format.channels == stored.channels &&
         format.samples_per_second == stored.samples_per_second &&
         format.bits_per_sample == stored.bits_per_sample && format.format_tag == stored.format_tag;
}

int AudioPlayer::PlayBlock(const AudioFormatRecord& format, const void* data, uint32_t length) {
  const uint32_t block_length = std::min(length & kBlockLengthMask, kAudioBufferSize);
  if (data == nullptr && block_length != 0) return 0;
  if (!open_ || !SameFormat(format.format)) {
    ClosePlayer();
    OpenPlayer(format);
  }
  if (free_buffers_ == nullptr || !free_buffers_->try_acquire()) return 0;  // all five queued: dropped
  if (!ExamineQueuedBuffers() || !QueueCurrentBuffer(data, block_length)) {
    free_buffers_->release();  // nothing was queued: the slot is free again
    return 0;
  }
  current_buffer_ = (current_buffer_ + 1) % kAudioBufferCount;
  return 1;
}

// Unprepares the buffers queued 4, 3, 2 and 1 blocks ago, oldest first; the
// first one still playing gives the queue depth. false on a device failure.
bool AudioPlayer::ExamineQueuedBuffers() {
  for (int blocks_ago = kAudioBufferCount - 1; blocks_ago >= 1; --blocks_ago) {
    if (volume_control_.load(std::memory_order_relaxed) != 0) {
      platform::WaveOutSetVolume(device_, volume_.load(std::memory_order_relaxed));
    }
    const int index = (current_buffer_ - blocks_ago + kAudioBufferCount) % kAudioBufferCount;
    Buffer* buffer = buffers_[index].get();
    if (buffer == nullptr) continue;
    const int32_t code = platform::WaveOutUnprepareHeader(device_, &buffer->header);
    if (IsDeviceFailure(code)) return false;
    if (code == platform::kWaveOutStillPlaying) {
      queue_depth_ = static_cast<uint8_t>(blocks_ago);
      return true;
    }
  }
  return true;
}

// Copies the block into the current buffer, prepares and writes it. false
// when it was not queued. A write that fails queues nothing and so would
// never be reported done: it counts as a failure too.
bool AudioPlayer::QueueCurrentBuffer(const void* data, uint32_t length) {
  Buffer* buffer = buffers_[current_buffer_].get();
  if (buffer == nullptr) return false;
  if (length != 0) std::memcpy(buffer->data.data(), data, length);
  buffer->header.buffer_length = length;
  buffer->header.flags = 0;
  buffer->header.loops = 0;
  if (IsDeviceFailure(platform::WaveOutPrepareHeader(device_, &buffer->header))) return false;
  return platform::WaveOutWrite(device_, &buffer->header) == platform::kWaveOutSuccess;
}

int AudioPlayer::ApplyVolume() {
  if (volume_control_.load(std::memory_order_relaxed) == 0) return 1;
  if (!open_) OpenDevice(kVolumeFormat);
  platform::WaveOutSetVolume(device_, volume_.load(std::memory_order_relaxed));
  ClosePlayer();
  return 1;
}

void AudioPlayer::SetVolume(uint16_t value) {
  volume_.store(static_cast<uint32_t>(value) | (static_cast<uint32_t>(value) << kVolumeHalfShift),
                std::memory_order_relaxed);
}

void AudioPlayer::SetVolumeControl(uint32_t flag) { volume_control_.store(flag, std::memory_order_relaxed); }

// On the layer's thread. instance is the player that opened the device.
void AudioPlayer::DeviceCallback(platform::WaveOutHandle device, uint32_t message, uintptr_t instance,
                                 uintptr_t parameter1, uintptr_t parameter2) {
  (void)device;
  (void)parameter1;
  (void)parameter2;
  if (message != platform::kWaveOutDone) return;
  AudioPlayer* player = reinterpret_cast<AudioPlayer*>(instance);
  if (player->free_buffers_ != nullptr) player->free_buffers_->release();
}

}  // namespace dvr
