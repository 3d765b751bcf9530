/*
 * Turns what the engine reports into PlayInfo updates, channel states and messages or callbacks to
 * the host. HandleRawImage takes each picture through the frame callback, the PlayInfo merge and
 * the status report under the channel's guard, which it gives up while it delays a fast picture.
 * HandleCallError sorts download and repair texts from other engine events under the event guard.
 * HandleError handles file ends, halts and broken files, and may open the next file or stop the
 * channel.
 */
#include "playback/engine_events.h"

#include <strings.h>

#include <cstring>

#include "common/debug_trace.h"
#include "common/system_time.h"
#include "common/text.h"
#include "platform/clock.h"
#include "playback/download.h"
#include "playback/file_error_mark.h"
#include "playback/file_navigation.h"
#include "playback/host_callback.h"
#include "playback/host_messages.h"
#include "playback/playback_state.h"
#include "playback/transport.h"

namespace dvr::playback {
namespace {

constexpr int32_t kSecondsPerDay = 86400;
constexpr int32_t kSecondsPerHour = 3600;
constexpr int32_t kSecondsPerMinute = 60;
constexpr uint8_t kProgressComplete = 100;
constexpr uint8_t kFirstSlowedStep = 3;

// Month and year take no part, so the value serves only to tell whether the second has changed.
// Day 2 at 01:01:01 gives 176461; the step from day 31 to day 1 lowers the value but still counts
// as a change.
int32_t SecondCounter(const SYSTEMTIME& time) {
  return time.wDay * kSecondsPerDay + time.wHour * kSecondsPerHour + time.wMinute * kSecondsPerMinute + time.wSecond;
}

void CallFrameCallback(const PlaybackContext& context, const PlaybackChannel& record, const EngineFrame& frame) {
  const DvrFrameCallback callback = context.frame_callback.load(std::memory_order_acquire);
  if (callback == nullptr || frame.pixels == nullptr) return;
  // The record lives on the stack and borrows the title and pixels, so its pointers hold only for
  // the duration of the callback.
  FrameRecord picture{};
  picture.name = record.title;
  picture.pixels = frame.pixels;
  picture.width = frame.width;
  picture.height = frame.height;
  picture.one = 1;
  picture.picture_option = 1;
  const HostCallbackScope scope;
  callback(context.frame_user.load(std::memory_order_relaxed), &picture);
}

// Brings PlayInfo up to date from frame; true when the host is to hear of it.
bool UpdatePlayInfo(PlayInfo& info, int channel, const PlaybackChannel& record, const EngineFrame& frame,
                    bool displayed, bool* slow_down) {
  bool changed = false;
  const int32_t seconds = SecondCounter(frame.play_time);
  // The counter is stored even for a hidden channel, but only a displayed one reports the new
  // second. Plain assignment is enough because nothing has set changed before this point.
  if (seconds != info.second_counter) {
    info.second_counter = seconds;
    changed = displayed;
  }
  info.channel = static_cast<uint8_t>(channel);

  const char* name = record.file_path;
  // The bound of one less than the array size keeps the scan inside the array even when the text
  // has no terminator.
  std::size_t name_length = strnlen(record.file_path, sizeof(record.file_path) - 1);
  if (channel == kDownloadChannel) {
    if (frame.download_byte != info.download_byte) {
      info.download_byte = frame.download_byte;
      changed = true;
    }
    name = frame.file_name;
    name_length = strnlen(frame.file_name, sizeof(frame.file_name) - 1);
  }
  // Case is ignored and only name_length characters are compared, so an empty name leaves the
  // stored one in place.
  if (strncasecmp(info.name, name, name_length) != 0) {
    CopyText(info.name, std::min(sizeof(info.name), name_length + 1), name);
    changed = true;
  }
  if (frame.progress != info.progress) {
    info.progress = frame.progress;
    changed = true;
  }
  // A picture without a size keeps the last known width and height, and a new size alone does not
  // make the host hear of it.
  if (frame.width > 0) info.width = static_cast<uint16_t>(frame.width);
  if (frame.height > 0) info.height = static_cast<uint16_t>(frame.height);
  // A new picture time slows the engine at step 3 or above whether or not the channel is
  // displayed; being displayed matters only for changed. slow_down is written nowhere else, so the
  // caller must start it at false.
  if (frame.picture_time_valid != 0 && CompareSystemTimes(frame.picture_time, info.picture_time) != 0) {
    changed = changed || displayed;
    info.picture_time = frame.picture_time;
    *slow_down = SpeedStep(record) >= kFirstSlowedStep;
  }
  return changed;
}

// The play-status callback of a picture that changed the channel's PlayInfo,
// and of every picture while its progress stands complete. Under the
// channel's guard.
void ReportChange(PlaybackContext& context, int channel, int code, bool changed) {
  PlayInfo& info = PlayInfoOf(context, channel);
  if (changed || info.progress >= kProgressComplete) ReportPlayStatus(context, channel, code, &info);
}

// Event 1 or 2 on a file channel with auto-advance: the next or previous
// file, else the end state or the channel's release.
void AdvanceOrStop(PlaybackContext& context, PlaybackChannel& record, int channel, bool forward) {
  const uintptr_t at_edge_message = forward ? kPlaybackAtEnd : kPlaybackAtBegin;
  const uint8_t at_edge_state = forward ? kStateAtEnd : kStateAtBegin;
  if (record.file_count > 1 && record.auto_advance != 0) {
    // at_edge separates the two ways of not opening a file: nonzero means the list has ended and
    // leads to the edge state below, while 0 means the file could not be opened and the channel is
    // stopped. A single file, or auto-advance off, goes straight to the edge state.
    int at_edge = 0;
    const int opened = forward ? PlayNext(channel, 0, &at_edge) : PlayLast(channel, &at_edge);
    if (opened == 1) return;
    if (at_edge == 0) {
      // Stop comes before the message, so the host is told of the release only after it has been
      // carried out. record is not used after this call.
      Stop(channel, 1);
      PostToHost(context, kMessagePlayback, kPlaybackReleased, channel);
      return;
    }
  }
  record.state = at_edge_state;
  PostToHost(context, kMessagePlayback, at_edge_message, channel);
}

void EdgeOfDownload(PlaybackContext& context, PlaybackChannel& record, bool forward) {
  // The old state has to be saved before the next line overwrites it.
  record.saved_state = record.state;
  record.state = forward ? kStateAtEnd : kStateAtBegin;
  PostToHost(context, kMessagePlayback, forward ? kPlaybackAtEnd : kPlaybackAtBegin, kDownloadChannel);
}

}  // namespace

int HandleRawImage(unsigned char channel, const EngineFrame* frame) {
  // The range is checked before the number is used to pick a guard or a PlayInfo.
  if (channel < 1 || channel > kDownloadChannel || frame == nullptr) return 0;
  const int code = frame->width > 0 ? REWINDLE_STATUS_CHANGED : REWINDLE_STATUS_CHANGED_NO_PICTURE;
  // Kept only to compare with the channel's record after the delay; it must not be dereferenced
  // once the guard is released.
  const PlaybackChannel* slowed_record = nullptr;
  bool changed = false;
  {
    std::lock_guard guard(ChannelGuard(channel));
    PlaybackContext* context = Library().context.load(std::memory_order_acquire);
    if (context == nullptr) return 0;
    PlaybackChannel* record = FindChannel(*context, channel);
    if (record == nullptr) return 0;
    std::memcpy(record->frame_values, frame->values, sizeof(record->frame_values));
    const bool displayed = IsDisplayed(*record);
    // The callback runs under the channel's guard and before the merge, so PlayInfo still
    // describes the previous picture at this point.
    if (displayed) CallFrameCallback(*context, *record, *frame);
    PlayInfo& info = PlayInfoOf(*context, channel);
    bool slow_down = false;
    changed = UpdatePlayInfo(info, channel, *record, *frame, displayed, &slow_down);
    if (!slow_down) {
      ReportChange(*context, channel, code, changed);
      return 0;
    }
    // PlayInfo is already up to date here; only the report waits. changed is carried over the
    // delay because a second merge of the same frame would find nothing new.
    slowed_record = record;
  }
  // The engine is held back before the host hears of the picture, outside
  // the guard, so that the host's release of the channel does not wait.
  platform::SleepMilliseconds(kFastPictureDelayMilliseconds);
  std::lock_guard guard(ChannelGuard(channel));
  // The context is loaded again because the library may have shut down while no guard was held.
  PlaybackContext* context = Library().context.load(std::memory_order_acquire);
  // A channel released meanwhile hears nothing more of this picture.
  if (context == nullptr || FindChannel(*context, channel) != slowed_record) return 0;
  ReportChange(*context, channel, code, changed);
  return 0;
}

int HandleCallError(long source, long code, const char* data) {
  std::lock_guard guard(EventGuard());
  PlaybackContext* context = Library().context.load(std::memory_order_acquire);
  if (context == nullptr) return 0;
  // Source and code must both match: another code from the download channel goes to the host as a
  // general event, which carries source and code but not the text in data.
  if (source == kDownloadChannel && code == kEventDownloadStatus) {
    HandleDownloadStatus(*context, data);
  } else if (source == kRepairSource && code == kEventRepairStatus) {
    HandleRepairStatus(*context, data);
  } else {
    PostToHost(*context, kMessagePlayback, kPlaybackEngineEvent, HighLow(source, code));
  }
  return 0;
}

void HandleError(unsigned char channel, unsigned int event) {
  PlaybackContext* context = HostContext();
  if (context == nullptr) return;
  PlaybackChannel* record = FindChannel(*context, channel);
  if (record == nullptr) return;
  const bool download = channel == kDownloadChannel;
  // Only the low 16 bits select the event, so 0x00050001 is handled like 0x0001.
  switch (static_cast<uint16_t>(event & 0xFFFFu)) {
    case kEventForwardEnd:
      if (download) {
        EdgeOfDownload(*context, *record, true);
        return;
      }
      DebugTrace("KMXPB_CALL_PLAY_FORWARD_END enter\n");
      AdvanceOrStop(*context, *record, channel, true);
      DebugTrace("KMXPB_CALL_PLAY_FORWARD_END Exit\n");
      return;
    case kEventBackwardBegin:
      if (download) {
        EdgeOfDownload(*context, *record, false);
        return;
      }
      AdvanceOrStop(*context, *record, channel, false);
      return;
    // File channels and the download channel are treated alike here, and saved_state is left as it
    // was.
    case kEventHalt:
      record->state = kStateHalted;
      PostToHost(*context, kMessagePlayback, kPlaybackHalted, channel);
      return;
    case kEventBrokenFile:
      DebugTrace("KMXPB_CALL_BREAK_FILE enter\n");
      // The download channel has no log entry of its own to mark.
      if (!download) MarkFileError(*record, record->file_path);
      // The error mark above reads the record's path, so it has to come before Stop; after it only
      // the channel number is used.
      Stop(channel, 1);
      PostToHost(*context, kMessagePlayback, kPlaybackReleased, channel);
      return;
    // Other events are dropped without a message, whereas HandleCallError passes on those it does
    // not recognise.
    default:
      return;
  }
}

}  // namespace dvr::playback
