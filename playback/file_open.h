// Opening a channel's current file on the engine, with the time range taken
// from the recording's index file. Host thread only.
#pragma once

#include "playback/playback_state.h"

namespace dvr::playback {

// The index positions of a time range: the first entry not before the range
// start, and with the range-end flag the last entry not after the range end.
// A range that holds no indexed second (it starts after the last entry, ends
// before the first, or falls between two) starts at the file's length and
// has end 0: nothing of the file is played.
struct RangeOffsets {
  int32_t start = 0;
  int32_t end = 0;
};

// Scans the index file of recording_path. False when it does not exist or
// cannot be read; true otherwise, whether or not a start was found.
bool FindRangeOffsets(const char* recording_path, const SYSTEMTIME& range_start, const SYSTEMTIME& range_end,
                      bool apply_range_end, RangeOffsets* offsets);

// Opens the channel's current file path; true when the engine plays it. A
// file that cannot be read is marked in the database; one whose index scan
// or engine open fails is marked and reported with play-status code 8.
// Without an engine bound no file is marked.
bool OpenChannelFile(PlaybackContext& context, PlaybackChannel& channel, int channel_number, int32_t reset);

}  // namespace dvr::playback
