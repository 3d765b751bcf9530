// The exports of Rewindle. Each one catches everything: no exception leaves
// the library; a failure gives the export's documented failure result.
//
// The exports that wait for the callbacks of a channel they release, reopen
// or close refuse at once from inside a host callback (InsideHostCallback):
// that callback, or the callback of another channel that waits for it in
// turn, would never return.
#include "rewindle.h"

#include "common/export_guard.h"
#include "playback/channel_records.h"
#include "playback/display_and_sound.h"
#include "playback/download.h"
#include "playback/engine_events.h"
#include "playback/file_navigation.h"
#include "playback/host_callback.h"
#include "playback/library_lifecycle.h"
#include "playback/transport.h"

namespace {

namespace playback = dvr::playback;
using dvr::Guarded;
using playback::InsideHostCallback;

// The events whose handling moves a channel to another file or releases it.
bool ChangesTheChannel(unsigned int event) {
  const auto code = static_cast<uint16_t>(event & 0xFFFFu);
  return code == playback::kEventForwardEnd || code == playback::kEventBackwardBegin ||
         code == playback::kEventBrokenFile;
}

// The refusal of PlaybackPlayNext and PlaybackPlayLast: no other file, not at an edge.
int RefusedWalk(int* at_edge) {
  if (at_edge != nullptr) *at_edge = 0;
  return 0;
}

}  // namespace

extern "C" {

// The first argument of Guarded is the result given when something is thrown, so 0 here can mean
// an exception as well as an engine that refused the callback table.
int PlaybackDllInitail(void* database_module, PlaybackEngine* engine) {
  return Guarded(0, [&] { return playback::InitializeLibrary(database_module, engine); });
}

int PlaybackDllClose(void) {
  if (InsideHostCallback()) return 0;
  return Guarded(1, [] { return playback::CloseLibrary(); });
}

// The first window set stays until the library is closed. A call before PlaybackDllInitail finds
// no context and is dropped.
void RegMsgHwnd(HostWindow* window) {
  Guarded([&] { playback::RegisterHostWindow(window); });
}

// The pair's two fields are copied during the call, so the pair itself need not outlive it. The
// first pair takes the slot, even when its function is null.
void PlaybackSetCallback(const DvrFrameCallbackPair* pair) {
  Guarded([&] { playback::RegisterFrameCallback(pair); });
}

// Unlike the frame callback, the slot counts as free while the stored function is null; once a
// function is stored, later pairs are ignored.
void PlaybackSetPlayCallback(const DvrPlayStatusCallbackPair* pair) {
  Guarded([&] { playback::RegisterStatusCallback(pair); });
}

PlaybackChannel* PlaybackInitial(int file_count, int* channel, char kind, int download_id) {
  return Guarded<PlaybackChannel*>(nullptr, [&] {
    return playback::AllocateFileChannel(file_count, channel, kind, download_id);
  });
}

int PlaybackPlay(int channel) {
  return Guarded(0, [&] { return playback::Play(channel); });
}

int PlaybackPause(int channel) {
  return Guarded(0, [&] { return playback::Pause(channel); });
}

int PlaybackRewind(int channel) {
  return Guarded(0, [&] { return playback::Rewind(channel); });
}

int PlaybackFast(int channel) {
  return Guarded(0, [&] { return playback::Fast(channel); });
}

void PlaybackStop(int channel, int release) {
  if (release != 0 && InsideHostCallback()) return;
  Guarded([&] { playback::Stop(channel, release); });
}

void PlaybackSnapshot(int channel) {
  Guarded([&] { playback::Snapshot(channel); });
}

void PlaybackGetStatus(int channel, unsigned char* state, unsigned char* saved_state, unsigned char* speed_step) {
  Guarded([&] { playback::GetStatus(channel, state, saved_state, speed_step); });
}

void PlaybackSetStatus(int channel) {
  Guarded([&] { playback::SetStatus(channel); });
}

int PlaybackGetCount(void) {
  return Guarded(0, [] { return playback::OpenFileChannelCount(); });
}

char* PlaybackGetFileName(int channel) {
  return Guarded<char*>(nullptr, [&] { return playback::CurrentFileName(channel); });
}

int PlaybackbHasAudio(int channel) {
  return Guarded(0, [&] { return playback::ChannelHasAudio(channel); });
}

void PlaybackSwitchdisplay(unsigned char show, unsigned char hide, unsigned char channel, int with_sound) {
  Guarded([&] { playback::SwitchDisplay(show, hide, channel, with_sound); });
}

void PlaybackSwitchAudio(unsigned char channel, int on, int remember) {
  Guarded([&] { playback::SwitchAudio(channel, on, remember); });
}

void SetAudioVolume(unsigned int volume) {
  Guarded([&] { playback::ApplyHostVolume(volume); });
}

void SetVolumeCtrl(int on) {
  Guarded([&] { playback::SetVolumeControl(on); });
}

int PlaybackStart(int channel, HostWindow* window, const int* make_audio, unsigned int volume, int from_start) {
  if (InsideHostCallback()) return 0;
  return Guarded(0, [&] { return playback::StartChannel(channel, window, make_audio, volume, from_start); });
}

int PlaybackChangeFile(int channel, const char* path, int* failed) {
  if (InsideHostCallback()) return 0;
  return Guarded(0, [&] { return playback::ChangeFile(channel, path, failed); });
}

int PlaybackIsFileInList(const char* path) {
  return Guarded(0, [&] { return playback::IsFileInList(path); });
}

int PlaybackDLStart(HostWindow* window, const DownloadRequest* request, int with_sound, unsigned int volume) {
  if (InsideHostCallback()) return 0;
  return Guarded(0, [&] { return playback::StartDownload(window, request, with_sound, volume); });
}

int PlaybackGetDownloadInfo(DownloadInfo* destination) {
  return Guarded(0, [&] { return playback::CopyDownloadInfo(destination); });
}

int PlaybackIsFileInDL(const char* path) {
  return Guarded(0, [&] { return playback::IsFileInDownload(path); });
}

void PlaybackHandleError(unsigned char channel, unsigned int event) {
  if (ChangesTheChannel(event) && InsideHostCallback()) return;
  Guarded([&] { playback::HandleError(channel, event); });
}

}  // extern "C"

int PlaybackPlayNext(int channel, int reset, int* at_end) {
  if (InsideHostCallback()) return RefusedWalk(at_end);
  return Guarded(0, [&] { return playback::PlayNext(channel, reset, at_end); });
}

int PlaybackPlayLast(int channel, int* at_start) {
  if (InsideHostCallback()) return RefusedWalk(at_start);
  return Guarded(0, [&] { return playback::PlayLast(channel, at_start); });
}

int KMXPB_GetRawImage(unsigned char channel, long frame, long) {
  // A picture handed in from inside a callback would wait for that callback's guard.
  if (InsideHostCallback()) return 0;
  return Guarded(0, [&] { return playback::HandleRawImage(channel, reinterpret_cast<const EngineFrame*>(frame)); });
}

int KMXPB_GetRawAudio(unsigned char, long, long) { return 0; }

int KMXPB_GetCallError(long source, long code, long data, long) {
  return Guarded(0, [&] { return playback::HandleCallError(source, code, reinterpret_cast<const char*>(data)); });
}
