// What dvrhost reads of recordings on disk: a download's group file (".grp",
// which counts the pieces N.kmx, N_1.kmx, ...) and a recording's index file
// (".idx", 36-byte entries whose time lies at offset 16), for the span of
// time a recording covers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dvr_types.h"

namespace dvr::host {

// The pieces a group file counts, in play order: <stem>.kmx, <stem>_1.kmx,
// ...; nullopt when the file is missing or shorter than its header.
std::optional<std::vector<std::string>> GroupPieces(const std::string& group_file);

// The times of the first and the last entry of the recording's index file;
// nullopt when it has no index file or no entry.
struct RecordingSpan {
  SYSTEMTIME first{};
  SYSTEMTIME last{};
};
std::optional<RecordingSpan> ReadRecordingSpan(const std::string& recording);

}  // namespace dvr::host
