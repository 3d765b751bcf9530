/*
 * Runs the single download channel: it starts the engine's download, keeps the group path and
 * turns the engine's status texts into host messages. StartDownload puts a new record into the
 * download slot, asks the engine to start and takes the record out again on failure. Later status
 * texts are parsed into context.download_info, which the event guard protects against a copy being
 * taken at the same time.
 */
#include "playback/download.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "common/recording_files.h"
#include "common/status_text.h"
#include "playback/channel_records.h"
#include "playback/display_and_sound.h"
#include "playback/engine_calls.h"
#include "playback/host_messages.h"
#include "playback/transport.h"

namespace dvr::playback {
namespace {

constexpr std::string_view kGroupExtension = ".grp";
constexpr char kStatusSeparator = '\n';
constexpr int32_t kRepairDone = 100;
constexpr uintptr_t kDownloadWparam = kDownloadChannel;
constexpr uintptr_t kRepairWparam = kRepairSource;

}  // namespace

void MakeGroupPath(const char* destination, char* out) {
  // The field is read up to its fixed size, so it needs no terminator when full; a null
  // destination counts as an empty path.
  const std::size_t length = destination == nullptr ? 0 : strnlen(destination, REWINDLE_REQUEST_PATH_FIELD);
  ReplacePathExtension(std::string_view(destination, length), kGroupExtension, out);
}

int StartDownload(HostWindow* window, const DownloadRequest* request, int with_sound, unsigned int volume) {
  PlaybackContext* context = HostContext();
  if (context == nullptr || request == nullptr) return 0;
  // The record is in its slot before the engine is asked to start, because HandleRawImage drops
  // frames whose channel has no record.
  PlaybackChannel* record = ReplaceDownloadChannel(*context);
  if (record == nullptr) return 0;
  SetHostWindowOnce(*context, window);
  MakeGroupPath(request->destination_path, context->group_path);

  const int32_t result = SendStartDownload(request);
  // Just 1 is success; another result, such as the 0 given without an engine, goes to the caller
  // once the record is released.
  if (result != 1) {
    ReleaseChannel(*context, kDownloadChannel);
    return result;
  }
  // Two settings meet here: whether the request carries sound and whether the caller wants to hear
  // it. If both hold, the download takes the sound from any earlier owner.
  if (request->with_sound != 0) {
    if (with_sound == 0) {
      SendDisplay(kDownloadChannel, kDisplayPicture);
    } else {
      Library().audio_channel = kDownloadChannel;
    }
  }
  record->no_sound = 0;
  record->opened = 1;
  SetDisplayed(*record, true);
  record->state = kStatePlaying;
  record->saved_state = kStatePlaying;
  SetSpeedStep(*record, 0);
  ApplyHostVolume(volume);
  return 1;
}

int CopyDownloadInfo(DownloadInfo* destination) {
  PlaybackContext* context = HostContext();
  if (context == nullptr || destination == nullptr) return 0;
  // HandleCallError holds this guard while a status text is parsed, so the copy cannot be half old
  // and half new.
  std::lock_guard guard(EventGuard());
  *destination = context->download_info;
  return 1;
}

int IsFileInDownload(const char* path) {
  PlaybackContext* context = HostContext();
  if (context == nullptr || context->download_slot == nullptr || path == nullptr) return 0;
  return strncasecmp(context->group_path, path, std::strlen(path)) == 0 ? 1 : 0;
}

void HandleDownloadStatus(PlaybackContext& context, const char* text) {
  if (text == nullptr) return;
  // The parse updates download_info even without a host window, so CopyDownloadInfo still gives
  // the latest values.
  const uint8_t result = ParseStatusText(text, kStatusSeparator, StatusTextMode::Download, &context.download_info);
  if (result == kStatusNone || !HasHostWindow(context)) return;
  if (result == kStatusDiskFull) {
    PostToHost(context, kMessageDiskFull, kDownloadWparam, 0);
    return;
  }
  if (result == kStatusDownloadFirst || result == kStatusSwitchFile) {
    // The host owns this copy and frees it with free().
    auto* copy = static_cast<DownloadInfo*>(std::calloc(1, sizeof(DownloadInfo)));
    // These two results get a snapshot because the next status text overwrites download_info; if
    // memory runs out, the message is dropped.
    if (copy == nullptr) return;
    *copy = context.download_info;
    PostToHost(context, kMessageDownload, kDownloadWparam, reinterpret_cast<intptr_t>(copy));
    return;
  }
  // Other results point at the context's own record: the host must not free it, and its contents
  // may have moved on by the time it is read.
  PostToHost(context, kMessageDownload, kDownloadWparam, reinterpret_cast<intptr_t>(&context.download_info));
}

void HandleRepairStatus(PlaybackContext& context, const char* text) {
  if (text == nullptr) return;
  int32_t percent = 0;
  const uint8_t result = ParseStatusText(text, kStatusSeparator, StatusTextMode::Repair, &percent);
  // An unchanged percentage is not posted again, so a run of 41, 41, 42 gives two messages.
  if (!HasHostWindow(context) || percent == context.last_repair_percent) return;
  // Completion is stored as 0, so that the next repair is not compared with 100.
  context.last_repair_percent = percent == kRepairDone ? 0 : percent;
  PostToHost(context, kMessageRepair, kRepairWparam, HighLow(percent, result));
}

}  // namespace dvr::playback
