// Marking a recording that cannot be played in the local database.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "playback/playback_state.h"

namespace dvr::playback {

// Statements are built in a buffer of this size; a longer one is not sent.
inline constexpr std::size_t kMarkStatementBuffer = 496;

// The statement that marks path: for kind 1 every recordlog row whose
// FileUrl begins with the bytes of path (on Windows with ASCII letter case
// ignored, as its file names ignore it), otherwise the downloadlog row
// download_id. False when it does not fit the buffer.
bool BuildMarkStatement(uint8_t kind, int32_t download_id, const char* path, std::string* statement);

// Sends the statement through DBExecuteSQL when it is bound and path is not
// empty; the result is not examined. Host thread.
void MarkFileError(const PlaybackChannel& channel, const char* path);

}  // namespace dvr::playback
