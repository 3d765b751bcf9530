// Creating and freeing the channel records and their file lists.
#pragma once

#include "playback/playback_state.h"

namespace dvr::playback {

// PlaybackInitial: the new channel in the lowest empty file slot, its number
// in *channel_number; nullptr when the library is not started or every slot
// is taken.
PlaybackChannel* AllocateFileChannel(int file_count, int* channel_number, char kind, int download_id);

// A new download channel in the download slot (any previous one is freed
// without telling the engine), titled "Download", with a zeroed PlayInfo 17.
PlaybackChannel* ReplaceDownloadChannel(PlaybackContext& context);

// Empties the slot of channel 1..17 (under its guard, so that no entry point
// still uses the record) and frees the record with its list and OpenParams.
// The download channel is never counted among the open file channels.
void ReleaseChannel(PlaybackContext& context, int channel_number);

// Removes list entry index, freeing its path; the entries after it move up.
void RemoveListEntry(PlaybackChannel& channel, int index);

// The path buffer of list entry index, or nullptr outside the list.
const char* ListPath(const PlaybackChannel& channel, int index);

// Zeroes PlayInfo channel_number under the channel's guard.
void ResetPlayInfo(PlaybackContext& context, int channel_number);

}  // namespace dvr::playback
