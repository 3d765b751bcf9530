/*
 * Drives the playback library from the message loop's thread and gathers what comes back: messages
 * through OnPlaybackMessage, pictures through OnFrame, play statuses through OnStatus. These
 * record what they see under mutex_, count it in changes_ and wake changed_, on which the waiting
 * methods sleep. Pictures find their channel through titles_, which Open fills and which is
 * emptied when a channel stops or is released. Sinks run under a lock of their own, after mutex_
 * is let go.
 */
#include "reference/host/playback_session.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "reference/host/exit_codes.h"
#include "reference/host/sound_output.h"

namespace dvr::host {

namespace {

constexpr unsigned int kFullVolume = 0xFFFF;
// The engine event of a file it cannot read on (a damaged file, or no recording).
constexpr intptr_t kBrokenFileEvent = 4;
// The title the library gives its download channel.
constexpr char kDownloadTitle[] = "Download";

}  // namespace

PlaybackSession::PlaybackSession(MessageLoop& loop, const std::string& library_folder, void* database_module,
                                 PlaybackSinks sinks)
    : loop_(loop),
      sinks_(std::move(sinks)),
      rewindle_(LoadRewindle(library_folder)),
      engine_library_(LoadPlaybackEngine(library_folder)) {
  ChooseSoundOutput();
  engine_ = engine_library_.api.ReferencePlaybackEngine_Create();
  if (engine_ == nullptr) throw HostError(ExitCode::kLibraryNotLoaded, "the reference playback engine cannot be made");
  // Set before the library learns the window below, so that its first message already finds a
  // handler.
  loop_.Handle(REWINDLE_MSG_PLAYBACK, [this](uintptr_t wparam, intptr_t lparam) { OnPlaybackMessage(wparam, lparam); });
  started_ = loop_.Invoke([&] {
    if (api().PlaybackDllInitail(database_module, engine_) != 1) return false;
    api().RegMsgHwnd(loop_.window());
    // The callbacks are static functions; the session travels as the user value and is cast back
    // in OnFrame and OnStatus.
    const DvrFrameCallbackPair frames{&PlaybackSession::OnFrame, reinterpret_cast<uintptr_t>(this)};
    const DvrPlayStatusCallbackPair statuses{&PlaybackSession::OnStatus, reinterpret_cast<uintptr_t>(this)};
    api().PlaybackSetCallback(&frames);
    api().PlaybackSetPlayCallback(&statuses);
    return true;
  });
  if (!started_) throw HostError(ExitCode::kFailure, "PlaybackDllInitail refused the playback engine");
}

// The library was given the engine, so it is closed first, on the loop thread, and the engine is
// destroyed last. The handler goes in between, once the library has no more use for it.
PlaybackSession::~PlaybackSession() {
  if (started_) loop_.Invoke([this] { return api().PlaybackDllClose(); });
  loop_.Handle(REWINDLE_MSG_PLAYBACK, nullptr);
  engine_library_.api.ReferencePlaybackEngine_Destroy(engine_);
}

// Drops the events and the record an earlier channel left under this number, so that waits and
// queries start from nothing. The number indexes channels_ directly: check it with Valid first.
void PlaybackSession::Forget(int channel) {
  std::lock_guard lock(mutex_);
  std::erase_if(events_, [channel](const std::pair<uintptr_t, intptr_t>& event) {
    // An engine event packs the channel above the low 16 bits: 196612 is channel 3 with event 4.
    // Other messages carry the bare channel number.
    const intptr_t source = event.first == REWINDLE_PLAYBACK_ENGINE_EVENT ? event.second >> 16 : event.second;
    return source == channel;
  });
  channels_[static_cast<std::size_t>(channel)] = ChannelRecord{};
}

int PlaybackSession::Open(const std::vector<std::string>& files, const std::optional<PlayRange>& range, bool sound) {
  // The library makes no more list entries than its capacity, and keeps a
  // channel with an empty list allocated when it cannot start.
  if (files.empty() || files.size() > REWINDLE_LIST_CAPACITY) return 0;
  {
    std::lock_guard lock(mutex_);
    // Reached only with an acceptable list; a call refused above leaves the earlier failed path in
    // place.
    failed_file_.clear();
  }
  return loop_.Invoke([&] {
    int channel = 0;
    PlaybackChannel* record =
        api().PlaybackInitial(static_cast<int>(files.size()), &channel, REWINDLE_KIND_RECORD_LOG, 0);
    if (record == nullptr || !Valid(channel)) return 0;
    // Posted messages run on this thread too: none of the new channel's comes before this.
    Forget(channel);
    for (std::size_t i = 0; i < files.size(); ++i) {
      // strncpy writes no NUL when the path fills the buffer, so the next line sets one. A longer
      // path is cut to REWINDLE_PATH_BUFFER - 1 bytes.
      std::strncpy(record->nodes[i]->path, files[i].c_str(), REWINDLE_PATH_BUFFER - 1);
      record->nodes[i]->path[REWINDLE_PATH_BUFFER - 1] = '\0';
    }
    if (range) {
      record->time_range = 1;
      record->range_start = range->start;
      record->range_end = range->end;
      record->range_end_flag = range->apply_end ? 1 : 0;
    }
    std::snprintf(record->title, sizeof record->title, "Playback %d", channel);
    // A freed record's title may stand at the same address: one channel per address.
    for (auto& title : titles_) {
      // A failed exchange overwrites same with the slot's value, so it has to be set anew for each
      // slot.
      const char* same = record->title;
      title.compare_exchange_strong(same, nullptr);
    }
    // Stored before PlaybackStart, because pictures can arrive on the engine's threads as soon as
    // it plays; without the title they would count for no channel.
    titles_[static_cast<std::size_t>(channel)].store(record->title);
    // Stays set even if the start fails, so the queries without a channel argument then refer to
    // the channel that was tried.
    last_opened_.store(channel);
    const int make_audio = sound ? 1 : 0;
    if (api().PlaybackStart(channel, loop_.window(), &make_audio, kFullVolume, 1) == 1) return channel;
    titles_[static_cast<std::size_t>(channel)].store(nullptr);  // released
    return 0;
  });
}

// The title is dropped only after the stop, so pictures delivered until then still find their
// channel. The channel's events, times and file name remain readable until Open gets the same
// number again.
void PlaybackSession::Close(int channel) {
  loop_.Invoke([&] {
    api().PlaybackStop(channel, 1);
    if (Valid(channel)) titles_[static_cast<std::size_t>(channel)].store(nullptr);
    return 0;
  });
}

// Goes straight to the engine on the calling thread, not through the loop.
bool PlaybackSession::StartRepair(const std::string& path) {
  return engine_library_.api.ReferencePlaybackEngine_Repair(engine_, path.c_str()) == 1;
}

// State check, pause and step share one Invoke, so no other call made through the loop can change
// the channel between them. A refused pause gives 0 and no step.
int PlaybackSession::Step(int channel) {
  return loop_.Invoke([&] {
    unsigned char state = 0;
    unsigned char saved = 0;
    unsigned char step = 0;
    api().PlaybackGetStatus(channel, &state, &saved, &step);
    if (state != REWINDLE_STATE_PAUSED && api().PlaybackPause(channel) != 1) return 0;
    return api().PlaybackFast(channel);  // on a paused channel: one picture forward
  });
}

int PlaybackSession::NextFile(int channel) {
  return loop_.Invoke([&] {
    int at_end = 0;
    return api().PlaybackPlayNext(channel, 1, &at_end);
  });
}

int PlaybackSession::PreviousFile(int channel) {
  return loop_.Invoke([&] {
    int at_start = 0;
    return api().PlaybackPlayLast(channel, &at_start);
  });
}

void PlaybackSession::SetSound(int channel, bool on) {
  loop_.Invoke([&] {
    api().PlaybackSwitchAudio(static_cast<unsigned char>(channel), on ? 1 : 0, 0);
    return 0;
  });
}

TransportStatus PlaybackSession::Status(int channel) {
  return loop_.Invoke([&] {
    TransportStatus status;
    api().PlaybackGetStatus(channel, &status.state, &status.saved_state, &status.speed_step);
    return status;
  });
}

// Runs on the loop thread. The library gets its answer first, then the event is recorded, then the
// sink is told, so a waiter woken by an event knows that it has already been handled.
void PlaybackSession::OnPlaybackMessage(uintptr_t wparam, intptr_t lparam) {
  if (wparam == REWINDLE_PLAYBACK_ENGINE_EVENT) {
    api().PlaybackHandleError(static_cast<unsigned char>(lparam >> 16), static_cast<unsigned int>(lparam & 0xFFFF));
  } else if (wparam == REWINDLE_PLAYBACK_RELEASED && Valid(static_cast<int>(lparam))) {
    // The library may reuse a released record's memory, so its title address must no longer stand
    // for this channel.
    titles_[static_cast<std::size_t>(lparam)].store(nullptr);
  }
  {
    std::lock_guard lock(mutex_);
    events_.emplace_back(wparam, lparam);
    ++changes_;
  }
  changed_.notify_all();
  // Held while the sink runs, and shared with OnFrame: the two sinks never run at the same time,
  // and a slow picture sink holds up the message loop here.
  const std::lock_guard sinks(sinks_mutex_);
  if (sinks_.message) sinks_.message(wparam, lparam);
}

// Waits for a running sink to return before replacing it. A sink that called this itself would
// block forever, since the lock is not recursive.
void PlaybackSession::SetSinks(PlaybackSinks sinks) {
  const std::lock_guard lock(sinks_mutex_);
  sinks_ = std::move(sinks);
}

// Compares the whole value with the channel number, so it suits messages that carry a bare
// channel. Engine events are packed and need BrokenFileSeen.
bool PlaybackSession::EventSeen(uintptr_t wparam, int channel) const {
  std::lock_guard lock(mutex_);
  for (const auto& [posted, value] : events_) {
    if (posted == wparam && value == channel) return true;
  }
  return false;
}

bool PlaybackSession::BrokenFileSeen(int channel) const {
  std::lock_guard lock(mutex_);
  // Builds the packed value the engine posts: for channel 2 it is 131076.
  const intptr_t broken = (static_cast<intptr_t>(channel) << 16) | kBrokenFileEvent;
  for (const auto& [posted, value] : events_) {
    if (posted == REWINDLE_PLAYBACK_ENGINE_EVENT && value == broken) return true;
  }
  return false;
}

std::string PlaybackSession::CurrentFile(int channel) const {
  if (!Valid(channel)) return {};
  std::lock_guard lock(mutex_);
  return channels_[static_cast<std::size_t>(channel)].current_file;
}

std::string PlaybackSession::FailedFile() const {
  std::lock_guard lock(mutex_);
  return failed_file_;
}

uint64_t PlaybackSession::changes() const {
  std::lock_guard lock(mutex_);
  return changes_;
}

// Read changes() first, then check the state of interest, then wait with that number: a change
// that falls in between makes this return at once instead of being missed.
bool PlaybackSession::WaitForChange(uint64_t seen, std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, wait, [&] { return changes_ != seen; });
}

