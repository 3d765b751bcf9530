// The device's thread takes written headers in order, applies the volume into
// its scratch buffer and plays them through the backend; resets and the stop
// interrupt the backend and return what is queued.
#include "platform/wave_out_device.h"

#include <new>
#include <utility>

#include "platform/wave_out_volume.h"

namespace platform {
namespace {

// Enough for the blocks the libraries write; grows only for a longer one.
constexpr std::size_t kInitialScratchBytes = 8192;

bool Has(const WaveHeader& header, uint32_t flag) { return (header.flags & flag) != 0; }

}  // namespace

WaveOutDevice::WaveOutDevice(std::unique_ptr<WaveOutBackend> backend, const WaveFormat& format,
                             WaveOutCallback callback, uintptr_t instance, uint32_t volume)
    : backend_(std::move(backend)),
      format_(format),
      callback_(callback),
      instance_(instance),
      volume_(volume),
      scratch_(kInitialScratchBytes) {}

WaveOutDevice::~WaveOutDevice() {
  if (thread_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      InterruptPlay();
    }
    work_.notify_one();
    thread_.join();
  }
  backend_->Close();
}

void WaveOutDevice::Start() { thread_ = std::thread([this] { Run(); }); }

bool WaveOutDevice::OnOwnThread() const { return std::this_thread::get_id() == thread_.get_id(); }

int32_t WaveOutDevice::Prepare(WaveHeader* header) {
  if (header == nullptr) return kWaveOutInvalidParameter;
  std::lock_guard lock(mutex_);
  header->flags |= kWaveHeaderPrepared;
  return kWaveOutSuccess;
}

int32_t WaveOutDevice::Unprepare(WaveHeader* header) {
  if (header == nullptr) return kWaveOutInvalidParameter;
  std::lock_guard lock(mutex_);
  if (Has(*header, kWaveHeaderInQueue)) return kWaveOutStillPlaying;
  header->flags &= ~kWaveHeaderPrepared;
  return kWaveOutSuccess;
}

int32_t WaveOutDevice::Write(WaveHeader* header) {
  if (header == nullptr || (header->data == nullptr && header->buffer_length > 0)) return kWaveOutInvalidParameter;
  {
    std::lock_guard lock(mutex_);
    // Only the callback can write while the device closes.
    if (stopping_) return kWaveOutInvalidHandle;
    if (!Has(*header, kWaveHeaderPrepared)) return kWaveOutUnprepared;
    if (Has(*header, kWaveHeaderInQueue)) return kWaveOutStillPlaying;
    header->flags = (header->flags & ~kWaveHeaderDone) | kWaveHeaderInQueue;
    header->next = nullptr;
    if (newest_ == nullptr) {
      oldest_ = header;
    } else {
      newest_->next = header;
    }
    newest_ = header;
  }
  work_.notify_one();
  return kWaveOutSuccess;
}

int32_t WaveOutDevice::Reset() {
  std::unique_lock lock(mutex_);
  if (oldest_ == nullptr) return kWaveOutSuccess;
  reset_requested_ = true;
  InterruptPlay();
  work_.notify_one();
  reset_done_.wait(lock, [this] { return !reset_requested_; });
  return kWaveOutSuccess;
}

void WaveOutDevice::SetVolume(uint32_t volume) {
  volume_.store(volume, std::memory_order_relaxed);
  backend_->VolumeChanged(volume);
}

void WaveOutDevice::InterruptPlay() {
  if (!playing_ || interrupt_sent_) return;
  backend_->Interrupt();
  interrupt_sent_ = true;
}

void WaveOutDevice::Run() {
  Notify(kWaveOutOpened, nullptr);
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return stopping_ || reset_requested_ || oldest_ != nullptr; });
    if (stopping_ || reset_requested_) {
      ReturnQueued(lock);
      if (stopping_) break;
      continue;
    }
    PlayOldest(lock);
  }
  lock.unlock();
  Notify(kWaveOutClosed, nullptr);
}

void WaveOutDevice::PlayOldest(std::unique_lock<std::mutex>& lock) {
  WaveHeader* const header = oldest_;
  // Copied under the lock: once a reset has returned the header, its owner
  // may reuse the data at once.
  const std::size_t length = FillScratch(*header);
  if (length > 0) {
    playing_ = true;
    lock.unlock();
    backend_->Play(scratch_.data(), length);
    lock.lock();
    playing_ = false;
    if (interrupt_sent_) {
      backend_->Resume();
      interrupt_sent_ = false;
    }
    // A reset or the stop returns this block with the rest.
    if (stopping_ || reset_requested_) return;
  }
  oldest_ = header->next;
  if (oldest_ == nullptr) newest_ = nullptr;
  ReturnDone(lock, header);
}

void WaveOutDevice::ReturnQueued(std::unique_lock<std::mutex>& lock) {
  WaveHeader* header = oldest_;
  oldest_ = nullptr;
  newest_ = nullptr;
  while (header != nullptr) {
    // Read before delivering: the callback may write the header again.
    WaveHeader* const next = header->next;
    ReturnDone(lock, header);
    header = next;
  }
  reset_requested_ = false;
  reset_done_.notify_all();
}

std::size_t WaveOutDevice::FillScratch(const WaveHeader& header) {
  const std::size_t length = header.buffer_length;
  if (length > scratch_.size()) {
    try {
      scratch_.resize(length);
    } catch (const std::bad_alloc&) {
      return 0;  // returned as done unplayed
    }
  }
  ApplyVolume(format_, volume_.load(std::memory_order_relaxed), reinterpret_cast<const unsigned char*>(header.data),
              length, scratch_.data());
  return length;
}

void WaveOutDevice::ReturnDone(std::unique_lock<std::mutex>& lock, WaveHeader* header) {
  header->next = nullptr;
  header->flags = (header->flags | kWaveHeaderDone) & ~kWaveHeaderInQueue;
  lock.unlock();
  Notify(kWaveOutDone, header);
  lock.lock();
}

void WaveOutDevice::Notify(uint32_t message, WaveHeader* header) {
  if (callback_ == nullptr) return;
  callback_(this, message, instance_, reinterpret_cast<uintptr_t>(header), 0);
}

}  // namespace platform
