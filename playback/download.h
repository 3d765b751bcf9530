// The download channel: starting a remote download, its group path, and the
// engine's download status and repair texts.
#pragma once

#include "playback/playback_state.h"

namespace dvr::playback {

// Host thread.
int StartDownload(HostWindow* window, const DownloadRequest* request, int with_sound, unsigned int volume);
int CopyDownloadInfo(DownloadInfo* destination);
int IsFileInDownload(const char* path);

// The path of a download's group file: the destination with its extension
// replaced by (or, without one, followed by) ".grp", cut to kPathBuffer.
void MakeGroupPath(const char* destination, char* out);

// Engine threads, holding the event guard.
void HandleDownloadStatus(PlaybackContext& context, const char* text);
void HandleRepairStatus(PlaybackContext& context, const char* text);

}  // namespace dvr::playback