// Counts over all events kept since the channel was opened, so ones that came before the call
// count too and it may return immediately.
bool PlaybackSession::WaitForEvent(uintptr_t wparam, int channel, int count, std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, wait, [&] {
    int seen = 0;
    for (const auto& [posted, value] : events_) seen += posted == wparam && value == channel ? 1 : 0;
    return seen >= count;
  });
}

int64_t PlaybackSession::pictures(int channel) const {
  if (!Valid(channel)) return 0;
  std::lock_guard lock(mutex_);
  return channels_[static_cast<std::size_t>(channel)].pictures;
}

// The count runs over the whole session and all channels: to wait for five more pictures, pass
// pictures() + 5. OnFrame raises it under mutex_, so no wake-up is lost between the check and the
// sleep.
bool PlaybackSession::WaitForPictures(int64_t count, std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, wait, [&] { return pictures_.load() >= count; });
}

std::optional<SYSTEMTIME> PlaybackSession::FirstPictureTime(int channel) const {
  if (!Valid(channel)) return std::nullopt;
  std::lock_guard lock(mutex_);
  return channels_[static_cast<std::size_t>(channel)].first_time;
}

std::optional<SYSTEMTIME> PlaybackSession::LastPictureTime(int channel) const {
  if (!Valid(channel)) return std::nullopt;
  std::lock_guard lock(mutex_);
  return channels_[static_cast<std::size_t>(channel)].last_time;
}

