/*
 * Owns one relogin thread and supplies the loop it runs. Starting, posting and stopping all go
 * through mutex_, so a request is either queued to a thread the object still holds or refused.
 */
#include "live/relogin_worker.h"

#include <utility>

#include "live/live_state.h"
#include "live/relogin_pass.h"

namespace dvr::live {

void ReloginWorker::Start(const std::shared_ptr<LiveState>& state) {
  std::weak_ptr<LiveState> owner = state;
  auto thread = std::make_unique<platform::MessageThread>(
      [owner = std::move(owner)](platform::MessageQueue& queue) { RunReloginWorker(owner, queue); });
  std::lock_guard lock(mutex_);
  thread_ = std::move(thread);
}

bool ReloginWorker::Exists() const {
  std::lock_guard lock(mutex_);
  return thread_ != nullptr;
}

bool ReloginWorker::RequestRelogin(uint8_t slot, std::atomic<int32_t>& pending) {
  std::lock_guard lock(mutex_);
  if (thread_ == nullptr) return false;
  // Counted before posting, so the worker cannot take a request that pending does not yet include.
  pending.fetch_add(1);
  thread_->Post({kReloginRequest, slot, 0});
  return true;
}

void ReloginWorker::Stop() {
  // Moving the thread out under the lock lets the wait run without mutex_, so Exists and
  // RequestRelogin return false meanwhile instead of blocking.
  std::unique_ptr<platform::MessageThread> thread;
  {
    std::lock_guard lock(mutex_);
    thread = std::move(thread_);
  }
  if (thread == nullptr) return;
  thread->Post({kEndReloginWorker, 0, 0});
  thread->StopFor(kReloginWorkerStopTimeout);
}

void RunReloginWorker(const std::weak_ptr<LiveState>& owner, platform::MessageQueue& queue) {
  const std::shared_ptr<LiveState> state = owner.lock();
  if (state == nullptr) return;
  for (;;) {
    const platform::ThreadMessage message = queue.Take();
    if (message.message == kEndReloginWorker) return;
    if (message.message != kReloginRequest) continue;
    if (state->closing.load() != 0) return;
    RunReloginPass(*state, queue, message.wparam);
  }
}

}  // namespace dvr::live
