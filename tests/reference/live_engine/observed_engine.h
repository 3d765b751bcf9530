// An engine that forwards every operation to another engine and puts a
// counting step between that engine and the live library's entry points, so
// that a system test sees what reached the library and what the library
// answered. One at a time per process (the entry points carry no user value).
#pragma once

#include <atomic>
#include <functional>
#include <mutex>

#include "live_engine.h"

namespace dvr::test {

class ObservedEngine {
 public:
  explicit ObservedEngine(LiveEngine* inner);
  ~ObservedEngine();
  ObservedEngine(const ObservedEngine&) = delete;
  ObservedEngine& operator=(const ObservedEngine&) = delete;

  LiveEngine* engine() { return &outer_.base; }
  // Sound blocks the library answered with 1 (queued for the player), and all it got.
  int SoundBlocksQueued() const { return sound_queued_.load(); }
  int SoundBlocks() const { return sound_blocks_.load(); }
  int Pictures() const { return pictures_.load(); }
  // Runs on the engine's thread before each break report reaches the library.
  void BeforeCallError(std::function<void()> step);

 private:
  struct Outer {
    LiveEngine base;
    ObservedEngine* owner;
  };
  static ObservedEngine* From(LiveEngine* engine);
  static int32_t RegisterCallbacks(LiveEngine* engine, const LiveEntryPoints* table);
  static int32_t Connect(LiveEngine* engine, int32_t* slot, void* block, int32_t size, int32_t zero);
  static int32_t Start(LiveEngine* engine, int32_t slot);
  static int32_t Disconnect(LiveEngine* engine, int32_t slot);
  static int32_t SetDisplayMode(LiveEngine* engine, int32_t slot, int32_t mode);
  static int32_t ServerCommand(LiveEngine* engine, int32_t slot, int32_t code, int32_t value, int32_t a, int32_t b);
  static int32_t ScalePicture(LiveEngine* engine, int32_t flag, int32_t one, const void* source, int32_t source_width,
                              int32_t source_height, void* destination, int32_t width, int32_t height, int32_t a,
                              int32_t b);
  static int32_t HttpGet(LiveEngine* engine, int32_t slot, const char* credentials, const char* url, char* reply,
                         int32_t* length);
  static int GetBits(unsigned char slot, long bits, long extra);
  static int GetRawAudio(unsigned char slot, long audio, long extra);
  static int GetRawImage(unsigned char slot, long frame, long extra);
  static int GetCallError(int slot, int code, int a, int b);

  static const LiveEngineOps kOperations;
  static std::atomic<ObservedEngine*> current_;

  LiveEngine* inner_;
  Outer outer_;
  LiveEntryPoints library_{};
  std::atomic<int> sound_blocks_{0};
  std::atomic<int> sound_queued_{0};
  std::atomic<int> pictures_{0};
  std::mutex step_mutex_;
  std::function<void()> before_call_error_;
};

}  // namespace dvr::test
