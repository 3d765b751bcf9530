#include "playback/file_navigation.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "common/debug_trace.h"
#include "platform/files.h"
#include "playback/channel_records.h"
#include "playback/display_and_sound.h"
#include "playback/engine_calls.h"
#include "playback/file_open.h"
#include "playback/host_messages.h"
#include "playback/playback_state.h"

namespace dvr::playback {
namespace {

void WriteFlag(int* flag, int value) {
  if (flag != nullptr) *flag = value;
}

PlaybackChannel* FileChannel(PlaybackContext* context, int channel) {
  if (context == nullptr || channel < 1 || channel > kFileChannels) return nullptr;
  return FindChannel(*context, channel);
}

void CloseOpenFile(PlaybackChannel& record, int channel, const char* trace) {
  if (record.opened == 0) return;
  DebugTrace("%s", trace);
  SendCloseFile(channel);
  record.opened = 0;
}

// The outcome of trying list entry index.
enum class Attempt { Opened, Failed, Removed };

// Existence is checked only after a failed open: a file that is there but cannot be played stays
// in the list as Failed, while a missing one is removed. After a removal the following entry sits
// at the same index.
Attempt TryEntry(PlaybackContext& context, PlaybackChannel& record, int channel, int index, int32_t reset) {
  record.current_index = index;
  SetCurrentPath(channel, record, ListPath(record, index));
  if (OpenChannelFile(context, record, channel, reset)) return Attempt::Opened;
  if (platform::FileExists(record.file_path)) return Attempt::Failed;
  RemoveListEntry(record, index);
  return Attempt::Removed;
}

int Opened(PlaybackContext& context, int channel) {
  PostToHost(context, kMessagePlayback, kPlaybackFileChanged, channel);
  return 1;
}

// After a walk that opened nothing. The current index and path name the
// last entry tried; when that entry was removed, the index comes back into
// the list and the path follows it, so that the next PlaybackStart opens
// the file that the channel names.
void SettleAfterWalk(int channel, PlaybackChannel& record, Attempt last) {
  if (last != Attempt::Removed) return;
  if (record.file_count == 0) {
    record.current_index = 0;
    return;
  }
  record.current_index = std::clamp(record.current_index, 0, record.file_count - 1);
  SetCurrentPath(channel, record, ListPath(record, record.current_index));
}

// Case-insensitive: whether text begins with prefix.
bool BeginsWith(const char* text, const char* prefix, std::size_t prefix_length) {
  return strncasecmp(text, prefix, prefix_length) == 0;
}

}  // namespace

int StartChannel(int channel, HostWindow* window, const int* make_audio, unsigned int volume, int from_start) {
  PlaybackContext* context = HostContext();
  PlaybackChannel* record = FileChannel(context, channel);
  if (record == nullptr || record->file_count == 0) return 0;
  SetHostWindowOnce(*context, window);
  if (make_audio != nullptr && *make_audio != 0) Library().audio_channel = channel;
  if (from_start != 0) {
    record->current_index = 0;
    record->auto_advance = 1;
    ApplyHostVolume(volume);
  }
  CloseOpenFile(*record, channel, "PlaybackStart Func Call KMXPB_Stop\n");
  SetCurrentPath(channel, *record, ListPath(*record, record->current_index));
  if (OpenChannelFile(*context, *record, channel, 1) || (from_start != 0 && PlayNext(channel, 1, nullptr) == 1)) {
    SetDisplayed(*record, true);
    return 1;
  }
  ReleaseChannel(*context, channel);
  return 0;
}

int PlayNext(int channel, int reset, int* at_end) {
  PlaybackContext* context = HostContext();
  PlaybackChannel* record = FileChannel(context, channel);
  WriteFlag(at_end, 0);
  if (record == nullptr || record->file_count == 0) return 0;
  const bool wrap = record->wrap_around != 0;
  int index = record->current_index + 1;
  if (record->current_index >= record->file_count - 1) {
    if (!wrap) {
      WriteFlag(at_end, 1);
      return 0;
    }
    index = 0;
  }
  CloseOpenFile(*record, channel, "PlaybackPlayNext Func Call KMXPB_Stop\n");

  // With wrap-around every entry is tried once; removed entries do not count.
  int untried = record->file_count;
  Attempt last = Attempt::Failed;
  while (wrap ? untried > 0 : index < record->file_count) {
    if (index >= record->file_count) index = 0;
    --untried;
    last = TryEntry(*context, *record, channel, index, reset);
    switch (last) {
      case Attempt::Opened: return Opened(*context, channel);
      case Attempt::Failed: ++index; break;
      case Attempt::Removed: break;
    }
  }
  SettleAfterWalk(channel, *record, last);
  return 0;
}

int PlayLast(int channel, int* at_start) {
  PlaybackContext* context = HostContext();
  PlaybackChannel* record = FileChannel(context, channel);
  WriteFlag(at_start, 0);
  if (record == nullptr || record->file_count == 0) return 0;
  const bool wrap = record->wrap_around != 0;
  int index = record->current_index - 1;
  if (record->current_index <= 0) {
    if (!wrap) {
      WriteFlag(at_start, 1);
      return 0;
    }
    index = record->file_count - 1;
  }
  CloseOpenFile(*record, channel, "PlaybackPlayLast Func Call KMXPB_Stop\n");

  int untried = record->file_count;
  Attempt last = Attempt::Failed;
  while (wrap ? untried > 0 : index >= 0) {
    if (index < 0) index = record->file_count - 1;
    --untried;
    last = TryEntry(*context, *record, channel, index, 0);
    if (last == Attempt::Opened) return Opened(*context, channel);
    --index;
  }
  SettleAfterWalk(channel, *record, last);
  return 0;
}

int ChangeFile(int channel, const char* path, int* failed) {
  PlaybackContext* context = HostContext();
  PlaybackChannel* record = FileChannel(context, channel);
  if (record == nullptr || path == nullptr || strcasecmp(record->file_path, path) == 0) return 0;
  CloseOpenFile(*record, channel, "PlaybackChangeFile Func Call KMXPB_Stop\n");
  record->auto_advance = 0;
  for (int index = 0; index < record->file_count; ++index) {
    const char* entry = ListPath(*record, index);
    // An entry the host left empty names no file.
    if (entry == nullptr || entry[0] == '\0' || strncasecmp(entry, path, kPathBuffer - 1) != 0) continue;
    record->current_index = index;
    const int make_audio = 1;
    const int started = StartChannel(channel, nullptr, &make_audio, 0, 0);
    WriteFlag(failed, started == 0 ? 1 : 0);
    return 1;
  }
  return 0;
}

int IsFileInList(const char* path) {
  PlaybackContext* context = HostContext();
  if (context == nullptr || path == nullptr) return 0;
  for (int channel = 1; channel <= kFileChannels; ++channel) {
    const PlaybackChannel* record = FindChannel(*context, channel);
    if (record == nullptr) continue;
    for (int index = 0; index < record->file_count; ++index) {
      const char* entry = ListPath(*record, index);
      const std::size_t length = entry == nullptr ? 0 : strnlen(entry, kPathBuffer - 1);
      // An entry the host left empty names no file.
      if (length > 0 && BeginsWith(path, entry, length)) return 1;
    }
  }
  return 0;
}

}  // namespace dvr::playback
