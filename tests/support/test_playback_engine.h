// A playback engine for tests. Its operations record every call (operation,
// channel, arguments, for OpenFile a copy of the OpenParams, the thread) and
// answer what the test scripted: per operation, per channel, and for
// OpenFile per path. It keeps the entry points the library registered and
// delivers pictures, sound and events through them, on the calling thread
// or on engine threads of its own. Every member may be called from any
// thread.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "rewindle.h"

namespace dvr::test {

enum class PlaybackOperation {
  kRegisterCallbacks,
  kOpenFile,
  kCloseFile,
  kControl,
  kDisplay,
  kStartDownload,
  kControlDownload,
  kStopDownload,
  kHold,
  kHoldDownload,
  kDisplayDownload,
};
inline constexpr std::size_t kPlaybackOperationCount = 11;
static_assert(static_cast<std::size_t>(PlaybackOperation::kDisplayDownload) + 1 == kPlaybackOperationCount);

// Matches every channel in scripts and queries.
inline constexpr int32_t kAnyChannel = -1;

struct PlaybackEngineCall {
  PlaybackOperation operation = PlaybackOperation::kRegisterCallbacks;
  // The channel argument; 17 for the download operations, 0 for RegisterCallbacks.
  int32_t channel = 0;
  // Every integer argument after the channel (OpenFile: the reset flag, then
  // the two zeros; StartDownload: the size and the two zeros).
  std::vector<int32_t> arguments;
  // OpenFile: the OpenParams as the library handed them.
  OpenParams open_params{};
  // StartDownload: the request's destination path.
  std::string destination;
  int32_t result = 0;
  std::thread::id thread;
};

// A picture as the engine hands it over.
struct TestEngineFrame {
  TestEngineFrame();
  EngineFrame frame{};
  std::vector<uint8_t> pixels;
};

class TestPlaybackEngine {
 public:
  TestPlaybackEngine();
  // Stops the feeding threads and joins every engine thread.
  ~TestPlaybackEngine();
  TestPlaybackEngine(const TestPlaybackEngine&) = delete;
  TestPlaybackEngine& operator=(const TestPlaybackEngine&) = delete;

  // The object to hand to PlaybackDllInitail.
  PlaybackEngine* engine() { return &object_.engine; }

  // --- Scripts. Initially every operation answers 1.
  void SetResult(PlaybackOperation operation, int32_t result, int32_t channel = kAnyChannel);
  // OpenFile of exactly path answers result (before the per-channel script).
  void SetOpenResult(const std::string& path, int32_t result);
  // Results consumed one by one by the next calls of operation.
  void QueueResults(PlaybackOperation operation, const std::vector<int32_t>& results);

  // --- Calls the library made.
  std::vector<PlaybackEngineCall> Calls() const;
  std::vector<PlaybackEngineCall> Calls(PlaybackOperation operation, int32_t channel = kAnyChannel) const;
  int Count(PlaybackOperation operation, int32_t channel = kAnyChannel) const;
  std::optional<PlaybackEngineCall> LastCall(PlaybackOperation operation, int32_t channel = kAnyChannel) const;
  // The (operation, direction, speed) of every Control or ControlDownload of channel.
  std::vector<std::array<int32_t, 3>> Triples(int32_t channel) const;
  // The paths of every OpenFile of channel, in order.
  std::vector<std::string> OpenedPaths(int32_t channel = kAnyChannel) const;
  void ClearCalls();

  // --- Deliveries through the registered entry points, on the calling
  // thread. Each returns the entry point's result, or -1 (and delivers
  // nothing) while no entry points are registered.
  bool registered() const;
  int DeliverPicture(uint8_t channel, const EngineFrame& frame);
  int DeliverAudio(uint8_t channel);
  int ReportEvent(long source, long code, const char* text = nullptr);

  // --- Engine threads.
  void RunOnEngineThread(std::function<void()> work);
  void JoinEngineThreads();
  // A thread that delivers frame for channel every period (0: as fast as it
  // can), with the play time's second moving on each time, until StopFeeding.
  void StartFeeding(uint8_t channel, const TestEngineFrame& frame,
                    std::chrono::microseconds period = std::chrono::microseconds(0));
  void StopFeeding();
  int64_t Delivered() const { return delivered_.load(); }

 private:
  struct Object {
    PlaybackEngine engine;
    TestPlaybackEngine* owner;
  };
  static TestPlaybackEngine& Owner(PlaybackEngine* engine);
  static int32_t RegisterCallbacksOp(PlaybackEngine* engine, const PlaybackEntryPoints* table);
  static int32_t OpenFileOp(PlaybackEngine* engine, int32_t channel_and_reset[2], void* open_params, int32_t zero1,
                            int32_t zero2);
  static int32_t CloseFileOp(PlaybackEngine* engine, int32_t channel);
  static int32_t ControlOp(PlaybackEngine* engine, int32_t channel, int32_t operation, int32_t direction,
                           int32_t speed);
  static int32_t DisplayOp(PlaybackEngine* engine, int32_t channel, int32_t flags);
  static int32_t StartDownloadOp(PlaybackEngine* engine, const void* request, int32_t size, int32_t zero1,
                                 int32_t zero2);
  static int32_t ControlDownloadOp(PlaybackEngine* engine, int32_t operation, int32_t direction, int32_t speed,
                                   int32_t zero);
  static int32_t StopDownloadOp(PlaybackEngine* engine);
  static int32_t HoldOp(PlaybackEngine* engine, int32_t channel, int32_t zero1, int32_t zero2, int32_t zero3,
                        int32_t zero4);
  static int32_t HoldDownloadOp(PlaybackEngine* engine, int32_t zero1, int32_t zero2, int32_t zero3, int32_t zero4);
  static int32_t DisplayDownloadOp(PlaybackEngine* engine, int32_t flags, int32_t zero1, int32_t zero2,
                                   int32_t zero3);
  static const PlaybackEngineOps kOperations;

  int32_t Record(PlaybackEngineCall call);
  std::optional<PlaybackEntryPoints> Entries() const;

  Object object_;
  mutable std::mutex mutex_;
  std::vector<PlaybackEngineCall> calls_;
  std::array<int32_t, kPlaybackOperationCount> results_{};
  std::map<std::pair<PlaybackOperation, int32_t>, int32_t> channel_results_;
  std::map<std::string, int32_t> open_results_;
  std::map<PlaybackOperation, std::vector<int32_t>> queued_results_;
  std::optional<PlaybackEntryPoints> entry_points_;

  std::mutex threads_mutex_;
  std::vector<std::thread> engine_threads_;
  std::vector<std::thread> feeders_;
  std::atomic<bool> stop_feeding_{false};
  std::atomic<int64_t> delivered_{0};
};

}  // namespace dvr::test
