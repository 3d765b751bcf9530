// The scripted wave-out backend: streams record into their ScriptedWaveOut
// and play each block until the test completes it.
#include "platform/wave_out_scripted.h"

#include <chrono>

namespace platform {

// Streams keep no records of their own: each writes into the ScriptedWaveOut that created it,
// under that object's one mutex. The condition variable changed_ serves both sides, waking a Play
// held for completion and a test held in WaitForBlocks, hence notify_all. Constructing the
// ScriptedWaveOut installs it as the factory, so it must come before the open under test.
class ScriptedWaveOut::Stream final : public WaveOutBackend {
 public:
  explicit Stream(ScriptedWaveOut& owner) : owner_(owner) {}

  bool Open(const WaveFormat& format) override {
    std::lock_guard lock(owner_.mutex_);
    // Recorded before the result is decided, so refused opens are listed too.
    owner_.opens_.push_back(format);
    owner_.changed_.notify_all();
    return !owner_.fail_opens_;
  }

  void Play(const unsigned char* data, std::size_t length) override {
    std::unique_lock lock(owner_.mutex_);
    owner_.blocks_.push_back(Block{std::vector<unsigned char>(data, data + length)});
    owner_.changed_.notify_all();
    // Counted only while waiting: a Play that need not wait never shows.
    ++owner_.playing_;
    // Completions are counted, so one given early is not lost: after two CompleteBlock calls, the
    // next two uninterrupted Plays return without waiting.
    owner_.changed_.wait(lock, [this] { return interrupted_ || owner_.completions_ > 0; });
    --owner_.playing_;
    // An interrupted block leaves a pending completion to the next one.
    if (interrupted_) return;
    --owner_.completions_;
  }

  void Interrupt() override {
    std::lock_guard lock(owner_.mutex_);
    interrupted_ = true;
    owner_.changed_.notify_all();
  }

  void Resume() override {
    std::lock_guard lock(owner_.mutex_);
    // Needs no notify, as clearing the flag cannot end a wait.
    interrupted_ = false;
  }

  void VolumeChanged(uint32_t volume) override {
    std::lock_guard lock(owner_.mutex_);
    owner_.volumes_.push_back(volume);
    owner_.changed_.notify_all();
  }

  void Close() override {
    std::lock_guard lock(owner_.mutex_);
    ++owner_.closes_;
    owner_.changed_.notify_all();
  }

 private:
  // A reference, so the owner must outlive every stream it creates.
  ScriptedWaveOut& owner_;
  bool interrupted_ = false;  // guarded by owner_.mutex_
};

ScriptedWaveOut::ScriptedWaveOut() { InstallWaveOutBackendFactory(this); }

// Clears the slot whichever factory is in it, so instances should not overlap.
ScriptedWaveOut::~ScriptedWaveOut() { InstallWaveOutBackendFactory(nullptr); }

std::unique_ptr<WaveOutBackend> ScriptedWaveOut::Create() { return std::make_unique<Stream>(*this); }

void ScriptedWaveOut::CompleteBlock() {
  std::lock_guard lock(mutex_);
  ++completions_;
  changed_.notify_all();
}

bool ScriptedWaveOut::WaitForBlocks(std::size_t count, int timeout_ms) {
  std::unique_lock lock(mutex_);
  // Counts all blocks since construction, not since the last call; false means the time ran out
  // first.
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return blocks_.size() >= count; });
}

std::size_t ScriptedWaveOut::PlayingBlocks() const {
  std::lock_guard lock(mutex_);
  return playing_;
}

std::vector<ScriptedWaveOut::Block> ScriptedWaveOut::Blocks() const {
  std::lock_guard lock(mutex_);
  return blocks_;
}

std::vector<WaveFormat> ScriptedWaveOut::Opens() const {
  std::lock_guard lock(mutex_);
  return opens_;
}

int ScriptedWaveOut::Closes() const {
  std::lock_guard lock(mutex_);
  return closes_;
}

std::vector<uint32_t> ScriptedWaveOut::Volumes() const {
  std::lock_guard lock(mutex_);
  return volumes_;
}

void ScriptedWaveOut::FailOpens(bool fail) {
  std::lock_guard lock(mutex_);
  fail_opens_ = fail;
}

}  // namespace platform
