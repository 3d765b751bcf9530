// The library's one AudioPlayer and the lock that keeps its open, close and
// PlayBlock from running concurrently: sound of different connections may
// arrive on different engine threads. The lock is uncontended while one
// connection's sound plays.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "common/audio_player.h"
#include "live_records.h"

namespace dvr::live {

class LiveAudioOutput {
 public:
  // Creates the player with its five buffers when there is none.
  void Create();
  // Closes the player if it is open and destroys it.
  void Destroy();

  // Both do nothing while there is no player.
  void SetVolume(uint16_t volume);
  void SetVolumeControl(uint32_t flag);

  // Opens the player with the block's format if it is not open, queues the
  // block and writes the queue depth into it. PlayBlock's result; 0 while
  // there is no player.
  int Play(LiveAudio& block);

 private:
  std::mutex mutex_;
  std::unique_ptr<AudioPlayer> player_;
};

}  // namespace dvr::live
