#include "reference/host/playback_session.h"

#include <cstring>

#include "reference/host/exit_codes.h"
#include "reference/host/sound_output.h"

namespace dvr::host {

namespace {

constexpr unsigned int kFullVolume = 0xFFFF;
// The engine event of a file it cannot read on (a damaged file, or no recording).
constexpr intptr_t kBrokenFileEvent = 4;

}  // namespace

PlaybackSession::PlaybackSession(MessageLoop& loop, const std::string& library_folder, void* database_module)
    : loop_(loop),
      rewindle_(LoadRewindle(library_folder)),
      engine_library_(LoadPlaybackEngine(library_folder)) {
  ChooseSoundOutput();
  engine_ = engine_library_.api.ReferencePlaybackEngine_Create();
  if (engine_ == nullptr) throw HostError(ExitCode::kLibraryNotLoaded, "the reference playback engine cannot be made");
  loop_.Handle(REWINDLE_MSG_PLAYBACK, [this](uintptr_t wparam, intptr_t lparam) { OnPlaybackMessage(wparam, lparam); });
  started_ = loop_.Invoke([&] {
    if (api().PlaybackDllInitail(database_module, engine_) != 1) return false;
    api().RegMsgHwnd(loop_.window());
    const DvrFrameCallbackPair frames{&PlaybackSession::OnFrame, reinterpret_cast<uintptr_t>(this)};
    const DvrPlayStatusCallbackPair statuses{&PlaybackSession::OnStatus, reinterpret_cast<uintptr_t>(this)};
    api().PlaybackSetCallback(&frames);
    api().PlaybackSetPlayCallback(&statuses);
    return true;
  });
  if (!started_) throw HostError(ExitCode::kFailure, "PlaybackDllInitail refused the playback engine");
}

PlaybackSession::~PlaybackSession() {
  if (started_) loop_.Invoke([this] { return api().PlaybackDllClose(); });
  loop_.Handle(REWINDLE_MSG_PLAYBACK, nullptr);
  engine_library_.api.ReferencePlaybackEngine_Destroy(engine_);
}

int PlaybackSession::Open(const std::vector<std::string>& files, const std::optional<PlayRange>& range) {
  {
    std::lock_guard lock(mutex_);
    events_.clear();
    first_time_.reset();
    last_time_.reset();
    current_file_.clear();
    failed_file_.clear();
  }
  return loop_.Invoke([&] {
    int channel = 0;
    PlaybackChannel* record =
        api().PlaybackInitial(static_cast<int>(files.size()), &channel, REWINDLE_KIND_RECORD_LOG, 0);
    if (record == nullptr) return 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
      std::strncpy(record->nodes[i]->path, files[i].c_str(), REWINDLE_PATH_BUFFER - 1);
      record->nodes[i]->path[REWINDLE_PATH_BUFFER - 1] = '\0';
    }
    if (range) {
      record->time_range = 1;
      record->range_start = range->start;
      record->range_end = range->end;
      record->range_end_flag = 1;
    }
    const int make_audio = 0;
    return api().PlaybackStart(channel, loop_.window(), &make_audio, kFullVolume, 1) == 1 ? channel : 0;
  });
}

void PlaybackSession::Close(int channel) {
  loop_.Invoke([&] {
    api().PlaybackStop(channel, 1);
    return 0;
  });
}

bool PlaybackSession::StartRepair(const std::string& path) {
  return engine_library_.api.ReferencePlaybackEngine_Repair(engine_, path.c_str()) == 1;
}

unsigned char PlaybackSession::State(int channel) {
  return loop_.Invoke([&] {
    unsigned char state = 0;
    unsigned char saved = 0;
    unsigned char step = 0;
    api().PlaybackGetStatus(channel, &state, &saved, &step);
    return state;
  });
}

void PlaybackSession::OnPlaybackMessage(uintptr_t wparam, intptr_t lparam) {
  if (wparam == REWINDLE_PLAYBACK_ENGINE_EVENT) {
    api().PlaybackHandleError(static_cast<unsigned char>(lparam >> 16), static_cast<unsigned int>(lparam & 0xFFFF));
  }
  {
    std::lock_guard lock(mutex_);
    events_.emplace_back(wparam, lparam);
    ++changes_;
  }
  changed_.notify_all();
}

