/*
 * Plays the host's part for tests of the library: it takes the library's frames and play statuses
 * through callbacks and answers the engine events posted to the host window. The callbacks store
 * what they get under one mutex and wake the waiting test, which reads copies. RegisterCallbacks
 * must come first, and the object must outlive the callbacks, since they reach it through its
 * address.
 */
#include "tests/reference/playback_engine/rewindle_host.h"

#include <cstring>

#include "dvr_records.h"
#include "rewindle.h"
#include "tests/reference/recording_support/recording_support.h"

namespace dvr::test {

namespace {

// 400 turns of at most 50 milliseconds bound RunUntil's waiting to about 20 seconds.
constexpr int kTurns = 400;
constexpr std::chrono::milliseconds kTurn{50};
constexpr std::chrono::seconds kFrameWait{10};

}  // namespace

void RewindleHost::RegisterCallbacks() {
  const DvrFrameCallbackPair frames{OnFrame, reinterpret_cast<uintptr_t>(this)};
  const DvrPlayStatusCallbackPair statuses{OnStatus, reinterpret_cast<uintptr_t>(this)};
  exports_.set_callback(&frames);
  exports_.set_play_callback(&statuses);
}

bool RewindleHost::RunUntil(uintptr_t wparam, int channel, int count) {
  for (int turn = 0; turn < kTurns; ++turn) {
    // The whole list is counted afresh each turn, so messages posted before the call count too.
    const std::vector<PostedMessage> messages = window_.Messages(REWINDLE_MSG_PLAYBACK);
    int seen = 0;
    for (std::size_t i = 0; i < messages.size(); ++i) {
      const PostedMessage& message = messages[i];
      // answered_ outlives the call, so each engine event is handled once. An lparam of 0x30005
      // gives handle_error 3 and 5.
      if (message.wparam == REWINDLE_PLAYBACK_ENGINE_EVENT && i >= answered_) {
        answered_ = i + 1;
        exports_.handle_error(static_cast<unsigned char>(message.lparam >> 16),
                              static_cast<unsigned int>(message.lparam & 0xFFFF));
      }
      if (message.wparam == wparam && message.lparam == channel) ++seen;
    }
    if (seen >= count) return true;
    // Waits for one message more than were just read, so one posted meanwhile ends the wait at
    // once.
    window_.WaitFor(REWINDLE_MSG_PLAYBACK, kAnyWparam, kTurn, static_cast<int>(messages.size()) + 1);
  }
  return false;
}

void RewindleHost::HoldFramesAt(Gate* gate, int pass) {
  std::lock_guard lock(mutex_);
  gate_ = gate;
  pass_ = pass;
}

void RewindleHost::Clear() {
  std::lock_guard lock(mutex_);
  frames_.clear();
  statuses_.clear();
}

std::vector<HostFrame> RewindleHost::Frames() {
  std::lock_guard lock(mutex_);
  return frames_;
}

std::vector<HostStatus> RewindleHost::Statuses() {
  std::lock_guard lock(mutex_);
  return statuses_;
}

bool RewindleHost::WaitForFrames(std::size_t count) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, kFrameWait, [&] { return frames_.size() >= count; });
}

void RewindleHost::OnFrame(uintptr_t user, const void* address) {
  auto* host = reinterpret_cast<RewindleHost*>(user);
  FrameRecord record;
  std::memcpy(&record, address, sizeof record);
  HostFrame frame;
  frame.title = record.name != nullptr ? record.name : "";
  if (record.pixels != nullptr) frame.bar = FindBar(record.pixels, record.width, record.height);
  Gate* gate = nullptr;
  {
    std::lock_guard lock(host->mutex_);
    host->frames_.push_back(frame);
    // The frame is already stored, so with a pass of 5 the sixth is held.
    if (static_cast<int>(host->frames_.size()) > host->pass_) gate = host->gate_;
  }
  host->changed_.notify_all();
  // Passed outside the lock, so that the test can still read the frames while this thread is held.
  if (gate != nullptr) gate->Pass();
}

void RewindleHost::OnStatus(uintptr_t user, int32_t channel, int32_t code, const void* address) {
  auto* host = reinterpret_cast<RewindleHost*>(user);
  HostStatus status{channel, code, {}, {}};
  // The code decides what address points at: a plain name for a failed open, otherwise a PlayInfo.
  if (code == REWINDLE_STATUS_OPEN_FAILED) {
    status.name = static_cast<const char*>(address);
  } else {
    PlayInfo info;
    std::memcpy(&info, address, sizeof info);
    // The name may fill its field without a terminating zero.
    status.name = std::string(info.name, strnlen(info.name, sizeof info.name));
    status.picture_time = info.picture_time;
  }
  {
    std::lock_guard lock(host->mutex_);
    host->statuses_.push_back(status);
  }
  host->changed_.notify_all();
}

}  // namespace dvr::test