// Asks OnFrame for a copy by raising copy_requested_, so pictures are copied only when someone
// wants one. There is a single request flag and a single slot, so it serves one caller at a time.
std::optional<Picture> PlaybackSession::NextPicture(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  copied_.reset();
  copy_requested_.store(true);
  const bool arrived = changed_.wait_for(lock, wait, [this] { return copied_.has_value(); });
  // After a timeout the request is withdrawn; otherwise a later picture would be copied for
  // nobody.
  copy_requested_.store(false);
  if (!arrived) return std::nullopt;
  // A moved-from optional still holds a value, which is why the next call starts with a reset.
  return std::move(copied_);
}

// Compares addresses, not text: the name pointer must be the very title field that Open stored. A
// result of 0 means the picture counts in the session's total but for no channel, and no sink sees
// it.
int PlaybackSession::ChannelOfFrame(const FrameRecord& frame) const {
  if (frame.name == nullptr) return 0;
  for (std::size_t channel = 1; channel < kChannels; ++channel) {
    if (titles_[channel].load() == frame.name) return static_cast<int>(channel);
  }
  // The download channel's record is the library's own; its title says which it is.
  return std::strncmp(frame.name, kDownloadTitle, sizeof kDownloadTitle) == 0 ? REWINDLE_DOWNLOAD_CHANNEL : 0;
}

