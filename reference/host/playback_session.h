// Playback as a viewer runs it: libRewindle.so with the reference playback
// engine, file channels over recordings (several at once), the host's
// answers to the library's messages (engine events answered with
// PlaybackHandleError), and the pictures and play statuses its callbacks
// see, per channel. Every library call runs on the message loop's thread.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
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
  // false: from start to the end of the files; end is not applied.
  bool apply_end = true;
};

struct TransportStatus {
  unsigned char state = 0;  // REWINDLE_STATE_*
  unsigned char saved_state = 0;
  unsigned char speed_step = 0;  // 0..4: the engine plays 2^step times as fast
};

// What a host hears besides the session's own bookkeeping. Both are called
// without the session's lock held and must not call into the session.
struct PlaybackSinks {
  // On the engine's threads: each picture of a shown channel (17: the
  // download channel), valid during the call.
  std::function<void(int channel, const FrameRecord& frame)> picture;
  // On the loop thread: each message 2030 after the session has answered it.
  std::function<void(uintptr_t wparam, intptr_t lparam)> message;
};

class PlaybackSession {
 public:
  // database_module: the Keepbook handle (damaged files are marked), may be 0.
  PlaybackSession(MessageLoop& loop, const std::string& library_folder, void* database_module,
                  PlaybackSinks sinks = {});
  ~PlaybackSession();
  PlaybackSession(const PlaybackSession&) = delete;
  PlaybackSession& operator=(const PlaybackSession&) = delete;

  // Replaces the sinks (empty ones: none). Rewindle is one per process, so
  // the windows of a program share one session and each sets its sinks while
  // it is open; once this returns no call reaches the sinks replaced.
  void SetSinks(PlaybackSinks sinks);

  // Opens a channel over files (optionally within range) and starts playing,
  // with its sound when sound is set and the file has any; the channel
  // number, 0 when it did not start. What the session kept of an earlier
  // channel with that number is forgotten. 0 for no files or more than the
  // library's list holds (REWINDLE_LIST_CAPACITY).
  int Open(const std::vector<std::string>& files, const std::optional<PlayRange>& range, bool sound = false);
  void Close(int channel);

  int Pause(int channel) { return Call(api().PlaybackPause, channel); }
  int Play(int channel) { return Call(api().PlaybackPlay, channel); }
  int Fast(int channel) { return Call(api().PlaybackFast, channel); }
  int Rewind(int channel) { return Call(api().PlaybackRewind, channel); }
  // One picture forward: pauses a channel that is not paused, then steps.
  int Step(int channel);
  // The next or the previous file of the channel's list (the library's
  // PlaybackPlayNext with a reset, PlaybackPlayLast); 0 at the list's end.
  int NextFile(int channel);
  int PreviousFile(int channel);
  // The library's audio switch: the channel's sound on or off.
  void SetSound(int channel, bool on);
  unsigned char State(int channel) { return Status(channel).state; }
  TransportStatus Status(int channel);

  // Waits until the library has posted 2030 with wparam for channel at least
  // count times since that channel was opened.
  bool WaitForEvent(uintptr_t wparam, int channel, int count, std::chrono::milliseconds wait);
  // Pictures of every channel since the session started.
  int64_t pictures() const { return pictures_.load(); }
  // Pictures of channel since it was opened.
  int64_t pictures(int channel) const;
  bool WaitForPictures(int64_t count, std::chrono::milliseconds wait);
  // The picture time of the first and the last status of the channel opened
  // last, or of channel, since it was opened.
  std::optional<SYSTEMTIME> FirstPictureTime() const { return FirstPictureTime(last_opened_.load()); }
  std::optional<SYSTEMTIME> LastPictureTime() const { return LastPictureTime(last_opened_.load()); }
  std::optional<SYSTEMTIME> FirstPictureTime(int channel) const;
  std::optional<SYSTEMTIME> LastPictureTime(int channel) const;
  // The next picture after the call, copied.
  std::optional<Picture> NextPicture(std::chrono::milliseconds wait);

  // Whether the library posted 2030 with wparam for channel since it was opened.
  bool EventSeen(uintptr_t wparam, int channel) const;
  // Whether the engine reported channel's file broken (event 4) since it was opened.
  bool BrokenFileSeen(int channel) const;
  // The file the last play status of the channel opened last (or of
  // channel) named; empty before the first.
  std::string CurrentFile() const { return CurrentFile(last_opened_.load()); }
  std::string CurrentFile(int channel) const;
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
  // Channels 1..16 and the download channel 17.
  static constexpr std::size_t kChannels = REWINDLE_DOWNLOAD_CHANNEL + 1;

  struct ChannelRecord {
    int64_t pictures = 0;
    std::optional<SYSTEMTIME> first_time;
    std::optional<SYSTEMTIME> last_time;
    std::string current_file;
  };

  static void OnFrame(uintptr_t user, const void* record);
  static void OnStatus(uintptr_t user, int32_t channel, int32_t code, const void* address);
  static bool Valid(int channel) { return channel > 0 && channel < static_cast<int>(kChannels); }
  void OnPlaybackMessage(uintptr_t wparam, intptr_t lparam);
  // The channel whose title a frame record names, 0 when none.
  int ChannelOfFrame(const FrameRecord& frame) const;
  void Forget(int channel);
  int Call(int (*function)(int), int channel) {
    return loop_.Invoke([=] { return function(channel); });
  }

  MessageLoop& loop_;
  std::mutex sinks_mutex_;  // held while a sink runs
  PlaybackSinks sinks_;
  BoundLibrary<RewindleApi> rewindle_;
  BoundLibrary<PlaybackEngineApi> engine_library_;
  PlaybackEngine* engine_ = nullptr;
  bool started_ = false;

  // The title field of each open channel's record: the library's frame
  // record names it, which tells the channels' pictures apart.
  std::array<std::atomic<const char*>, kChannels> titles_{};
  std::atomic<int> last_opened_{0};
  std::atomic<int64_t> pictures_{0};
  std::atomic<bool> copy_requested_{false};
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<uintptr_t, intptr_t>> events_;
  std::array<ChannelRecord, kChannels> channels_;
  std::string failed_file_;
  uint64_t changes_ = 0;
  std::optional<Picture> copied_;
};

}  // namespace dvr::host
