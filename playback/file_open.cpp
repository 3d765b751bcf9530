#include "playback/file_open.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "capturist.h"
#include "common/debug_trace.h"
#include "common/recording_files.h"
#include "common/system_time.h"
#include "common/text.h"
#include "platform/files.h"
#include "playback/engine_calls.h"
#include "playback/file_error_mark.h"
#include "playback/host_messages.h"
#include "playback/transport.h"

namespace dvr::playback {
namespace {

constexpr uint8_t kSoundOn = 1;
constexpr uint8_t kSoundOff = 2;

// Reads the recording header; a file shorter than the header reads as zeros
// after its end. False when the file cannot be opened for reading.
bool ReadHeader(const char* path, RecordingHeader* header) {
  platform::ReadWriteFile file;
  if (!file.OpenForReading(path)) return false;
  unsigned char bytes[kRecordingHeaderSize] = {};
  file.ReadAt(0, bytes, sizeof(bytes));
  *header = DecodeRecordingHeader(bytes);
  return true;
}

// Whether the companion library is still writing path on channel_number.
bool IsBeingRecorded(int channel_number, const char* path) {
  const auto get_file_name =
      platform::FindFunction<CapturistGetFileNameFunction>(Library().companion, "GetFileName");
  if (get_file_name == nullptr) return false;
  char name[CAPTURIST_FILE_NAME_BUFFER] = {};
  if (get_file_name(channel_number, name) == 0) return false;
  // The callee may have filled the whole buffer, and strlen below needs a terminator.
  name[sizeof(name) - 1] = '\0';
  return strncasecmp(path, name, std::strlen(name)) == 0;
}

// Only the first and last entries get range offsets; with three files, index 1 is opened with both
// at 0. A single entry is first and last at once.
bool IsListEnd(const PlaybackChannel& channel) {
  return channel.current_index == 0 || channel.current_index == channel.file_count - 1;
}

// Marks the channel's file as one that cannot be played. Without an engine
// no file can be, which says nothing of the file: nothing is marked then.
void MarkUnplayable(const PlaybackChannel& channel) {
  if (EngineBound()) MarkFileError(channel, channel.file_path);
}

bool Fail(PlaybackContext& context, PlaybackChannel& channel, int channel_number) {
  MarkUnplayable(channel);
  ReportPlayStatus(context, channel_number, REWINDLE_STATUS_OPEN_FAILED, channel.file_path);
  return false;
}

// The offsets of a range that holds no second of the recording: from the
// file's end to its end, where the engine finds nothing to play and reports
// the end as for a file that has ended.
bool PlayNothing(const char* recording_path, RangeOffsets* offsets) {
  uint64_t size = 0;
  if (!platform::QueryFileSize(recording_path, &size)) return false;
  offsets->start = static_cast<int32_t>(std::min<uint64_t>(size, std::numeric_limits<int32_t>::max()));
  offsets->end = 0;
  return true;
}

}  // namespace

bool FindRangeOffsets(const char* recording_path, const SYSTEMTIME& range_start, const SYSTEMTIME& range_end,
                      bool apply_range_end, RangeOffsets* offsets) {
  *offsets = RangeOffsets{};
  char index_path[kPathBuffer];
  MakeIndexPath(recording_path, index_path);
  IndexFileReader reader;
  if (!reader.Open(index_path)) return false;
  bool indexed = false;
  bool start_found = false;
  // Whether the second the start offset names lies inside the range.
  bool start_in_range = false;
  bool end_passed = false;
  IndexEntry entry;
  IndexEntry read;
  while (reader.Next(&read)) {
    entry = read;
    indexed = true;
    if (!start_found && CompareSystemTimes(entry.time, range_start) >= 0) {
      offsets->start = entry.position;
      start_found = true;
      start_in_range = !apply_range_end || CompareSystemTimes(entry.time, range_end) <= 0;
    }
    if (apply_range_end && !end_passed) {
      if (CompareSystemTimes(entry.time, range_end) > 0) {
        end_passed = true;
      } else {
        offsets->end = entry.position;
      }
    }
    if (start_found && (!apply_range_end || end_passed)) break;
  }
  // An index without entries tells no time: the offsets stay 0.
  if (indexed && !start_in_range) return PlayNothing(recording_path, offsets);
  // A range that ends after the last entry's second also takes the second
  // the index has not reached yet (a recording cut, or still written): an end
  // offset of 0 plays to the end of the file. One that ends with the last
  // entry's second stops there.
  if (apply_range_end && !end_passed && CompareSystemTimes(entry.time, range_end) < 0) offsets->end = 0;
  return true;
}

bool OpenChannelFile(PlaybackContext& context, PlaybackChannel& channel, int channel_number, int32_t reset) {
  PlaybackLibrary& library = Library();
  RecordingHeader header;
  if (!ReadHeader(channel.file_path, &header)) {
    MarkUnplayable(channel);
    return false;
  }
  OpenParams& params = *channel.open_params;
  params = OpenParams{};
  CopyText(params.path, sizeof(params.path), channel.file_path);

  const bool has_sound = header.HasSound();
  channel.no_sound = has_sound ? 0 : 1;
  channel.has_sound = has_sound ? 1 : 0;
  params.sound = has_sound && library.audio_switch != 0 ? kSoundOn : kSoundOff;

  params.being_recorded = IsBeingRecorded(channel_number, channel.file_path) ? 1 : 0;

  RangeOffsets range;
  if (params.being_recorded == 0 && channel.time_range != 0 && IsListEnd(channel)) {
    if (!FindRangeOffsets(channel.file_path, channel.range_start, channel.range_end, channel.range_end_flag != 0,
                          &range)) {
      return Fail(context, channel, channel_number);
    }
  }
  channel.range_start_offset = range.start;
  channel.range_end_offset = range.end;
  params.range_start_offset = range.start;
  params.range_end_offset = range.end;

  if (reset != 0) {
    channel.state = kStatePlaying;
    channel.saved_state = kStatePlaying;
    SetSpeedStep(channel, 0);
  } else {
    params.backward = channel.state == kStateRewinding ? 1 : 0;
    params.speed_step = SpeedStep(channel);
  }
  if (library.audio_channel != channel_number && has_sound) params.sound = kSoundOff;
  {
    std::lock_guard guard(ChannelGuard(channel_number));
    PlayInfoOf(context, channel_number).progress = 0;
  }
  params.one = 1;

  if (SendOpenFile(channel_number, reset, &params) != 1) {
    DebugTrace("App Playback Add Error\n");
    return Fail(context, channel, channel_number);
  }
  if (has_sound && library.audio_switch != 0) library.audio_channel = channel_number;
  DebugTrace("App Playback Add Ok\n");
  channel.opened = 1;
  return true;
}

}  // namespace dvr::playback
