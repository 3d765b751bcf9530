// The start-up upkeep of the record log: every row of "recordlog" is checked
// against its recording file and the file's index file. Rows whose file is
// gone are dropped; recordings shorter than kMinRecordingSize are deleted
// with their index and their row; a missing start time becomes the file's
// creation time in local time; a missing end time becomes the time of the
// last complete index entry, after an incomplete last entry is cut off.
//
// Called by DBDllInitial with the guard held, inside the start-up
// transaction, before any other export can run. Uses the table cursor and
// leaves it closed.
#pragma once

#include <cstdint>

#include "database/library_state.h"

namespace keepbook {

inline constexpr uint32_t kMinRecordingSize = 1024;

// A row whose file operations fail is left as far as it got; a row write
// that fails is dropped and the scan goes on.
void RunRecordLogUpkeep(LibraryState& state);

}  // namespace keepbook
