// The scripted wave-out backend for tests: the test sees every block written
// (after software volume), every open, close and volume change, and decides
// when each block is done.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/wave_out.h"
#include "platform/wave_out_backend.h"

namespace platform {

class ScriptedWaveOut : public WaveOutBackendFactory {
 public:
  struct Block {
    std::vector<unsigned char> bytes;
  };

  // Installs itself as the wave-out backend factory; the destructor restores
  // the default choice. Every device opened through it must be closed before
  // it is destroyed.
  ScriptedWaveOut();
  ~ScriptedWaveOut() override;

  std::unique_ptr<WaveOutBackend> Create() override;

  // Makes the oldest block that is playing (or the next to arrive) done. A
  // block cut short by a reset or close does not use up a completion.
  void CompleteBlock();
  // Waits (real time, up to timeout_ms) until at least count blocks have
  // been handed to the backend since it was installed; false on timeout.
  bool WaitForBlocks(std::size_t count, int timeout_ms = 5000);

  // Blocks handed to the backend that wait for CompleteBlock now.
  std::size_t PlayingBlocks() const;
  std::vector<Block> Blocks() const;        // every block, in order
  std::vector<WaveFormat> Opens() const;    // the format of every open, failed ones too
  int Closes() const;
  std::vector<uint32_t> Volumes() const;    // every volume the caller set
  // When set, every open fails as a missing device does.
  void FailOpens(bool fail);

 private:
  class Stream;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Block> blocks_;
  std::vector<WaveFormat> opens_;
  std::vector<uint32_t> volumes_;
  int closes_ = 0;
  int completions_ = 0;   // CompleteBlock calls not yet consumed
  std::size_t playing_ = 0;
  bool fail_opens_ = false;
};

}  // namespace platform