bool PlaybackSession::EventSeen(uintptr_t wparam, int channel) const {
  std::lock_guard lock(mutex_);
  for (const auto& [posted, value] : events_) {
    if (posted == wparam && value == channel) return true;
  }
  return false;
}

bool PlaybackSession::BrokenFileSeen(int channel) const {
  std::lock_guard lock(mutex_);
  const intptr_t broken = (static_cast<intptr_t>(channel) << 16) | kBrokenFileEvent;
  for (const auto& [posted, value] : events_) {
    if (posted == REWINDLE_PLAYBACK_ENGINE_EVENT && value == broken) return true;
  }
  return false;
}

std::string PlaybackSession::CurrentFile() const {
  std::lock_guard lock(mutex_);
  return current_file_;
}

std::string PlaybackSession::FailedFile() const {
  std::lock_guard lock(mutex_);
  return failed_file_;
}

uint64_t PlaybackSession::changes() const {
  std::lock_guard lock(mutex_);
  return changes_;
}

bool PlaybackSession::WaitForChange(uint64_t seen, std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, wait, [&] { return changes_ != seen; });
}

bool PlaybackSession::WaitForEvent(uintptr_t wparam, int channel, int count, std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, wait, [&] {
    int seen = 0;
    for (const auto& [posted, value] : events_) seen += posted == wparam && value == channel ? 1 : 0;
    return seen >= count;
  });
}

bool PlaybackSession::WaitForPictures(int64_t count, std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, wait, [&] { return pictures_.load() >= count; });
}

std::optional<SYSTEMTIME> PlaybackSession::FirstPictureTime() const {
  std::lock_guard lock(mutex_);
  return first_time_;
}

std::optional<SYSTEMTIME> PlaybackSession::LastPictureTime() const {
  std::lock_guard lock(mutex_);
  return last_time_;
}

std::optional<Picture> PlaybackSession::NextPicture(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  copied_.reset();
  copy_requested_.store(true);
  const bool arrived = changed_.wait_for(lock, wait, [this] { return copied_.has_value(); });
  copy_requested_.store(false);
  if (!arrived) return std::nullopt;
  return std::move(copied_);
}

void PlaybackSession::OnFrame(uintptr_t user, const void* address) {
  if (user == 0 || address == nullptr) return;
  auto* session = reinterpret_cast<PlaybackSession*>(user);
  const FrameRecord& frame = *static_cast<const FrameRecord*>(address);
  {
    std::lock_guard lock(session->mutex_);
    if (session->copy_requested_.load()) {
      session->copied_ = CopyPicture(frame);
      if (session->copied_) session->copy_requested_.store(false);
    }
    session->pictures_.fetch_add(1);
    ++session->changes_;
  }
  session->changed_.notify_all();
}

void PlaybackSession::OnStatus(uintptr_t user, int32_t, int32_t code, const void* address) {
  if (user == 0 || address == nullptr) return;
  auto* session = reinterpret_cast<PlaybackSession*>(user);
  if (code == REWINDLE_STATUS_OPEN_FAILED) {
    const char* path = static_cast<const char*>(address);
    std::lock_guard lock(session->mutex_);
    session->failed_file_.assign(path, strnlen(path, REWINDLE_PATH_BUFFER));
    ++session->changes_;
  } else if (code == REWINDLE_STATUS_CHANGED || code == REWINDLE_STATUS_CHANGED_NO_PICTURE) {
    PlayInfo info;
    std::memcpy(&info, address, sizeof info);
    std::lock_guard lock(session->mutex_);
    session->current_file_.assign(info.name, strnlen(info.name, sizeof info.name));
    if (code == REWINDLE_STATUS_CHANGED) {
      if (!session->first_time_) session->first_time_ = info.picture_time;
      session->last_time_ = info.picture_time;
    }
    ++session->changes_;
  } else {
    return;
  }
  session->changed_.notify_all();
}

}  // namespace dvr::host