void PlaybackSession::OnFrame(uintptr_t user, const void* address) {
  if (user == 0 || address == nullptr) return;
  auto* session = reinterpret_cast<PlaybackSession*>(user);
  const FrameRecord& frame = *static_cast<const FrameRecord*>(address);
  const int channel = session->ChannelOfFrame(frame);
  {
    std::lock_guard lock(session->mutex_);
    if (session->copy_requested_.load()) {
      // A record without a usable picture leaves the request standing, and the next frame is
      // tried.
      session->copied_ = CopyPicture(frame);
      if (session->copied_) session->copy_requested_.store(false);
    }
    session->pictures_.fetch_add(1);
    if (channel != 0) ++session->channels_[static_cast<std::size_t>(channel)].pictures;
    ++session->changes_;
  }
  session->changed_.notify_all();
  const std::lock_guard sinks(session->sinks_mutex_);
  if (channel != 0 && session->sinks_.picture) session->sinks_.picture(channel, frame);
}

// What address points to depends on code: a path when a file failed to open, a PlayInfo for the
// two change codes.
void PlaybackSession::OnStatus(uintptr_t user, int32_t channel, int32_t code, const void* address) {
  if (user == 0 || address == nullptr) return;
  auto* session = reinterpret_cast<PlaybackSession*>(user);
  if (code == REWINDLE_STATUS_OPEN_FAILED) {
    const char* path = static_cast<const char*>(address);
    std::lock_guard lock(session->mutex_);
    session->failed_file_.assign(path, strnlen(path, REWINDLE_PATH_BUFFER));
    ++session->changes_;
  } else if ((code == REWINDLE_STATUS_CHANGED || code == REWINDLE_STATUS_CHANGED_NO_PICTURE) && Valid(channel)) {
    PlayInfo info;
    // Copied bytewise, so address need not be aligned for PlayInfo.
    std::memcpy(&info, address, sizeof info);
    std::lock_guard lock(session->mutex_);
    ChannelRecord& record = session->channels_[static_cast<std::size_t>(channel)];
    record.current_file.assign(info.name, strnlen(info.name, sizeof info.name));
    // A change without a picture updates the file name only, since its time belongs to no picture.
    // first_time keeps the first value until Forget clears it, while last_time follows each
    // status.
    if (code == REWINDLE_STATUS_CHANGED) {
      if (!record.first_time) record.first_time = info.picture_time;
      record.last_time = info.picture_time;
    }
    ++session->changes_;
  } else {
    // Other codes change nothing, so they neither count nor wake a waiter.
    return;
  }
  session->changed_.notify_all();
}

}  // namespace dvr::host
