// Playback as a viewer runs it: libRewindle.so with the reference playback
// engine, one channel at a time over recordings, the host's answers to the
// library's messages (engine events answered with PlaybackHandleError), and
// the pictures and play statuses its callbacks see. Every library call runs
// on the message loop's thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "reference/host/host_libraries.h"
#include "reference/host/message_loop.h"
#include "reference/host/picture.h"

namespace dvr::host {

struct PlayRange {
  SYSTEMTIME start;
  SYSTEMTIME end;
};

class PlaybackSession {
 public:
  // database_module: the Keepbook handle (damaged files are marked), may be 0.
  PlaybackSession(MessageLoop& loop, const std::string& library_folder, void* database_module);
  ~PlaybackSession();
  PlaybackSession(const PlaybackSession&) = delete;
  PlaybackSession& operator=(const PlaybackSession&) = delete;

  // Opens a channel over files (optionally within range) and starts playing;
  // the channel number, 0 when it did not start.
  int Open(const std::vector<std::string>& files, const std::optional<PlayRange>& range);
  void Close(int channel);

  int Pause(int channel) { return Call(api().PlaybackPause, channel); }
  int Play(int channel) { return Call(api().PlaybackPlay, channel); }
  int Fast(int channel) { return Call(api().PlaybackFast, channel); }
  int Rewind(int channel) { return Call(api().PlaybackRewind, channel); }
  unsigned char State(int channel);

  // Waits until the library has posted 2030 with wparam for channel at least
  // count times since the last Open.
  bool WaitForEvent(uintptr_t wparam, int channel, int count, std::chrono::milliseconds wait);
  int64_t pictures() const { return pictures_.load(); }
  bool WaitForPictures(int64_t count, std::chrono::milliseconds wait);
  // The picture time of the first and the last status since the channel opened.
  std::optional<SYSTEMTIME> FirstPictureTime() const;
  std::optional<SYSTEMTIME> LastPictureTime() const;
  // The next picture after the call, copied.
  std::optional<Picture> NextPicture(std::chrono::milliseconds wait);

  // Whether the library posted 2030 with wparam for channel since the last Open.
  bool EventSeen(uintptr_t wparam, int channel) const;
  // Whether the engine reported channel's file broken (event 4) since the last Open.
  bool BrokenFileSeen(int channel) const;
  // The file the last play status named; empty before the first.
  std::string CurrentFile() const;
  // The path the library last failed to open since the last Open; empty when none.
  std::string FailedFile() const;
  // Messages, pictures and statuses seen so far; WaitForChange waits until
  // the count passes seen, or wait passes.
  uint64_t changes() const;
  bool WaitForChange(uint64_t seen, std::chrono::milliseconds wait);

  // Has the engine repair the recording at path (not open on a channel);
  // the library posts its progress as message 2041. False when the engine
  // did not start it (another repair runs).
  bool StartRepair(const std::string& path);

  const RewindleApi& api() const { return rewindle_.api; }

 private:
  static void OnFrame(uintptr_t user, const void* record);
  static void OnStatus(uintptr_t user, int32_t channel, int32_t code, const void* address);
  void OnPlaybackMessage(uintptr_t wparam, intptr_t lparam);
  int Call(int (*function)(int), int channel) {
    return loop_.Invoke([=] { return function(channel); });
  }

  MessageLoop& loop_;
  BoundLibrary<RewindleApi> rewindle_;
  BoundLibrary<PlaybackEngineApi> engine_library_;
  PlaybackEngine* engine_ = nullptr;
  bool started_ = false;

  std::atomic<int64_t> pictures_{0};
  std::atomic<bool> copy_requested_{false};
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<uintptr_t, intptr_t>> events_;
  std::optional<SYSTEMTIME> first_time_;
  std::optional<SYSTEMTIME> last_time_;
  std::string current_file_;
  std::string failed_file_;
  uint64_t changes_ = 0;
  std::optional<Picture> copied_;
};

}  // namespace dvr::host
