// The relogin worker: the library's own thread with a message queue. It
// takes relogin requests (kReloginRequest, wParam = slot) and runs one
// relogin pass for each; kEndReloginWorker ends it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

#include "dvr_types.h"
#include "platform/message_queue.h"

namespace dvr::live {

struct LiveState;

inline constexpr uint32_t kReloginRequest = DVR_WM_USER + 200;    // 1224
inline constexpr uint32_t kEndReloginWorker = DVR_WM_USER + 201;  // 1225

// How long LiveDllClose waits for the worker to end.
inline constexpr std::chrono::milliseconds kReloginWorkerStopTimeout{10'000};

class ReloginWorker {
 public:
  // Starts the thread. It holds state only through a weak reference until it
  // runs, and then strongly until it ends, so that a worker that outlives
  // Stop still finds everything it uses.
  void Start(const std::shared_ptr<LiveState>& state);

  bool Exists() const;

  // When the worker exists: adds 1 to pending and posts a relogin request
  // for slot; returns false (and changes nothing) when it does not.
  bool RequestRelogin(uint8_t slot, std::atomic<int32_t>& pending);

  // Posts kEndReloginWorker, waits up to kReloginWorkerStopTimeout for the
  // thread to end (detaching it when it does not) and forgets it.
  void Stop();

 private:
  mutable std::mutex mutex_;
  std::unique_ptr<platform::MessageThread> thread_;
};

// The worker's message loop (runs on the worker thread).
void RunReloginWorker(const std::weak_ptr<LiveState>& owner, platform::MessageQueue& queue);

}  // namespace dvr::live
